// Option items of the mold-base dialog: the label slots, the options saved on the mold base, the
// cascade over an index-mode detail table, reading the values back, and the update of the mold
// base's expressions from its data sheet.
#include "ortzcomint/moldbase.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/std_attributes.h"
#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_formulas.h"
#include "ortzcomint/std_interpart_update.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Number of option slots; every per-slot array in MbTables and every "OPT_n" or "OPTL_n" loop is
// sized by it.
constexpr int kMbSlots = ZB_MB_SLOT_COUNT;
// Longest label a slot keeps, one less than the label buffer so the terminator fits when
// zb_mb_ask_label copies it out.
constexpr std::size_t kMbLabelMax = ZB_MB_LABEL_SIZE - 1;
// Joined label or value texts longer than this are saved to the UDO instead of the two string
// attributes.
constexpr std::size_t kMbAttrMax = 132;
// Upper bound on the terms of one cascade search, checked in zb_mb_set_option_once as level + 1.
constexpr int kMbMaxTerms = 11;
constexpr const char* kMbMark = "Moldbase Expressions";

// Module-wide state: slots holds the labels now on the dialog, saved_labels and saved_values what
// was last read from the mold base, and last_level the deepest level the last cascade reached.
struct MbTables {
    std::string slots[kMbSlots];
    std::string saved_labels[kMbSlots];
    std::string saved_values[kMbSlots];
    int last_level = 0;
};

// One instance for the whole library, built on first use; zb_mb_reset_tables replaces it with a
// default one.
MbTables& mb_tables() {
    static MbTables tables;
    return tables;
}

bool mb_is_list_type(int type) {
    return type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST || type == SHEET_TYPE_FORMULA_LIST;
}

// The field's value, read through a 4096-byte buffer; on failure it is an empty string with *ok
// false, so a caller that must tell an empty value from a failed read has to pass ok.
std::string mb_field_value(const sheet_table* table, const std::string& field, bool* ok) {
    std::vector<char> value(4096);
    int rc = sheet_get_field_value(table, field.c_str(), value.data(), static_cast<int>(value.size()));
    if (ok) *ok = rc == 0;
    return rc == 0 ? std::string(value.data()) : std::string();
}

// The names are copied into strings before the host list is freed.
std::vector<std::string> mb_field_names(const sheet_table* table) {
    char** names = nullptr;
    sheet_get_field_name_list(table, &names);
    std::vector<std::string> out = ortz::to_vector(names);
    zb_free_str_list(&names);
    return out;
}

// Text of the "OPT_<slot>" item; a failed read gives the same empty string as an empty item.
std::string mb_option_text(int dialog, int slot) {
    char item[16];
    std::snprintf(item, sizeof item, "OPT_%d", slot);
    char text[133] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text) != 0) return {};
    return text;
}

// Splits a saved text at "*" (empty pieces skipped) into the table; pieces that do not fit leave
// their entry as it was.
void mb_load_pieces(const std::string& text, std::string (&table)[kMbSlots]) {
    // Example: "A* *B" puts A, " " and B at entries 0, 1 and 2. The " " placeholders written by
    // zb_mb_save_option_cache are not empty, so saved pieces keep their slot positions. A trailing
    // "*" ends the loop on an empty piece, and entries past the last piece are not cleared.
    int i = 0;
    std::size_t pos = 0;
    while (pos <= text.size() && i < kMbSlots) {
        std::size_t star = text.find('*', pos);
        std::string piece = text.substr(pos, star == std::string::npos ? std::string::npos : star - pos);
        if (!piece.empty()) {
            if (piece.size() < ZB_MB_LABEL_SIZE) table[i] = piece;
            ++i;
        }
        if (star == std::string::npos) break;
        pos = star + 1;
    }
}

// *found turns true only when the attribute is found with a nonzero type and the read reports it
// present; every other way out returns an empty string.
std::string mb_string_attribute(tag_t part, const char* title, bool* found) {
    *found = false;
    int type = 0;
    if (QX_ATTR_find_attribute(part, QX_ATTR_string, title, &type) != 0 || type == 0) return {};
    char text[QX_NAME_BUFSIZE] = "";
    int present = 0;
    if (QX_ATTR_ask_string(part, title, text, &present) != 0 || !present) return {};
    *found = true;
    return text;
}

} // namespace

