// What drafting asks of the other areas of the host (assemblies and attributes, bodies, user-defined
// objects, the scripted user and the transcript, part files), in one place. Each call here is the
// single point where drafting reaches outside its own store.
#pragma once

#include "draft/draft_store.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace qx::draft {

// --- assemblies and attributes
// Child occurrences of a part (its top-level components) or of an occurrence, in host order.
std::vector<Tag> adapter_child_occurrences(Tag part_or_occurrence);
bool adapter_is_occurrence(Tag object);
// Prototype part of an occurrence; 0 for anything else.
Tag adapter_prototype(Tag occurrence);
// Parent occurrence of an occurrence; 0 at the top.
Tag adapter_parent_occurrence(Tag occurrence);
// Component name of an occurrence.
std::string adapter_component_name(Tag occurrence);
// Reference set the occurrence shows its part through ("" the whole part).
std::string adapter_reference_set(Tag occurrence);
// Whether a body (seen through `occurrence`, or the part's own with none) is held by the reference
// sets named `name` on its way up: its part's set of that name holds it, and the set of that name
// of each part above holds the component it is seen through; a part without such a set holds all.
bool adapter_held_by_reference_sets(Tag body, Tag occurrence, const std::string& name);
// Part name: the part's file name without folder and extension.
std::string adapter_part_name(Tag part);
int adapter_part_units(Tag part);
// The part is modified (its drafting changed).
void adapter_part_changed(Tag part);
// String attribute of an object; false when missing or of another type.
bool adapter_string_attribute(Tag object, const std::string& title, std::string* value);
// Every object that carries a string attribute of this title, with its value, read in one pass
// over the attributes (what adapter_string_attribute answers for each of them).
std::unordered_map<Tag, std::string> adapter_string_attribute_holders(const std::string& title);
// Number of occurrences of a part in the session.
int adapter_occurrence_count(Tag part);

// --- geometry
struct BodyBox {
    Tag body = kNullTag;
    Tag occurrence = kNullTag; // the occurrence the body is seen through; 0 for the part's own
    Vec3 min{}, max{};         // box in the coordinates of the viewed part
};
struct View;
// Whether a view draws a body: not in a hidden component, and held by the view's reference set.
bool body_shown_in(const View& view, const BodyBox& body);
// A model point of an object: association 1 end point (modifier 1 start, 2 end), 2 arc centre,
// 4 intersection with `other`. False when the object has no such point.
bool adapter_object_point(Tag object, Tag other, int association, int modifier, Vec3* point);
// Solid bodies seen in the part (its own and those the occurrences below it show through their
// reference sets); without `boxed`
// their boxes are left empty (the list alone).
std::vector<BodyBox> adapter_bodies(Tag part, bool boxed = true);
// A line of the part in its model coordinates, made by the geometry area so that the curve calls
// answer for it; 0 when it cannot be made. Deleted again with adapter_delete_curve.
Tag adapter_make_line(Tag part, const Vec3& start, const Vec3& end);
void adapter_delete_curve(Tag curve);

// --- user-defined objects (the hole report's internal objects)
Tag adapter_udo_create(Tag part, const std::string& class_name);
void adapter_udo_add_link(Tag udo, int link_type, Tag target);
void adapter_udo_add_ints(Tag udo, const std::vector<int>& values);
void adapter_udo_add_doubles(Tag udo, const std::vector<double>& values);
void adapter_udo_add_string(Tag udo, const std::string& value);

// --- the user and the transcript
// Asks a screen position; true with the position given, false when the user abandons.
bool adapter_ask_position(const std::string& prompt, Vec3* position);
// Response of a host dialog that the scripted user answers (2 OK, 3 cancel); default cancel.
int adapter_dialog_response(const std::string& dialog);
void adapter_record(const std::string& line);

// --- persistent handles and part files
std::string adapter_handle_of(Tag object);
Tag adapter_tag_of_handle(const std::string& handle);
// The object of a handle once everything it needs is there: an object seen through an occurrence
// ("<occurrence>|<object>") is found through that occurrence, a face or edge of a part read but not
// built yet is built first; kNullTag while it is not there.
Tag adapter_saved_object_of_handle(const std::string& handle);
// The loaded part of a file, or 0.
Tag adapter_loaded_part(const std::string& file_spec);
// Reads one section of a part file; false when the file cannot be read or has no such section.
bool adapter_read_part_file_section(const std::string& file_spec, const std::string& key,
                                    nlohmann::json* out);

// --- errors of the journalled layer
[[noreturn]] void adapter_throw(int code);

} // namespace qx::draft
