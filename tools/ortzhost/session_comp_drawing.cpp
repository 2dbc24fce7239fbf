// Session script command for the host's component drawing class (the class that the library's
// component drawing command starts in the current build): the user's choices are given in the
// script; the class makes the drawing in the component's own part with the host's drafting calls:
// the template's sheet, its border and title block, and the component's model views placed where
// the template's views are.
#include "session_comp_drawing.h"

#include "drawing/drafting_scales.h"

#include "qx/assemblies.h"
#include "qx/command_class.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/transcript.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ortzhost {

namespace {

constexpr const char* kComponentDrawingClass = "OKV::ToolingUI::UICompCompDrawing";

void listing(const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, "Component Drawing", text);
}

struct TemplateView {
    std::string model_view; // the template view's name without "@n"
    double at[2] = {0, 0};
    double scale = 1;
    double frame[2] = {0, 0}; // width and height of the frame the template gives the view
};

// The template's drafting standard: its nine preference sets.
struct TemplatePreferences {
    int ints[9][QX_DRF_PREF_INTS] = {};
    double doubles[9][QX_DRF_PREF_DOUBLES] = {};
    bool read[9] = {};
};

// The sheet, the views and the drafting preferences of the template's first drawing.
int read_template(const std::string& path, QX_DRAW_info_t* sheet, std::vector<TemplateView>* views,
                  TemplatePreferences* preferences) {
    tag_t part = NULL_TAG;
    bool opened = false;
    PART_ask_part_of_filename(path.c_str(), &part);
    if (part == NULL_TAG) {
        if (int rc = QX_PART_open_quiet(path.c_str(), &part, nullptr)) return rc;
        opened = true;
    }
    int n = 0;
    tag_t* drawings = nullptr;
    int rc = QX_DRAW_ask_drawings(part, &n, &drawings);
    if (rc == 0 && n == 0) rc = -1;
    if (rc == 0) rc = QX_DRAW_ask_drawing_info(drawings[0], sheet);
    int n_views = 0;
    tag_t* tags = nullptr;
    if (rc == 0) rc = QX_DRAW_ask_views(drawings[0], &n_views, &tags);
    for (int i = 0; rc == 0 && i < n_views; ++i) {
        char name[133] = "";
        double point[3] = {0, 0, 0};
        TemplateView v;
        if ((rc = QX_VIEW_ask_name(tags[i], name)) != 0) break;
        if ((rc = QX_DRAW_ask_drawing_ref_pt(tags[i], point)) != 0) break;
        if ((rc = QX_VIEW_ask_scale(tags[i], &v.scale)) != 0) break;
        double frame[4] = {0, 0, 0, 0};
        if ((rc = QX_DRAW_ask_view_borders(tags[i], frame)) != 0) break;
        v.frame[0] = frame[2] - frame[0];
        v.frame[1] = frame[3] - frame[1];
        const std::string full = name;
        v.model_view = full.substr(0, full.find('@'));
        v.at[0] = point[0];
        v.at[1] = point[1];
        views->push_back(v);
    }
    QX_free(tags);
    QX_free(drawings);
    for (int set = QX_DRF_PREF_LETTERING; rc == 0 && set <= QX_DRF_PREF_ORDINATE; ++set)
        preferences->read[set - 1] =
            QX_DRF_ask_preferences(part, set, preferences->ints[set - 1], preferences->doubles[set - 1]) == 0;
    if (opened) QX_PART_close(part, 0);
    return rc;
}

std::string template_path(tag_t part, const std::string& file) {
    int code = 1;
    QX_APP_ask_application_code(&code);
    char* tree = nullptr;
    if (QX_ENV_translate_variable(code == 2 ? "STAMVEX_DIR" : "CAVORA_DIR", &tree) != 0 || tree == nullptr)
        return {};
    std::string folder = tree;
    QX_free(tree);
    int units = QX_PART_UNITS_MM;
    QX_PART_ask_units(part, &units);
    return folder + "/drafting/component_drawing/" + (units == QX_PART_UNITS_MM ? "metric/" : "english/") +
           file;
}

// The title block filled from the drawing: the "TITLE" note names the part, the "SCALE" note states
// the views' scale as a ratio ("1:2", "3:10", "2:1").
void fill_title_block(tag_t part, tag_t drawing, double scale) {
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    std::string name = file;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
    char ratio[48];
    if (scale >= 1) {
        std::snprintf(ratio, sizeof ratio, "%g:1", scale);
    } else {
        int n = 1;
        while (n < 100 && std::fabs(scale * n - std::round(scale * n)) > 1e-6 &&
               std::fabs(n / scale - std::round(n / scale)) > 1e-6)
            ++n;
        if (std::fabs(n / scale - std::round(n / scale)) <= 1e-6)
            std::snprintf(ratio, sizeof ratio, "%d:%g", n, std::round(n / scale));
        else
            std::snprintf(ratio, sizeof ratio, "%g:%d", std::round(scale * n), n);
    }
    for (const auto& [note_name, text] :
         {std::pair<const char*, std::string>{"TITLE", name}, {"SCALE", ratio}}) {
        // The note of that name on this drawing: a part may hold the sheets of several drawings.
        tag_t note = NULL_TAG;
        while (!text.empty() && QX_OBJ_cycle_by_name_and_type(part, note_name, 25, &note) == 0 &&
               note != NULL_TAG) {
            tag_t on = NULL_TAG;
            if (QX_KQ_ask_drawing_of_object(note, &on) != 0 || on != drawing) continue;
            const char* lines[1] = {text.c_str()};
            QX_DRF_legacy_replace_note_text(note, 1, lines);
            break;
        }
    }
}

