// Page 2 of the assembly drawing dialog: the side value or component type of the components, the two
// attributes by which the views decide what they show. For one attribute and value the page lists
// the components that carry it and, filtered by a name pattern, those that do not; components
// picked in the list (with their dependents) or in the graphics window get the value on Assign.
#include "core/host_helpers.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_pages.h"

#include "core/host_session.h"
#include "ortzshare/sheet.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::draft::visibility {

using Session = ortz::HostSession;

using ortz::application_code;

// Attribute title for the component-type filter, which differs by application; KQ_DR_ATT_assign
// compares the dialog's title against it to decide which older type attributes to delete.
const char* type_title() {
    return application_code() == ortz::kMoldApp ? "KQ_COMPONENT_NAME" : "SVX_COMPONENT_NAME";
}

// Every occurrence of the component's part in the session, or the component itself.
std::vector<tag_t> occurrences_of(tag_t component, tag_t context = NULL_TAG) {
    // Only an occurrence is expanded, to every occurrence of its prototype part under context. For
    // a non-occurrence, out stays empty until the fallback below.
    std::vector<tag_t> out;
    if (QX_ASSEM_is_occurrence(component)) {
        int n = 0;
        tag_t* occurrences = nullptr;
        // The returned array is copied into out and then handed back to the host allocator, so
        // callers never own host memory.
        if (QX_ASSEM_ask_occs_of_part(context, QX_ASSEM_ask_prototype_of_occ(component), &n, &occurrences) ==
                0 &&
            occurrences != nullptr)
            out.assign(occurrences, occurrences + n);
        QX_free(occurrences);
    }
    // The component itself is returned only when no context was given. With the work part as
    // context, a tag that yields no occurrences gives an empty vector. For example, a plain part
    // tag gives {part} with NULL_TAG, but {} with CONTEXT_ask_work_part().
    if (out.empty() && context == NULL_TAG) out.push_back(component);
    return out;
}

// The side values offered: fixed for the mold application and in the older build, else the
// attribute sheet's "KQ_SIDE" row. false when the sheet cannot be read.
bool side_values(std::vector<std::string>& values) {
    // Cleared first, so on a false return the caller sees no values.
    values.clear();
    const int app = application_code();
#ifdef ORTZ_LEGACY_BUILD
    if (app == ortz::kMoldApp)
        values = {"A", "B", "Hide"};
    else
        values = {"Top", "Bottom", "Hide"};
    return true;
#else
    if (app == ortz::kMoldApp) {
        values = {"A", "B", "HIDE"};
        return true;
    }
    char path[QX_FSPEC_BUFSIZE] = "";
    int found = 0;
    // The found flag is not checked; an unresolved path still reaches the spreadsheet read, whose
    // status decides the result.
    TOOLING_ask_data_file(app, "/templates", "svx_attribute.xs4", path, &found);
    // The sheet is named after "::" in the spec, so the row lookup below reads the Attribute_list
    // sheet of the template file.
    const std::string spec = std::string(path) + "::Attribute_list";
    sheet_table table{};
    // On a read failure the table is still released, and values stays empty.
    if (ORTZSHARE_read_spreadsheet(app, spec.c_str(), &table) != 0) {
        sheet_release_memo(&table);
        return false;
    }
    // Only the first row whose first cell is exactly "KQ_SIDE" is used; its second cell is a
    // comma-separated list. A missing second cell gives no values but still returns true.
    for (int r = 0; r < table.row_count; ++r) {
        char** row = table.rows[r];
        if (row == nullptr || row[0] == nullptr || std::strcmp(row[0], "KQ_SIDE") != 0) continue;
        std::string list = table.col_count > 1 && row[1] != nullptr ? row[1] : "";
        size_t start = 0;
        // Splits on commas and trims blanks and tabs. For example, " Top, Bottom ,,Hide" yields
        // Top, Bottom, Hide, because empty pieces are dropped.
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string piece =
                list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // For an all-blank piece, find_first_not_of gives npos and the erase empties it. The
            // next line's npos+1 then wraps to 0, which is harmless on an empty string.
            piece.erase(0, piece.find_first_not_of(" \t"));
            piece.erase(piece.find_last_not_of(" \t") + 1);
            if (!piece.empty()) values.push_back(piece);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        break;
    }
    // The table is released on the success path too, including when no KQ_SIDE row exists.
    sheet_release_memo(&table);
    return true;
#endif
}

