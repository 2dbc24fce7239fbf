// Template retrieval and the title text page. Retrieval imports the drawing template into the work
// part (or finds the one imported earlier), reads the template sheet's views with the scale at
// which the assembly fits each, and makes the core and cavity model views. The title page lists
// the named notes of the current sheet as "name=text" and writes a new text into a note.
#include "core/host_session.h"
#include "core/text_edit.h"
#include "core/tolerances.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_pages.h"
#include "drawing/drafting_scales.h"
#include "ortzcomint/drafting.h"

#include "core/text_copy.h"
#include "qx/assemblies.h"
#include "qx/drafting.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Finds the named notes that sit on the current drawing sheet and ties them to a dialog list, and
// reads a drawing template's views and fits one scale to all of them. Retrieval either imports the
// template or finds its name from the work part, then reads the template sheet's views, fits the
// scale and, when asked, makes the named model views. The title list, the selection callbacks and
// the text setter share the list widget "LST_AVL_STR", the label "LBL_TITLE" and the text field
// "WDE_SELECT_STR". The entry point that makes the list must run before the callbacks that read
// it. title_texts and restore_title_texts save the note texts and write them back, leaving out the
// notes that kq_dr_title_fill_from_drawing writes.
constexpr int kGroupType = 15;
constexpr int kTitleNoteType = 25;
constexpr int kNoteSubtype = 1;
constexpr int kPatternType = 10;
// The tags carry underscores on both sides, so a name matches only when the size stands between
// underscores: "frame_a3_sheet" holds "_a3_", but "frame_a3" does not.
constexpr const char* const kSizeTags[] = {"_a_", "_b_",  "_c_",  "_d_",  "_e_",  "_f_", "_h_",
                                           "_j_", "_a0_", "_a1_", "_a2_", "_a3_", "_a4_"};

using Session = ortz::HostSession;

using ortz::lower;
using ortz::upper;

// Expects a name that is already lower-cased and returns at the first tag found anywhere in it.
bool has_size_tag(const std::string& lower_name) {
    for (const char* tag : kSizeTags) {
        if (lower_name.find(tag) != std::string::npos) return true;
    }
    return false;
}

// The result code is not checked; callers treat NULL_TAG as "no current drawing".
tag_t title_current_drawing() {
    tag_t drawing = NULL_TAG;
    QX_DRAW_ask_current_drawing(&drawing);
    return drawing;
}

// Callers treat an empty result as an unnamed object and skip it.
std::string title_object_name(tag_t object) {
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(object, name);
    return name;
}

// The object counts only when the type query succeeds and both the type and the subtype match.
bool is_named_note(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == kTitleNoteType &&
           subtype == kNoteSubtype;
}

// Asks for the current drawing on every call, and gives false for every note when there is none.
bool note_on_current_drawing(tag_t note) {
    const tag_t current = title_current_drawing();
    tag_t drawing = NULL_TAG;
    return current != NULL_TAG && is_named_note(note) && QX_KQ_ask_drawing_of_object(note, &drawing) == 0 &&
           drawing == current;
}

// Gives only the first line of a note with many lines, and an empty string when the query fails or
// the note has no lines. The line array is freed whenever it was handed back.
std::string first_line(tag_t note) {
    int n = 0;
    char** lines = nullptr;
    std::string text;
    if (QX_DRF_ask_note_text(note, &n, &lines) == 0 && n > 0 && lines != nullptr && lines[0] != nullptr)
        text = lines[0];
    if (lines != nullptr) QX_free_string_array(n, lines);
    return text;
}

// Has two modes. For a group, the answer is true when any of its members is a named note on the
// current sheet, and the scan stops at the first one. For any other object, the members of the
// current drawing are walked until the object is met or the walk gives NULL_TAG. On an error *on
// stays false.
int kq_dr_is_on_current_drawing(bool group, tag_t object, bool* on) {
    *on = false;
    if (group) {
        int n = 0;
        tag_t* members = nullptr;
        if (int rc = QX_GROUP_ask_members(object, &n, &members)) return rc;
        for (int i = 0; i < n && !*on; ++i)
            *on = note_on_current_drawing(members[i]);
        QX_free(members);
        return 0;
    }
    tag_t member = NULL_TAG;
    for (;;) {
        if (int rc = QX_DRAW_cycle_members(title_current_drawing(), 2, &member)) return rc;
        if (member == NULL_TAG) return 0;
        if (member == object) {
            *on = true;
            return 0;
        }
    }
}

// Places the template at the origin, in the identity orientation, at scale 1, and drops the group
// it is given back. A negative code is turned positive, so -5 comes back as 5.
int kq_dr_import_template_part(const char* path) {
    QX_PART_import_modes_t modes{1, 1, 0, 0, false};
    const double origin[3] = {0, 0, 0};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t group = NULL_TAG;
    int rc = QX_PART_import(path, &modes, origin, identity, 1.0, &group);
    return rc < 0 ? -rc : rc;
}

