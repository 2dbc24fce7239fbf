// Private stand-ins of the dimension list for the option and scale caches (see the header).
#include "dimension_list_links.h"

#include "ortzcomint/std_engine.h"
#include "ortzcomint/text_copy.h"

#include <array>
#include <cstdio>

namespace ortz::dimlist_standin {
namespace {
constexpr int kScales = 10, kOptions = 15, kParams = 50;
constexpr std::size_t kText = 80;
struct Tables {
    std::array<std::string, kScales> scale_labels;
    std::array<std::string, kOptions> option_labels;
    std::array<std::string, kScales> extra_scale_labels;
    int extra_scale_count = 0;
    std::array<std::string, kParams> para_names, para_values;
};
Tables& tables() {
    static Tables t;
    return t;
}
} // namespace

int kq_get_SCALE_main_lab(int slot, char* text) {
    if (slot < 0 || slot >= kScales || text == nullptr) return -1;
    copy_text(text, kText, tables().scale_labels[slot]);
    return 0;
}
int kq_ask_SCALE_extra_count() { return tables().extra_scale_count; }
std::string extra_scale_label(int slot) {
    return slot >= 0 && slot < kScales ? tables().extra_scale_labels[slot] : std::string();
}
int kq_get_main_para_name(int slot, char* name) {
    if (slot < 0 || slot >= kParams || name == nullptr) return -1;
    copy_text(name, kText, tables().para_names[slot]);
    return 0;
}
int kq_put_main_para_value(int slot, const char* value) {
    if (slot < 0 || slot >= kParams || value == nullptr) return -1;
    tables().para_values[slot] = std::string(value).substr(0, kText - 1);
    return 0;
}
int zb_std_grey_option_scale(int dialog, const char* field, int sensitive) {
    if (field == nullptr) return -1;
    char item[32];
    for (int i = 0; i < kOptions; ++i)
        if (tables().option_labels[i] == field) {
            std::snprintf(item, sizeof item, "OPT_%d", i);
            return KQ_UI_set_item_sensitive(dialog, item, -1, sensitive);
        }
    for (int i = 0; i < kScales; ++i)
        if (tables().scale_labels[i] == field) {
            std::snprintf(item, sizeof item, "SCALE_%d", i);
            return KQ_UI_set_item_sensitive(dialog, item, -1, sensitive);
        }
    return 0;
}
int zb_set_comment_and_catalog(int) { return 0; }

void set_scale_main_label(int slot, const std::string& name) { tables().scale_labels.at(slot) = name; }
void set_option_label(int slot, const std::string& name) { tables().option_labels.at(slot) = name; }
void set_extra_scale_labels(const std::string* labels, int count) {
    tables().extra_scale_count = count;
    for (int i = 0; i < count && i < kScales; ++i) tables().extra_scale_labels[i] = labels[i];
}
void set_main_para_name(int slot, const std::string& name) { tables().para_names.at(slot) = name; }
std::string main_para_value(int slot) { return tables().para_values.at(slot); }
void reset() { tables() = Tables{}; }

} // namespace ortz::dimlist_standin
