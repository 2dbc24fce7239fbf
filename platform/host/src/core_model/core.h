// Stores and internal helpers of the host's core model: attributes, assemblies, reference sets,
// user-defined objects, rules, layers and display, coordinate systems, session settings.
// Every store is a copyable value reached through qx::state<T>() (see model/state.h).
#pragma once

#include "model/objects.h"
#include "model/parts.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// ---- part modification --------------------------------------------------------------------
// Marks a loaded part modified (nothing for other tags); a part that was unmodified is announced
// to the part-modification listeners while the host's part-modification messages are on.
void note_part_modified(Tag part);

// ---- file access ---------------------------------------------------------------------------
// The one place where the core model turns a file specification of the library into a path here
// (the host's path layer: drive map, either separator, case-insensitive lookup).
std::filesystem::path core_real_path(const std::string& file_spec);
// Value of an environment variable of the host's environment ("" when unset).
std::string core_getenv(const std::string& name);

// Text of a host code of the core model (qx/core_types.h), nullptr for other codes. For the
// host's fail-message lookup to join.
const char* core_error_text(int code);

// ---- text helpers ------------------------------------------------------------------------------
std::string lower(std::string text);
std::string normalized_name(const std::string& spec); // lower case, '/' separators
std::string file_leaf(const std::string& spec);       // text after the last separator
std::string simple_name(const std::string& spec);     // leaf without extension
bool iequals(const std::string& a, const std::string& b);

// ---- session settings (kept across undo, reset with the session) ------------------------------
struct AssemblyOptions {
    int load_options = 1;    // 1: from the parent's folder, then as saved; 2: as saved
    int load_components = 1; // 0: components stay unloaded
    int load_fully = 1;      // 0: components are loaded partially
    int parts_list = 0;      // kept for the library's save and restore
};

struct CoreSettings {
    bool pdm_active = false;
    std::string pdm_folder;
    std::map<std::string, std::vector<std::string>> pdm_parts; // number -> revisions in order
    AssemblyOptions assembly_options;
    std::uint64_t uid_counter = 0;
};
inline CoreSettings& core_settings() {
    return state<CoreSettings>();
}

// ---- attributes ------------------------------------------------------------------------------
enum AttrType : int {
    kAttrInteger = 1,
    kAttrReal = 2,
    kAttrTime = 3,
    kAttrNull = 4,
    kAttrString = 5,
    kAttrAny = 6,
    kAttrReference = 7,
    kAttrUser = 100
};
struct Attribute {
    std::string title;
    int type = kAttrString;
    int integer = 0;
    double real = 0.0;
    std::string text; // string, time and reference values
};
struct AttributeStore {
    std::map<Tag, std::vector<Attribute>> by_object; // in assignment order
};
inline AttributeStore& attribute_store() {
    return state<AttributeStore>();
}
std::string attribute_value_text(const Attribute& a);
// The objects given an attribute of each title, kept beside the attribute store so that finding
// the few carriers of a title is a lookup, not a walk of every object that has attributes. It may
// still name an object that lost the attribute since (a caller checks the store); every writer
// that gives an object a title tells it, and it is made again after an undo or a reset.
void note_attribute_titles(Tag object, const std::vector<Attribute>& list);
// The objects given `title`, by tag.
std::vector<Tag> objects_given_title(const std::string& title);

// ---- assemblies ---------------------------------------------------------------------------------
using Matrix4 = std::array<double, 16>; // row-major; x' = M[0]x + M[1]y + M[2]z + M[3]
Matrix4 identity4();
Matrix4 multiply4(const Matrix4& a, const Matrix4& b);
Matrix4 transform_of(const double origin[3], const double x_axis[3], const double y_axis[3]);

struct InstanceRecord {
    Tag tag = kNullTag;
    Tag parent_part = kNullTag;
    std::string child_file;    // file specification as the parent references it
    Tag child_part = kNullTag; // loaded part, or kNullTag while unloaded
    std::string refset;        // "" = the whole part
    std::string name;          // component name
    Matrix4 transform = identity4();
    int layer = -1; // -1: the child's own layers
    bool suppressed = false;
    std::string suppression_expression;
};

struct OccurrenceRecord {
    Tag tag = kNullTag;
    Tag root_part = kNullTag;
    std::vector<Tag> path; // instances from the root part down; empty for a root occurrence
    Tag parent = kNullTag;
    Tag instance = kNullTag;
    Tag prototype = kNullTag; // the part, kNullTag when not loaded
    std::vector<Tag> children;
};

struct ObjectOccurrence {
    Tag tag = kNullTag;
    Tag part_occurrence = kNullTag;
    Tag prototype = kNullTag;
};

