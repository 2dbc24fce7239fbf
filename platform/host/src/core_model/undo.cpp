// Undo marks: snapshots of every model store.
#include "qx/undo.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/memory.h"

#include <algorithm>
#include <memory>
#include <set>

namespace qx {

namespace {
struct UndoMark {
    int id = 0;
    int visibility = QX_UNDO_visible;
    std::string name;
    std::shared_ptr<const Snapshot> snapshot;
};
// The marks are a store too: a snapshot holds the marks older than itself, so an undo leaves
// exactly those.
struct UndoStore {
    std::vector<UndoMark> marks;
    int next_id = 1;
};
UndoStore& undo_store() {
    return state<UndoStore>();
}

// Ids are never given twice, not even after an undo brought the counter back.
int& id_high_water() {
    static int high = 0;
    return high;
}

// The marks deleted: a snapshot taken before one was deleted still lists it. Ids are never given
// twice, so the set only grows with the session.
std::set<int>& deleted_ids() {
    static std::set<int> ids;
    return ids;
}

auto find_mark(int id) {
    auto& marks = undo_store().marks;
    return std::find_if(marks.begin(), marks.end(), [&](const UndoMark& m) { return m.id == id; });
}

Registrar undo_registrar([] {
    keep_across_undo<CoreSettings>();
    keep_across_undo<UdoClassStore>();
});
} // namespace

} // namespace qx

using namespace qx;

extern "C" int UNDO_TQ_set_mark(int visibility, const char* name, int* mark_id) {
    QX_CHECK_FAIL("UNDO_TQ_set_mark");
    if (mark_id == nullptr) return QX_ERR_bad_argument;
    *mark_id = 0;
    if (visibility != QX_UNDO_visible && visibility != QX_UNDO_invisible) return QX_ERR_bad_argument;
    UndoMark mark;
    mark.visibility = visibility;
    mark.name = name != nullptr ? name : "";
    mark.snapshot = std::make_shared<const Snapshot>(take_snapshot());
    UndoStore& store = undo_store();
    mark.id = std::max(store.next_id, id_high_water() + 1);
    store.next_id = mark.id + 1;
    id_high_water() = mark.id;
    store.marks.push_back(std::move(mark));
    *mark_id = store.marks.back().id;
    return 0;
}

extern "C" int UNDO_TQ_undo_to_mark(int mark_id, const char* name) {
    (void)name;
    QX_CHECK_FAIL("UNDO_TQ_undo_to_mark");
    auto it = find_mark(mark_id);
    if (it == undo_store().marks.end()) return QX_ERR_no_mark;
    UndoMark mark = *it; // the restore replaces the store it lives in
    const std::vector<MadeCopy> copies = made_copies();
    restore_snapshot(*mark.snapshot);
    remove_undone_copies(copies);
    // A part saved after the mark holds in its file what the undo took back: it is to be saved.
    mark_parts_written_since();
    // A mark deleted after this one was set stays deleted.
    auto& marks = undo_store().marks;
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [](const UndoMark& m) { return deleted_ids().count(m.id) != 0; }),
                marks.end());
    undo_store().marks.push_back(mark);
    undo_store().next_id = id_high_water() + 1;
    return 0;
}

extern "C" int UNDO_TQ_delete_mark(int mark_id, const char* name) {
    (void)name;
    QX_CHECK_FAIL("UNDO_TQ_delete_mark");
    auto it = find_mark(mark_id);
    if (it == undo_store().marks.end()) return QX_ERR_no_mark;
    undo_store().marks.erase(it);
    deleted_ids().insert(mark_id);
    return 0;
}

extern "C" int UNDO_TQ_delete_all_marks(void) {
    QX_CHECK_FAIL("UNDO_TQ_delete_all_marks");
    for (const UndoMark& mark : undo_store().marks)
        deleted_ids().insert(mark.id);
    undo_store().marks.clear();
    return 0;
}

extern "C" int UNDO_TQ_ask_newest_mark(int visible_only, int* mark_id) {
    QX_CHECK_FAIL("UNDO_TQ_ask_newest_mark");
    if (mark_id == nullptr) return QX_ERR_bad_argument;
    *mark_id = 0;
    auto& marks = undo_store().marks;
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        if (!visible_only || it->visibility == QX_UNDO_visible) {
            *mark_id = it->id;
            break;
        }
    }
    return 0;
}

extern "C" int QX_UNDO_ask_num_marks(void) {
    return int(undo_store().marks.size());
}

extern "C" int QX_UNDO_ask_mark(int index, int* mark_id, int* visibility, char name[QX_NAME_BUFSIZE]) {
    auto& marks = undo_store().marks;
    if (index < 0 || size_t(index) >= marks.size()) return QX_ERR_bad_index;
    const UndoMark& m = marks[size_t(index)];
    if (mark_id != nullptr) *mark_id = m.id;
    if (visibility != nullptr) *visibility = m.visibility;
    if (name != nullptr) bounded_copy(name, QX_NAME_BUFSIZE, m.name.c_str());
    return 0;
}