namespace {

// The work part's box: its solid bodies and its components' (centre, half extents along the
// axes, the axes as rows). False when it has none.
bool work_part_box(double centre[3], double extent[3], double axes[9]) {
    return KQ_DR_ask_box_of_mold_assy(CONTEXT_ask_work_part(), false, nullptr, centre, extent, axes) == 0 &&
           std::isfinite(extent[0]) && std::isfinite(extent[1]) && std::isfinite(extent[2]);
}

// Width and height of the box as a view of that orientation shows it (part units).
void box_in_view(const double centre[3], const double extent[3], const double axes[9], const double view[9],
                 double* width, double* height) {
    // The bounds start at plus and minus 1e300, so the first corner sets both.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    // Bit a of the corner number picks the sign along box axis a. Corner 5 (binary 101) is centre
    // + e0·axis0 − e1·axis1 + e2·axis2.
    for (int corner = 0; corner < 8; ++corner) {
        double p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = centre[k];
            for (int a = 0; a < 3; ++a)
                p[k] += ((corner >> a) & 1 ? 1 : -1) * extent[a] * axes[3 * a + k];
        }
        // Only rows 0 and 1 of the view matrix are used, so the box is measured along the view's
        // two sheet directions and its depth is ignored.
        for (int r = 0; r < 2; ++r) {
            const double v = view[3 * r] * p[0] + view[3 * r + 1] * p[1] + view[3 * r + 2] * p[2];
            lo[r] = std::min(lo[r], v);
            hi[r] = std::max(hi[r], v);
        }
    }
    *width = hi[0] - lo[0];
    *height = hi[1] - lo[1];
}

// Whether the part's reference sets named "TRUE" hold the object; true when it has none.
bool held_as_made(tag_t part, tag_t object) {
    tag_t set = NULL_TAG;
    bool found = false;
    // Looks at every reference set named "TRUE" and returns at the first one that holds the
    // object. Sets that exist but do not hold it give false. found stays false only when the part
    // has no such set.
    while (QX_OBJ_cycle_by_name_and_type(part, "TRUE", QX_reference_set_type, &set) == 0 && set != NULL_TAG) {
        found = true;
        int n = 0;
        tag_t* members = nullptr;
        bool in = false;
        if (QX_ASSEM_ask_ref_set_members(set, &n, &members) == 0)
            for (int i = 0; i < n && members != nullptr && !in; ++i)
                in = members[i] == object;
        QX_free(members);
        if (in) return true;
    }
    return !found;
}

// The solid bodies of a part as it is made, as a component drawing shows it: those its "TRUE"
// reference sets hold, down the components they hold (a part without such a set: all of its
// own), never the pocket bodies; as occurrences under `occurrence` when one is given.
void bodies_as_made(tag_t part, tag_t occurrence, int depth, std::vector<tag_t>& out) {
    // The depth check stops recursion after 33 levels (0 to 32).
    if (part == NULL_TAG || depth > 32) return;
    int n = 0;
    tag_t* bodies = nullptr;
    if (QX_MODL_ask_bodies_of_part(part, &n, &bodies) == 0) {
        for (int i = 0; i < n && bodies != nullptr; ++i) {
            int type = 0;
            if (QX_MODL_ask_body_type(bodies[i], &type) != 0 || type != QX_MODL_SOLID_BODY) continue;
            if (!held_as_made(part, bodies[i])) continue;
            // Under an occurrence, the body is swapped for its occurrence there. A body with no
            // occurrence there is dropped.
            tag_t seen = occurrence != NULL_TAG ? QX_ASSEM_find_occurrence(occurrence, bodies[i]) : bodies[i];
            if (seen != NULL_TAG) out.push_back(seen);
        }
    }
    QX_free(bodies);
    // At the top call there is no occurrence, so the part's root occurrence is used to find its
    // children.
    const tag_t from = occurrence != NULL_TAG ? occurrence : QX_ASSEM_ask_root_part_occ(part);
    if (from == NULL_TAG) return;
    tag_t* children = nullptr;
    const int count = QX_ASSEM_ask_part_occ_children(from, &children);
    // The children are copied before the array is freed. A null array or a count of zero or less
    // gives no children.
    std::vector<tag_t> kids(children, children + (children != nullptr && count > 0 ? count : 0));
    QX_free(children);
    for (tag_t child : kids) {
        int suppressed = 0;
        // Suppressed children are skipped. A failed suppression query does not skip the child.
        if (QX_ASSEM_ask_suppress_state(child, &suppressed) == 0 && suppressed != 0) continue;
        // The child's instance must be held by a "TRUE" set of this parent part, not of the
        // child's own prototype.
        if (!held_as_made(part, QX_ASSEM_ask_inst_of_part_occ(child))) continue;
        bodies_as_made(QX_ASSEM_ask_prototype_of_occ(child), child, depth + 1, out);
    }
}

