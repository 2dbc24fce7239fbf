// Option and scale caches of the standard-part dialog: fixed tables, linear searches, no
// allocation.
#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_option_cache.h"

#include "core/text_copy.h"
#include "ortzshare/sheet.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstdlib>
#include <cstring>

namespace {

using Text = char[ZB_CACHE_TEXT_SIZE];

// Each slot holds a label and a value text, each of ZB_CACHE_TEXT_SIZE bytes; an empty label marks
// the slot as free, and the tables are filled from the front.
struct OptionSlot {
    Text label;
    Text value;
};

// Every table and count sits in this one object, so reset_option_caches can clear all of them with
// a single assignment. Each count field is the number of leading slots of its table that are in
// use.
struct Caches {
    OptionSlot main_para[ZB_MAIN_PARA_MAX];
    Text option_map[ZB_OPTION_MAX];
    Text scale_map[ZB_SCALE_MAX];
    OptionSlot main_options[ZB_OPTION_MAX];
    int main_option_count;
    ortz::ScaleSlot main_scales[ZB_SCALE_MAX];
    int main_scale_count;
    OptionSlot extra_options[ZB_OPTION_MAX];
    int extra_option_count;
    ortz::ScaleSlot extra_scales[ZB_SCALE_MAX];
    int extra_scale_count;
    char catalog[ZB_CATALOG_TEXT_MAX][ZB_CATALOG_TEXT_SIZE];
};

// Value-initialized, so every text starts empty and every count starts at zero; every function in
// this file reads and writes this one instance.
Caches g_caches{};

// Half-open test: a slot counts only when 0 <= slot < size.
bool in_range(int slot, int size) {
    return slot >= 0 && slot < size;
}
// A null name never matches, so lookups given null fail instead of reading through the pointer.
bool same(const char* slot, const char* name) {
    return name != nullptr && std::strcmp(slot, name) == 0;
}
// A null text is stored as empty text.
void put(Text& slot, const char* text) {
    ortz::copy_text(slot, text ? text : "");
}
// Only the first byte of each text is cleared; an empty label is enough to mark the slot free.
void clear(OptionSlot& slot) {
    slot.label[0] = slot.value[0] = '\0';
}
void clear(ortz::ScaleSlot& slot) {
    slot = ortz::ScaleSlot{};
}
// Keeps a count inside 0..size, e.g. -3 becomes 0 and size+5 becomes size.
int clamp_count(int count, int size) {
    return count < 0 ? 0 : (count > size ? size : count);
}

// Returns the first slot with an empty label, or N when the table is full; callers take N as "no
// room".
template <typename Slot, std::size_t N> int first_free(const Slot (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].label[0] == '\0') return static_cast<int>(i);
    return static_cast<int>(N);
}

// Same search as first_free, but over a plain name map, where an empty name marks the free slot.
template <std::size_t N> int first_free_map(const Text (&map)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (map[i][0] == '\0') return static_cast<int>(i);
    return static_cast<int>(N);
}

// The caller's buffer must hold ZB_CACHE_TEXT_SIZE bytes; a null buffer gives -1.
int copy_out(char* out, const char* text) {
    if (out == nullptr) return -1;
    ortz::copy_text(out, ZB_CACHE_TEXT_SIZE, text);
    return 0;
}

// Position of the first choice equal to value in a null-terminated list, -1 when none is.
int choice_position(char** choices, const char* value) {
    // A null list has no positions.
    if (choices == nullptr) return -1;
    // Equal as the record search compares: numbers by their value ("4" is "4.0"), texts trimmed.
    for (int i = 0; choices[i] != nullptr; ++i)
        if (sheet_value_compare(choices[i], SHEET_OP_EQ, value) == 0) return i;
    return -1;
}

} // namespace

// ---- Main parameter table ----

extern "C" int zb_init_main_para(void) {
    // Only the parameter table is cleared; the item maps and the option caches keep their
    // contents.
    for (OptionSlot& slot : g_caches.main_para)
        clear(slot);
    return 0;
}