bool parse_scale(const std::string& text, double& scale) {
    char* end = nullptr;
    scale = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && scale > 0;
}

std::string check_comp_drawing(const Line& l) {
    double scale = 0;
    if (l.args.size() < 3 || l.args.size() > 4 || (l.args.size() == 4 && !parse_scale(l.args[3], scale)))
        return "usage: comp-drawing COMPONENT TEMPLATE NAME [SCALE]";
    return "";
}

} // namespace

int run_component_drawing_class(const std::string& component, const std::string& template_file,
                                const std::string& name, double scale) {
    // The component: a loaded part that occurs in the displayed assembly.
    const tag_t assembly = QX_PART_ask_display_part();
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(component.c_str(), &part);
    if (part == NULL_TAG) PART_ask_part_of_filename((component + ".prt").c_str(), &part);
    int n = 0;
    tag_t* occurrences = nullptr;
    if (part != NULL_TAG && assembly != NULL_TAG) QX_ASSEM_ask_occs_of_part(assembly, part, &n, &occurrences);
    QX_free(occurrences);
    if (part == NULL_TAG || n == 0) {
        listing("no component " + component);
        return -1;
    }
    const std::string path = template_path(part, template_file);
    QX_DRAW_info_t sheet{};
    std::vector<TemplateView> views;
    TemplatePreferences preferences;
    if (int rc = read_template(path, &sheet, &views, &preferences)) {
        listing("no template " + template_file + ": " + std::to_string(rc));
        return rc;
    }
    // The drawing lives in the component's own part, drawn to the template's standard (hidden
    // edges, hatching, lettering) from now on.
    if (int rc = PART_set_displayed_part(part)) return rc;
    for (int set = QX_DRF_PREF_LETTERING; set <= QX_DRF_PREF_ORDINATE; ++set)
        if (preferences.read[set - 1])
            if (int rc = QX_DRF_set_preferences(part, set, preferences.ints[set - 1],
                                                preferences.doubles[set - 1]))
                return rc;
    tag_t drawing = NULL_TAG;
    if (int rc = QX_DRAW_create_drawing(name.c_str(), &sheet, &drawing)) return rc;
    if (int rc = QX_DRAW_open_drawing(drawing)) return rc;
    QX_PART_import_modes_t modes{1, 1, 0, 0, false};
    const double origin[3] = {0, 0, 0};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t group = NULL_TAG;
    if (int rc = QX_PART_import(path.c_str(), &modes, origin, identity, 1.0, &group))
        return rc < 0 ? -rc : rc;
    std::string made;
    std::vector<tag_t> placed;
    // Each view shows the part as it is made: the bodies of its "TRUE" reference sets, never the
    // pocket bodies. Without a scale asked for, the views take the one scale at which those
    // bodies fit the frame of every view (their extent seen at scale 1), at most 2, taken down to
    // a drafting scale.
    double fit = 0;
    for (const TemplateView& v : views) {
        tag_t model_view = NULL_TAG, view = NULL_TAG;
        if (int rc = QX_VIEW_ask_tag_of_name(v.model_view.c_str(), &model_view)) return rc;
        if (int rc = QX_DRAW_import_view(drawing, model_view, v.at, nullptr, &view)) return rc;
        if (int rc = QX_VIEW_set_reference_set(view, "TRUE")) return rc;
        if (int rc = QX_VIEW_set_scale(view, scale > 0 ? scale : 1)) return rc;
        placed.push_back(view);
        double b[4] = {0, 0, 0, 0};
        // A view that shows nothing (a part without a body) gives no fit.
        if (scale <= 0 && v.frame[0] > 0 && v.frame[1] > 0 && QX_DRAW_ask_view_borders(view, b) == 0 &&
            (b[2] - b[0] > 1e-9 || b[3] - b[1] > 1e-9)) {
            double view_fit = 2;
            if (b[2] - b[0] > 1e-9) view_fit = std::min(view_fit, v.frame[0] / (b[2] - b[0]));
            if (b[3] - b[1] > 1e-9) view_fit = std::min(view_fit, v.frame[1] / (b[3] - b[1]));
            fit = fit == 0 ? view_fit : std::min(fit, view_fit);
        }
        char view_name[133] = "";
        QX_VIEW_ask_name(view, view_name);
        made += std::string(" ") + view_name;
    }
    double drawn = scale;
    if (drawn <= 0 && fit > 0) drawn = ortz::template_drafting_scale(fit);
    for (size_t i = 0; i < placed.size(); ++i) {
        // A template without frames keeps its views' own scales.
        const double s = drawn > 0 ? drawn : views[i].scale;
        if (int rc = QX_VIEW_set_scale(placed[i], s)) return rc;
    }
    if (drawn <= 0 && !views.empty()) drawn = views[0].scale;
    if (drawn > 0) fill_title_block(part, drawing, drawn);
    if (int rc = QX_DRAW_regenerate_drawing(drawing)) return rc;
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    listing(std::string("drawing ") + name + " in " + file + " views:" + made);
    return 0;
}

void add_comp_drawing_commands(Session& session) {
    session.add_command(
        "comp-drawing",
        [](const Line& l) {
            double scale = 0;
            if (l.args.size() == 4) parse_scale(l.args[3], scale);
            const std::string component = l.args[0], file = l.args[1], name = l.args[2];
            qx::install_command_behaviour(
                kComponentDrawingClass, [component, file, name, scale](const qx::CommandContext&) {
                    return run_component_drawing_class(component, file, name, scale);
                });
            return int(kExitOk);
        },
        check_comp_drawing);
}

} // namespace ortzhost
