// Adapters from the update steps to the engine's other operations; see engine_links.h.
#include "engine_links.h"

#include "engine_update_common.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_rounding.h"

namespace ortz::update_links {

using namespace ortz::engine;

// ---- die application's expression updates ----

int SVX_update_exp_include_interpart(tag_t part, const std::string& target, const std::string& value) {
    // The strings only need to live for the call, which their c_str pointers do.
    return ::SVX_update_exp_include_interpart(part, target.c_str(), value.c_str());
}

int SVX_zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return ::SVX_zb_update_expression(names, values);
}

int zb_update_expression_include_interpart(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return ::zb_update_expression_include_interpart(names, values);
}

// ---- comma lists, option buttons and object attributes ----

int zb_get_enum_val(const std::string& name, std::string& value, const std::string& condition) {
    return ::zb_get_enum_val(name, value, condition);
}

std::string apply_option_button_marks(const std::string& text) { return ortz::apply_option_button_marks(text); }

int ORTZCOM_assign_object_attributes(const sheet_table* sheet, char** names, char** values) {
    // The data sheet is only read.
    return ::ORTZCOM_assign_object_attributes(const_cast<sheet_table*>(sheet), names, values);
}

// ---- dimension list ----

int zb_ask_dim(int dialog, std::vector<std::string>& names, std::vector<std::string>& values) {
    return ::zb_ask_dim(dialog, names, values);
}

int zb_add_dim_list(int dialog, const std::string& assignment) { return ::zb_add_dim_list(dialog, assignment.c_str()); }

int zb_delete_dim_list(int dialog, const std::string& name) { return ::zb_delete_dim_list(dialog, name.c_str()); }

// ---- caches ----

int main_option_count() { return kq_ask_OPT_main_count(); }
int main_scale_count() { return kq_ask_SCALE_main_count(); }
int extra_option_count() { return kq_ask_OPT_extra_count(); }
int extra_scale_count() { return kq_ask_SCALE_extra_count(); }
void set_extra_scale_count(int n) { kq_set_SCALE_extra_count(n); }

int zb_get_option_cache(const std::string& label, std::string* value) {
    // The slot stays -1 unless the cache lookup sets it.
    int slot = -1;
    ::zb_get_option_cache(label.c_str(), nullptr, &slot);
    // The value is read only for a cached label and when the caller asked for it. Otherwise *value
    // is left as it was.
    if (slot >= 0 && value != nullptr) {
        char text[ZB_CACHE_TEXT_SIZE] = "";
        kq_get_OPT_extra_val(slot, text);
        *value = text;
    }
    return slot;
}

int zb_put_option_cache(const std::string& label, const std::string& value) {
    // A failed put gives -1. On success the label is looked up again, so the returned slot is the
    // one it now occupies.
    if (::zb_put_option_cache(label.c_str(), value.c_str()) != 0) return -1;
    return zb_get_option_cache(label, nullptr);
}

int relabel_extra_option(const std::string& label, const std::string& new_label, const std::string& value) {
    // Only an already cached label can be relabelled. Both the label and the value are written
    // straight into its slot.
    int slot = zb_get_option_cache(label, nullptr);
    if (slot < 0) return -1;
    kq_put_OPT_extra_lab(slot, new_label.c_str());
    kq_put_OPT_extra_val(slot, value.c_str());
    return 0;
}

int extra_scale_slot(const std::string& label, double* value) { return zb_get_scale_cache(label.c_str(), value); }

int zb_put_scale_cache(const std::string& label, double value, double step, double minimum, double maximum,
                       const std::string& range) {
    return ::zb_put_scale_cache(label.c_str(), value, step, minimum, maximum, range.c_str());
}

void zb_init_extra_scale_cache() { ::zb_init_extra_scale_cache(); }

void set_catalog_text(int slot, const std::string& text) { kq_put_CAT_val(slot, text.c_str()); }

std::string catalog_text(int slot) {
    char text[ZB_CATALOG_TEXT_SIZE] = "";
    // A failed read and an empty catalog text both give "", so callers cannot tell them apart.
    if (kq_get_CAT_val(slot, text) != 0) return "";
    return text;
}

// ---- option cascade and scale items ----

int kq_replace_var_01(int dialog, const std::string& text, int source, std::string& result) {
    char out[KQ_RANGE_TEXT_SIZE] = "";
    // The source argument moves ahead of the text to match the host's parameter order.
    int rc = ::kq_replace_var_01(dialog, source, text.c_str(), nullptr, out);
    // result is overwritten even when rc reports failure. It then holds whatever the buffer
    // contains, which starts out empty.
    result = out;
    return rc;
}

int kq_range_sperate_01(int dialog, const std::string& text, int source, double* minimum, double* deflt,
                        bool* has_default, double* maximum, double* step) {
    // Without a default in the text the minimum comes back as the default.
    *has_default = true;
    // Here the text precedes the source, unlike kq_replace_var_01. has_default is never passed on,
    // so every caller sees true.
    return ::kq_range_sperate_01(dialog, text.c_str(), source, nullptr, minimum, deflt, maximum, step);
}

int kq_scale_setting(int dialog, int item, const std::string& label, double value, double minimum, double maximum,
                     double step) {
    return ::kq_scale_setting(dialog, item, label.c_str(), value, minimum, maximum, step);
}

int zb_change_option_01(int dialog, int item, const std::string& label, const std::vector<std::string>& choices) {
    // The StrList built from choices lives until the end of the call, so the pointer from
    // list.get() stays valid while the host uses it.
    StrList list(choices);
    return ::zb_change_option_01(dialog, item, label.c_str(), list.get());
}

void zb_show_extra_opt_label(int dialog) { ::zb_show_extra_opt_label(dialog); }
void zb_hide_extra_scale_label(int dialog) { ::zb_hide_extra_scale_label(dialog); }

} // namespace ortz::update_links