// The host call takes non-const char*, so pointers are taken into a local copy. They stay valid
// while copies is alive and unchanged. The first item is selected only when there is one; the
// first nonzero host status is returned.
int set_options(int dialog_id, const char* item, const std::vector<std::string>& values) {
    std::vector<std::string> copies = values;
    std::vector<char*> raw;
    for (std::string& v : copies)
        raw.push_back(v.data());
    if (int rc =
            KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, item, static_cast<int>(raw.size()), raw.data()))
        return rc;
    return values.empty() ? 0 : KQ_DR_UI_DLG_set_option_index(dialog_id, item, 0);
}

int clear_list(int dialog_id, const char* item) {
    return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, item, 0, nullptr);
}

// Keeps the text before the first '>' and strips surrounding spaces. For example, "  PLATE_01 > 2
// " becomes "PLATE_01", and text without '>' is only trimmed. List entries and draw names are
// compared through this.
std::string base_name(const std::string& text) {
    std::string base = text.substr(0, text.find('>'));
    std::vector<char> buffer(base.begin(), base.end());
    buffer.push_back('\0');
    KQ_DR_strip_lead_and_trail_spaces(buffer.data());
    return buffer.data();
}

// Linear search over draw's parallel name and tag arrays; the first base-name match wins. Gives
// NULL_TAG when nothing matches or the name array is null.
tag_t tag_of_name(const KQ_DR_draw_t& draw, const std::string& text) {
    const std::string base = base_name(text);
    for (int i = 0; i < draw.component_count && draw.component_names != nullptr; ++i) {
        if (draw.component_names[i] != nullptr && base_name(draw.component_names[i]) == base)
            return draw.component_tags[i];
    }
    return NULL_TAG;
}

bool in_filtered_list(const KQ_DR_filt_comp_list_t* list, tag_t tag) {
    // The empty head node holds NULL_TAG and so never matches.
    for (const KQ_DR_filt_comp_list_t* n = list; n != nullptr; n = n->next)
        if (n->component != NULL_TAG && n->component == tag) return true;
    return false;
}

std::string component_name(tag_t object) {
    char name[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    KQ_DR_ask_component_name(object, name);
    return name;
}

// Deselects before selecting. The deselect status is ignored, and only the select status is
// returned. An empty name does nothing and returns 0.
int reselect_entry(int dialog_id, const std::string& name) {
    if (name.empty()) return 0;
    KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "MLT_ALL_COMP", name.c_str());
    return KQ_DR_UI_DLG_select_list_entry(dialog_id, "MLT_ALL_COMP", name.c_str());
}

// Texts handed out one host block each in a host block.
void free_blocks(int count, char** texts) {
    if (texts == nullptr) return;
    for (int i = 0; i < count; ++i)
        QX_free(texts[i]);
    QX_free(texts);
}

// Counts the entries of a list item and frees the texts it fetched; a failed fetch counts as 0.
int list_count(int dialog_id, const char* item) {
    int count = 0;
    char** texts = nullptr;
    if (KQ_DR_UI_DLG_get_list_values(dialog_id, item, &count, &texts) != 0) return 0;
    free_blocks(count, texts);
    return count;
}

} // namespace ortz::draft::visibility

using namespace ortz::draft::visibility;

