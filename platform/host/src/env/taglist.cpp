// The host's tag lists, kept in tracked host memory so that a list never deleted is seen as a
// leak and a list freed with another family's call as a bad free.
#include "qx/taglist.h"

#include "model/faults.h"
#include "qx/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

struct qx_list_s {
    static constexpr std::uint32_t kMagic = 0x51584c53; // marks a live list
    std::uint32_t magic = kMagic;
    std::vector<tag_t> tags;
};

namespace {
std::atomic<int> live_lists{0};

qx_list_s* checked(qx_list_p_t list) {
    return (list != nullptr && list->magic == qx_list_s::kMagic) ? list : nullptr;
}
} // namespace

extern "C" int QX_LIST_create(qx_list_p_t* list) {
    if (list == nullptr) return QX_ERR_LIST_INVALID;
    *list = nullptr;
    QX_CHECK_FAIL("QX_LIST_create");
    void* block = qx::host_alloc(sizeof(qx_list_s), QX_MEM_OTHER);
    if (block == nullptr) return QX_ERR_LIST_INVALID;
    *list = new (block) qx_list_s();
    ++live_lists;
    return 0;
}

extern "C" int QX_LIST_put_item(qx_list_p_t list, tag_t tag) {
    QX_CHECK_FAIL("QX_LIST_put_item");
    qx_list_s* l = checked(list);
    if (l == nullptr) return QX_ERR_LIST_INVALID;
    l->tags.push_back(tag);
    return 0;
}

extern "C" int QX_LIST_ask_count(qx_list_p_t list, int* count) {
    QX_CHECK_FAIL("QX_LIST_ask_count");
    qx_list_s* l = checked(list);
    if (count != nullptr) *count = 0;
    if (l == nullptr || count == nullptr) return QX_ERR_LIST_INVALID;
    *count = int(l->tags.size());
    return 0;
}

extern "C" int QX_LIST_ask_item(qx_list_p_t list, int index, tag_t* tag) {
    QX_CHECK_FAIL("QX_LIST_ask_item");
    qx_list_s* l = checked(list);
    if (tag != nullptr) *tag = 0;
    if (l == nullptr || tag == nullptr) return QX_ERR_LIST_INVALID;
    if (index < 0 || size_t(index) >= l->tags.size()) return QX_ERR_LIST_INDEX;
    *tag = l->tags[size_t(index)];
    return 0;
}

extern "C" int QX_LIST_delete_item(qx_list_p_t list, tag_t tag) {
    QX_CHECK_FAIL("QX_LIST_delete_item");
    qx_list_s* l = checked(list);
    if (l == nullptr) return QX_ERR_LIST_INVALID;
    auto it = std::find(l->tags.begin(), l->tags.end(), tag);
    if (it == l->tags.end()) return QX_ERR_LIST_NO_ITEM;
    l->tags.erase(it);
    return 0;
}

// Deleting cannot be made to fail: the list would leak in every test that injects it.
extern "C" int QX_LIST_delete(qx_list_p_t* list) {
    if (list == nullptr || *list == nullptr) return 0;
    qx_list_s* l = checked(*list);
    if (l == nullptr) return QX_ERR_LIST_INVALID;
    l->magic = 0; // the memory is no longer a list
    l->~qx_list_s();
    qx::host_free(l, QX_MEM_OTHER);
    *list = nullptr;
    --live_lists;
    return 0;
}

extern "C" int QX_TEST_ask_live_lists(void) {
    return live_lists.load();
}