// Width and height of the bodies as a view of that orientation shows them (part units): their
// extent along the view's axes.
bool bodies_in_view(const std::vector<tag_t>& bodies, const double view[9], double* width, double* height) {
    // The box is taken in the view's axes with its origin at zero. As the subtraction shows, the
    // first three values are the minimum corner and the next three the maximum.
    const double origin[3] = {0, 0, 0};
    double box[6];
    if (bodies.empty() ||
        QX_MODL_ask_box_in_csys(static_cast<int>(bodies.size()), bodies.data(), origin, view, box) != 0)
        return false;
    *width = box[3] - box[0];
    *height = box[4] - box[1];
    return true;
}

} // namespace

// Every template view gets the one scale at which the part fits the frame of each view that has
// one: per view the smaller of frame width / part width and frame height / part height, the part
// seen as that view shows it; the smallest of these, at most 2, taken down to a drafting scale.
// A component drawing measures the part as it is made (the bodies its views show), each view
// along its own axes, as the host's component drawing does; an assembly drawing the box of the
// assembly's bodies. The views stay in projection with each other. A work part without a solid
// body, or a template whose views have no frame, keeps the template's scales.
int kq_dr_template_view_scales(KQ_DR_draw_template_t* t, bool component) {
    // The assembly path overwrites these defaults through work_part_box. The component path uses
    // only `made`.
    double centre[3] = {0, 0, 0}, extent[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<tag_t> made;
    if (component) bodies_as_made(CONTEXT_ask_work_part(), NULL_TAG, 0, made);
    // Nothing to fit (no solid body): the views keep the template's scales.
    if (component ? made.empty() : !work_part_box(centre, extent, axes)) return 0;
    // A fit of 0 means no view has been measured yet.
    double fit = 0;
    for (int i = 0; i < t->view_count; ++i) {
        double borders[4] = {0, 0, 0, 0};
        if (int rc = QX_DRAW_ask_view_borders(t->view_tags[i], borders)) return rc;
        // The frame is divided by the view's part-to-drawing factor, so the frame and the part are
        // compared in part units.
        const double factor = KQ_DR_UI_part_to_drawing_factor(t->view_tags[i]);
        for (double& b : borders)
            b /= factor;
        const double frame_w = borders[2] - borders[0], frame_h = borders[3] - borders[1];
        // Views whose frame is flat in either direction are skipped. The negated tests also skip a
        // NaN.
        if (!(frame_w > ortz::tol::kNoLength) || !(frame_h > ortz::tol::kNoLength)) continue;
        double w = 0, h = 0, matrix[9];
        if (int rc = QX_VIEW_ask_matrix(t->view_tags[i], matrix)) return rc;
        if (component) {
            if (!bodies_in_view(made, matrix, &w, &h)) continue;
        } else {
            box_in_view(centre, extent, axes, matrix, &w, &h);
        }
        // A view where the part is flat both ways is skipped. When only one side is flat, only the
        // other ratio counts.
        if (!(w > ortz::tol::kNoLength) && !(h > ortz::tol::kNoLength)) continue;
        // The cap is 2. For a frame of 200×150 and a part seen as 400×100, this view's fit is
        // min(2, 0.5, 1.5) = 0.5. Views fitting 0.5 and 0.8 give 0.5 overall.
        double view_fit = 2;
        if (w > ortz::tol::kNoLength) view_fit = std::min(view_fit, frame_w / w);
        if (h > ortz::tol::kNoLength) view_fit = std::min(view_fit, frame_h / h);
        fit = fit == 0 ? view_fit : std::min(fit, view_fit);
    }
    // Still 0 when no framed view could be measured, so the template's scales stay.
    if (fit <= 0) return 0;
    const double scale = ortz::template_drafting_scale(fit);
    for (int i = 0; i < t->view_count; ++i)
        t->views[i].scale = scale;
    return 0;
}

// A template part already in the session is used as it is. Otherwise the part is opened quietly
// and closed again after its views are read. Only the first drawing of the template is read. With
// a selection, a view is kept only when its name, cut at '@', equals one of the chosen names. An
// empty selection keeps every view.
int kq_dr_read_template_views(bool create_model_views, const char* path, const KQ_DR_view_sel_t* selection,
                              KQ_DR_draw_template_t* t, bool component) {
    t->template_drawing = NULL_TAG;
    tag_t part = NULL_TAG;
    bool opened = false;
    // The result code is not checked; a NULL part means the file is not loaded.
    PART_ask_part_of_filename(path, &part);
    if (part == NULL_TAG) {
        QX_PART_load_status_t load{};
        int rc = QX_PART_open_quiet(path, &part, &load);
        // The load status is freed even when the open fails.
        QX_PART_free_load_status(&load);
        if (rc != 0) return rc;
        opened = true;
    }
    int status = 0;
    int n_drawings = 0;
    tag_t* drawings = nullptr;
    status = QX_DRAW_ask_drawings(part, &n_drawings, &drawings);
    if (status == 0 && n_drawings > 0) t->template_drawing = drawings[0];
    QX_free(drawings);
    if (status == 0 && t->template_drawing != NULL_TAG) {
        int n = 0;
        tag_t* views = nullptr;
        status = QX_DRAW_ask_views(t->template_drawing, &n, &views);
        std::vector<tag_t> kept;
        for (int i = 0; status == 0 && i < n; ++i) {
            if (selection != nullptr && selection->chosen_count != 0) {
                char name[133] = "";
                // A view whose name cannot be read is not silently left out.
                if ((status = QX_VIEW_ask_name(views[i], name)) != 0) break;
                // "CORE@2" compares as "CORE". A name without '@' is kept whole.
                std::string base = std::string(name).substr(0, std::string(name).find('@'));
                bool chosen = false;
                for (int k = 0; k < selection->chosen_count && selection->chosen_names != nullptr; ++k) {
                    chosen = chosen ||
                             (selection->chosen_names[k] != nullptr && base == selection->chosen_names[k]);
                }
                if (!chosen) continue;
            }
            kept.push_back(views[i]);
        }
        QX_free(views);
        // The old view array is freed and replaced only after the whole listing succeeded. When no
        // view is kept, the array stays null and the count stays 0, so neither view info nor
        // scales are read.
        if (status == 0) {
            QX_free(t->view_tags);
            t->view_tags = nullptr;
            t->view_count = 0;
            if (!kept.empty()) {
                int error = 0;
                t->view_tags = static_cast<tag_t*>(
                    QX_allocate_memory(static_cast<unsigned>(sizeof(tag_t) * kept.size()), &error));
                // A failed allocation reports the allocator's error, or the no-memory code when
                // there is none, and leaves the count at 0.
                if (t->view_tags == nullptr) status = error != 0 ? error : QX_ERR_NO_MEMORY;
                if (status == 0) {
                    std::copy(kept.begin(), kept.end(), t->view_tags);
                    t->view_count = static_cast<int>(kept.size());
                }
            }
        }
        // View info is read before the scales, and the fitted scale is then written into each
        // entry of t->views.
        if (status == 0 && t->view_count > 0) status = KQ_DR_get_view_info(false, t);
        if (status == 0 && t->view_count > 0) status = kq_dr_template_view_scales(t, component);
    }
    // Closes the part only when this call opened it. This happens before any model view is made
    // and also on failure.
    if (opened) QX_PART_close(part, 0);
    if (status != 0 || !create_model_views) return status;

    // Display is switched off while the model views are made, then switched on and redrawn
    // afterwards.
    int display = 1;
    QX_DISP_ask_display(&display);
    QX_DISP_set_display(0);
    const tag_t drawing = title_current_drawing();
    // The drawing is set to display state 1 before the views are made and to state 2 after. The
    // closing call runs even when a creation failed, and its error is reported only when creation
    // succeeded.
    status = KQ_DR_set_display_state(1, nullptr, drawing);
    for (int i = 0; status == 0 && i < t->view_count; ++i) {
        const std::string name = upper(t->views[i].view_name);
        // Names are compared upper-cased, so a view named "core" or "Core" makes the model view
        // "CORE".
        if (name != "CORE" && name != "CAVITY" && name != "BOTTOMHALF" && name != "TOPHALF") continue;
        tag_t view = NULL_TAG;
        status = KQ_DR_VIEW_create_in_modeling_space(NULL_TAG, name.c_str(), &view);
    }
    int back = KQ_DR_set_display_state(2, nullptr, drawing);
    if (status == 0) status = back;
    QX_DISP_set_display(1);
    QX_DISP_regenerate_display();
    return status;
}

// Lists every named note of the part that sits on the current sheet, as "name=first line". A note
// "SCALE" reading "1:2" gives "SCALE=1:2". An error while walking the part returns before the list
// is touched.
int kq_dr_title_fill_list(int dialog_id, tag_t part) {
    std::vector<std::string> entries;
    tag_t object = NULL_TAG;
    for (;;) {
        if (int rc = QX_OBJ_cycle_objs_in_part(part, kTitleNoteType, &object)) return rc;
        if (object == NULL_TAG) break;
        if (!note_on_current_drawing(object)) continue;
        const std::string name = title_object_name(object);
        if (name.empty()) continue;
        entries.push_back(name + "=" + first_line(object));
    }
    std::vector<char*> texts;
    // The pointers point into `entries`, which must stay unchanged until the list call below has
    // returned.
    for (std::string& e : entries)
        texts.push_back(e.data());
    return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "LST_AVL_STR", static_cast<int>(texts.size()),
                                            texts.data());
}