extern "C" {

// The filtered component list: a head node always, unique tags.
KQ_DR_filt_comp_list_t* kq_dr_filt_list_create(void) {
    // The node is value-initialized, so next and name start null. Allocation failure returns
    // nullptr; error is not reported.
    int error = 0;
    auto* node =
        static_cast<KQ_DR_filt_comp_list_t*>(QX_allocate_memory(sizeof(KQ_DR_filt_comp_list_t), &error));
    if (node != nullptr) *node = KQ_DR_filt_comp_list_t{};
    return node;
}

// Walks the whole list, returning early on a duplicate tag, and remembers the last node.
void kq_dr_filt_list_add(tag_t component, const char* name, KQ_DR_filt_comp_list_t* list) {
    if (list == nullptr) return;
    KQ_DR_filt_comp_list_t* last = list;
    for (KQ_DR_filt_comp_list_t* n = list; n != nullptr; n = n->next) {
        if (n->component == component) return;
        last = n;
    }
    // A fresh list's empty head is filled in place rather than followed by a new node. For
    // example, create gives [empty], adding t1 gives [t1], adding t2 gives [t1,t2], and adding t1
    // again changes nothing.
    if (last->component == NULL_TAG) {
        last->component = component;
        QX_free(last->name);
        // A null name is stored as an empty copy.
        last->name = qx::host_strdup(name != nullptr ? name : "");
        return;
    }
    KQ_DR_filt_comp_list_t* node = kq_dr_filt_list_create();
    // If the node cannot be allocated, the component is dropped without notice.
    if (node == nullptr) return;
    node->component = component;
    node->name = qx::host_strdup(name != nullptr ? name : "");
    last->next = node;
}

// Counts nodes, including an unfilled head, so a fresh list counts 1.
int kq_dr_filt_list_count(const KQ_DR_filt_comp_list_t* list) {
    int n = 0;
    for (; list != nullptr; list = list->next)
        ++n;
    return n;
}

// Leaves *tag untouched when index is negative or past the end.
void kq_dr_filt_list_tag_at(const KQ_DR_filt_comp_list_t* list, int index, tag_t* tag) {
    if (index < 0) return;
    for (int i = 0; list != nullptr; list = list->next, ++i) {
        if (i == index) {
            *tag = list->component;
            return;
        }
    }
}

// Rebuilds the page for one attribute title and value. Carriers go to LST_SEL_COMP; non-carriers
// that pass the name filter go to MLT_ALL_COMP and the filtered list. The graphics selection is
// then pruned to listed components. The first nonzero status is returned, possibly with the lists
// only partly filled.
int KQ_DR_ATT_refill_lists(int dialog_id, const char* title, const char* value, KQ_DR_draw_p_t draw) {
    if (int rc = clear_list(dialog_id, "MLT_ALL_COMP")) return rc;
    if (int rc = clear_list(dialog_id, "LST_SEL_COMP")) return rc;
    // The filtered list is replaced on each refill, so it then holds only components shown in
    // MLT_ALL_COMP. KQ_DR_UI_comp_filter_cb relies on this list.
    KQ_DR_delete_filtered_list(&draw->filtered_components);
    draw->filtered_components = kq_dr_filt_list_create();
    char label[KQ_DR_COMPONENT_NAME_BUFSIZE + 32];
    // For example, value "Top" labels the list "Top Components", using the translated format.
    std::snprintf(label, sizeof label, QX_MSG_translate("%s Components"), value);
    if (int rc = KQ_DR_UI_DLG_set_label(dialog_id, "LBL_SEL_COMP", label)) return rc;
    char pattern[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    if (int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "STR_FILT_COMP", pattern, sizeof pattern)) return rc;
    const std::string filter = pattern;
    // Every component's occurrences are unhighlighted first, so only the current value's carriers
    // end up highlighted.
    for (int i = 0; i < draw->component_count; ++i) {
        const tag_t component = draw->component_tags[i];
        const char* name = draw->component_names[i] != nullptr ? draw->component_names[i] : "";
        for (tag_t occ : occurrences_of(component))
            QX_DISP_set_highlight(occ, 0);
        bool none = false;
        const bool has = KQ_DR_find_if_comp_has_attribute(component, title, value, &none);
        // Components for which the lookup sets none appear in neither list.
        if (none) continue;
        // Carriers are always listed, but highlighted only while draw->page is 2.
        if (has) {
            if (int rc = KQ_DR_UI_DLG_add_list_item(dialog_id, "LST_SEL_COMP", false, -1, name)) return rc;
            if (draw->page == 2)
                for (tag_t occ : occurrences_of(component))
                    QX_DISP_set_highlight(occ, 1);
        } else if (filter == "*" || std::string(name).find(filter) != std::string::npos) {
            if (int rc = KQ_DR_UI_DLG_add_list_item(dialog_id, "MLT_ALL_COMP", false, -1, name)) return rc;
            kq_dr_filt_list_add(component, name, draw->filtered_components);
        }
    }
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    for (tag_t object : ortz::draft::selected_objects(selection)) {
        // Selected objects still listed get their entry reselected. Other objects are removed from
        // the graphics selection unless they have been deleted.
        if (in_filtered_list(draw->filtered_components, object)) {
            reselect_entry(dialog_id, component_name(object));
        } else if (QX_OBJ_ask_status(object) != QX_OBJ_DELETED) {
            unsigned int o = object;
            QX_UI_remove_from_sel_list(selection, 1, &o, 1);
        }
    }
    if (draw->page == 2) {
        char status[2 * KQ_DR_COMPONENT_NAME_BUFSIZE];
        // For example, "Top Components highlighted".
        std::snprintf(status, sizeof status, "%s %s", value, "Components highlighted");
        QX_UI_set_status(status);
    }
    return 0;
}

int KQ_DR_ATT_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    // Component drawings hide this page and skip all loading.
    if (draw->dialog_type == KQ_DR_COMPONENT_DRAWING)
        return KQ_DR_UI_DLG_set_visibility(dialog_id, "PAGE_BEG_VISI", false);
    if (int rc = KQ_DR_UI_DLG_set_visibility(dialog_id, "PAGE_BEG_VISI", true)) return rc;
    std::vector<std::string> sides;
    // An unreadable sheet is ignored here; the option menu is only set when values exist.
    side_values(sides);
    if (!sides.empty()) {
        if (int rc = set_options(dialog_id, "OPT_FILT_VALUE", sides)) return rc;
    }
    // Component types are loaded from the definition file once, while none are held.
    if (draw->view_info.type_count == 0) {
        if (int rc = KQ_DR_UI_get_comp_types_from_def_file(&draw->view_info)) return rc;
    }
    // The component list is fetched into draw before the refill, which iterates draw's component
    // arrays.
    if (int rc = KQ_DR_ATT_get_new_comp_list(draw)) return rc;
    // The initial value is "A" or "Top" by application, whatever the sheet lists first.
    return KQ_DR_ATT_refill_lists(dialog_id, "KQ_SIDE", application_code() == ortz::kMoldApp ? "A" : "Top",
                                  draw);
}

