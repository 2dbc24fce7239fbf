// Template views on the sheet: for every view of the retrieved template a model view of the same
// name is found or made, then imported onto the sheet at the template's place and scale, or, for
// a section view, cut through the core view along a section line the user gives. In assembly
// drawings each listed component is then shown or hidden by its side and type, and parts marked
// "none" or "hide" are hidden. The same visibility pass refreshes an existing view.
#include "core/host_helpers.h"
#include "core/tolerances.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_pages.h"
#include "ortzcomint/drafting.h"

#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzshare/custdef.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kComponentType = 63;
constexpr int kSuccessBelow = 50; // model-view statuses below this count as success
constexpr double kPlaceTolerance = 0.001;

using ortz::application_code;

using ortz::lower;
using ortz::upper;

using ortz::draft::SideNames;

SideNames side_names() {
    return ortz::draft::side_names_of(application_code());
}

tag_t views_current_drawing() {
    tag_t drawing = NULL_TAG;
    QX_DRAW_ask_current_drawing(&drawing);
    return drawing;
}

// The view of the drawing whose name before the at sign is `name` (upper case); 0 when none.
tag_t existing_view_named(tag_t drawing, const std::string& name) {
    if (drawing == NULL_TAG) return NULL_TAG;
    int n = 0;
    tag_t* views = nullptr;
    if (QX_DRAW_ask_views(drawing, &n, &views) != 0) return NULL_TAG;
    tag_t found = NULL_TAG;
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        char text[133] = "";
        if (QX_VIEW_ask_name(views[i], text) != 0) continue;
        std::string base = text;
        if (upper(base.substr(0, base.find('@'))) == name) found = views[i];
    }
    QX_free(views);
    return found;
}

using ortz::draft::view_name;

// A string attribute of the first title found, on the object and else on its prototype part
// (attributes of a component live on its part); another type counts as missing.
bool first_string_attribute(tag_t object, const std::vector<const char*>& titles, std::string* value) {
    std::vector<tag_t> holders = {object};
    if (QX_ASSEM_is_occurrence(object)) holders.push_back(QX_ASSEM_ask_prototype_of_occ(object));
    for (const char* title : titles) {
        for (tag_t holder : holders) {
            if (holder == NULL_TAG) continue;
            char text[QX_NAME_BUFSIZE] = "";
            int found = 0;
            if (QX_ATTR_ask_string(holder, title, text, &found) == 0 && found != 0) {
                *value = lower(text);
                return true;
            }
        }
    }
    return false;
}

bool side_of(tag_t component, std::string* value) {
    return first_string_attribute(component, {"ZB_SIDE", "SIDE", "KQ_SIDE"}, value);
}

bool type_of(tag_t component, std::string* value) {
    const std::vector<const char*> titles = {
        "ZB_TYPE", "TYPE", application_code() == ortz::kMoldApp ? "KQ_COMPONENT_NAME" : "SVX_COMPONENT_NAME"};
    if (first_string_attribute(component, titles, value)) return true;
    tag_t parent = QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_parent_component(component) : NULL_TAG;
    return parent != NULL_TAG && first_string_attribute(parent, titles, value);
}

// Display off for the scope; the previous setting comes back.
class DisplaySwitch {
public:
    explicit DisplaySwitch(bool on) {
        QX_DISP_ask_display(&was_on_);
        QX_DISP_set_display(on ? 1 : 0);
    }
    ~DisplaySwitch() { QX_DISP_set_display(was_on_); }
    DisplaySwitch(const DisplaySwitch&) = delete;
    DisplaySwitch& operator=(const DisplaySwitch&) = delete;

private:
    int was_on_ = 1;
};

int model_view_of_name(const std::string& name, tag_t* view) {
    *view = NULL_TAG;
    int n = 0;
    tag_t* views = nullptr;
    if (int rc = QX_VIEW_ask_model_views(NULL_TAG, &n, &views)) return rc;
    for (int i = 0; i < n; ++i) {
        if (upper(view_name(views[i])) == upper(name)) {
            *view = views[i];
            break;
        }
    }
    QX_free(views);
    return 0;
}

