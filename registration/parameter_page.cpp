// The wizard's second page: the work part's expressions ("EXP_LIST") and those chosen as the
// entry's parameters ("SELE_LIST"), and creating, editing, renaming and deleting expressions.
#include "wizard.h"

#include "core/part_lookup.h"

#include "core/text_copy.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/strlist.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <algorithm>
#include <cstring>

namespace ortz::reg {

namespace {

// The size of the caller's name buffer that zb_ask_parts_of_exp writes into.
constexpr size_t kNameSize = LIBRARY_PATH_BUFSIZE;
// The size of the caller's value buffer that zb_ask_parts_of_exp writes into.
constexpr size_t kValueSize = 1025;

// List 1 is the chosen parameters; any other number means the full expression list.
const char* list_name(int list) {
    return list == 1 ? "SELE_LIST" : "EXP_LIST";
}

// "name=formula" split at its first '='.
bool split_entry(const std::string& entry, std::string& name, std::string& value) {
    // Only the first '=' splits, so "a=b==c" gives name "a" and value "b==c".
    size_t at = entry.find('=');
    if (at == std::string::npos) return false;
    name = entry.substr(0, at);
    value = entry.substr(at + 1);
    return true;
}

// The name ends at the first space or '=', so "len = 5" gives "len"; with neither, the whole entry
// is the name.
std::string entry_name(const std::string& entry) {
    return entry.substr(0, entry.find_first_of(" ="));
}

// Only when exactly one entry is chosen and it holds an '=' do the wizard's current name and value
// and the two fields change; otherwise all of them keep what they had.
void show_single_choice(int dialog, int list) {
    Wizard& w = wizard();
    std::vector<int> chosen = item_selection(dialog, list_name(list));
    std::vector<std::string> entries = item_entries(dialog, list_name(list));
    if (chosen.size() != 1 || chosen[0] < 0 || chosen[0] >= static_cast<int>(entries.size())) return;
    std::string name, value;
    if (!split_entry(entries[static_cast<size_t>(chosen[0])], name, value)) return;
    w.exp_name = name;
    w.exp_value = value;
    set_item_text(dialog, "EXP_NAME", name);
    set_item_text(dialog, "EXP_VALUE", value);
}

// A click in one of the two expression lists: it becomes the current list, its single chosen
// entry fills the name and value fields, and the entry can be taken or deleted.
void take_expression_list(int dialog, int list) {
    wizard().current_list = list;
    show_single_choice(dialog, list);
    set_sensitive(dialog, "EXP_OK", true);
    set_sensitive(dialog, "EXP_DEL", true);
}

// Moves the chosen entries of one list to the end of the other.
void move_chosen(int dialog, int from, int to, const char* failure) {
    Wizard& w = wizard();
    std::vector<int> chosen = item_selection(dialog, list_name(from));
    if (chosen.empty()) return;
    std::vector<std::string> entries = item_entries(dialog, list_name(from));
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    // Indices outside the list are dropped from the texts to move.
    for (int i : chosen)
        if (i >= 0 && i < static_cast<int>(entries.size())) texts.push_back(entries[static_cast<size_t>(i)]);
    // The pointers point into texts, which lives until zb_move_items has returned.
    for (std::string& t : texts)
        pointers.push_back(t.data());
    if (zb_move_items(dialog, list_name(from), list_name(to), static_cast<int>(pointers.size()),
                      pointers.data(), chosen.data()) != 0) {
        ortz::show_message(failure);
        return;
    }
    // After a move the target list becomes the current one and the fields are cleared. Delete is
    // switched off only when entries went into SELE_LIST.
    w.current_list = to;
    set_item_text(dialog, "EXP_NAME", "");
    set_item_text(dialog, "EXP_VALUE", "");
    set_sensitive(dialog, "EXP_OK", false);
    if (to == 1) set_sensitive(dialog, "EXP_DEL", false);
}

// Swaps the single chosen SELE_LIST entry with its neighbour, -1 moving it toward the top, and
// keeps it selected. More than one choice gets a message; no choice, or a move past either end,
// does nothing.
void move_within(int dialog, int direction) {
    std::vector<int> chosen = item_selection(dialog, "SELE_LIST");
    if (chosen.size() > 1) {
        ortz::show_message("Select one item to move.");
        return;
    }
    if (chosen.size() != 1) return;
    std::vector<std::string> entries = item_entries(dialog, "SELE_LIST");
    int at = chosen[0], to = at + direction;
    if (to < 0 || to >= static_cast<int>(entries.size())) return;
    std::swap(entries[static_cast<size_t>(at)], entries[static_cast<size_t>(to)]);
    set_item_entries(dialog, "SELE_LIST", entries);
    set_item_selection(dialog, "SELE_LIST", {to});
}

} // namespace

// Fills the lists only when both are empty, so entries already moved survive returning to the
// page. A different work part from the last filling empties both lists first.
int zb_reg_fill_expression_list(int dialog) {
    Wizard& w = wizard();
    tag_t part = CONTEXT_ask_work_part();
    // Another model since the last filling: its expressions replace the lists.
    if (w.listed_part != 0 && w.listed_part != part) {
        set_item_entries(dialog, "EXP_LIST", {});
        set_item_entries(dialog, "SELE_LIST", {});
    }
    if (!item_entries(dialog, "EXP_LIST").empty() || !item_entries(dialog, "SELE_LIST").empty()) return 0;
    int count = 0;
    char** texts = nullptr;
    // With no expressions, a message is shown, -1 is returned and listed_part keeps its old value.
    if (zb_ask_expressions_of_part(part, &count, &texts) != 0 || count == 0) {
        ortz::show_message(
            "There is no expression in the display part.\nYou must create and select an expression at "
            "least.");
        return -1;
    }
    w.listed_part = part;
    for (int i = 0; i < count; ++i)
        if (char* comment = std::strstr(texts[i], "//")) *comment = '\0';
    char** sorted = nullptr;
    zb_sort_expressions(count, texts, &sorted);
    std::vector<std::string> entries;
    for (int i = 0; sorted != nullptr && sorted[i] != nullptr; ++i)
        entries.push_back(trim(sorted[i]));
    zb_free_str_list(&sorted);
    zb_free_str_list(&texts);
    set_item_entries(dialog, "EXP_LIST", entries);
    // When EXP_LIST cannot take index 0, SELE_LIST becomes the current list instead.
    if (set_item_index(dialog, "EXP_LIST", 0) == 0) {
        w.current_list = 0;
    } else {
        set_item_index(dialog, "SELE_LIST", 0);
        w.current_list = 1;
    }
    show_single_choice(dialog, w.current_list);
    return 0;
}

} // namespace ortz::reg