// Clears the graphics selection, deselects the MLT_ALL_COMP texts that list_texts returns with
// true, and empties LST_SEL_COMP. MLT_ALL_COMP keeps its entries.
int KQ_DR_ATT_clean_up(int dialog_id, KQ_DR_draw_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    for (const std::string& text : ortz::draft::list_texts(dialog_id, "MLT_ALL_COMP", true)) {
        if (int rc = KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "MLT_ALL_COMP", text.c_str())) return rc;
    }
    return clear_list(dialog_id, "LST_SEL_COMP");
}

int KQ_DR_ATT_opt_filt_name_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    int index = -1;
    if (int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_FILT_NAME", &index)) return rc;
    // Index 0 is the side attribute and index 1 the component type. Any other index changes
    // nothing and returns 0.
    if (index == 0) {
        std::vector<std::string> sides;
#ifdef ORTZ_LEGACY_BUILD
        side_values(sides);
        if (int rc = set_options(dialog_id, "OPT_FILT_VALUE", sides)) return rc;
        return KQ_DR_ATT_refill_lists(dialog_id, "KQ_SIDE",
                                      application_code() == ortz::kMoldApp ? "A" : "Top", draw);
#else
        // An unreadable sheet returns -1. A readable sheet with no KQ_SIDE values leaves both
        // lists as they were and returns 0.
        if (!side_values(sides)) return -1;
        if (int rc = set_options(dialog_id, "OPT_FILT_VALUE", sides)) return rc;
        if (sides.empty()) return 0;
        return KQ_DR_ATT_refill_lists(dialog_id, "KQ_SIDE", sides[0].c_str(), draw);
#endif
    }
    if (index == 1) {
        // Types are loaded lazily here as in the constructor; null type entries become empty
        // options.
        if (draw->view_info.type_count == 0) {
            if (int rc = KQ_DR_UI_get_comp_types_from_def_file(&draw->view_info)) return rc;
        }
        std::vector<std::string> types;
        for (int i = 0; i < draw->view_info.type_count; ++i)
            types.emplace_back(
                draw->view_info.component_types[i] != nullptr ? draw->view_info.component_types[i] : "");
        if (int rc = set_options(dialog_id, "OPT_FILT_VALUE", types)) return rc;
        if (types.empty()) return 0;
        return KQ_DR_ATT_refill_lists(dialog_id, type_title(), types[0].c_str(), draw);
    }
    return 0;
}