// Hooks of the tests (declared by them, not in the library's header): the last cascade level, and
// the module tables back to their state at load.
extern "C" int zb_mb_ask_last_level(void);
extern "C" void zb_mb_reset_tables(void);

extern "C" int zb_mb_ask_last_level(void) {
    return mb_tables().last_level;
}

extern "C" void zb_mb_reset_tables(void) {
    mb_tables() = MbTables{};
}

// Empties only the dialog's label slots; the saved caches and last_level stay as they were.
extern "C" int zb_mb_init_opt_lab(void) {
    for (std::string& s : mb_tables().slots)
        s.clear();
    return 0;
}

// The first slot holding exactly this name. Empty slots never match, so an empty name gives -1.
// The table argument is not used.
extern "C" int zb_mb_ask_label_id(int /*table*/, const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kMbSlots; ++i)
        if (!mb_tables().slots[i].empty() && mb_tables().slots[i] == name) return i;
    return -1;
}

// text may be null to test only whether the slot is filled; the copy stops at the label buffer
// size.
extern "C" int zb_mb_ask_label(int /*table*/, int slot, char* text) {
    if (slot < 0 || slot >= kMbSlots || mb_tables().slots[slot].empty()) return -1;
    if (text) ortz::copy_text(text, ZB_MB_LABEL_SIZE, mb_tables().slots[slot]);
    return 0;
}

// A full table (no free slot for -1) or a slot past the last answers -1: nothing is stored.
extern "C" int zb_mb_put_label_list(int /*table*/, int slot, const char* text) {
    // Slot -1 takes the first empty slot. Storing a label empties every later slot, so a choice at
    // one cascade level drops all deeper labels: with slots 0 to 3 filled, storing at 1 leaves
    // only 0 and 1. The text is cut to kMbLabelMax, and a null text stores an empty label, which
    // makes the slot count as free again.
    MbTables& t = mb_tables();
    if (slot == -1) {
        for (int i = 0; i < kMbSlots && slot < 0; ++i)
            if (t.slots[i].empty()) slot = i;
    }
    if (slot < 0 || slot >= kMbSlots) return -1;
    t.slots[slot] = ortz::cut(text ? text : "", kMbLabelMax);
    for (int i = slot + 1; i < kMbSlots; ++i)
        t.slots[i].clear();
    return slot;
}

// The UDO is asked first, and each of the two texts missing there is read from its string
// attribute. Values are loaded before labels, so a missing label attribute returns -1 with the
// values already replaced. Loading only overwrites, so entries the saved text does not reach keep
// their earlier contents.
extern "C" int zb_set_moldbase_option_cache(void) {
    tag_t part = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &part) != 0 || part == NULL_TAG) return -1;
    char* udo_labels = nullptr;
    char* udo_values = nullptr;
    ZB_STD_ask_opt_label_dim_from_udo(part, &udo_labels, &udo_values);
    std::string labels = udo_labels ? udo_labels : "";
    std::string values = udo_values ? udo_values : "";
    bool have_labels = udo_labels != nullptr, have_values = udo_values != nullptr;
    QX_free(udo_labels);
    QX_free(udo_values);
    if (!have_values) {
        bool found = false;
        values = mb_string_attribute(part, "ZB_STD_OPT_DIM", &found);
        if (!found) return -1;
    }
    mb_load_pieces(values, mb_tables().saved_values);
    if (!have_labels) {
        bool found = false;
        labels = mb_string_attribute(part, "ZB_STD_OPT_LAB", &found);
        if (!found) return -1;
    }
    mb_load_pieces(labels, mb_tables().saved_labels);
    return 0;
}

