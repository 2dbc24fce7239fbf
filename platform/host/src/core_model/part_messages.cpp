// Part-modification messages: listeners told when a part turns modified.
#include "core_model/core.h"
#include "model/faults.h"
#include "model/reset_hooks.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <vector>

namespace qx {
namespace {

struct Listener {
    int id = 0;
    QX_PART_modified_fn_t fn = nullptr;
    void* data = nullptr;
};
struct Listeners {
    std::vector<Listener> list;
    int next_id = 1;
};
// Session settings outside the model stores: an undo keeps them, a host reset clears them.
Listeners& listeners() {
    static Listeners* l = nullptr;
    if (l == nullptr) {
        l = new Listeners(); // kept for the life of the process
        register_reset_hook([] { listeners() = Listeners{}; });
    }
    return *l;
}

} // namespace

void note_part_modified(Tag part) {
    PartRecord* record = find_part(part);
    if (record == nullptr || record->modified) {
        return;
    }
    record->modified = true;
    int on = 0;
    QX_SESSION_ask_part_messages(&on);
    if (!on) return;
    std::vector<Listener> now = listeners().list; // a listener may add or remove listeners
    for (const Listener& l : now)
        l.fn(part, l.data);
}

} // namespace qx

using namespace qx;

extern "C" int QX_PART_add_modified_listener(QX_PART_modified_fn_t fn, void* data, int* id) {
    QX_CHECK_FAIL("QX_PART_add_modified_listener");
    if (fn == nullptr || id == nullptr) return QX_ERR_bad_argument;
    Listeners& l = listeners();
    *id = l.next_id++;
    l.list.push_back({*id, fn, data});
    return 0;
}

extern "C" int QX_PART_remove_modified_listener(int id) {
    Listeners& l = listeners();
    for (auto it = l.list.begin(); it != l.list.end(); ++it) {
        if (it->id == id) {
            l.list.erase(it);
            return 0;
        }
    }
    return QX_ERR_not_found;
}