int KQ_DR_ATT_opt_filt_value_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    // The displayed option text of OPT_FILT_NAME is used directly as the attribute title. Its
    // labels therefore have to equal "KQ_SIDE" or type_title() for the lookup and assignment to
    // match.
    char title[KQ_DR_COMPONENT_NAME_BUFSIZE] = "", value[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    if (int rc = KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_FILT_NAME", title, sizeof title)) return rc;
    if (int rc = KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_FILT_VALUE", value, sizeof value)) return rc;
    return KQ_DR_ATT_refill_lists(dialog_id, title, value, draw);
}

int KQ_DR_ATT_filt_comp_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    // Changing the filter text re-reads both options and refills, exactly as a value change does.
    return KQ_DR_ATT_opt_filt_value_cb(dialog_id, draw);
}

int KQ_DR_ATT_mlt_all_comp_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    const std::vector<std::string> texts = ortz::draft::list_texts(dialog_id, "MLT_ALL_COMP", true);
    // Without dependents, each selected text is paired with its tag, or NULL_TAG when unmatched.
    bool dependents = false;
    KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_DEPEND", &dependents);
    std::vector<tag_t> tags;
    std::vector<std::string> names;
    if (!dependents) {
        for (const std::string& t : texts) {
            names.push_back(t);
            tags.push_back(tag_of_name(*draw, t));
        }
    } else {
        // With dependents, a text whose base name is already collected, for example as a dependent
        // of an earlier text, is skipped. Each remaining component contributes whatever
        // KQ_DR_get_dependent_components returns for it.
        for (const std::string& t : texts) {
            const std::string base = base_name(t);
            bool seen = std::any_of(names.begin(), names.end(),
                                    [&](const std::string& n) { return base_name(n) == base; });
            if (seen) continue;
            const tag_t component = tag_of_name(*draw, t);
            int n = 0;
            tag_t* found = nullptr;
            char** found_names = nullptr;
            if (int rc = KQ_DR_get_dependent_components(1, &component, &n, &found, &found_names)) return rc;
            for (int i = 0; i < n; ++i) {
                tags.push_back(found[i]);
                names.emplace_back(found_names[i] != nullptr ? found_names[i] : "");
            }
            QX_free(found);
            free_blocks(n, found_names);
        }
    }
    // Every collected component is shown selected in the list and kept in the filtered list.
    const size_t limit =
        std::min(names.size(), static_cast<size_t>(std::max(list_count(dialog_id, "MLT_ALL_COMP"), 0)));
    for (size_t i = 0; i < limit; ++i) {
        // Copied because the strip works in place on a writable buffer.
        std::vector<char> buffer(names[i].begin(), names[i].end());
        buffer.push_back('\0');
        KQ_DR_strip_lead_and_trail_spaces(buffer.data());
        reselect_entry(dialog_id, buffer.data());
        // NULL_TAG entries are reselected by name but never enter the filtered list.
        if (tags[i] != NULL_TAG) kq_dr_filt_list_add(tags[i], buffer.data(), draw->filtered_components);
    }
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    // The graphics selection is replaced, not extended. It ends up holding each work-part
    // occurrence of the handled tags once; tags with no such occurrence add nothing.
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    std::vector<unsigned int> picked;
    for (size_t i = 0; i < limit; ++i) {
        if (tags[i] == NULL_TAG) continue;
        for (tag_t occ : occurrences_of(tags[i], CONTEXT_ask_work_part()))
            if (std::find(picked.begin(), picked.end(), occ) == picked.end()) picked.push_back(occ);
    }
    if (!picked.empty())
        return QX_UI_add_to_sel_list(selection, static_cast<int>(picked.size()), picked.data(), 1);
    return 0;
}

// Gives every selected object the title and value, and returns the first failing status. Objects
// already processed keep their changes.
int KQ_DR_ATT_assign(int dialog_id, const char* title, const char* value) {
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    const std::vector<tag_t> objects = ortz::draft::selected_objects(selection);
    const bool side = std::strcmp(title, "KQ_SIDE") == 0;
    const bool type = std::strcmp(title, type_title()) == 0;
    for (tag_t object : objects) {
        // Occurrences are resolved to their prototype part, so the value lands on the part that
        // all its occurrences share.
        const tag_t part = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
        int found = 0;
        // An existing attribute of the same title is deleted before the new string is assigned.
        if (QX_ATTR_find_attribute(part, QX_ATTR_string, title, &found) == 0 && found != 0) {
            if (int rc = QX_ATTR_delete(part, QX_ATTR_string, title)) return rc;
        }
        // Side and type titles also clear their older names: ZB_SIDE and SIDE for side, ZB_TYPE
        // and TYPE for type. Failures of those deletes are ignored.
        const char* older[2] = {side   ? "ZB_SIDE"
                                : type ? "ZB_TYPE"
                                       : nullptr,
                                side   ? "SIDE"
                                : type ? "TYPE"
                                       : nullptr};
        for (const char* t : older) {
            if (t != nullptr && QX_ATTR_find_attribute(part, QX_ATTR_string, t, &found) == 0 && found != 0)
                QX_ATTR_delete(part, QX_ATTR_string, t);
        }
        if (int rc = QX_ATTR_assign_string(part, title, value)) return rc;
        const std::string name = component_name(object);
        if (!name.empty()) {
            int index = -1;
            // The deletion status is ignored; the name is appended to LST_SEL_COMP either way.
            KQ_DR_UI_DLG_delete_list_entry(dialog_id, "MLT_ALL_COMP", name.c_str(), &index);
            if (int rc = KQ_DR_UI_DLG_add_list_item(dialog_id, "LST_SEL_COMP", false, -1, name.c_str()))
                return rc;
        }
    }
    // The selection is cleared before highlighting, so assigned objects stay highlighted but
    // unselected.
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    for (tag_t object : objects)
        QX_DISP_set_highlight(object, 1);
    return 0;
}