// Each slot adds exactly one "*"-ended piece, with " " for an empty label or for a hidden or empty
// item, so both texts stay aligned by slot for mb_load_pieces. They are written to the work part:
// to the UDO when either is longer than kMbAttrMax, otherwise as the two attributes.
extern "C" int zb_mb_save_option_cache(int dialog) {
    std::string labels, values;
    for (int i = 0; i < kMbSlots; ++i) {
        const std::string& slot = mb_tables().slots[i];
        labels += (slot.empty() ? std::string(" ") : slot) + "*";
        std::string value;
        char item[16];
        std::snprintf(item, sizeof item, "OPT_%d", i);
        QX_STYLER_item_value_type_t v{};
        v.item_id = item;
        v.item_attr = QX_STYLER_VISIBILITY;
        // A failed visibility query counts as hidden, so that slot's value is saved as " ".
        bool visible = QX_STYLER_ask_value(dialog, &v) == 0 && v.value.integer != 0;
        if (visible) value = mb_option_text(dialog, i);
        values += (value.empty() ? std::string(" ") : value) + "*";
    }
    tag_t work = CONTEXT_ask_work_part();
    if (labels.size() > kMbAttrMax || values.size() > kMbAttrMax) {
        ZB_STD_set_opt_label_dim_to_udo(work, labels.c_str(), values.c_str());
    } else {
        QX_ATTR_assign_string(work, "ZB_STD_OPT_LAB", labels.c_str());
        QX_ATTR_assign_string(work, "ZB_STD_OPT_DIM", values.c_str());
    }
    return 0;
}

// The saved value's position in list, used only when the saved label at this slot is this very
// field; otherwise -1, so the caller falls back.
extern "C" int zb_mb_ask_option_cache(int slot, const char* field, char** list) {
    if (slot < 0 || slot >= kMbSlots || field == nullptr) return -1;
    const MbTables& t = mb_tables();
    if (t.saved_labels[slot] != field) return -1;
    return zb_str_list_find(list, t.saved_values[slot].c_str());
}

// Stores the field as the slot's label, which empties the later slots, then shows the list with
// the saved value chosen when it is found, or else the first entry.
extern "C" int zb_mb_change_option(int dialog, int slot, const char* field, char** list) {
    zb_mb_put_label_list(0, slot, field);
    int position = zb_mb_ask_option_cache(slot, field, list);
    if (position < 0) position = 0;
    char item[16];
    std::snprintf(item, sizeof item, "OPT_%d", slot);
    zb_change_option_items1(dialog, item, field, list, position);
    return 0;
}

// Each slot's option item and its label item "OPTL_n" are shown only while the slot holds a label.
extern "C" int zb_mb_hide_label(int dialog) {
    for (int n = kMbSlots - 1; n >= 0; --n) {
        bool filled = !mb_tables().slots[n].empty();
        char item[16];
        std::snprintf(item, sizeof item, "OPT_%d", n);
        ORTZSHARE_UI_set_item_visible(dialog, item, filled);
        std::snprintf(item, sizeof item, "OPTL_%d", n);
        ORTZSHARE_UI_set_item_visible(dialog, item, filled);
    }
    return 0;
}

// An eleventh list field finds no free slot and gets no option item.
extern "C" int zb_mb_add_enum_range(int dialog, sheet_table* table) {
    // Fields with a failed read, an empty name or a name starting with "#" are skipped, as are
    // fields not of a list type. A field's value is split at commas into its choices, and fields
    // take the first free slots, in sheet order, after the cascade's labels.
    if (table == nullptr) return -1;
    std::vector<std::string> fields = mb_field_names(table);
    if (fields.empty()) return -1;
    for (const std::string& field : fields) {
        bool ok = false;
        std::string value = mb_field_value(table, field, &ok);
        if (!ok || field.empty() || field[0] == '#') continue;
        if (!mb_is_list_type(sheet_field_type(value.c_str()))) continue;
        char** list = nullptr;
        zb_decompose_str_2(value.c_str(), ",", &list);
        int slot = zb_mb_put_label_list(0, -1, field.c_str());
        if (slot >= 0) zb_mb_change_option(dialog, slot, field.c_str(), list);
        zb_free_str_list(&list);
    }
    return 0;
}

