// The library's own operations beside those of ortzcomint/std_engine.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_engine.h"

#include <string>

extern "C" {
/* Deletes the copies of long-path images made for the dialogs. */
void zb_remove_bitmap_copies(void);

/* Character-array forms: result / value 1024 bytes. */
int zb_replace_exp_name_buf(const char* text, char* result);
int zb_std_get_var_value_buf(const char* text, char* value);
}

namespace ortz {
// The unit factor text of two parts.
std::string unit_factor(tag_t referenced, tag_t receiving);
// A scale's value as the catalog writes its numbers (30, 12.5), for the rows and catalog texts
// filled from it; -1 when the value cannot be read.
int scale_catalog_text(int dialog, const char* item, char* text);
// The value stored for an expression name in the part's index-2 user object, as
// zb_std_ask_exp_from_udo finds it; false when none is stored or the object cannot be read.
bool stored_expression_value(tag_t part, const std::string& name, std::string& value);
} // namespace ortz