namespace ortz::reg {

// Defined inside the namespace, these C functions take their visibility from here, not from the
// interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" {

// Removes the entries at indices from one list and appends texts to the other in the given order.
// The from list is written first, and -1 is returned as soon as either write fails.
int zb_move_items(int dialog, const char* from_item, const char* to_item, int count, char** texts,
                  int* indices) {
    std::vector<std::string> from = item_entries(dialog, from_item), to = item_entries(dialog, to_item);
    std::vector<int> gone(indices, indices + std::max(count, 0));
    // Indices are removed highest first, so earlier removals do not shift later ones: {1,3} from
    // [a,b,c,d] leaves [a,c].
    std::sort(gone.rbegin(), gone.rend());
    for (int i : gone)
        if (i >= 0 && i < static_cast<int>(from.size())) from.erase(from.begin() + i);
    for (int i = 0; i < count; ++i)
        to.emplace_back(texts[i] != nullptr ? texts[i] : "");
    if (set_item_entries(dialog, from_item, from) != 0) return -1;
    if (set_item_entries(dialog, to_item, to) != 0) return -1;
    return 0;
}

// Splits "name=value" in place: the caller's '=' is overwritten by a terminator, so entry keeps
// only the name afterwards.
int zb_ask_parts_of_exp(char* entry, char* name, char* value) {
    if (entry == nullptr) return -1;
    char* at = std::strchr(entry, '=');
    if (at == nullptr) return -1;
    *at = '\0';
    if (name != nullptr) ortz::copy_text(name, kNameSize, entry);
    // When nothing follows the '=', value is left as it was.
    if (value != nullptr && at[1] != '\0') ortz::copy_text(value, kValueSize, at + 1);
    return 0;
}

// Returns -1 when the list's values cannot be read. Otherwise it returns 1 with the index of the
// first entry whose name equals name exactly (case counts), or 0 with index -1.
int zb_check_similiar_exp(int dialog, const char* list_item, const char* name, int* index) {
    if (index != nullptr) *index = -1;
    QX_STYLER_item_value_type_t probe{};
    probe.item_id = list_item;
    probe.item_attr = QX_STYLER_SUBITEM_VALUES;
    if (QX_STYLER_ask_value(dialog, &probe) != 0) return -1;
    QX_STYLER_free_value(&probe);
    std::vector<std::string> entries = item_entries(dialog, list_item);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entry_name(entries[i]) == (name != nullptr ? name : "")) {
            if (index != nullptr) *index = static_cast<int>(i);
            return 1;
        }
    return 0;
}

