// The host's standard-part library collection.
#include "qx/libneeds_std_library.h"

#include "model/faults.h"
#include "model/state.h"
#include "qx/core_types.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One library of one application, with its own hooks and entry text kept apart from the
// collection-wide ones.
struct StdLibrary {
    std::string name;
    QX_TOOLING_std_hook_f post_process = nullptr;
    QX_TOOLING_std_hook_f pre_filter = nullptr;
    std::string entry;
};

struct StdCollectionStore {
    // A default-built store reports the collection as present.
    bool absent = false;
    // The library type starts at 1, and the setter stores whatever value it is given.
    int type = 1;
    QX_TOOLING_std_hook_f post_process = nullptr;
    QX_TOOLING_std_hook_f pre_filter = nullptr;
    std::string entry;
    // Both maps are keyed by application number.
    std::map<int, std::string> last_path;
    std::map<int, std::vector<StdLibrary>> libraries;
};

StdCollectionStore& collection_store() {
    return qx::state<StdCollectionStore>();
}

// Copies at most size - 1 characters and always ends the text. A size of 0 would wrap size - 1, so
// callers must pass at least 1.
void copy_out(char* out, std::size_t size, const std::string& text) {
    if (out == nullptr) return;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Returns null for an unknown application or an index outside 0 to count - 1.
StdLibrary* library(int application, int index) {
    auto it = collection_store().libraries.find(application);
    if (it == collection_store().libraries.end() || index < 0 || index >= static_cast<int>(it->second.size()))
        return nullptr;
    return &it->second[static_cast<std::size_t>(index)];
}

} // namespace

// Both hooks accept any argument and always return 0.
extern "C" int KRUNAVStandardPartPostProcessFun(void*) {
    return 0;
}
extern "C" int KRUNAVStandardPartPreFilterFun(void*) {
    return 0;
}

extern "C" int QX_TOOLING_ask_std_collection(int* present) {
    QX_CHECK_FAIL("QX_TOOLING_ask_std_collection");
    if (present == nullptr) return QX_ERR_bad_argument;
    *present = collection_store().absent ? 0 : 1;
    return 0;
}

extern "C" int QX_TOOLING_ask_std_library_type(int* type) {
    QX_CHECK_FAIL("QX_TOOLING_ask_std_library_type");
    if (type == nullptr) return QX_ERR_bad_argument;
    *type = collection_store().type;
    return 0;
}

extern "C" int QX_TOOLING_set_std_library_type(int type) {
    QX_CHECK_FAIL("QX_TOOLING_set_std_library_type");
    collection_store().type = type;
    return 0;
}

extern "C" int QX_TOOLING_set_std_hooks(QX_TOOLING_std_hook_f post_process, QX_TOOLING_std_hook_f pre_filter,
                                        const char* entry) {
    QX_CHECK_FAIL("QX_TOOLING_set_std_hooks");
    collection_store().post_process = post_process;
    collection_store().pre_filter = pre_filter;
    // A null entry is stored as empty text. Longer text is cut to QX_NAME_BUFSIZE - 1 characters,
    // so it always fits the buffer that copy_out fills.
    collection_store().entry = std::string(entry ? entry : "").substr(0, QX_NAME_BUFSIZE - 1);
    return 0;
}

extern "C" int QX_TOOLING_ask_std_hooks(QX_TOOLING_std_hook_f* post_process,
                                        QX_TOOLING_std_hook_f* pre_filter, char* entry) {
    QX_CHECK_FAIL("QX_TOOLING_ask_std_hooks");
    // Each output pointer is optional, and null ones are skipped.
    if (post_process) *post_process = collection_store().post_process;
    if (pre_filter) *pre_filter = collection_store().pre_filter;
    copy_out(entry, QX_NAME_BUFSIZE, collection_store().entry);
    return 0;
}

extern "C" int QX_TOOLING_set_std_last_library_path(int application, const char* path) {
    QX_CHECK_FAIL("QX_TOOLING_set_std_last_library_path");
    // One path per application, cut to QX_FSPEC_BUFSIZE - 1 characters; a null path is stored as
    // empty.
    collection_store().last_path[application] = std::string(path ? path : "").substr(0, QX_FSPEC_BUFSIZE - 1);
    return 0;
}

extern "C" int QX_TOOLING_ask_std_last_library_path(int application, char* path) {
    QX_CHECK_FAIL("QX_TOOLING_ask_std_last_library_path");
    if (path == nullptr) return QX_ERR_bad_argument;
    auto it = collection_store().last_path.find(application);
    // An application with no saved path gives an empty string.
    copy_out(path, QX_FSPEC_BUFSIZE, it == collection_store().last_path.end() ? "" : it->second);
    return 0;
}

extern "C" int QX_TOOLING_ask_std_library_count(int application, int* count) {
    QX_CHECK_FAIL("QX_TOOLING_ask_std_library_count");
    if (count == nullptr) return QX_ERR_bad_argument;
    auto it = collection_store().libraries.find(application);
    *count = it == collection_store().libraries.end() ? 0 : static_cast<int>(it->second.size());
    return 0;
}

extern "C" int QX_TOOLING_set_std_library_hooks(int application, int index,
                                                QX_TOOLING_std_hook_f post_process,
                                                QX_TOOLING_std_hook_f pre_filter, const char* entry) {
    QX_CHECK_FAIL("QX_TOOLING_set_std_library_hooks");
    StdLibrary* lib = library(application, index);
    // An unknown application or a bad index returns QX_ERR_bad_index and changes nothing.
    if (lib == nullptr) return QX_ERR_bad_index;
    lib->post_process = post_process;
    lib->pre_filter = pre_filter;
    lib->entry = std::string(entry ? entry : "").substr(0, QX_NAME_BUFSIZE - 1);
    return 0;
}

extern "C" int QX_TOOLING_ask_std_library_hooks(int application, int index,
                                                QX_TOOLING_std_hook_f* post_process,
                                                QX_TOOLING_std_hook_f* pre_filter, char* entry) {
    QX_CHECK_FAIL("QX_TOOLING_ask_std_library_hooks");
    StdLibrary* lib = library(application, index);
    if (lib == nullptr) return QX_ERR_bad_index;
    if (post_process) *post_process = lib->post_process;
    if (pre_filter) *pre_filter = lib->pre_filter;
    copy_out(entry, QX_NAME_BUFSIZE, lib->entry);
    return 0;
}

extern "C" int QX_TEST_add_std_library(int application, const char* name) {
    // Appends the library, so its index equals the count before the call. Its hooks start null and
    // its entry empty.
    collection_store().libraries[application].push_back(StdLibrary{name ? name : "", nullptr, nullptr, ""});
    return 0;
}

extern "C" void QX_TEST_set_std_collection_present(int present) {
    // Any non-zero value marks the collection as present.
    collection_store().absent = present == 0;
}