// Updates the value of an existing name, or adds the name in the first free slot. The scan stops
// at the first empty label, so the table is read as contiguous: with A and B stored, putting C
// uses slot 2, and putting A again only rewrites slot 0's value.
extern "C" int zb_put_main_para(const char* name, const char* value) {
    if (name == nullptr || name[0] == '\0') return -1;
    int free_slot = -1;
    for (int i = 0; i < ZB_MAIN_PARA_MAX; ++i) {
        OptionSlot& slot = g_caches.main_para[i];
        if (slot.label[0] == '\0') {
            free_slot = i;
            break;
        }
        if (same(slot.label, name)) {
            put(slot.value, value);
            return 0;
        }
    }
    // No free slot and no matching name among all ZB_MAIN_PARA_MAX slots: the user is told and
    // nothing is stored.
    if (free_slot < 0) {
        uc1601(QX_MSG_translate("Too many parameters\n"), 1);
        return -1;
    }
    put(g_caches.main_para[free_slot].label, name);
    put(g_caches.main_para[free_slot].value, value);
    return 0;
}

namespace {
// Like zb_put_main_para, the search ends at the first empty label, so a name stored after a gap is
// not found.
const OptionSlot* find_main_para(const char* name) {
    if (name == nullptr) return nullptr;
    for (const OptionSlot& slot : g_caches.main_para) {
        if (slot.label[0] == '\0') return nullptr;
        if (same(slot.label, name)) return &slot;
    }
    return nullptr;
}
} // namespace

// The pointer points into the cache and stays valid until that slot is rewritten or the caches are
// reset.
const char* ortz::main_para_value(const char* name) {
    const OptionSlot* slot = find_main_para(name);
    return slot != nullptr ? slot->value : nullptr;
}

// *index is 0 unless a match is found. The result is -1 when the name is unknown or its value is
// not among the choices; with a stored "4.0" and choices {"3","4"}, *index becomes 1.
extern "C" int zb_get_main_para_opt(const char* name, char** choices, int* index) {
    if (index != nullptr) *index = 0;
    const OptionSlot* slot = find_main_para(name);
    if (slot == nullptr) return -1;
    int at = choice_position(choices, slot->value);
    if (at < 0) return -1;
    if (index != nullptr) *index = at;
    return 0;
}

// A stored text that does not start with a number still returns 0, with *value 0.0 from strtod.
extern "C" int zb_get_main_para_scale(const char* name, double* value) {
    if (value != nullptr) *value = 0.0;
    const OptionSlot* slot = find_main_para(name);
    if (slot == nullptr) return -1;
    if (value != nullptr) *value = std::strtod(slot->value, nullptr);
    return 0;
}

// Writes the value by position only; the slot's label is left as it was.
extern "C" int kq_put_main_para_value(int slot, const char* value) {
    if (!in_range(slot, ZB_MAIN_PARA_MAX)) return -1;
    put(g_caches.main_para[slot].value, value);
    return 0;
}

// Copies the parameter name at that slot, which is empty for a free slot.
extern "C" int kq_get_main_para_name(int slot, char* name) {
    if (!in_range(slot, ZB_MAIN_PARA_MAX)) return -1;
    return copy_out(name, g_caches.main_para[slot].label);
}

// ---- Item maps ----

extern "C" int zb_init_opt_lab(void) {
    // Clears both maps; the option and scale caches themselves are untouched.
    for (Text& t : g_caches.option_map)
        t[0] = '\0';
    for (Text& t : g_caches.scale_map)
        t[0] = '\0';
    return 0;
}

// flag 0 searches the option map, any other flag the scale map. Returns the first slot holding the
// name, else -1; an empty name matches the first cleared slot.
extern "C" int zb_ask_label_id(int flag, const char* name) {
    if (name == nullptr) return -1;
    if (flag == 0) {
        for (int i = 0; i < ZB_OPTION_MAX; ++i)
            if (same(g_caches.option_map[i], name)) return i;
    } else {
        for (int i = 0; i < ZB_SCALE_MAX; ++i)
            if (same(g_caches.scale_map[i], name)) return i;
    }
    return -1;
}