int KQ_DR_ATT_act_assign_attrib_cb(int dialog_id, KQ_DR_draw_p_t) {
    Session session;
    if (!session.ok()) return 1;
    char title[KQ_DR_COMPONENT_NAME_BUFSIZE] = "", value[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    if (int rc = KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_FILT_NAME", title, sizeof title)) return rc;
    if (int rc = KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_FILT_VALUE", value, sizeof value)) return rc;
    // An empty title or value does nothing and returns 0.
    if (title[0] == '\0' || value[0] == '\0') return 0;
    return KQ_DR_ATT_assign(dialog_id, title, value);
}

// Does nothing and returns 0; the dependent toggle and apply callbacks forward here.
int KQ_DR_ATT_sel_comp_cb(int, KQ_DR_draw_p_t) {
    return 0;
}
int KQ_DR_ATT_dependent_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    return KQ_DR_ATT_sel_comp_cb(dialog_id, draw);
}
int KQ_DR_UI_COMP_apply_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    return KQ_DR_ATT_sel_comp_cb(dialog_id, draw);
}

int KQ_DR_UI_comp_filter_cb(tag_t object, int* type, KQ_DR_draw_p_t draw, int) {
    // The type comes from the first element of type when given, otherwise from the object itself.
    int t = type != nullptr ? type[0] : 0;
    if (type == nullptr) {
        int subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &t, &subtype);
    }
    // Only type 63 objects with a draw can pass.
    if (t != 63 || draw == nullptr) return 0;
    // Accepted when any work-part occurrence, or the object itself, is in the filtered list. Only
    // components listed in MLT_ALL_COMP can therefore be picked.
    for (tag_t occ : occurrences_of(object, CONTEXT_ask_work_part()))
        if (in_filtered_list(draw->filtered_components, occ)) return 1;
    return in_filtered_list(draw->filtered_components, object) ? 1 : 0;
}

int KQ_DR_UI_comp_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected,
                         KQ_DR_draw_p_t draw, int selection) {
    int dialog_id = 0;
    if (int rc = QX_UI_ask_sel_dialog(selection, &dialog_id)) return rc;
    // Each newly picked object reselects its entry and reruns the list callback. That callback
    // rebuilds the whole graphics selection, and with the dependent toggle on it also adds
    // dependents.
    for (int i = 0; i < n_selected; ++i) {
        reselect_entry(dialog_id, component_name(selected[i]));
        if (int rc = KQ_DR_ATT_mlt_all_comp_cb(dialog_id, draw)) return rc;
    }
    for (int i = 0; i < n_deselected; ++i) {
        // A deselected object's entry is deselected, along with its work-part occurrences still in
        // the selection and the entries of its dependents.
        const std::string name = component_name(deselected[i]);
        if (!name.empty()) KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "MLT_ALL_COMP", name.c_str());
        // Read again for each deselected object, because earlier removals change the selection.
        const std::vector<tag_t> in_selection = ortz::draft::selected_objects(selection);
        for (tag_t occ : occurrences_of(deselected[i], CONTEXT_ask_work_part())) {
            if (std::find(in_selection.begin(), in_selection.end(), occ) == in_selection.end()) continue;
            unsigned int o = occ;
            QX_UI_remove_from_sel_list(selection, 1, &o, 1);
        }
        int n = 0;
        tag_t* tags = nullptr;
        char** names = nullptr;
        // A failed dependent lookup only skips deselecting the dependents' entries.
        if (KQ_DR_get_dependent_components(1, &deselected[i], &n, &tags, &names) == 0) {
            for (int k = 0; k < n; ++k)
                if (names[k] != nullptr)
                    KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "MLT_ALL_COMP", names[k]);
        }
        QX_free(tags);
        free_blocks(n, names);
    }
    return 0;
}

} // extern "C"