// Does nothing when the text field is empty. The selected entry keeps its name before '=' and
// takes the new text: "TITLE=OLD" with "PLATE" becomes "TITLE=PLATE". The entry is deleted, added
// back at the same index and reselected, but only when it changed. The text is then written into
// the first selected note, and on success the label, the field and the selection are cleared.
int kq_dr_title_set_text(int dialog_id) {
    char text[QX_NAME_BUFSIZE * 2] = "";
    if (int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "WDE_SELECT_STR", text, sizeof text)) return rc;
    if (text[0] == '\0') return 0;
    int index = -1;
    char* chosen = nullptr;
    // The index comes from this query and the entry text from the second one below.
    if (int rc = KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_AVL_STR", true, &index, &chosen))
        return rc;
    if (index >= 0) {
        char* entry = nullptr;
        int ignored = 0;
        // The result code is not checked. A null entry gives an empty `old`, so the new entry
        // becomes "=text".
        KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_AVL_STR", false, &ignored, &entry);
        std::string old = entry != nullptr ? entry : "";
        QX_free(entry);
        const std::string updated = old.substr(0, old.find('=')) + "=" + text;
        if (updated != old) {
            if (int rc = KQ_DR_UI_DLG_delete_list_value(dialog_id, "LST_AVL_STR", index)) return rc;
            if (int rc = KQ_DR_UI_DLG_add_list_item(dialog_id, "LST_AVL_STR", true, index, updated.c_str()))
                return rc;
            KQ_DR_UI_DLG_set_list_value(dialog_id, "LST_AVL_STR", index);
        }
    }
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    int n = 0;
    tag_t* objects = nullptr;
    if (int rc = QX_UI_ask_sel_object_list(selection, &n, &objects)) return rc;
    int answer = 0;
    // Only the first selected object is written, as a single line.
    if (n > 0) {
        const char* lines[1] = {text};
        answer = QX_DRF_legacy_replace_note_text(objects[0], 1, lines);
    }
    QX_free(objects);
    // An answer of 0 or 1 counts as success, and anything above 1 is returned as the error.
    if (answer > 1) return answer;
    KQ_DR_UI_DLG_set_label(dialog_id, "LBL_TITLE", "");
    KQ_DR_UI_DLG_set_widgetstr(dialog_id, "WDE_SELECT_STR", "");
    return QX_UI_clear_sel_list(selection, 1);
}