namespace {
// A negative slot means the first free one. N is returned unchanged to say the map is full. Every
// slot after the one written is cleared, so the map ends there: with A,B,C stored, writing X at
// slot 1 leaves A,X.
template <std::size_t N> int put_in_map(Text (&map)[N], int slot, const char* name) {
    if (slot < 0) slot = first_free_map(map);
    if (slot >= static_cast<int>(N)) return static_cast<int>(N);
    put(map[slot], name);
    for (std::size_t i = static_cast<std::size_t>(slot) + 1; i < N; ++i)
        map[i][0] = '\0';
    return slot;
}
} // namespace

// Returns the slot used, or the map size when the map is full.
extern "C" int zb_put_label_list(int flag, int slot, const char* name) {
    return flag == 0 ? put_in_map(g_caches.option_map, slot, name)
                     : put_in_map(g_caches.scale_map, slot, name);
}

// ---- Main option cache ----

extern "C" int zb_put_main_opt_label_list(int slot, const char* name, const char* value) {
    // Like put_in_map: it writes the slot, clears every later slot and sets the count to slot+1. A
    // full table, or a slot passed at or past the limit, only sets the count to the maximum and
    // returns that slot.
    if (slot < 0) slot = first_free(g_caches.main_options);
    if (slot >= ZB_OPTION_MAX) {
        g_caches.main_option_count = ZB_OPTION_MAX;
        return slot;
    }
    put(g_caches.main_options[slot].label, name);
    put(g_caches.main_options[slot].value, value);
    g_caches.main_option_count = slot + 1;
    for (int i = slot + 1; i < ZB_OPTION_MAX; ++i)
        clear(g_caches.main_options[i]);
    return slot;
}

// Changes the label only; the count and the value stay.
extern "C" int kq_put_OPT_main_lab(int slot, const char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    put(g_caches.main_options[slot].label, text);
    return 0;
}

extern "C" int kq_get_OPT_main_lab(int slot, char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    return copy_out(text, g_caches.main_options[slot].label);
}

// Reports the count set by the last full-table write or reset, not a count of non-empty labels.
extern "C" int kq_ask_OPT_main_count(void) {
    return g_caches.main_option_count;
}

// ---- Main scale cache ----

extern "C" int zb_put_main_scale_label_list(int slot, const char* name, const char* range, double value,
                                            double step, double minimum, double maximum) {
    // Same rules as the main option cache: write, clear every later slot, count = slot+1, or count
    // = maximum when there is no room.
    if (slot < 0) slot = first_free(g_caches.main_scales);
    if (slot >= ZB_SCALE_MAX) {
        g_caches.main_scale_count = ZB_SCALE_MAX;
        return slot;
    }
    ortz::ScaleSlot& s = g_caches.main_scales[slot];
    put(s.label, name);
    put(s.range, range);
    s.value = value;
    s.step = step;
    s.minimum = minimum;
    s.maximum = maximum;
    g_caches.main_scale_count = slot + 1;
    for (int i = slot + 1; i < ZB_SCALE_MAX; ++i)
        clear(g_caches.main_scales[i]);
    return slot;
}

// Sets the count only; no slot is cleared or filled.
extern "C" int kq_set_SCALE_main_count(int count) {
    g_caches.main_scale_count = clamp_count(count, ZB_SCALE_MAX);
    return 0;
}

extern "C" int kq_ask_SCALE_main_count(void) {
    return g_caches.main_scale_count;
}

extern "C" int kq_get_SCALE_main_lab(int slot, char* text) {
    if (!in_range(slot, ZB_SCALE_MAX)) return -1;
    return copy_out(text, g_caches.main_scales[slot].label);
}

// A null out-pointer is refused as well as a bad slot.
extern "C" int kq_get_SCALE_main_val(int slot, double* value) {
    if (!in_range(slot, ZB_SCALE_MAX) || value == nullptr) return -1;
    *value = g_caches.main_scales[slot].value;
    return 0;
}

