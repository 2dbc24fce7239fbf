// The library's own operations beside those of ortzcomint/std_option_cache.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_option_cache.h"

namespace ortz {
// One scale entry: field name, range text as written in the sheet, value, step, minimum, maximum.
struct ScaleSlot {
    char label[ZB_CACHE_TEXT_SIZE];
    char range[ZB_CACHE_TEXT_SIZE];
    double value;
    double step;
    double minimum;
    double maximum;
};
// Read access to the scale caches (nullptr for a slot outside the table).
const ScaleSlot* main_scale_slot(int slot);
const ScaleSlot* extra_scale_slot(int slot);
// Updates the numbers of a main scale slot in place; -1 outside the table.
int set_main_scale_numbers(int slot, double value, double step, double minimum, double maximum);
// The field name in slot n of the option (flag 0) or scale item map; "" outside the map.
const char* item_map_name(int flag, int slot);
// The value of a main option slot (80 bytes).
int get_main_option_value(int slot, char* text);
// The value of the main parameter `name`; nullptr when the table holds none.
const char* main_para_value(const char* name);
// Writes name and value of a main parameter slot; -1 outside the table.
int set_main_para_slot(int slot, const char* name, const char* value);
// Writes label and current value of an extra scale slot (its other numbers stay); -1 outside.
int set_extra_scale_slot(int slot, const char* label, double value);
// Clears every table, the catalog texts and the main parameter table included.
void reset_option_caches();
} // namespace ortz