// Finds or makes the model view; *created tells whether this call made it.
int create_in_modeling_space(tag_t drawing, const char* name, tag_t* view, bool* created) {
    *view = NULL_TAG;
    *created = false;
    const std::string base = std::string(name != nullptr ? name : "")
                                 .substr(0, std::string(name != nullptr ? name : "").find('@'));
    int display_on = 0;
    QX_DISP_ask_display(&display_on);
    if (display_on != 0) QX_DISP_set_display(0);
    int state = 1;
    QX_DRAW_ask_display_state(&state);
    if (state == 2) {
        if (drawing == NULL_TAG) drawing = views_current_drawing();
        KQ_DR_set_display_state(1, nullptr, drawing);
    }
    int status = 0;
    auto keep = [&](int rc) {
        if (status == 0 && rc >= kSuccessBelow) status = rc;
        return rc < kSuccessBelow;
    };
    tag_t found = NULL_TAG;
    keep(model_view_of_name(base, &found));
    if (found != NULL_TAG) {
        *view = found;
    } else if (status == 0) {
        tag_t work = NULL_TAG, top = NULL_TAG, made = NULL_TAG;
        QX_VIEW_ask_work_view(&work);
        const SideNames names = side_names();
        if (keep(QX_VIEW_ask_tag_of_name("TOP", &top)) && keep(QX_VIEW_make_work_view(top)) &&
            keep(QX_VIEW_save_work_view(base.c_str(), &made)) && keep(QX_VIEW_make_work_view(made))) {
            *view = made;
            *created = true;
            if (base == names.cavity) {
                const double y[3] = {0, 1, 0};
                if (keep(QX_VIEW_rotate(made, y, 180.0))) keep(QX_VIEW_save_work_view(base.c_str(), &made));
            } else if (base == "RIGHTSECTION") {
                const double z[3] = {0, 0, 1};
                if (keep(QX_VIEW_rotate(made, z, -90.0))) keep(QX_VIEW_save_work_view(base.c_str(), &made));
            }
        }
        if (work != NULL_TAG) QX_VIEW_make_work_view(work);
    }
    if (state == 2) KQ_DR_set_display_state(2, nullptr, drawing);
    if (display_on != 0) {
        int rc = QX_DISP_set_display(1);
        if (status == 0) status = rc;
    }
    return status;
}

// Occurrences of the component's part in the work part, hidden or shown in the view.
int kq_dr_view_show_part(bool hide, tag_t component, tag_t view) {
    tag_t part = QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_prototype_of_occ(component) : NULL_TAG;
    if (part == NULL_TAG)
        return hide ? QX_VIEW_hide_component(view, component) : QX_VIEW_show_component(view, component);
    int n = 0;
    tag_t* occurrences = nullptr;
    if (int rc = QX_ASSEM_ask_occs_of_part(CONTEXT_ask_work_part(), part, &n, &occurrences)) return rc;
    int status = 0;
    for (int i = 0; status == 0 && i < n; ++i) {
        status = hide ? QX_VIEW_hide_component(view, occurrences[i])
                      : QX_VIEW_show_component(view, occurrences[i]);
    }
    QX_free(occurrences);
    return status;
}

int kq_dr_view_apply_side_rule(int index, tag_t view, KQ_DR_draw_p_t draw, bool* decided) {
    *decided = false;
    const tag_t component = draw->component_tags[index];
    const SideNames names = side_names();
    std::string side;
    if (!side_of(component, &side)) return kq_dr_view_show_part(true, component, view);
    if (side == "hide") {
        *decided = true;
        return kq_dr_view_show_part(true, component, view);
    }
    const bool fixed = side == names.fixed, moving = side == names.moving;
    if ((fixed && draw->view_info.fixed_side) || (moving && draw->view_info.moving_side)) {
        *decided = true;
        return kq_dr_view_show_part(false, component, view);
    }
    if (fixed || moving) return kq_dr_view_show_part(true, component, view);
    return 0;
}