// Matches list entries by whether they contain the note's name, so "TITLE" also matches
// "SUBTITLE=…". Only the first match is handled. Selecting picks that entry and runs the list
// callback as if the user had picked it. Deselecting unpicks the entry and clears the label and
// the field.
int kq_dr_title_follow_note(int dialog_id, tag_t note, int count, char** entries, bool select) {
    const std::string name = title_object_name(note);
    if (name.empty()) return 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i] == nullptr || std::string(entries[i]).find(name) == std::string::npos) continue;
        if (select) {
            if (int rc = KQ_DR_UI_DLG_set_list_value(dialog_id, "LST_AVL_STR", i)) return rc;
            return KQ_DR_DRW_act_avail_str_cb(dialog_id, nullptr);
        }
        if (int rc = KQ_DR_UI_DLG_deselect_list_item(dialog_id, "LST_AVL_STR", i)) return rc;
        if (int rc = KQ_DR_UI_DLG_set_label(dialog_id, "LBL_TITLE", "")) return rc;
        return KQ_DR_UI_DLG_set_widgetstr(dialog_id, "WDE_SELECT_STR", "");
    }
    return 0;
}

// A drawing scale as its title block states it: "1:2", "1:2.5", "3:10", "2:1".
std::string scale_text(double scale) {
    char text[48];
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < ortz::tol::kWholeRatio; };
    // Scales at 1 or just under it are written as "X:1", rounded to three decimals: 2 gives "2:1"
    // and 1.5 gives "1.5:1".
    if (scale >= 1 - ortz::tol::kRelative) {
        std::snprintf(text, sizeof text, "%g:1", std::round(scale * 1000) / 1000);
        return text;
    }
    const double down = 1 / scale;
    // Used when the reduction is exact to a tenth: 0.5 gives down = 2 and "1:2", while 0.4 gives
    // 2.5 (25 is whole) and "1:2.5".
    if (whole(down * 10)) {
        std::snprintf(text, sizeof text, "1:%g", std::round(down * 10) / 10);
        return text;
    }
    // 0.3 gives down = 3.33, which is not exact to a tenth. The first n for which 0.3·n is whole
    // is 10, so the text is "3:10".
    for (int n = 2; n <= 100; ++n) {
        if (whole(scale * n)) {
            std::snprintf(text, sizeof text, "%d:%d", static_cast<int>(std::round(scale * n)), n);
            return text;
        }
    }
    // When no n up to 100 fits, the reduction is written with three significant digits.
    std::snprintf(text, sizeof text, "1:%.3g", down);
    return text;
}