struct AssemblyStore {
    std::map<Tag, InstanceRecord> instances;
    std::map<Tag, std::vector<Tag>> instances_of_part; // parent part -> instances in order
    std::map<Tag, OccurrenceRecord> occurrences;
    std::map<std::pair<Tag, std::vector<Tag>>, Tag> occurrence_by_path;
    std::map<Tag, Tag> root_occurrence;               // part -> its root occurrence
    std::map<Tag, std::set<Tag>> occurrences_of_part; // prototype part -> its part occurrences
    // The loaded parts (their count and the last loaded) when the instances whose part was not
    // loaded were last looked up: only a part loaded or made since can resolve one of them.
    std::pair<std::size_t, Tag> unresolved_checked_against{0, kNullTag};
    std::map<Tag, ObjectOccurrence> object_occurrences;
    std::map<std::pair<Tag, Tag>, Tag> object_occurrence_of; // (part occ, prototype) -> tag
};
inline AssemblyStore& assembly_store() {
    return state<AssemblyStore>();
}

// Brings the occurrence trees in line with the instances and loaded parts: keeps the tags of
// occurrences that still exist, makes new ones, deletes the rest.
void rebuild_occurrences();
// The scale from an instance's part to its parent part: 25.4 for an inch part in a millimetre
// parent, 1/25.4 the other way, else 1 (also while the part is not loaded).
double instance_unit_scale(const InstanceRecord& instance);
// The instance's placement with that scale: child coordinates into the parent's.
Matrix4 instance_matrix(const InstanceRecord& instance);
// Absolute transform of an occurrence (identity for a root occurrence or none): the placements
// of its instances, as the assembly calls report them; with `units`, also the scale between the
// units of the parts on its path, as its geometry is seen in the root part.
Matrix4 occurrence_transform(Tag occurrence, bool units = false);
// Loads (per assembly options) the children of a part that are not loaded yet; collects failures.
void load_components(Tag part, std::vector<std::pair<std::string, int>>& failures, int depth);
// Resolves an instance against the loaded parts.
void resolve_instances();
// Whether the loaded components make a part its own component at some depth.
bool assembly_has_cycle();
// Unloads the parts loaded after the first `kept` of the load order (a refused open or add).
void unload_parts_after(std::size_t kept);

// ---- reference sets ----------------------------------------------------------------------------
struct RefsetRecord {
    Tag tag = kNullTag;
    std::array<double, 3> origin{};
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<Tag> members;
};
struct RefsetStore {
    std::map<Tag, RefsetRecord> refsets;
};
inline RefsetStore& refset_store() {
    return state<RefsetStore>();
}

// ---- user-defined objects ----------------------------------------------------------------------
struct UdoLink {
    int type = 0;
    Tag target = kNullTag;
    int status = 0;
    std::string waiting; // the handle of a target of another part not there when the part was read
};
struct UdoRecord {
    Tag tag = kNullTag;
    unsigned int class_id = 0;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<UdoLink> links; // grouped by link type ascending, insertion order within a type
    std::vector<Tag> owned;
};
using UdoMethod = void (*)(Tag udo, void* link);
struct UdoClass {
    unsigned int id = 0;
    std::string name;
    std::string display_name;
    UdoMethod delete_method = nullptr;
    UdoMethod update_method = nullptr;
};
struct UdoClassStore {             // session level: kept across undo
    std::vector<UdoClass> classes; // id = index + 1
};
struct UdoStore {
    std::map<Tag, UdoRecord> udos;
    std::vector<Tag> pending_deletes; // logged for the next update
    std::vector<Tag> pending_changes;
};
inline UdoStore& udo_store() {
    return state<UdoStore>();
}
inline UdoClassStore& udo_class_store() {
    return state<UdoClassStore>();
}

// ---- rules -------------------------------------------------------------------------------------
struct RuleRecord {
    Tag part = kNullTag;
    std::string parent;
    std::string name;
    std::string type; // type of a plain rule, class of a child rule
    std::string value;
    std::vector<std::pair<std::string, std::string>> parameters;
    bool child = false;
};
struct RuleStore {
    std::vector<RuleRecord> rules;
    std::set<Tag> initialised_parts;
};
inline RuleStore& rule_store() {
    return state<RuleStore>();
}

// ---- layers and display --------------------------------------------------------------------------
struct DisplayProps {
    int layer = 1;
    int color = 0;
    bool blanked = false;
    int font = 1; // line font: 1 solid, 2 dashed, ...
};
struct PartLayers {
    std::array<int, 257> status{}; // [1..256]; 0 = not set (selectable)
    int work_layer = 1;
};
struct DisplayStore {
    std::map<Tag, DisplayProps> props;
    std::map<Tag, PartLayers> layers;
    std::set<Tag> highlighted;
    bool display_on = true;
    int refresh_count = 0;
    int regenerate_count = 0;
    int fit_count = 0;     // fits of the work view
    double fit_factor = 0; // the last fit's factor
};
inline DisplayStore& display_store() {
    return state<DisplayStore>();
}
PartLayers& part_layers(Tag part);

// ---- coordinate systems --------------------------------------------------------------------------
struct CsysRecord {
    Tag tag = kNullTag;
    std::array<double, 3> origin{};
    Tag matrix = kNullTag;
    bool temporary = false;
};
struct CsysStore {
    std::map<Tag, std::array<double, 9>> matrices;
    std::map<Tag, CsysRecord> csys;
    std::map<Tag, Tag> wcs_of_part; // part -> its WCS
};
inline CsysStore& csys_store() {
    return state<CsysStore>();
}