int kq_dr_view_apply_type_rule(int index, tag_t view, KQ_DR_draw_p_t draw) {
    const tag_t component = draw->component_tags[index];
    std::string type;
    if (!type_of(component, &type)) return 0;
    bool chosen = false;
    for (int i = 0; i < draw->view_info.vis_type_count && draw->view_info.vis_types != nullptr; ++i) {
        if (draw->view_info.vis_types[i] != nullptr && lower(draw->view_info.vis_types[i]) == type)
            chosen = true;
    }
    return kq_dr_view_show_part(!chosen, component, view);
}

int kq_dr_view_hide_marked_parts(tag_t view) {
    const tag_t work = CONTEXT_ask_work_part();
    tag_t object = NULL_TAG;
    for (;;) {
        if (int rc = QX_OBJ_cycle_objs_in_part(work, kComponentType, &object)) return rc;
        if (object == NULL_TAG) break;
        std::string side;
        if (side_of(object, &side) && (side == "none" || side == "hide")) {
            if (int rc = QX_VIEW_hide_component(view, object)) return rc;
        }
    }
    return 0;
}

int apply_visibility(tag_t view, KQ_DR_draw_p_t draw) {
    for (int i = 0; i < draw->component_count && draw->component_tags != nullptr; ++i) {
        if (draw->component_tags[i] == NULL_TAG) continue;
        bool decided = false;
        if (int rc = kq_dr_view_apply_side_rule(i, view, draw, &decided)) return rc;
        if (!decided) {
            if (int rc = kq_dr_view_apply_type_rule(i, view, draw)) return rc;
        }
    }
    return kq_dr_view_hide_marked_parts(view);
}

// The template record of a view name: the first whose upper-case name (cut at '@') equals it, the
// last for "RIGHTSECTION"; the first record when none does.
KQ_DR_template_view_t* template_record(KQ_DR_draw_p_t draw, const std::string& name) {
    KQ_DR_draw_template_t& t = draw->template_info;
    if (t.views == nullptr || t.view_count <= 0) return nullptr;
    KQ_DR_template_view_t* found = nullptr;
    for (int i = 0; i < t.view_count; ++i) {
        std::string record = upper(t.views[i].view_name);
        if (record.substr(0, record.find('@')) != name) continue;
        found = &t.views[i];
        if (name != "RIGHTSECTION") break;
    }
    return found != nullptr ? found : &t.views[0];
}

// The section view's X axis: the direction crossed with the model's Z axis, so that the view's Y
// axis, which the host makes from the viewer's side and this vector, is the model's Z and the
// section keeps the model's up direction up. A direction along Z takes X.
std::vector<double> perpendicular(const double d[3]) {
    double p[3] = {d[1], -d[0], 0.0};
    double length = std::hypot(p[0], p[1]);
    if (length < ortz::tol::kNoLength) return {1.0, 0.0, 0.0};
    return {p[0] / length, p[1] / length, 0.0};
}

int kq_dr_section_in_projection(tag_t section, tag_t parent, const double direction[3],
                                const double placed[3], double target[3]) {
    double parent_at[3] = {0, 0, 0}, model[3] = {0, 0, 0}, in_parent[2] = {0, 0}, in_section[2] = {0, 0};
    if (section == NULL_TAG || parent == NULL_TAG) return 0;
    if (int rc = QX_DRAW_ask_drawing_ref_pt(parent, parent_at)) return rc;
    if (int rc = QX_VIEW_map_drawing_to_model(parent, parent_at, model)) return rc;
    if (int rc = QX_VIEW_map_model_to_drawing(parent, model, in_parent)) return rc;
    if (int rc = QX_VIEW_map_model_to_drawing(section, model, in_section)) return rc;
    // The axis the two views share: across the section's line of sight on the sheet.
    const int shared = std::fabs(direction[1]) > std::fabs(direction[0]) ? 0 : 1;
    // Where the section's reference point goes so that the centre stands where the parent has it.
    target[shared] = placed[shared] + (in_parent[shared] - in_section[shared]);
    return 0;
}