// The note of that name on the current drawing, 0 when none.
tag_t title_note_named(const char* name) {
    tag_t note = NULL_TAG;
    const tag_t part = CONTEXT_ask_work_part();
    // Notes of the same name on other sheets are passed over, and the first one on the current
    // sheet is returned.
    while (QX_OBJ_cycle_by_name_and_type(part, name, kTitleNoteType, &note) == 0 && note != NULL_TAG) {
        if (note_on_current_drawing(note)) return note;
    }
    return NULL_TAG;
}

int replace_title(const char* name, const std::string& text) {
    const tag_t note = title_note_named(name);
    // Only the first line is compared, so a note with many lines whose first line already equals
    // the text is left as it is.
    if (note == NULL_TAG || first_line(note) == text) return 0;
    const char* lines[1] = {text.c_str()};
    const int answer = QX_DRF_legacy_replace_note_text(note, 1, lines);
    return answer > 1 ? answer : 0;
}

} // namespace

extern "C" {

// Writes "SCALE" first, and writes "TITLE" only when that succeeded and part_name is set. The
// scale comes from the first view whose scale query succeeds with a positive value. The title is
// the display part's file name without its folder ('/' or '\') and without its last extension:
// "dir/plate.v2.prt" gives "plate.v2".
int kq_dr_title_fill_from_drawing(bool part_name) {
    tag_t drawing = title_current_drawing();
    if (drawing == NULL_TAG) return 0;
    // The scale of the drawing's main view (its first), the one the others are projected from.
    int n = 0;
    tag_t* views = nullptr;
    if (int rc = QX_DRAW_ask_views(drawing, &n, &views)) return rc;
    std::vector<double> scales;
    for (int i = 0; i < n; ++i) {
        double scale = 0;
        if (QX_VIEW_ask_scale(views[i], &scale) == 0 && scale > 0) scales.push_back(scale);
    }
    QX_free(views);
    int status = 0;
    if (!scales.empty()) status = replace_title("SCALE", scale_text(scales.front()));
    if (status == 0 && part_name) {
        char file[QX_FSPEC_BUFSIZE] = "";
        if (QX_PART_ask_part_name(QX_PART_ask_display_part(), file) == 0) {
            std::string name = file;
            const size_t slash = name.find_last_of("/\\");
            if (slash != std::string::npos) name = name.substr(slash + 1);
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos) name = name.substr(0, dot);
            if (!name.empty()) status = replace_title("TITLE", name);
        }
    }
    return status;
}

// *found is not reset here. Callers pass it as false; when it is true, the group scan is skipped
// and the call returns at once. A group qualifies when its lower-cased name holds a size tag and
// one of its members is a named note on the current sheet. Its name is returned lower-cased. The
// fallback description is copied unchanged.
int KQ_DR_UI_ask_template_name(tag_t part, bool* found, tag_t* group, char* name) {
    if (found == nullptr || group == nullptr || name == nullptr) return QX_ERR_bad_argument;
    *group = NULL_TAG;
    int n = 0;
    tag_t* groups = nullptr;
    if (int rc = QX_GROUP_ask_groups(part, &n, &groups)) return rc;
    int status = 0;
    for (int i = 0; i < n && !*found; ++i) {
        char text[QX_NAME_BUFSIZE] = "";
        // A name that cannot be read stops the scan, and that error is returned.
        if ((status = QX_OBJ_ask_name(groups[i], text)) != 0) break;
        const std::string lowered = lower(text);
        if (!has_size_tag(lowered)) continue;
        bool on = false;
        if ((status = kq_dr_is_on_current_drawing(true, groups[i], &on)) != 0) break;
        if (!on) continue;
        *found = true;
        *group = groups[i];
        ortz::copy_text(name, KQ_DR_NAME_BUFSIZE, lowered);
    }
    QX_free(groups);
    if (status != 0 || *found) return status;
    // No group: the part's description names the template when it holds a size tag.
    char* description = nullptr;
    if ((status = QX_PART_ask_description(part, &description)) != 0) return status;
    const std::string text = description != nullptr ? description : "";
    QX_free(description);
    if (!text.empty() && has_size_tag(lower(text))) {
        *found = true;
        ortz::copy_text(name, KQ_DR_NAME_BUFSIZE, text);
    }
    return 0;
}