// A fault a part-file section finds in what it reads (the open fails with QX_ERR_bad_part_file).
struct PartFileFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- part files -------------------------------------------------------------------------------
// Objects of a part in creation order (alive, not the part itself, no occurrences).
std::vector<Tag> objects_of_part(Tag part);
// The uid for a new part file.
std::string new_part_uid();
// Makes a part record and its object.
Tag make_part(const std::string& file_spec, int units, const std::string& uid);
// True while parts are taken out of the session: their objects go, but nothing is deleted in the
// model's sense (no delete methods, owned objects in other parts stay).
bool& unloading_parts();
// Removes a loaded part and every object it owns from the session.
void unload_part(Tag part);
// The file at `location` is no longer held for a loaded part (see part_file_loaded_elsewhere).
void let_go_of_part_file(const std::string& location);
// Reads and loads one part file (no components); kNullTag and *code on failure.
Tag load_part_file(const std::string& file_spec, int* code);
// Names a loaded part's file as the library asked for it (a part just read from the file's
// location); the index of the parts by name hears of it only when the name changed, so that reading
// a project's parts one after the other does not make that index again after each of them.
void set_part_file_spec(Tag part, const std::string& file_spec);
// Grows whenever a loaded part's file specification changes (what is worked out from the parts'
// names is worked out again when it grew).
std::uint64_t part_names_changes();
// The first loaded part, in load order, whose file has this identity (part_file_identity);
// kNullTag when none. Looked up in the index of the parts by name.
Tag loaded_part_of_identity(const std::string& identity);
// The loaded parts of a part identity (the uid of their file), in load order.
std::vector<Tag> loaded_parts_of_uid(const std::string& uid);
int save_part_file(Tag part, const std::string& file_spec);
// The host's UPDATE (UPDATE_do_update) as a step of another call (a save).
int run_host_update();
// Writes several parts to their files as one (QX_PART_save_together): (*codes)[i] is part i's
// result.
void save_part_files_together(const std::vector<Tag>& parts, const std::vector<std::string>& file_specs,
                              std::vector<int>* codes);
// Loads a part from the text of a part file (the fuzzer's entry).
Tag load_part_text(const std::string& text, const std::string& file_spec, int* code);
// A part file's JSON without loading it; null and *code on failure.
nlohmann::json read_part_json(const std::string& file_spec, int* code);
// Where the file of a part specification lives (PDM names map into the PDM folder).
std::string part_file_location(const std::string& file_spec);
// A component reference as a part file holds it ("pin.prt", "sub/pin.prt", "../common/pin.prt",
// relative to the folder of the part `parent_spec`) as a file specification; an absolute or
// managed reference stays as it is.
std::string resolved_component_reference(const std::string& parent_spec, const std::string& reference);
// How a part file names another part's file (a component, the source of a linked body): relative
// to the folder of the part `from_spec` with '/' between names ("pin.prt", "sub/pin.prt",
// "../common/pin.prt"), so that a project folder copied or moved elsewhere still finds it; an item
// of the product-data manager keeps its encoded name. resolved_component_reference reads it back.
std::string relative_part_reference(const std::string& from_spec, const std::string& target_spec);
// The part occurrence of a persistent handle, among the occurrences only (kNullTag when none), and
// how many occurrences there are.
Tag occurrence_of_handle(const std::string& handle);
std::size_t assembly_occurrence_count();
// A new part of the session is to be saved at `location`: what lies there now (a file, or none) is
// what its save may write over; a file another session puts there meanwhile is not written over.
void note_new_part_file(const std::string& location);
// Copies a part file (`from` may equal `to`) as the file of a new part: a new part identity, and
// every handle of its objects under it. 0 or a host code.
int copy_part_file_as_new_part(const std::string& from, const std::string& to);
// Every text of a part file (values and keys) that names one of the identities (first) names the
// other (second) instead: handles, part references and links alike.
void rename_part_identities(nlohmann::json& value,
                            const std::vector<std::pair<std::string, std::string>>& renames);
// Which text of a part file this session last read or wrote (0: none); after an undo, every part
// whose state is of another text than its file's now is marked modified.
std::uint64_t disk_text_version(const std::string& location);
void mark_parts_written_since();
// The part files QX_PART_copy_files_as_new_parts made where there was none (an install's copies),
// as written; an undo to a mark before a copy removes its file when it still holds what was written.
struct MadeCopy {
    std::string path;
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
};
std::vector<MadeCopy> made_copies();
void remove_undone_copies(const std::vector<MadeCopy>& before);
// A copy the host itself wrote again (its components renamed as it was installed) is still the
// copy it made: an undo removes it as such.
void note_made_copy_rewritten(const std::string& path);
// The first occurrence of `part` under the root occurrence of `root`, depth first (or kNullTag).
Tag first_occurrence_under(Tag root, Tag part);

} // namespace qx
