// The signatures of the entries scripts call, read from the library's interface headers through
// decltype: the table follows a changed declaration without anyone copying it by hand.
#include "entries.h"

#include "ortzcomint/bom.h"
#include "ortzcomint/clear_part.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/hole_report.h"
#include "ortzcomint/moldbase.h"
#include "ortzcomint/pockets.h"
#include "ortzcomint/std_concept_design.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

// The older build's own test entry; its header declares the older build's forms of other entries
// too, which this program does not take.
extern "C" void ORTZCOM_int_entry_test(void);

namespace ortzhost {

namespace {

// Only the declaration is read: the entry itself lies in the library the host loads.
#define ORTZHOST_ENTRY(name)                                                                                 \
    { #name, signature_of(static_cast <decltype(&name)>(nullptr)) }

const std::map<std::string, EntrySignature>& table() {
    static const std::map<std::string, EntrySignature> entries = {
        ORTZHOST_ENTRY(KQ_STD_entry),
        ORTZHOST_ENTRY(KQ_MOLDBASE_entry),
        ORTZHOST_ENTRY(KQ_STANDARD_BATCHES_entry),
        ORTZHOST_ENTRY(KQ_POCKET_entry),
        ORTZHOST_ENTRY(KQ_DRAFT_entry),
        ORTZHOST_ENTRY(KQ_COMPONENT_entry),
        ORTZHOST_ENTRY(KQ_HOLE_REPORT_entry),
        ORTZHOST_ENTRY(KQ_BOM_entry),
        ORTZHOST_ENTRY(KQ_DELETE_entry),
        ORTZHOST_ENTRY(UI_KQ_HR_note),
        ORTZHOST_ENTRY(UI_KQ_HR_edit_desc_l),
        ORTZHOST_ENTRY(UI_KQ_HR_edit_desc_2),
        ORTZHOST_ENTRY(UI_KQ_HR_prefs_l),
        ORTZHOST_ENTRY(UI_KQ_HR_prefs),
        ORTZHOST_ENTRY(UI_KQ_HR_add_delete_hole),
        ORTZHOST_ENTRY(UI_KQ_HR_create),
        ORTZHOST_ENTRY(ORTZCOM_int_entry_test),
        ORTZHOST_ENTRY(zb_put_main_opt_label_list),
        ORTZHOST_ENTRY(zb_ask_label_id),
        ORTZHOST_ENTRY(zb_put_main_para),
        ORTZHOST_ENTRY(zb_put_label_list),
        ORTZHOST_ENTRY(zb_complist_set_part_highlight),
        ORTZHOST_ENTRY(zb_ask_standard_cache),
        ORTZHOST_ENTRY(ZB_POCKET_set_assoc),
    };
    return entries;
}

bool is_integer_word(const std::string& word) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0' && v >= INT_MIN && v <= INT_MAX;
}

} // namespace

const EntrySignature* entry_signature(const std::string& name) {
    auto it = table().find(name);
    return it != table().end() ? &it->second : nullptr;
}

std::string entry_arguments_fault(const std::string& name, const EntrySignature* s,
                                  const std::vector<std::string>& words) {
    if (s == nullptr)
        return words.empty()
                   ? ""
                   : name + ": ortzhost knows no declaration of this entry, so it passes it no arguments";
    if (words.size() > s->params.size())
        return name + " takes " + std::to_string(s->params.size()) + " argument" +
               (s->params.size() == 1 ? "" : "s") + ", not " + std::to_string(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string place = "argument " + std::to_string(i + 1) + " of " + name;
        if (s->params[i] == ParamKind::Integer && !is_integer_word(words[i]))
            return place + " is an integer, not \"" + words[i] + "\"";
        if (s->params[i] == ParamKind::Pointer)
            return place + " is no text or integer: a script cannot give it";
    }
    return "";
}

} // namespace ortzhost