// With import, the template is imported, its views are read and the model views made, the drawing
// views are made when asked, and the title notes are filled in. Without import, the template's
// name is taken from the work part, "<name>.prt" is looked up under the component or assembly
// drawing folder, and its views are read without making model views. The dialog list is filled
// last, and only for a dialog id above 0.
int KQ_DR_UI_retrieve_template(bool import_template, bool create_views, int dialog_id, KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    KQ_DR_draw_template_t& t = draw->template_info;
    int status = 0;
    if (import_template) {
        // An empty path skips the import, but the views are still read from that path.
        if (t.template_path[0] != '\0') status = kq_dr_import_template_part(t.template_path);
        if (status == 0)
            status = kq_dr_read_template_views(true, t.template_path, draw->view_selection, &t,
                                               draw->dialog_type == KQ_DR_COMPONENT_DRAWING);
        if (status == 0 && create_views) status = KQ_DR_UI_create_views(draw);
        // The title block states the drawing's scale and, on a component's drawing, the part.
        if (status == 0) status = kq_dr_title_fill_from_drawing(draw->dialog_type == KQ_DR_COMPONENT_DRAWING);
    } else {
        bool found = false;
        tag_t group = NULL_TAG;
        char name[KQ_DR_NAME_BUFSIZE] = "";
        status = KQ_DR_UI_ask_template_name(CONTEXT_ask_work_part(), &found, &group, name);
        if (status == 0 && found) {
            char path[KQ_DR_FILE_BUFSIZE] = "";
            const std::string file = std::string(name) + ".prt";
            status = KQ_DR_get_full_path_name(
                file.c_str(),
                draw->dialog_type == KQ_DR_COMPONENT_DRAWING ? "component_drawing" : "assembly_drawing",
                path);
            if (status == 0 && path[0] != '\0')
                status = kq_dr_read_template_views(false, path, nullptr, &t,
                                                   draw->dialog_type == KQ_DR_COMPONENT_DRAWING);
        }
    }
    if (status == 0 && dialog_id > 0) status = kq_dr_title_fill_list(dialog_id, CONTEXT_ask_work_part());
    return status;
}

// Splits the picked entry at its first '=': "TITLE=PLATE" sets the label to "TITLE" and the field
// to "PLATE". Without '=', the whole entry is the name and the field keeps its text. The selection
// then holds every note of that name on the current sheet, and both navigation buttons are
// switched on.
int KQ_DR_DRW_act_avail_str_cb(int dialog_id, KQ_DR_draw_p_t) {
    Session session;
    if (!session.ok()) return 1;
    char* entry = nullptr;
    int index = -1;
    if (int rc = KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_AVL_STR", false, &index, &entry))
        return rc;
    if (entry == nullptr) return 0;
    const std::string text = entry;
    QX_free(entry);
    const size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    if (int rc = KQ_DR_UI_DLG_set_label(dialog_id, "LBL_TITLE", name.c_str())) return rc;
    if (equals != std::string::npos) {
        if (int rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "WDE_SELECT_STR", text.substr(equals + 1).c_str()))
            return rc;
    }
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    // Cleared first, so notes picked for an earlier entry do not stay selected.
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    // The notes of that name on the sheet shown: a note of another sheet keeps its text.
    tag_t note = NULL_TAG;
    for (;;) {
        if (int rc =
                QX_OBJ_cycle_by_name_and_type(CONTEXT_ask_work_part(), name.c_str(), kTitleNoteType, &note))
            return rc;
        if (note == NULL_TAG) break;
        if (!note_on_current_drawing(note)) continue;
        if (int rc = QX_UI_add_to_sel_list(selection, 1, &note, 1)) return rc;
    }
    if (int rc = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, true)) return rc;
    return KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 1, true);
}

int KQ_DR_DRW_act_select_str_cb(int dialog_id, KQ_DR_draw_p_t) {
    Session session;
    // Returns 1 without touching the dialog when the session is not ready.
    if (!session.ok()) return 1;
    return kq_dr_title_set_text(dialog_id);
}

// Only the title note type and subtype with a name can be selected.
int KQ_DR_UI_note_filter_cb(tag_t object, int type[3], KQ_DR_draw_p_t, int) {
    return type != nullptr && type[0] == kTitleNoteType && type[1] == kNoteSubtype &&
                   !title_object_name(object).empty()
               ? 1
               : 0;
}

