// The object table: every object of the host has a tag (0 = none), a type and subtype, a name,
// a status, the part that owns it and a persistent handle text.
#pragma once

#include "model/state.h"

#include <cstdint>
#include <map>
#include <string>

namespace qx {

using Tag = std::uint32_t;
constexpr Tag kNullTag = 0;

// Object status as the host reports it.
enum ObjectStatus : int { kStatusDeleted = 0, kStatusAlive = 3 };

struct ObjectHeader {
    Tag tag = kNullTag;
    int type = 0;
    int subtype = 0;
    std::string name;
    int status = kStatusAlive;
    Tag part = kNullTag;    // owning part; the part itself for a part
    std::string handle;     // persistent handle text
    bool transient = false; // not written with its part (occurrences, temporary objects)
};

struct ObjectTable {
    Tag next_tag = 1;
    std::map<Tag, ObjectHeader> objects;
};

inline ObjectTable& object_table() {
    return state<ObjectTable>();
}

// Makes a new object with a fresh tag and returns its header.
ObjectHeader& new_object(int type, int subtype, Tag part, const std::string& name = {});
// The header of a live or deleted object; nullptr when the tag was never given out.
ObjectHeader* find_object(Tag tag);
// The header of an alive object; nullptr otherwise. Reading it is no use of the object table that
// an undo mark must copy it for; a change goes through alive_object_to_change.
const ObjectHeader* alive_object(Tag tag);
ObjectHeader* alive_object_to_change(Tag tag);

// Deletes an object: its status becomes deleted and every area's delete hook is told, so that it
// can drop what it keeps for the object (attributes, links, members ...). Deleting an object that
// is not alive does nothing.
void delete_object(Tag tag);
// Registers a hook called for each object made (after its header is filled in).
void register_create_hook(void (*hook)(Tag tag));
// Registers a hook called for each object deleted (from a static registrar in the area's file).
void register_delete_hook(void (*hook)(Tag tag));

// The persistent handle of an object, made on first ask: "<part uid>:<number>"; parts, objects
// and occurrences each get a stable form (see core_model/objects_api.cpp), faces and edges the
// handle of their body and their name (model/hooks.h).
const std::string& object_handle(Tag tag);
// The alive object of a handle; kNullTag when none. With `within`, an object of that part is
// taken before any other of the handle (two loaded copies of one part hold the same handles: a
// part's file names its own objects, never its twin's).
Tag object_of_handle(const std::string& handle, Tag within = kNullTag);

} // namespace qx
