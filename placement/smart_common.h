// Helpers of the smart-position sources (placement/smart_*.cpp).
#pragma once

#include "qx/core_types.h"

#include <string>

namespace ortz::placement {

// A number as an expression text.
std::string number_text(double value);
// A fixed text (translated) in the host's message box.
void show_message(const std::string& text);
// The part that owns an object (its prototype's part for an occurrence).
tag_t owning_part_of(tag_t object);
// The part occurrence an object is seen through; 0 for an object that is no occurrence.
tag_t part_occurrence_of(tag_t object);
// The position of a point object.
bool point_of(tag_t point, double out[3]);
// Undo marks of the toolkit.
int mark(const char* name);
void drop_mark(int id, const char* name);
void undo_and_drop(int id, const char* name);
// The layer of linked faces and curves (KQ_SMLinkedFaceLayer, 190).
int linked_layer();
// A smart point of three scalars in the work part.
int point_of_scalars(const double at[3], tag_t* out);
// Face parameters from normalised ones.
bool face_parameters(tag_t face, double un, double vn, double uv[2]);

// The absolute coordinate system made the WCS.
void make_wcs_absolute();
void set_wcs_absolute();

} // namespace ortz::placement