// Adds the name and value fields as "name=value" to a list, or changes the entry that already has
// that name. With create set, the other list is searched too and the work part's expression is
// created or edited. It returns 1 for a missing name or value (silently when both are empty) and
// for a failed edit, and -1 when the fields cannot be cleared.
int zb_add_new_exp_to_list(int dialog, const char* name_item, const char* value_item, const char* list_item,
                           const char* other_list_item, int create) {
    std::string name = trim(item_text(dialog, name_item)), value = trim(item_text(dialog, value_item));
    if (name.empty()) {
        if (!value.empty()) ortz::show_message("Enter an expression variable for the expression.");
        return 1;
    }
    if (value.empty()) {
        ortz::show_message("Enter an expression string for the expression.");
        return 1;
    }
    const std::string entry = name + "=" + value;
    const char* list = list_item;
    int index = -1;
    int found = zb_check_similiar_exp(dialog, list_item, name.c_str(), &index);
    if (found != 1 && create && other_list_item != nullptr) {
        found = zb_check_similiar_exp(dialog, other_list_item, name.c_str(), &index);
        if (found == 1) list = other_list_item;
    }
    // A new name is added to list_item before the expression is created in the part.
    if (found != 1) {
        std::vector<std::string> entries = item_entries(dialog, list_item);
        entries.push_back(entry);
        if (set_item_entries(dialog, list_item, entries) != 0)
            ortz::show_message("Cannot add an expression to list box.");
        if (create) {
            tag_t exp = 0;
            if (QX_EXP_create_in_part(CONTEXT_ask_work_part(), entry.c_str(), &exp) != 0)
                message_with("Failed to create expression %s.", entry);
            QX_MODL_update();
        }
    } else {
        std::vector<std::string> entries = item_entries(dialog, list);
        // An entry equal to the new one is left alone. Otherwise, with create set, the part's
        // expression must be edited before the list entry changes.
        if (entries[static_cast<size_t>(index)] != entry) {
            if (create) {
                tag_t exp = ortz::expression_of(CONTEXT_ask_work_part(), name);
                if (exp == 0 || QX_EXP_edit_right_side(exp, value.c_str()) != 0) {
                    message_with("Failed to change expression %s.", entry);
                    return 1;
                }
                QX_MODL_update();
            }
            entries[static_cast<size_t>(index)] = entry;
            set_item_entries(dialog, list, entries);
        }
    }
    if (set_item_text(dialog, name_item, "") != 0 || set_item_text(dialog, value_item, "") != 0) return -1;
    return 0;
}

// Each callback returns 1 without touching the dialog when its Session does not report ok.
int STD_REG_click_expression_list(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    take_expression_list(dialog, 0);
    return 0;
}

int STD_REG_select_expression(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    take_expression_list(dialog, 1);
    return 0;
}

int STD_REG_add_expression(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    move_chosen(dialog, 0, 1, "Cannot move these items to the select box.");
    return 0;
}

int STD_REG_remove_expression(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    move_chosen(dialog, 1, 0, "Cannot move these items to the list box.");
    return 0;
}

// The tool's value 0 adds, 1 removes, 2 moves up, 3 moves down, and 4 clears the SELE_LIST
// selection index before moving back.
int STD_REG_expression_tool_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    switch (value != nullptr ? value->value.integer : -1) {
    case 0:
        move_chosen(dialog, 0, 1, "Cannot move these items to the select box.");
        break;
    case 1:
        move_chosen(dialog, 1, 0, "Cannot move these items to the list box.");
        break;
    case 2:
        move_within(dialog, -1);
        break;
    case 3:
        move_within(dialog, 1);
        break;
    case 4:
        set_item_index(dialog, "SELE_LIST", -1);
        move_chosen(dialog, 1, 0, "Cannot move these items to the list box.");
        break;
    default:
        break;
    }
    // The tool item is reset to no index after every action.
    set_item_index(dialog, "TOOL_EXP", -1);
    return 0;
}

