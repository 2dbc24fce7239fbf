// The part store: every part of the session, with its file, units and load state, and the work
// and displayed parts. The part records of other areas (expressions, features, drawings ...) are
// kept in their own stores, keyed by the part's tag.
#pragma once

#include "model/journal.h"
#include "model/objects.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qx {

// Object type of a part.
constexpr int kPartType = 2;

// Units of a part and of the project.
enum PartUnits : int { kUnitsMm = 1, kUnitsInch = 2 };

struct PartRecord {
    Tag tag = kNullTag;
    // Full file specification as the library names it (Windows style). Whoever changes it calls
    // note_part_names_changed (the index of the parts by name is kept beside the store).
    std::string file_spec;
    int units = kUnitsMm;
    bool fully_loaded = true;
    bool modified = false;
    int part_status = 0;           // the value of QX_PART_set_status
    std::string description;       // the value of QX_PART_set_description
    std::string uid;               // identity of the part file; prefix of its objects' handles
    std::uint32_t next_handle = 1; // next handle number of an object of the part
    // The text of the part's file this state was read from or written as (disk_text_version): an
    // undo to a state of another text marks the part modified, so that the next save writes it.
    std::uint64_t disk_version = 0;
};

struct PartStore {
    Journaled<std::map<Tag, PartRecord>> parts;
    Tag work_part = kNullTag;
    Tag display_part = kNullTag;
    Tag root_part = kNullTag;       // kNullTag: the displayed part is the root part
    Tag work_occurrence = kNullTag; // occurrence of the work part under the displayed part
    std::vector<Tag> load_order;    // loaded parts in the order they were loaded

    auto journaled() { return std::tie(parts); }
};

inline PartStore& part_store() {
    return state<PartStore>();
}

// The record of a loaded part; nullptr when the tag is not a loaded part.
PartRecord* find_part(Tag part);
// The same for reading only: not a use of the part store that an undo mark keeps a copy for.
const PartRecord* loaded_part(Tag part);

// The identity of a part file: one text for every spelling of the file's path. Either separator,
// "." and ".." segments, a relative path (from the base folder), a folder of this machine that lies
// below a mapped drive, and the case of the names (the file layer ignores it) all give the same
// text. A name of the product-data manager stands for itself (case ignored).
std::string part_file_identity(const std::string& file_spec);
bool same_part_file(const std::string& a, const std::string& b);
// The last name of the identity of a file specification relative to the base folder, worked out
// without reading the base folder; empty for any other specification (rooted, or ending in "..").
std::string relative_identity_leaf(const std::string& file_spec);

// Finds a loaded part by full name, file name, simple name or PDM-encoded name (case-insensitive,
// either separator); kNullTag when none. Of loaded parts of one name in several folders, the one in
// the displayed part's folder; a path to a file that is not loaded finds no part of another folder.
Tag find_part_by_name(const std::string& name);
// Whether two loaded parts' files lie in one folder.
bool same_part_folder(const PartRecord& a, const PartRecord& b);
// Tells the index of the loaded parts by name that a part's file specification changed (a part
// loaded or unloaded is seen by itself).
void note_part_names_changed();

} // namespace qx
