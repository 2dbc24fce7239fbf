// Registries through which the areas of the host join the part file and the model update without
// knowing each other: each area registers its part-file section and its update step once, from a
// static registrar in its own source file.
#pragma once

#include "model/objects.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qx {

// One section of a part file: a JSON value under `key`, written and read per part. Sections are
// read in ascending `order`, so a section may refer to what an earlier one made. `load` returns
// 0 or a host code (the open then fails).
struct PartFileSection {
    std::string key;
    int order = 0;
    std::function<void(Tag part, nlohmann::json& out)> save;
    std::function<int(Tag part, const nlohmann::json& in)> load;
};

void register_part_file_section(PartFileSection section);

// Objects in a part file. The file keeps every object of the part (type, subtype, name, handle)
// under a file id 1, 2, 3 ... in creation order; the core model writes them and makes them again
// on reading, before any section is read. A section refers to objects by these ids:
// - while a part is written, file_id_of gives the id of an object of that part (0 for none or an
//   object of another part), and object_ref a reference to any object (the id, or the handle
//   text of an object outside the part);
// - while a part is read, tag_of_file_id gives the tag made for an id (0 when none), and
//   object_from_ref the object of a reference (0 when it is not loaded).
//
// An area that makes its objects again itself while reading its section (new_object) gets the
// saved header's handle and everything the core keeps for it (attributes, reference-set
// membership, links of user-defined objects, display properties): after all sections are read,
// each object an area made is matched, in order, to a saved object of the same type, subtype and
// name that no section took up, and takes its place. Such an area may also take the saved header
// directly through tag_of_file_id, if it writes file ids.
std::uint32_t file_id_of(Tag tag);
// A file id or other count of a part file: a whole number from 0 to 2^32-1. Anything else (a
// negative or fractional number, text) is a fault of the file: a json exception that the reader
// turns into its read error.
std::uint32_t file_u32(const nlohmann::json& value);
nlohmann::json object_ref(Tag tag);
Tag tag_of_file_id(std::uint32_t id);
Tag object_from_ref(const nlohmann::json& ref);
// All sections, sorted by order.
const std::vector<PartFileSection>& part_file_sections();

// One step of the model update of a part (expressions are evaluated first, features rebuilt
// after, drafting refreshed last); steps run in ascending `order`. Returns 0 or a host code; the
// first failure stops the update.
struct UpdateStep {
    std::string name;
    int order = 0;
    std::function<int(Tag part)> run;
    // A failure of this step leaves the steps after it to run (a feature whose reference is gone
    // fails, and the part's components still follow what they are placed on); otherwise a
    // failure ends the part's update.
    bool later_steps_go_on = false;
};

void register_update_step(UpdateStep step);
const std::vector<UpdateStep>& update_steps();

// Parts whose geometry copies geometry of another part that has changed since they were built (a
// linked body whose source body changed): the inter-part update takes them up as well. Each area
// that keeps such copies registers a function that appends those parts.
void register_stale_parts_fn(std::function<void(std::vector<Tag>& parts)> fn);
void append_stale_parts(std::vector<Tag>& parts);

// Which part's geometry copies which other part's (a link's part and its source's part), as pairs
// (reader, source): the inter-part update builds a source before the parts that read it.
void register_part_links_fn(std::function<void(std::vector<std::pair<Tag, Tag>>& links)> fn);
void append_part_links(std::vector<std::pair<Tag, Tag>>& links);

// What a part's saved file rests on in other parts (a linked body's source part, and the part that
// holds the component occurrence its link was made in), as pairs (part, part it rests on): a save of
// several parts writes no part whose such a part it could not write.
void register_part_needs_fn(std::function<void(std::vector<std::pair<Tag, Tag>>& needs)> fn);
void append_part_needs(std::vector<std::pair<Tag, Tag>>& needs);

// The links of a loaded part that still wait for what they link to once an open has settled (a
// linked body whose source part is not loaded, or whose file is gone): each area that keeps such
// links registers a function that appends one text per link ("NAME waits for FILE, which ...").
void register_waiting_links_fn(std::function<void(Tag part, std::vector<std::string>& texts)> fn);
void append_waiting_links(Tag part, std::vector<std::string>& texts);
// The links of a part that no longer stand as the assembly now places their sources (a linked body
// made in the context of a component that has since moved relative to the part, in a run that did
// not save the part): each area that keeps such links appends, for the parts given, one text per
// link ("PART: ...").
void register_misplaced_links_fn(
    std::function<void(const std::vector<Tag>& parts, std::vector<std::string>& texts)> fn);