// ---- Extra option cache ----

extern "C" int zb_put_option_cache(const char* name, const char* value) {
    // Updates the first entry with that label among the counted ones, or appends one. A full cache
    // gives -1 and stores nothing.
    if (name == nullptr) return -1;
    int count = g_caches.extra_option_count;
    for (int i = 0; i < count; ++i) {
        if (same(g_caches.extra_options[i].label, name)) {
            put(g_caches.extra_options[i].value, value);
            return 0;
        }
    }
    if (count >= ZB_OPTION_MAX) return -1;
    put(g_caches.extra_options[count].label, name);
    put(g_caches.extra_options[count].value, value);
    g_caches.extra_option_count = count + 1;
    return 0;
}

// Returns the position of the stored value in choices. *slot is set whenever the name is found,
// even when the value is not among the choices and -1 is returned; an unknown name leaves *slot at
// -1.
extern "C" int zb_get_option_cache(const char* name, char** choices, int* slot) {
    if (slot != nullptr) *slot = -1;
    if (name == nullptr) return -1;
    for (int i = 0; i < g_caches.extra_option_count; ++i) {
        if (same(g_caches.extra_options[i].label, name)) {
            if (slot != nullptr) *slot = i;
            return choice_position(choices, g_caches.extra_options[i].value);
        }
    }
    return -1;
}

// Slot accessors ignore the count: they can read or write slots past it.
extern "C" int kq_put_OPT_extra_lab(int slot, const char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    put(g_caches.extra_options[slot].label, text);
    return 0;
}

extern "C" int kq_get_OPT_extra_lab(int slot, char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    return copy_out(text, g_caches.extra_options[slot].label);
}

extern "C" int kq_put_OPT_extra_val(int slot, const char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    put(g_caches.extra_options[slot].value, text);
    return 0;
}

extern "C" int kq_get_OPT_extra_val(int slot, char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    return copy_out(text, g_caches.extra_options[slot].value);
}

// Only the count changes; slots past it keep their old texts.
extern "C" int kq_set_OPT_extra_count(int count) {
    g_caches.extra_option_count = clamp_count(count, ZB_OPTION_MAX);
    return 0;
}

extern "C" int kq_ask_OPT_extra_count(void) {
    return g_caches.extra_option_count;
}

// ---- Extra scale cache ----

extern "C" int zb_put_scale_cache(const char* name, double value, double step, double minimum, double maximum,
                                  const char* range) {
    // The label is written only when a new entry is appended. The range and the numbers are
    // overwritten in either case. A full cache gives -1.
    if (name == nullptr) return -1;
    int count = g_caches.extra_scale_count;
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i)
        if (same(g_caches.extra_scales[i].label, name)) at = i;
    if (at < 0) {
        if (count >= ZB_SCALE_MAX) return -1;
        at = count;
        put(g_caches.extra_scales[at].label, name);
        g_caches.extra_scale_count = count + 1;
    }
    ortz::ScaleSlot& s = g_caches.extra_scales[at];
    put(s.range, range);
    s.value = value;
    s.step = step;
    s.minimum = minimum;
    s.maximum = maximum;
    return 0;
}

// Returns the slot index, not a status, so 0 is a valid hit; *value is 0.0 when the name is not
// found.
extern "C" int zb_get_scale_cache(const char* name, double* value) {
    if (value != nullptr) *value = 0.0;
    if (name == nullptr) return -1;
    for (int i = 0; i < g_caches.extra_scale_count; ++i) {
        if (same(g_caches.extra_scales[i].label, name)) {
            if (value != nullptr) *value = g_caches.extra_scales[i].value;
            return i;
        }
    }
    return -1;
}

extern "C" int kq_set_SCALE_extra_count(int count) {
    g_caches.extra_scale_count = clamp_count(count, ZB_SCALE_MAX);
    return 0;
}

extern "C" int kq_ask_SCALE_extra_count(void) {
    return g_caches.extra_scale_count;
}