// Builds "f0==v0&&...&&fL==vL" from the first level+1 field names and the option texts: at level
// 1, with fields CATALOG and TYPE and texts LKM and SG, it is "CATALOG==LKM&&TYPE==SG". Answers 0
// when one record matches (the label at level is stored and deeper slots emptied), and 1 when
// several match and the next level's list was filled. Answers -1 on a failed or empty search, when
// no field follows, or on a text holding an operator.
extern "C" int zb_mb_set_option_once(int dialog, sheet_table* table, int level) {
    if (table == nullptr || level < 0) return -1;
    // The count is checked before a term is formed, so a 12th term is never built.
    if (level + 1 > kMbMaxTerms) {
        uc1601(QX_MSG_translate("Data format err, too many search conditions"), 1);
        return -1;
    }
    std::vector<std::string> fields = mb_field_names(table);
    if (level >= static_cast<int>(fields.size())) return -1;
    std::string condition;
    for (int i = 0; i <= level; ++i) {
        std::string value = mb_option_text(dialog, i);
        // A selected text holding the search language's own operators would change the search.
        if (value.find("&&") != std::string::npos || value.find("==") != std::string::npos) return -1;
        if (!condition.empty()) condition += "&&";
        condition += fields[i] + "==" + value;
    }
    char** found = nullptr;
    int count = 0;
    int rc = sheet_search_record(table, condition.c_str(), &found, &count);
    if (rc <= 0) {
        zb_free_str_list(&found);
        return -1;
    }
    if (count == 1) {
        zb_mb_put_label_list(0, level, fields[level].c_str());
        zb_free_str_list(&found);
        return 0;
    }
    // Several records match, but no field is left for another level.
    if (level + 1 >= static_cast<int>(fields.size())) {
        zb_free_str_list(&found);
        return -1;
    }
    // The choices of the next level, each once, in sheet order.
    char** choices = nullptr;
    for (char** p = found; p && *p; ++p)
        if (zb_str_list_find(choices, *p) < 0) zb_add_str_list(&choices, *p);
    zb_free_str_list(&found);
    zb_mb_change_option(dialog, level + 1, fields[level + 1].c_str(), choices);
    zb_free_str_list(&choices);
    return 1;
}

// A change deeper than last_level does nothing. Otherwise the cascade runs from level until a step
// answers anything other than 1, and last_level keeps where it stopped: from level 0, with steps
// answering 1, 1 and 0, last_level becomes 2. List fields then take the free slots, and unused
// slots are hidden.
extern "C" int zb_mb_set_option(int dialog, sheet_table* table, int level) {
    MbTables& t = mb_tables();
    if (level > t.last_level) return 0;
    int n = level;
    while (zb_mb_set_option_once(dialog, table, n) == 1)
        ++n;
    t.last_level = n;
    zb_mb_add_enum_range(dialog, table);
    zb_mb_hide_label(dialog);
    return 0;
}

// One name and one value per field, appended to whatever the lists already hold. A list-type field
// placed in a slot gives the dialog's chosen text; any other field gives the sheet's own value. A
// failed read returns -1 before anything is appended.
extern "C" int zb_mb_read_value_list(int dialog, sheet_table* table, char*** names, char*** values) {
    if (table == nullptr || names == nullptr || values == nullptr) return -1;
    std::vector<std::string> fields = mb_field_names(table);
    std::vector<std::string> out_values;
    for (const std::string& field : fields) {
        bool ok = false;
        std::string value = mb_field_value(table, field, &ok);
        if (!ok) return -1;
        if (mb_is_list_type(sheet_field_type(value.c_str()))) {
            int slot = zb_mb_ask_label_id(0, field.c_str());
            if (slot >= 0) value = mb_option_text(dialog, slot);
        }
        out_values.push_back(value);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        zb_add_str_list(names, fields[i].c_str());
        zb_add_str_list(values, out_values[i].c_str());
    }
    return 0;
}