// In rename mode this renames the expression shown last; otherwise it adds or edits through
// zb_add_new_exp_to_list with create set. Delete is switched off afterwards in both modes.
int STD_REG_modify_expression(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    Wizard& w = wizard();
    QX_STYLER_item_value_type_t toggle{};
    int renaming = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "TOG_REN", &renaming);
    (void)toggle;
    if (renaming) {
        std::string name = trim(item_text(dialog, "EXP_NAME"));
        if (name.empty()) {
            ortz::show_message("Select an expression to rename first.");
            return 0;
        }
        int index = -1;
        // The new name must not be in either list.
        if (zb_check_similiar_exp(dialog, "EXP_LIST", name.c_str(), &index) == 1 ||
            zb_check_similiar_exp(dialog, "SELE_LIST", name.c_str(), &index) == 1) {
            ortz::show_message("The expression exists, choose another name.");
            return 0;
        }
        const char* list = list_name(w.current_list);
        std::vector<int> chosen = item_selection(dialog, list);
        if (chosen.empty()) return 0;
        // The part expression is looked up by the name stored by the last single choice, not by
        // the field.
        tag_t exp = ortz::expression_of(CONTEXT_ask_work_part(), w.exp_name);
        if (exp == 0 || QX_EXP_rename(exp, name.c_str()) != 0) {
            ortz::show_message("Failed to change expression name.");
            return 0;
        }
        QX_MODL_update();
        std::vector<std::string> entries = item_entries(dialog, list);
        // The renamed entry keeps the value stored with the last single choice, and stays
        // selected.
        entries[static_cast<size_t>(chosen[0])] = name + "=" + w.exp_value;
        set_item_entries(dialog, list, entries);
        set_item_selection(dialog, list, {chosen[0]});
        w.exp_name = name;
        set_focus(dialog, "EXP_NAME");
    } else {
        zb_add_new_exp_to_list(dialog, "EXP_NAME", "EXP_VALUE", "EXP_LIST", "SELE_LIST", 1);
        const size_t n = item_entries(dialog, "EXP_LIST").size();
        set_item_index(dialog, "EXP_LIST", -1);
        // After adding or editing, the last EXP_LIST entry is selected.
        if (n > 0) set_item_index(dialog, "EXP_LIST", static_cast<int>(n) - 1);
        set_focus(dialog, "EXP_NAME");
    }
    set_sensitive(dialog, "EXP_DEL", false);
    return 0;
}

// Deletes the expression named in the field, searching EXP_LIST first and then SELE_LIST. When the
// part refuses the delete, the lists stay as they are; the fields are cleared in every case that
// reaches the lookup.
int STD_REG_delete_expression(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    std::string name = trim(item_text(dialog, "EXP_NAME"));
    if (name.empty()) return 0;
    const char* list = "EXP_LIST";
    int index = -1;
    if (zb_check_similiar_exp(dialog, "EXP_LIST", name.c_str(), &index) != 1) {
        list = "SELE_LIST";
        if (zb_check_similiar_exp(dialog, "SELE_LIST", name.c_str(), &index) != 1) {
            ortz::show_message("Expression does not exist.");
            return 0;
        }
    }
    tag_t exp = ortz::expression_of(CONTEXT_ask_work_part(), name);
    if (exp == 0 || QX_EXP_delete(exp) != 0) {
        message_with("Expression cannot be deleted.\nIt is still in use.\n%s", name);
    } else {
        QX_MODL_update();
        std::vector<std::string> entries = item_entries(dialog, list);
        entries.erase(entries.begin() + index);
        set_item_entries(dialog, list, entries);
    }
    set_item_text(dialog, "EXP_NAME", "");
    set_item_text(dialog, "EXP_VALUE", "");
    return 0;
}

// The value field can be edited only while rename mode is off.
int STD_REG_toggle_rename_expression_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int renaming = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "TOG_REN", &renaming);
    set_sensitive(dialog, "EXP_VALUE", renaming == 0);
    return 0;
}

} // extern "C"
#pragma GCC visibility pop

} // namespace ortz::reg