// ---- Catalog texts ----

extern "C" int kq_put_CAT_val(int slot, const char* text) {
    // A null text is stored as empty text.
    if (!in_range(slot, ZB_CATALOG_TEXT_MAX)) return -1;
    ortz::copy_text(g_caches.catalog[slot], text ? text : "");
    return 0;
}

// The caller's buffer must hold ZB_CATALOG_TEXT_SIZE bytes.
extern "C" int kq_get_CAT_val(int slot, char* text) {
    if (!in_range(slot, ZB_CATALOG_TEXT_MAX) || text == nullptr) return -1;
    ortz::copy_text(text, ZB_CATALOG_TEXT_SIZE, g_caches.catalog[slot]);
    return 0;
}

// ---- Clearing ----

extern "C" int zb_init_main_scale_cache(void) {
    for (ortz::ScaleSlot& s : g_caches.main_scales)
        clear(s);
    g_caches.main_scale_count = 0;
    return 0;
}

// Clearing the main option cache also clears the main scale cache. The parameter table, the item
// maps and the catalog texts are left alone.
extern "C" int zb_init_main_cache(void) {
    for (OptionSlot& s : g_caches.main_options)
        clear(s);
    g_caches.main_option_count = 0;
    return zb_init_main_scale_cache();
}

extern "C" int zb_init_extra_scale_cache(void) {
    for (ortz::ScaleSlot& s : g_caches.extra_scales)
        clear(s);
    g_caches.extra_scale_count = 0;
    return 0;
}

// Clears the extra options and, through zb_init_extra_scale_cache, the extra scales.
extern "C" int zb_init_extra_cache(void) {
    for (OptionSlot& s : g_caches.extra_options)
        clear(s);
    g_caches.extra_option_count = 0;
    return zb_init_extra_scale_cache();
}

namespace ortz {

// Any in-range slot is returned, even one past the current count; out of range gives null.
const ScaleSlot* main_scale_slot(int slot) {
    return in_range(slot, ZB_SCALE_MAX) ? &g_caches.main_scales[slot] : nullptr;
}

const ScaleSlot* extra_scale_slot(int slot) {
    return in_range(slot, ZB_SCALE_MAX) ? &g_caches.extra_scales[slot] : nullptr;
}

// Rewrites the numbers only; the slot's label and range text stay.
int set_main_scale_numbers(int slot, double value, double step, double minimum, double maximum) {
    if (!in_range(slot, ZB_SCALE_MAX)) return -1;
    ScaleSlot& s = g_caches.main_scales[slot];
    s.value = value;
    s.step = step;
    s.minimum = minimum;
    s.maximum = maximum;
    return 0;
}

// Out-of-range slots give an empty text rather than null, so callers can test the first character
// directly.
const char* item_map_name(int flag, int slot) {
    if (flag == 0) return in_range(slot, ZB_OPTION_MAX) ? g_caches.option_map[slot] : "";
    return in_range(slot, ZB_SCALE_MAX) ? g_caches.scale_map[slot] : "";
}

int get_main_option_value(int slot, char* text) {
    if (!in_range(slot, ZB_OPTION_MAX)) return -1;
    return copy_out(text, g_caches.main_options[slot].value);
}

// Writes by position, so it can fill a slot after a gap that the name searches stop before.
int set_main_para_slot(int slot, const char* name, const char* value) {
    if (!in_range(slot, ZB_MAIN_PARA_MAX)) return -1;
    put(g_caches.main_para[slot].label, name);
    put(g_caches.main_para[slot].value, value);
    return 0;
}

int set_extra_scale_slot(int slot, const char* label, double value) {
    if (!in_range(slot, ZB_SCALE_MAX)) return -1;
    put(g_caches.extra_scales[slot].label, label);
    g_caches.extra_scales[slot].value = value;
    return 0;
}

// Unlike the zb_init_* calls, this also empties the parameter table, both item maps and the
// catalog texts.
void reset_option_caches() {
    g_caches = Caches{};
}

} // namespace ortz