void tell_drawn_plain(tag_t view) {
    char name[133] = "";
    QX_VIEW_ask_name(view, name);
    const std::string text =
        std::string(QX_MSG_translate("The template's view")) + " " + name + " " +
        QX_MSG_translate("is drawn as a plain view, not cut: the site's section view names "
                         "(KQ_Drawing_SectionViewNames) do not name it. Add its name there to have it "
                         "cut along a section line");
    uc1601(text.c_str(), 1);
}

int kq_dr_view_create_section(std::string* name, tag_t parent, double scale, const double position[3],
                              bool model_view_made, tag_t* view) {
    *view = NULL_TAG;
    double direction[3] = {-1, 0, 0};
    if (*name == "FRONTSECTION") direction[0] = 0, direction[1] = 1;
    QX_DISP_set_display(1);
    if (parent != NULL_TAG) QX_DRAW_regenerate_view(parent);
    const tag_t remembered = views_current_drawing();
    set_to_core_view();
    tag_t dialog_parent = parent, dialog_drawing = remembered;
    int response = 0, count = 0;
    QX_DRAW_sxline_sxsegs_t* segments = nullptr;
    int status =
        KQ_DR_create_sect_line_dlg(&dialog_parent, direction, &response, &dialog_drawing, &count, &segments);
    if (response != QX_STYLER_RESPONSE_OK) {
        QX_DISP_set_display(0);
        if (segments != nullptr) QX_DRAW_free_sxsegs(count, segments);
        return status;
    }
    const tag_t drawing = views_current_drawing();
    const std::vector<double> second = perpendicular(direction);
    double reference[3] = {position[0], position[1], 0};
    if (dialog_drawing != remembered && status == 0)
        status = QX_DRAW_ask_drawing_ref_pt(dialog_parent, reference);
    const double at[2] = {reference[0], reference[1]};
    if (status == 0 && count >= 2) {
        status = QX_DRAW_create_stepped_section_view(drawing, scale, second.data(), direction, dialog_parent,
                                                     count, segments, at, view);
    } else if (status == 0 && count == 1) {
        status = QX_DRAW_create_simple_section_view(drawing, scale, second.data(), direction, dialog_parent,
                                                    segments[0].point, at, view);
    }
    if (status == 0 && *view != NULL_TAG) {
        if (*name == "RIGHTSECTION") status = QX_DRAW_set_view_angle(*view, -90.0);
        if (status == 0 && remembered != drawing && remembered != NULL_TAG) {
            status = QX_DRAW_move_view_to_drawing(*view, remembered);
            if (status == 0) status = QX_DRAW_open_drawing(remembered);
        }
        double placed[3] = {0, 0, 0};
        if (status == 0) status = QX_DRAW_ask_drawing_ref_pt(*view, placed);
        double target[3] = {position[0], position[1], 0};
        // In projection with the view it is cut from, wherever the cut was picked: a section looked
        // at along the sheet's y (a front section, below or above its parent) shares its parent's x,
        // one looked at along x (a right section) its parent's y. The parent's centre, seen in both
        // views, gives the distance.
        if (status == 0)
            status = kq_dr_section_in_projection(*view, dialog_parent, direction, placed, target);
        if (status == 0 && (std::fabs(placed[0] - target[0]) > kPlaceTolerance ||
                            std::fabs(placed[1] - target[1]) > kPlaceTolerance))
            status = QX_DRAW_move_view(*view, target);
        if (status == 0) {
            // The section display follows the part's hatch preferences: sheet bodies, background,
            // crosshatching, assembly hatching, then the adjacency tolerance.
            int ints[QX_DRF_PREF_INTS] = {};
            double doubles[QX_DRF_PREF_DOUBLES] = {};
            status = QX_DRF_ask_preferences(NULL_TAG, QX_DRF_PREF_HATCH_FILL, ints, doubles);
            if (status == 0) {
                status = QX_DRAW_set_section_display(*view, ints[0] != 0, ints[1] != 0, ints[2] != 0,
                                                     ints[3] != 0, doubles[0]);
            }
        }
        if (status == 0 && model_view_made) {
            // Only the model view this run made on the way goes again.
            tag_t model = NULL_TAG;
            model_view_of_name(*name, &model);
            if (model != NULL_TAG) status = QX_VIEW_delete(model);
        }
        if (status == 0) {
            const std::string given = view_name(*view);
            const size_t at_sign = given.find('@');
            const std::string renamed = at_sign == std::string::npos ? given : *name + given.substr(at_sign);
            status = QX_VIEW_rename(*view, renamed.c_str());
            if (status == 0) *name = renamed;
        }
    }
    if (segments != nullptr) QX_DRAW_free_sxsegs(count, segments);
    return status;
}

} // namespace

