// Parts-list services that the host's bill-of-materials class calls back: the columns and cells of
// a parts list in the exchange record, hiding and showing members, the hidden-member filter, the
// parent check, highlighting and the occurrence-name filter.
#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "drawing/drafting_internal.h"
#include "ortzcomint/bom.h"
#include "project_tools/bom_internal.h"

#include "ortzshare/dialogs.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/plist_rows.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Built when the library is loaded, destroyed when it is unloaded.
const std::string zb_plist_ignore_member_title("PLIST_IGNORE_MEMBER");
const std::string zb_plist_ignore_subassembly_title("PLIST_IGNORE_SUBASSEMBLY");

namespace ortz::bom {

// The whole text is translated first and split afterwards, so a translation may add or remove line
// breaks. For example, "a\nb" gives the two lines "a" and "b", and a trailing "\n" gives an empty
// last line. The title is translated on its own.
void information(const char* title, const std::string& text) {
    std::string translated = QX_MSG_translate(text.c_str());
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = translated.find('\n', start);
        lines.push_back(translated.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // ptrs point into the strings held by lines, which live until the function returns, so they
    // stay valid for the whole dialog call.
    std::vector<const char*> ptrs;
    for (const std::string& line : lines)
        ptrs.push_back(line.c_str());
    QX_UI_information_dialog(QX_MSG_translate(title), static_cast<int>(ptrs.size()), ptrs.data());
}

// Fails when the host call errors or reports the attribute absent, and then *value is left as it
// was. A null value turns this into a pure check for a string attribute.
bool string_attribute(tag_t object, const std::string& title, std::string* value) {
    char text[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (QX_ATTR_ask_string(object, title.c_str(), text, &found) != 0 || found == 0) return false;
    if (value != nullptr) *value = text;
    return true;
}

// Looks for an attribute of any type under the title. A type of 0 counts as absent even when the
// call succeeds.
bool has_attribute(tag_t object, const std::string& title) {
    int type = 0;
    return QX_ATTR_find_attribute(object, QX_ATTR_any, title.c_str(), &type) == 0 && type != 0;
}

// An empty result marks a failed ask, so callers must test for empty before using the name.
std::string part_file_name(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    if (QX_PART_ask_part_name(part, name) != 0) return {};
    return name;
}

} // namespace ortz::bom

using namespace ortz::bom;

namespace {

// Index of the last read-only (kind 2) column met by the latest field read; -1 when none.
int s_last_read_only_column = -1;

// These copies are later released one by one with QX_free in free_cells and free_columns.
char* host_copy(const std::string& text) {
    return qx::host_strdup(text.c_str());
}

// The width of each cell table this library made, by the table: the record's column count may
// change (the fields read again) while a table made before is still held, and the table may be
// wider than the fields (the list's note has more columns).
std::unordered_map<char***, int>& cell_table_widths() {
    // The map lives until the library is unloaded. Each entry is erased when free_cells releases
    // its table.
    static std::unordered_map<char***, int> widths;
    return widths;
}

// The recorded width wins over col_count. For example, a table made 7 wide while the fields then
// held 5 is still freed over 7 columns, even if col_count is 3 by now. The rows are freed by
// row_count, so row_count must still be the count the table was made with until this runs; it is
// reset to 0 at the end.
void free_cells(dataTrans* data) {
    if (data->cells != nullptr) {
        auto& widths = cell_table_widths();
        const auto known = widths.find(data->cells);
        const int columns = known != widths.end() ? known->second : data->col_count;
        if (known != widths.end()) widths.erase(known);
        for (int c = 0; c < columns; ++c) {
            if (data->cells[c] == nullptr) continue;
            for (int r = 0; r < data->row_count; ++r)
                QX_free(data->cells[c][r]);
            QX_free(data->cells[c]);
        }
        QX_free(data->cells);
        data->cells = nullptr;
    }
    // Each row's name array is freed with its own count, or with 0 when no counts array exists.
    if (data->row_parts != nullptr) {
        for (int r = 0; r < data->row_count; ++r) {
            if (data->row_parts[r] != nullptr) {
                QX_free_string_array(data->row_part_counts != nullptr ? data->row_part_counts[r] : 0,
                                     data->row_parts[r]);
            }
        }
        QX_free(data->row_parts);
        data->row_parts = nullptr;
    }
    QX_free(data->row_part_counts);
    data->row_part_counts = nullptr;
    data->row_count = 0;
}

// attr_names is freed over col_count, so this must run before col_count is changed.
// zb_get_plist_field_info and zb_bom_free_data_trans both call it first.
void free_columns(dataTrans* data) {
    zb_free_str_list(&data->titles);
    if (data->attr_names != nullptr) {
        for (int c = 0; c < data->col_count; ++c)
            QX_free(data->attr_names[c]);
        QX_free(data->attr_names);
        data->attr_names = nullptr;
    }
    zb_free_str_list(&data->key_attrs);
    QX_free(data->key_cols);
    data->key_cols = nullptr;
    data->key_count = 0;
}

// A request for zero bytes asks for one, so a list with no members or no fields still gets a block
// to hold and free. The allocation error code is not looked at.
void* host_array(size_t bytes) {
    int error = 0;
    return QX_allocate_memory(static_cast<unsigned int>(bytes == 0 ? 1 : bytes), &error);
}

// A part with a root part occurrence is treated as an assembly node. The hide and unhide services
// decide on this whether to ask about the subassembly title.
bool is_subassembly_node(tag_t part) {
    return QX_ASSEM_ask_root_part_occ(part) != NULL_TAG;
}

// Marks a part as left out by the filter, unless the user hid it ("1" stays).
void mark_filtered(tag_t part) {
    std::string value;
    // Only the exact value "1" counts as hidden by the user. Any other value, or no attribute at
    // all, is overwritten with "0".
    if (string_attribute(part, zb_plist_ignore_member_title, &value) && value == "1") return;
    QX_ATTR_assign_string(part, zb_plist_ignore_member_title.c_str(), "0");
}

} // namespace

extern "C" int zb_bom_ask_last_read_only_column(void) {
    return s_last_read_only_column;
}

// The order matters. free_cells may fall back on col_count and needs row_count, and free_columns
// frees attr_names by col_count, so col_count is cleared last. A null data is ignored.
extern "C" void zb_bom_free_data_trans(dataTrans* data) {
    if (data == nullptr) return;
    free_cells(data);
    free_columns(data);
    data->col_count = 0;
}

// Answers 1 for null data, a null list or a failed count; otherwise it answers the status of the
// last field read. A read failure stops the loop, and the remaining columns keep the title " " and
// an empty attribute name.
extern "C" int zb_get_plist_field_info(tag_t plist, dataTrans* data) {
    if (data == nullptr) return 1;
    free_columns(data);
    // The last read-only column stays as the last call met it: the record editor keeps it.
    int count = 0;
    // The old columns are already freed at this point, so an early return leaves data with no
    // titles or attribute names.
    if (plist == NULL_TAG || QX_KQ_ask_field_count_of_plist(plist, &count) != 0 || count < 0) return 1;
    data->col_count = count;
    data->key_cols = static_cast<int*>(host_array(sizeof(int) * ZB_BOM_MAX_KEY_COLUMNS));

    std::vector<std::string> titles(static_cast<size_t>(count));
    std::vector<std::string> attributes(static_cast<size_t>(count));
    int status = 0;
    // The host numbers fields from 1 while the columns count from 0, so field 3 fills column 2.
    for (int index = 1; index <= count; ++index) {
        char label[QX_NAME_BUFSIZE] = "", alt_label[QX_NAME_BUFSIZE] = "", attribute[QX_NAME_BUFSIZE] = "";
        int kind = 0;
        status = QX_PLIST_ask_field(plist, index, label, alt_label, attribute, &kind);
        if (status != 0) break;
        // A field without an attribute name keeps an empty title, which becomes " " below, and an
        // empty attribute name.
        if (attribute[0] == '\0') continue;
        const size_t column = static_cast<size_t>(index - 1);
        std::string title = label;
        size_t nl = title.find('\n');
        // Only the label's first line is used. For example, "Qty\nper set" gives "Qty", and an
        // empty label falls back on the alternative label.
        if (nl != std::string::npos) title.resize(nl);
        titles[column] = label[0] != '\0' ? title : std::string(alt_label);
        attributes[column] = attribute;
        // A read-only column keeps its title but gets no attribute name, so nothing is written
        // back through it.
        if (kind == QX_PLIST_FIELD_READ_ONLY) {
            attributes[column].clear();
            s_last_read_only_column = index - 1;
        } else if (kind == QX_PLIST_FIELD_KEY) {
            // Keys beyond the record's room are not used as keys.
            if (data->key_count < ZB_BOM_MAX_KEY_COLUMNS) {
                zb_add_str_list(&data->key_attrs, attribute);
                data->key_cols[data->key_count++] = index - 1;
            }
            // Any key attribute starting with '$', other than the two names checked here, is
            // warned about. The warning comes even when the key was not taken because the key room
            // was full.
            if (attribute[0] == '$' && std::strcmp(attribute, "$COMPONENT_NAME") != 0 &&
                std::strcmp(attribute, "$PART_NAME") != 0) {
                // There is room for the attribute name plus the message text, and snprintf cuts
                // off anything longer.
                char text[2 * QX_NAME_BUFSIZE + 80];
#ifdef ORTZ_LEGACY_BUILD
                // The older build warns in the plain message box.
                std::snprintf(text, sizeof text,
                              "You set %s as key field,\nthis may result in incorrect BOM display",
                              attribute);
                uc1601(text, 1);
#else
                std::snprintf(
                    text, sizeof text,
                    QX_MSG_translate("You set %s as key field,\nthis may result in incorrect BOM display."),
                    attribute);
                information(kBomTitle, text);
#endif
            }
        }
    }
    // There is one entry per field, and a field without an attribute gets an empty host string
    // rather than null, so free_columns can release every entry.
    data->attr_names = static_cast<char**>(host_array(sizeof(char*) * static_cast<size_t>(count)));
    for (int c = 0; c < count; ++c) {
        const std::string& title = titles[static_cast<size_t>(c)];
        zb_add_str_list(&data->titles, title.empty() ? " " : title.c_str());
        data->attr_names[c] = host_copy(attributes[static_cast<size_t>(c)]);
    }
    return status;
}

// Answers -1 for null data or a list without a note, before anything is freed. After that, any
// host failure is returned as it stands.
extern "C" int zb_get_tabnot_cell_text(tag_t plist, dataTrans* data) {
    if (data == nullptr) return -1;
    tag_t note = NULL_TAG;
    if (QX_PLIST_ask_note(plist, &note) != 0 || note == NULL_TAG) return -1;
    free_cells(data);
    // Rows the update adds grow the list: it stays inside its sheet's border, split as it needs,
    // or the drafter is told, as when its template changed.
    const std::string over_before = kq_dr_views_under_table(note);
    if (int rc = QX_PLIST_update(plist)) return rc;
    // The note is asked for again after the update and used from then on.
    if (QX_PLIST_ask_note(plist, &note) == 0 && note != NULL_TAG) {
        if (int rc = kq_dr_keep_changed_table_on_sheet(note, over_before)) return rc;
    }
    int members = 0;
    if (int rc = QX_KQ_ask_member_count_of_plist(data->plist, &members)) return rc;
    int note_columns = 0;
    if (int rc = QX_TABNOT_ask_nm_columns(note, &note_columns)) return rc;

    // The cell table is freed by its width, kept beside it (a host's allocator leaves new memory
    // as it finds it: nothing in the table ends it).
    const int columns = note_columns > data->col_count ? note_columns : data->col_count;
    // row_count is set before the table is built, so free_cells can release a partly filled table
    // after any early return below.
    data->row_count = members;
    data->cells = static_cast<char***>(host_array(sizeof(char**) * static_cast<size_t>(columns + 1)));
    cell_table_widths()[data->cells] = columns;
    for (int c = 0; c < columns; ++c) {
        data->cells[c] = static_cast<char**>(host_array(sizeof(char*) * static_cast<size_t>(members)));
        for (int r = 0; r < members; ++r)
            data->cells[c][r] = host_copy("");
    }
    data->row_parts = static_cast<char***>(host_array(sizeof(char**) * static_cast<size_t>(members)));
    data->row_part_counts = static_cast<int*>(host_array(sizeof(int) * static_cast<size_t>(members)));
    // Null names and a zero count let free_cells skip rows that never get part names.
    for (int r = 0; r < members; ++r) {
        data->row_parts[r] = nullptr;
        data->row_part_counts[r] = 0;
    }

    // Every part of a row: a row that gathers members of several parts names them all.
    int n_rows = 0;
    if (int rc = QX_PLIST_ask_row_count(plist, &n_rows)) return rc;
    // Rows past the member count are not asked for, so the index stays inside row_parts.
    for (int r = 0; r < n_rows && r < members; ++r) {
        if (int rc = QX_PLIST_ask_row_part_names(plist, r, &data->row_part_counts[r], &data->row_parts[r]))
            return rc;
    }
    // Only the note's columns are filled with records. Any extra columns that exist only because
    // the fields are wider stay empty strings.
    return QX_PLIST_ask_records(plist, 0, note_columns, members, data->cells);
}

// Answers -1 when no loaded part has that file name. Otherwise it answers the status of setting
// the chosen title to "1" on the part.
extern "C" int zb_bom_attribute_assign(const char* part_name) {
    tag_t part = ortz::part_of_file_name(part_name != nullptr ? part_name : "");
    if (part == NULL_TAG) return -1;
    // A plain component, and a subassembly hidden "as Component", get the member title.
    const std::string* title = &zb_plist_ignore_member_title;
#ifdef ORTZ_LEGACY_BUILD
    // The older build asks through the sibling's question dialog; only its two buttons hide.
    if (is_subassembly_node(part)) {
        char line[QX_FSPEC_BUFSIZE + 64];
        std::snprintf(line, sizeof line,
                      QX_MSG_translate("%s is a sub-assembly node, continue to do or cancel."),
                      part_file_name(part).c_str());
        const char* lines[1] = {line};
        const char* labels[2] = {"Hide as Sub-Assembly", "Hide as Component"};
        const int answer = ORTZSHARE_question_dialog("", 3, 1, lines, 2, labels);
        if (answer == 1) {
            title = &zb_plist_ignore_subassembly_title;
        } else if (answer != 2) {
            return 1; // no button: nothing is hidden
        }
    }
#else
    if (is_subassembly_node(part)) {
        std::string labels[2] = {QX_MSG_translate("Hide as Subassembly"),
                                 QX_MSG_translate("Hide as Component")};
        // The button responses are numbered 1 and 2 so they match the choices checked after the
        // dialog.
        QX_UI_message_buttons_t buttons{};
        buttons.label[0] = labels[0].c_str();
        buttons.label[1] = labels[1].c_str();
        buttons.response[0] = 1;
        buttons.response[1] = 2;
        const char* line =
            QX_MSG_translate("Selected part is a subassembly node,choose the method to hide it.");
        int response = 0;
        QX_UI_message_dialog(QX_MSG_translate(kBomTitle), QX_UI_MESSAGE_INFORMATION, 1, &line, &buttons,
                             &response);
        if (response == 1) {
            title = &zb_plist_ignore_subassembly_title;
        } else if (response != 2) {
            return 1; // dismissed: nothing is hidden
        }
    }
#endif
    return QX_ATTR_assign_string(part, title->c_str(), "1");
}

// Answers -1 when no loaded part has that file name.
extern "C" int zb_bom_attribute_delete(const char* part_name) {
    tag_t part = ortz::part_of_file_name(part_name != nullptr ? part_name : "");
    if (part == NULL_TAG) return -1;
#ifdef ORTZ_LEGACY_BUILD
    // The older build removes the titles the part carries and answers the last removal's status.
    int status = -1;
    for (const std::string* title : {&zb_plist_ignore_member_title, &zb_plist_ignore_subassembly_title}) {
        if (has_attribute(part, *title)) status = QX_ATTR_delete(part, QX_ATTR_user, title->c_str());
    }
    return status;
#else
    // The member title is removed every time, and the subassembly title only on an assembly node.
    // The delete results are not checked, and the answer is always 0.
    QX_ATTR_delete(part, QX_ATTR_user, zb_plist_ignore_member_title.c_str());
    if (is_subassembly_node(part))
        QX_ATTR_delete(part, QX_ATTR_user, zb_plist_ignore_subassembly_title.c_str());
    return 0;
#endif
}

namespace {
// Walks every loaded part. A part qualifies when it carries a string attribute named by any key,
// or when any key names a '$' system attribute. With no keys at all, every part is marked as
// filtered.
int filter_unqualified(dataTrans* data, char*** hidden) {
    if (data == nullptr) return 0;
    // application stays 1 if the host does not set it.
    int application = 1;
    QX_APP_ask_application_code(&application);
    std::vector<std::string> keys;
    // Keys are taken up to key_count and stop at the first null entry.
    for (int k = 0; k < data->key_count && data->key_attrs != nullptr && data->key_attrs[k] != nullptr; ++k) {
        keys.emplace_back(data->key_attrs[k]);
    }
    const int n_parts = QX_PART_ask_num_parts();
    for (int i = 0; i < n_parts; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        if (part == NULL_TAG) continue;
        // In the electrode application, a part without JQ_ELECTRODE equal to "1" is marked. It
        // still goes through the key check and may still be listed as hidden.
        if (application == ortz::kElectrodeApp) {
            std::string electrode;
            if (!string_attribute(part, "JQ_ELECTRODE", &electrode) || electrode != "1") mark_filtered(part);
        }
        bool qualifies = false;
        for (const std::string& key : keys) {
            if (string_attribute(part, key) || key[0] == '$') {
                qualifies = true;
                break;
            }
        }
        if (!qualifies) {
            mark_filtered(part);
            continue;
        }
        std::string member, subassembly;
        bool hidden_member = string_attribute(part, zb_plist_ignore_member_title, &member) && member == "1";
        bool hidden_sub =
            string_attribute(part, zb_plist_ignore_subassembly_title, &subassembly) && subassembly == "1";
        // Only parts that qualify are listed, and only when either title holds exactly "1".
        if ((hidden_member || hidden_sub) && hidden != nullptr) {
#ifdef ORTZ_LEGACY_BUILD
            // The older build lists the part's name without folder and extension.
            char short_name[QX_FSPEC_BUFSIZE] = "";
            QX_PART_ask_simple_name(part, short_name);
            zb_add_str_list(hidden, short_name);
#else
            zb_add_str_list(hidden, part_file_name(part).c_str());
#endif
        }
    }
    return 0;
}
} // namespace

#ifdef ORTZ_LEGACY_BUILD
// The older build fills the record editor's hidden-part list itself; -1 for a session without parts.
extern "C" int zb_bom_filter_unqualified_component(dataTrans* data) {
    // A session without any parts answers -1 before the hidden list is touched.
    if (QX_PART_ask_num_parts() < 1) return -1;
    return filter_unqualified(data, zb_bom_editor_hidden_list());
}
#else
extern "C" int zb_bom_filter_unqualified_component(dataTrans* data, char*** hidden) {
    return filter_unqualified(data, hidden);
}
#endif

// Climbs through every parent component. It answers 1 as soon as a parent, or the prototype of a
// parent occurrence, carries the subassembly title with any value. It answers 0 at the top, and
// also for a null occurrence.
extern "C" int zb_bom_ask_parent_ignore(tag_t occurrence) {
    if (occurrence == NULL_TAG) return 0;
    tag_t parent = QX_ASSEM_ask_parent_component(occurrence);
    while (parent != NULL_TAG) {
        tag_t prototype =
            QX_ASSEM_is_part_occurrence(parent) ? QX_ASSEM_ask_prototype_of_occ(parent) : parent;
        if ((prototype != NULL_TAG && has_attribute(prototype, zb_plist_ignore_subassembly_title)) ||
            has_attribute(parent, zb_plist_ignore_subassembly_title)) {
            return 1;
        }
        parent = QX_ASSEM_ask_parent_component(parent);
    }
    return 0;
}

extern "C" int zb_complist_set_part_highlight(const char* part_name) {
    // A null or empty name answers -1, while an unknown part or a failed occurrence query answers
    // 0.
    if (part_name == nullptr || *part_name == '\0') return -1;
    tag_t part = ortz::part_of_file_name(part_name);
    if (part == NULL_TAG) return 0;
    int n = 0;
    tag_t* occurrences = nullptr;
    if (QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occurrences) != 0) return 0;
    for (int i = 0; i < n; ++i) {
        tag_t occurrence = occurrences[i];
        // An occurrence is skipped when it carries the member title with any value, even "0", or
        // when it lies below an ignored subassembly.
        if (has_attribute(occurrence, zb_plist_ignore_member_title) || zb_bom_ask_parent_ignore(occurrence))
            continue;
        QX_DISP_set_highlight(occurrence, 1);
    }
    QX_free(occurrences);
    return 0;
}

// Answers 0 only when the occurrence's component name equals component_name exactly. It answers -1
// for any other name or for a null name, and passes a failed component query's status through.
extern "C" int zb_bom_filter_instance(const char* component_name, tag_t occurrence) {
    char part_name[QX_FSPEC_BUFSIZE], refset[QX_NAME_BUFSIZE], name[QX_NAME_BUFSIZE];
    double origin[3], axes[9], transform[4][4];
    if (int rc = QX_ASSEM_ask_component_data(occurrence, part_name, refset, name, origin, axes, transform))
        return rc;
    return component_name != nullptr && std::strcmp(name, component_name) == 0 ? 0 : -1;
}