// Follows only the first newly selected note but every deselected one. Errors are passed to
// KQ_DR_ERROR_note, and the callback itself always returns 0. The list values are freed in every
// case.
int KQ_DR_UI_note_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, KQ_DR_draw_p_t,
                         int selection) {
    int dialog_id = 0;
    int status = QX_UI_ask_sel_dialog(selection, &dialog_id);
    int count = 0;
    char** entries = nullptr;
    if (status == 0) status = KQ_DR_UI_DLG_get_list_values(dialog_id, "LST_AVL_STR", &count, &entries);
    if (status == 0 && n_selected > 0 && selected != nullptr) {
        status = kq_dr_title_follow_note(dialog_id, selected[0], count, entries, true);
    }
    for (int i = 0; status == 0 && i < n_deselected && deselected != nullptr; ++i) {
        status = kq_dr_title_follow_note(dialog_id, deselected[i], count, entries, false);
    }
    if (entries != nullptr) QX_free_string_array(count, entries);
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

// Collects the pattern objects that are members of the current drawing. When there are none, it
// collects instead the named groups holding a named note on the current sheet; errors in that
// group search only leave a group out. The finds are appended to the caller's array: with *count 3
// and 2 finds, the array is grown to 5 and the finds go at indexes 3 and 4.
int KQ_DR_UI_get_patt_in_drawing(tag_t part, int* count, tag_t** objects) {
    if (count == nullptr || objects == nullptr) return QX_ERR_bad_argument;
    std::vector<tag_t> found;
    tag_t object = NULL_TAG;
    for (;;) {
        if (int rc = QX_OBJ_cycle_objs_in_part(part, kPatternType, &object)) return rc;
        if (object == NULL_TAG) break;
        bool on = false;
        if (int rc = kq_dr_is_on_current_drawing(false, object, &on)) return rc;
        if (on) found.push_back(object);
    }
    if (found.empty()) {
        int n = 0;
        tag_t* groups = nullptr;
        if (int rc = QX_GROUP_ask_groups(part, &n, &groups)) return rc;
        for (int i = 0; i < n; ++i) {
            bool on = false;
            if (!title_object_name(groups[i]).empty() &&
                kq_dr_is_on_current_drawing(true, groups[i], &on) == 0 && on) {
                found.push_back(groups[i]);
            }
        }
        QX_free(groups);
    }
    if (found.empty()) return 0;
    int error = 0;
    // *objects must be an array from the host's allocator, or null with *count 0, because it is
    // grown in place.
    auto* grown = static_cast<tag_t*>(QX_reallocate_memory(
        *objects, static_cast<unsigned>(sizeof(tag_t) * (*count + found.size())), &error));
    if (grown == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    std::copy(found.begin(), found.end(), grown + *count);
    *count += static_cast<int>(found.size());
    *objects = grown;
    return 0;
}

} // extern "C"

namespace ortz::draft {

// Keeps every line of each named note on the current sheet, in the order the part is walked. A
// note whose text cannot be read is left out.
std::vector<std::pair<std::string, std::vector<std::string>>> title_texts() {
    std::vector<std::pair<std::string, std::vector<std::string>>> texts;
    tag_t object = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(CONTEXT_ask_work_part(), kTitleNoteType, &object) == 0 &&
           object != NULL_TAG) {
        if (!note_on_current_drawing(object)) continue;
        const std::string name = title_object_name(object);
        if (name.empty()) continue;
        int n = 0;
        char** lines = nullptr;
        if (QX_DRF_ask_note_text(object, &n, &lines) != 0) continue;
        std::vector<std::string> text;
        for (int i = 0; i < n && lines != nullptr; ++i)
            text.emplace_back(lines[i] != nullptr ? lines[i] : "");
        if (lines != nullptr) QX_free_string_array(n, lines);
        texts.emplace_back(name, std::move(text));
    }
    return texts;
}

// "SCALE" is always skipped, and "TITLE" is skipped when part_name is set, because
// kq_dr_title_fill_from_drawing writes those. Saved texts with no lines and names with no note on
// the current sheet are skipped. Two saved notes with the same name are both written into the
// first such note, and the first failure (above 1) stops the loop.
int restore_title_texts(const std::vector<std::pair<std::string, std::vector<std::string>>>& texts,
                        bool part_name) {
    for (const auto& [name, lines] : texts) {
        if (name == "SCALE" || (part_name && name == "TITLE") || lines.empty()) continue;
        const tag_t note = title_note_named(name.c_str());
        if (note == NULL_TAG) continue;
        std::vector<const char*> text;
        for (const std::string& line : lines)
            text.push_back(line.c_str());
        const int answer = QX_DRF_legacy_replace_note_text(note, static_cast<int>(text.size()), text.data());
        if (answer > 1) return answer;
    }
    return 0;
}

} // namespace ortz::draft