// Answers -1 when the part is not found and -2 when it cannot be made the work part. Then come, in
// order: the expressions by batch, zb_expression_update, rounding, the inter-part step, a full
// load of the parts the expressions reference, and the attributes. kq_supp_pocket(nullptr, 0) runs
// before these, and its call with 1 runs on every way out.
extern "C" int zb_mb_std_change_dimension(int dialog, const char* part_name, sheet_table* table, char** names,
                                          char** values) {
    std::string name = part_name ? part_name : "";
    tag_t part = NULL_TAG;
    if (name.empty() || PART_ask_part_of_filename(name.c_str(), &part) != 0 || part == NULL_TAG) return -1;
    if (ASSY_set_work_part(part) != 0) {
        // The name is cut to 250 characters for the message; the buffer holds the format plus that
        // name.
        std::string shown = ortz::cut(name, 250);
        const char* format = QX_MSG_translate("Cannot set <%s.prt> as a work part.\nTry it in Assembly Parts "
                                              "List.\nPlease change it to Modeling");
        std::vector<char> text(std::strlen(format) + shown.size() + 8);
        std::snprintf(text.data(), text.size(), format, shown.c_str());
        uc1601(text.data(), 1);
        return -2;
    }
    // A part with none of the three attributes is marked as a standard part.
    int found = 0, type = 0;
    for (const char* title : {"ZB_TOP", "ZB_MOLDBASE", "ZB_STANDARD_PART"})
        if (QX_ATTR_find_attribute(part, QX_ATTR_any, title, &type) == 0 && type != 0) found = 1;
    if (!found) QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);

    std::vector<std::string> n = ortz::to_vector(names), v = ortz::to_vector(values);
    kq_supp_pocket(nullptr, 0);
    // The pockets come back on every way out, whatever step fails.
    struct PocketsBack {
        tag_t part;
        bool armed = true;
        // Disarms first, so the destructor cannot run it a second time. The part is made the work
        // part again before the pockets come back, and the final return passes on the result.
        int put_back() {
            armed = false;
            if (CONTEXT_ask_work_part() != part) ASSY_set_work_part(part);
            return kq_supp_pocket(nullptr, 1);
        }
        ~PocketsBack() {
            if (armed) put_back();
        }
    } pockets{part};

    int mark = 0;
    // This mark is deleted after the batch whether the batch worked or not, without undoing to it.
    bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, kMbMark, &mark) == 0;
    int batch = zb_update_expression(n, v);
    if (batch != 0) {
        // The part and why, then the Apply stops: the caller puts the model back.
        const char* format = QX_MSG_translate("Failure updating %s expressions\n");
        std::vector<char> text(std::strlen(format) + name.size() + 8);
        std::snprintf(text.data(), text.size(), format, name.c_str());
        std::string shown = text.data();
        while (!shown.empty() && shown.back() == '\n')
            shown.pop_back();
        char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
        // A negative batch result is not passed to QX_get_fail_message, and an empty or unreadable
        // reason gets the fixed text.
        if (batch < 0 || QX_get_fail_message(batch, reason) != 0 || reason[0] == '\0')
            ortz::copy_text(reason, "the model could not be updated");
        shown += std::string("\n") + reason + "\n" + QX_MSG_translate("The mold base keeps its former size.");
        uc1601(shown.c_str(), 1);
    }
    if (marked) UNDO_TQ_delete_mark(mark, kMbMark);
    if (batch != 0) return -1;

    // A nonzero result is returned as it is; the pockets still come back through the destructor.
    if (int rc = zb_expression_update(name, table, n, v); rc != 0) return rc;

    int round_mark = 0;
    bool round_marked = UNDO_TQ_set_mark(QX_UNDO_visible, kMbMark, &round_mark) == 0;
    // On failure the model goes back to the mark only when ortz::standard_auto_undo() allows it;
    // otherwise both the changes and the mark stay.
    if (zb_exp_round(table, n, v) != 0) {
        uc1601("Failure updating round expressions\n", 1);
        if (round_marked && ortz::standard_auto_undo()) {
            UNDO_TQ_undo_to_mark(round_mark, kMbMark);
            UNDO_TQ_delete_mark(round_mark, kMbMark);
        }
        return -1;
    }
    if (round_marked) UNDO_TQ_delete_mark(round_mark, kMbMark);

    zb_std_inter_part(dialog, table, n, v);
    // Each named expression's referenced parts are loaded fully. Expressions that are not found,
    // or whose references cannot be asked, are skipped.
    for (const std::string& exp_name : n) {
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(part, exp_name.c_str(), &exp) != 0 || exp == NULL_TAG) continue;
        int count = 0;
        char** referenced = nullptr;
        if (QX_EXP_ask_referenced_parts(exp, &count, &referenced) != 0) continue;
        for (int i = 0; i < count; ++i) {
            tag_t other = NULL_TAG;
            if (PART_ask_part_of_filename(referenced[i], &other) == 0 && other != NULL_TAG)
                QX_PART_load_fully(other);
        }
        QX_free_string_array(count, referenced);
    }
    // The work part is set to the part again before its attributes are added.
    ASSY_set_work_part(part);
    zb_add_attributes(table, n, v);
    return pockets.put_back();
}