void append_misplaced_links(const std::vector<Tag>& parts, std::vector<std::string>& texts);

// Brings every loaded part whose linked geometry no longer copies its source up to date, sources
// first, and again while that update leaves others behind; 0 or the first failure.
int update_stale_linked_parts();

// Runs the update steps on a part in order, up to one that fails unless that one lets the later
// steps go on; 0 or the first failure.
int run_update_steps(Tag part);

// The value of an expression text (a number, a name or a formula) in a part, as the expression
// area evaluates it; that area installs its evaluator here. Without one, only plain numbers are
// read. Used by the core model for the suppression expressions of components.
using ExpressionValueFn = std::function<int(Tag part, const std::string& text, double* value)>;
void set_expression_value_fn(ExpressionValueFn fn);
int expression_value(Tag part, const std::string& text, double* value);

// An area that makes some of a loaded part's objects only when they are first needed (the geometry
// builds the faces and edges of a part read from a file on demand) installs here what brings such
// an object into being; the status query runs it first, so that it answers for the objects of a
// loaded part as for any other. Without one, nothing is run.
using PrepareObjectFn = void (*)(Tag object);
void set_prepare_object_fn(PrepareObjectFn fn);
void prepare_object(Tag object);

// A face or edge of a body has the handle of its body and its name in the body
// ("<body handle>^<name>"), not a number of its part: the same face of an unchanged part read
// again answers to it, so a reference another part writes to it needs no save of its own part. The
// geometry installs how such a handle is made and found (the face's part built first); without
// one, a face gets a number like any other object.
using TopologyHandleFn = std::string (*)(Tag object);
using TopologyOfHandleFn = Tag (*)(const std::string& handle, Tag within);
void set_topology_handle_fns(TopologyHandleFn handle_of, TopologyOfHandleFn object_of);
std::string topology_handle(Tag object);
Tag topology_of_handle(const std::string& handle, Tag within = kNullTag);

// Moving an object's data to another tag (the part-file reader's adoption, above): each area
// that keeps data by tag registers how it moves it.
void register_retag_hook(void (*hook)(Tag from, Tag to));
void retag_object(Tag from, Tag to);

// A face or edge that the model update no longer makes (a pocket taken out, a hole filled): its
// tag stays for when the geometry comes back, but what links to it is told as of a deletion.
// The geometry calls object_gone; areas that link to such objects register a hook.
void register_gone_hook(void (*hook)(Tag tag));
void object_gone(Tag tag);

// A face or edge that a build made again in another place or of another shape (a hole moved,
// deepened or widened) keeps its tag; what links to it is told at the next update as of a change.
// Before it names a body's faces and edges again the geometry asks which objects are watched so
// (watched_objects), and afterwards calls object_reshaped for each of them that changed.
void register_reshaped_hook(void (*watched)(std::unordered_set<Tag>& out), void (*hook)(Tag tag));
void watched_objects(std::unordered_set<Tag>& out);
void object_reshaped(Tag tag);

// The host's update builds the parts of the faces and edges that objects link, when they were
// edited since their last build, before it tells those objects what changed; a part whose faces
// and edges such objects watch is built when it is opened (`as_read`: only a part not built since
// it was read), so that a later change is told against the faces its file holds. The geometry
// installs how; without one, nothing is built.
using BuildPartOfFn = void (*)(Tag object, bool as_read);
void set_build_part_of_fn(BuildPartOfFn fn);
void build_part_of(Tag object, bool as_read = false);

// After the occurrence trees were made again for parts opened: each area that keeps links to objects
// of other parts by persistent handle (occurrences, objects seen through them) ties up those that
// waited for them while its part was read.
void register_occurrences_made_hook(void (*hook)());
void run_occurrences_made_hooks();

// Static registration helper: `static qx::Registrar r([] { qx::register_...(...); });`
struct Registrar {
    explicit Registrar(const std::function<void()>& fn) { fn(); }
};

} // namespace qx
