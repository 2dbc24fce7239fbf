// The object table.
#include "model/objects.h"

namespace qx {

void notify_created(Tag tag);

// Tags come from a post-incremented counter that starts at 1, so the null tag 0 is never given out
// and each call gets a tag above every earlier one. Create hooks run only after every field is
// set, so a hook sees a complete header.
ObjectHeader& new_object(int type, int subtype, Tag part, const std::string& name) {
    ObjectTable& table = object_table();
    Tag tag = table.next_tag++;
    ObjectHeader& header = table.objects[tag];
    header.tag = tag;
    header.type = type;
    header.subtype = subtype;
    // A null part makes the object its own part: a part made with no owner gets part == its own
    // tag.
    header.part = part == kNullTag ? tag : part;
    header.name = name;
    notify_created(tag);
    return table.objects[tag];
}

ObjectHeader* find_object(Tag tag) {
    auto& objects = object_table().objects;
    auto it = objects.find(tag);
    return it == objects.end() ? nullptr : &it->second;
}

// Reads through peek_state, so a lookup does not make pending undo marks copy the table. Deleted
// objects are in the map but give nullptr here.
const ObjectHeader* alive_object(Tag tag) {
    const auto& objects = peek_state<ObjectTable>().objects;
    auto it = objects.find(tag);
    return it != objects.end() && it->second.status == kStatusAlive ? &it->second : nullptr;
}

// Goes through find_object and so state<ObjectTable>(), which makes pending undo marks copy the
// table before the caller changes the header.
ObjectHeader* alive_object_to_change(Tag tag) {
    ObjectHeader* header = find_object(tag);
    return header != nullptr && header->status == kStatusAlive ? header : nullptr;
}

} // namespace qx

#include <vector>

namespace qx {

namespace {
// Function-local statics, so hooks registered from static registrars in other files find the list
// built, whatever order those files are initialised in.
std::vector<void (*)(Tag)>& delete_hooks() {
    static std::vector<void (*)(Tag)> hooks;
    return hooks;
}
} // namespace

std::vector<void (*)(Tag)>& create_hooks() {
    static std::vector<void (*)(Tag)> hooks;
    return hooks;
}

void register_delete_hook(void (*hook)(Tag tag)) {
    delete_hooks().push_back(hook);
}
void register_create_hook(void (*hook)(Tag tag)) {
    create_hooks().push_back(hook);
}

void notify_created(Tag tag) {
    for (auto hook : create_hooks())
        hook(tag);
}

// The header stays in the table with deleted status, so find_object still finds it. A second
// delete of the same tag returns early, and the hooks run only once per object.
void delete_object(Tag tag) {
    ObjectHeader* header = alive_object_to_change(tag);
    if (header == nullptr) return;
    header->status = kStatusDeleted;
    for (auto hook : delete_hooks())
        hook(tag);
}

} // namespace qx