extern "C" {

bool kq_dr_is_section_view_name(const char* name) {
    if (name == nullptr) return false;
    char list[ORTZSHARE_CD_TEXT_SIZE] = "";
    ORTZSHARE_get_customer_default(application_code(), "KQ_Drawing_SectionViewNames", 0, ORTZSHARE_CD_TEXT,
                                   list);
    std::string text = list;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string entry =
            upper(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        std::vector<char> buffer(entry.begin(), entry.end());
        buffer.push_back('\0');
        KQ_DR_strip_lead_and_trail_spaces(buffer.data());
        if (!entry.empty() && std::strcmp(buffer.data(), name) == 0) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

int KQ_DR_VIEW_create_in_modeling_space(tag_t drawing, const char* name, tag_t* view) {
    if (view == nullptr) return QX_ERR_bad_argument;
    bool created = false;
    return create_in_modeling_space(drawing, name, view, &created);
}

int kq_dr_import_model_view(tag_t model_view, tag_t drawing, double scale, const double position[3],
                            tag_t* view) {
    if (position == nullptr || view == nullptr) return QX_ERR_bad_argument;
    *view = NULL_TAG;
    QX_DRAW_view_options_t options{};
    options.use_scale = 1;
    options.scale = scale;
    const double at[2] = {position[0], position[1]};
    return QX_DRAW_import_view(drawing != NULL_TAG ? drawing : views_current_drawing(), model_view, at,
                               &options, view);
}

int kq_dr_view_create_one(const char* name, KQ_DR_draw_p_t draw, tag_t* view) {
    if (name == nullptr || draw == nullptr || view == nullptr) return QX_ERR_bad_argument;
    *view = NULL_TAG;
    std::string view_name_text = name;
    tag_t model = NULL_TAG;
    bool created = false;
    int status = create_in_modeling_space(draw->current_drawing, name, &model, &created);
    QX_DISP_regenerate_display();
    KQ_DR_template_view_t* record = template_record(draw, view_name_text);
    const double origin[3] = {0, 0, 0};
    const double* position = record != nullptr ? record->ref_point : origin;
    const double scale = draw->view_info.scale;
    const SideNames names = side_names();
    if (status == 0 && kq_dr_is_section_view_name(name)) {
        status =
            kq_dr_view_create_section(&view_name_text, draw->primary_view, scale, position, created, view);
        if (status == 0 && *view != NULL_TAG && record != nullptr)
            ortz::copy_text(record->view_name, view_name_text);
        if (status == 0 && *view != NULL_TAG) {
            // The parent view shows the section line the view was cut along.
            tag_t line = NULL_TAG;
            int kind = 0;
            status = QX_DRAW_ask_section_line_of_view(*view, &line, &kind);
            if (status == 0 && line != NULL_TAG) status = QX_DISP_add_item_to_display(line);
        }
    } else if (status == 0) {
        status = kq_dr_import_model_view(model, draw->current_drawing, scale, position, view);
        if (status == 0 && *view != NULL_TAG) {
            if (view_name_text == names.core) draw->primary_view = *view;
            if (view_name_text == names.cavity) draw->secondary_view = *view;
            // A view the template names as a section that the site's section names leave out is
            // drawn as a plain view: the drafter is told, rather than finding a third plan view.
            if (upper(view_name_text).find("SECTION") != std::string::npos) tell_drawn_plain(*view);
        }
    }
    if (status == 0 && *view != NULL_TAG && draw->dialog_type == KQ_DR_ASSEMBLY_DRAWING) {
        status = apply_visibility(*view, draw);
    }
    // A component drawing shows the part as it is made: the bodies of its "TRUE" reference sets,
    // never the pocket bodies of "FALSE".
    if (status == 0 && *view != NULL_TAG && draw->dialog_type == KQ_DR_COMPONENT_DRAWING)
        status = QX_VIEW_set_reference_set(*view, "TRUE");
    QX_DISP_set_display(1);
    QX_DISP_regenerate_display();
    if (status == 0 && *view != NULL_TAG) {
        status = QX_VIEW_set_scale(*view, scale);
        if (status == 0) status = QX_DRAW_update_one_view(draw->current_drawing, *view);
    }
    return status;
}

int kq_dr_view_update_one(tag_t view, KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    int status = apply_visibility(view, draw);
    QX_DISP_set_display(1);
    QX_DISP_regenerate_display();
    if (status == 0) status = QX_VIEW_set_scale(view, draw->view_info.scale);
    if (status == 0 && (draw->view_info.fixed_side || draw->view_info.moving_side)) {
        status = QX_DRAW_update_one_view(views_current_drawing(), view);
    }
    return status;
}

int KQ_DR_UI_create_views(KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    QX_DISP_set_display(0);
    KQ_DR_draw_template_t& t = draw->template_info;
    std::vector<tag_t> made;
    const SideNames names = side_names();
    int status = 0;
    for (int i = 0; status == 0 && i < t.view_count && t.views != nullptr; ++i) {
        KQ_DR_template_view_t& record = t.views[i];
        draw->view_info.scale = record.scale;
        const std::string name = upper(record.view_name);
        ortz::copy_text(record.view_name, name);
        if (name == names.core) {
            draw->view_info.fixed_side = false;
            draw->view_info.moving_side = true;
        } else if (name == names.cavity) {
            draw->view_info.fixed_side = true;
            draw->view_info.moving_side = false;
        } else {
            // A section, and every view of a general template (TOP, FRONT, RIGHT...), shows the
            // whole assembly: both halves.
            draw->view_info.fixed_side = true;
            draw->view_info.moving_side = true;
        }
        // A view of that name on the drawing already (its template replaced): moved onto the new
        // sheet at the new template's place and scale, rather than made a second time.
        tag_t view = existing_view_named(draw->current_drawing, name);
        if (view != NULL_TAG) {
            status = QX_DRAW_move_view(view, record.ref_point);
            if (status == 0) status = QX_VIEW_set_scale(view, record.scale);
            if (status == 0) status = QX_DRAW_update_one_view(draw->current_drawing, view);
            if (name == names.core) draw->primary_view = view;
            if (name == names.cavity) draw->secondary_view = view;
            continue;
        }
        status = kq_dr_view_create_one(name.c_str(), draw, &view);
        if (view != NULL_TAG) made.push_back(view);
    }
    if (status == 0 && !made.empty())
        status = QX_KQ_create_cline_in_view(static_cast<int>(made.size()), made.data());
    QX_DISP_set_display(1);
    for (tag_t view : made)
        QX_DRAW_regenerate_view(view);
    tag_t drawing = NULL_TAG;
    int asked = QX_DRAW_ask_current_drawing(&drawing);
    if (drawing != NULL_TAG) QX_DRAW_regenerate_drawing(drawing);
    if (status == 0 && asked == 0) status = kq_dr_title_fill_from_drawing(false);
    return status != 0 ? status : asked;
}

} // extern "C"
