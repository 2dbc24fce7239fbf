// samplegen: writes the sample mold project and the assembly and component drawing templates of the
// shipped data trees through the host's part calls.
//
//   samplegen DATA_DIR
//
// DATA_DIR is the source data folder (holding cavora/ and stamvex/). The standard parts of the
// project are copies of the shipped library's models (written by stdpartgen) with the attributes
// the standard-part command gives them. Run it again after changing the lists below and commit the
// written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

int failures = 0;

bool ok(int rc, const std::string& what) {
    if (rc != 0) {
        std::fprintf(stderr, "samplegen: %s: host code %d\n", what.c_str(), rc);
        ++failures;
    }
    return rc == 0;
}

void set_attributes(tag_t part, const Attributes& attributes) {
    for (const auto& [title, value] : attributes)
        ok(QX_ATTR_assign_string(part, title.c_str(), value.c_str()), title);
}

// What a drafting template of an assembly sets for its views: plan views show hidden edges dashed,
// section views none, and the cut faces are crosshatched (3 mm or 0.12 in apart at 45 degrees,
// neighbouring bodies the other way).
void set_view_preferences(tag_t part, int units) {
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    if (ok(QX_DRF_ask_preferences(part, QX_DRF_PREF_LINES_ARROWS, ints, doubles), "lines")) {
        ints[QX_DRF_LINES_HIDDEN_LINES] = 1;
        ok(QX_DRF_set_preferences(part, QX_DRF_PREF_LINES_ARROWS, ints, doubles), "lines");
    }
    if (ok(QX_DRF_ask_preferences(part, QX_DRF_PREF_HATCH_FILL, ints, doubles), "hatch")) {
        ints[QX_DRF_HATCH_SHEET_BODIES] = 0;
        ints[QX_DRF_HATCH_BACKGROUND] = 1;
        ints[QX_DRF_HATCH_CROSSHATCH] = 1;
        ints[QX_DRF_HATCH_ASSEMBLY] = 1;
        ints[QX_DRF_HATCH_HIDDEN_LINES] = 0;
        doubles[QX_DRF_HATCH_DISTANCE] = units == QX_PART_UNITS_INCH ? 0.12 : 3.0;
        doubles[QX_DRF_HATCH_ANGLE] = 45.0;
        ok(QX_DRF_set_preferences(part, QX_DRF_PREF_HATCH_FILL, ints, doubles), "hatch");
    }
}

void save_and_close(tag_t part, const std::string& path) {
    ok(QX_PART_save(part), path);
    QX_PART_close(part, 1);
}

// A metric thread as the library's thread sheet gives it (diameters in mm).
struct Thread {
    const char* callout;
    const char* major;
    const char* minor;
    const char* tap_drill;
    const char* pitch;
};

const Thread kM6{"M6x1", "6", "4.917", "5", "1"};
const Thread kM8{"M8x1.25", "8", "6.647", "6.8", "1.25"};

// A hole drilled into the part's body from one of its faces: through (depth "") or blind, with a
// counterbore where it enters when given. `at` is where it enters, `direction` the way it runs.
struct Hole {
    double at[3];
    double direction[3];
    const char* diameter;
    const char* counter_diameter = nullptr;
    const char* counter_depth = nullptr;
    const char* depth = "";
    // The counterbore stage (the hole itself when it has none) is a tapped hole of this thread (of
    // the thread sheet's rows), none: plain.
    const Thread* thread = nullptr;
};

// The symbolic thread on the cylindrical face of `hole` whose diameter is `diameter`, along the
// hole's direction over the whole face.
void tap(tag_t hole, const char* diameter, const double direction[3], const Thread& t) {
    int n = 0;
    tag_t* faces = nullptr;
    if (!ok(QX_MODL_ask_feat_faces(hole, &n, &faces), "hole faces")) return;
    tag_t face = NULL_TAG;
    for (int i = 0; i < n && face == NULL_TAG; ++i) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], radius = 0, radius2 = 0;
        if (QX_MODL_ask_face_data(faces[i], &type, point, dir, box, &radius, &radius2, &sense) == 0 &&
            type == QX_MODL_CYLINDRICAL_FACE && std::abs(2 * radius - std::atof(diameter)) < 1e-6)
            face = faces[i];
    }
    QX_free(faces);
    if (face == NULL_TAG) {
        ok(1, std::string("no face of D") + diameter + " to tap");
        return;
    }
    std::string length = "0", form = "Metric", method = "CUT", callout = t.callout, major = t.major,
                minor = t.minor, tapped = t.tap_drill, pitch = t.pitch, angle = "60";
    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = face;
    std::copy(direction, direction + 3, data.axis_direction);
    data.include_instances = 1;
    data.rotation = 1;
    data.length_flag = 1;
    data.num_starts = 1;
    data.length = length.data();
    data.form = form.data();
    data.method = method.data();
    data.callout = callout.data();
    data.major_dia = major.data();
    data.minor_dia = minor.data();
    data.tapped_dia = tapped.data();
    data.pitch = pitch.data();
    data.angle = angle.data();
    tag_t feature = NULL_TAG;
    ok(QX_MODL_create_symb_thread(&data, &feature), std::string("thread ") + t.callout);
}

// A hole drilled down from the top face (`top` high) at x, y, through unless `depth` is given.
Hole from_top(double top, double x, double y, const char* diameter, const char* counter_diameter = nullptr,
              const char* counter_depth = nullptr, const char* depth = "", const Thread* thread = nullptr) {
    return {{x, y, top}, {0, 0, -1}, diameter, counter_diameter, counter_depth, depth, thread};
}

// A hole drilled up from the bottom face at x, y.
Hole from_bottom(double x, double y, const char* diameter, const char* counter_diameter = nullptr,
                 const char* counter_depth = nullptr) {
    return {{x, y, 0}, {0, 0, 1}, diameter, counter_diameter, counter_depth};
}

// A plain part of the project with one block body (and holes in it); `origin_edge`: the top edge
// that starts at its corner is named, where a hole report's ordinate origin goes.
void write_plate(const std::string& path, const char* dx, const char* dy, const char* dz,
                 const Attributes& attributes, const std::vector<Hole>& holes = {},
                 bool origin_edge = false) {
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(path.c_str(), QX_PART_UNITS_MM, &part), path)) return;
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {dx, dy, dz};
    tag_t feature = NULL_TAG, body = NULL_TAG;
    ok(QX_MODL_create_block(corner, nullptr, lengths, &feature), "block");
    QX_MODL_ask_feat_body(feature, &body);
    for (const Hole& h : holes) {
        QX_MODL_hole_t hole{};
        hole.target = body;
        hole.kind = h.counter_diameter != nullptr ? QX_MODL_COUNTERBORE_HOLE : QX_MODL_SIMPLE_HOLE;
        hole.through = *h.depth == 0 ? 1 : 0;
        hole.depth = *h.depth == 0 ? nullptr : h.depth;
        std::copy(h.at, h.at + 3, hole.position);
        std::copy(h.direction, h.direction + 3, hole.direction);
        hole.diameter = h.diameter;
        hole.counter_diameter = h.counter_diameter;
        hole.counter_depth = h.counter_depth;
        tag_t made = NULL_TAG;
        if (ok(QX_MODL_create_hole(&hole, &made), "hole") && h.thread != nullptr)
            tap(made, h.counter_diameter != nullptr ? h.counter_diameter : h.diameter, h.direction,
                *h.thread);
    }
    int n_edges = 0;
    tag_t* edges = nullptr;
    if (origin_edge && QX_MODL_ask_body_edges(body, &n_edges, &edges) == 0) {
        for (int i = 0; i < n_edges; ++i) {
            double p1[3], p2[3];
            int n_vertices = 0;
            if (QX_MODL_ask_edge_verts(edges[i], p1, p2, &n_vertices) != 0 || n_vertices != 2) continue;
            const double top = std::atof(dz);
            if (p1[0] == 0 && p1[1] == 0 && p1[2] == top && p2[1] == 0 && p2[2] == top && p2[0] > 0)
                ok(QX_OBJ_set_name(edges[i], "PLATE_ORIGIN_EDGE"), "edge name");
        }
        QX_free(edges);
    }
    set_attributes(part, attributes);
    save_and_close(part, path);
}

// A standard part of the project: the library's model saved into the project with the attributes
// its data sheet gives the chosen size.
void write_standard(const std::string& library_model, const std::string& path, const Attributes& attributes) {
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_open(library_model.c_str(), &part, nullptr), library_model)) return;
    ok(QX_PART_save_as(part, path.c_str()), path);
    set_attributes(part, attributes);
    save_and_close(part, path);
}

struct Component {
    std::string file;
    std::string name;
    double origin[3];
    const char* refset = nullptr; // a standard part shows its part body ("TRUE"), not its pocket body
    // The component's X and Y axes in the assembly (its Z axis follows); none: the assembly's.
    std::array<double, 6> axes = {1, 0, 0, 0, 1, 0};
};

// Components are named by their file names alone (the project folder is the current folder), so
// that the project opens wherever it is copied.
void write_assembly(const std::string& file, const Attributes& attributes,
                    const std::vector<Component>& components) {
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(file.c_str(), QX_PART_UNITS_MM, &part), file)) return;
    set_attributes(part, attributes);
    for (const Component& c : components) {
        tag_t instance = NULL_TAG;
        ok(QX_ASSEM_add_part_to_assembly(part, c.file.c_str(), c.refset, c.name.c_str(), c.origin,
                                         c.axes.data(), -1, &instance, nullptr),
           c.name);
    }
    save_and_close(part, file);
}

// The sample mold project "mold_demo", as a toolmaker builds it (mm; the parting plane at z 50):
//   mold_demo_top ("ZB_TOP")  -> cavity plate (z 50..90), core plate (z 0..50), ejector
//                                sub-assembly, 2 pipe plugs
//   mold_demo_ejector         -> ejector plate (z -53..-38) on the ejector back plate (z -68..-53),
//                                2 ejector pins, 1 socket head cap screw
// The pins hang by their heads (D6 x 3) in counterbores drilled up from the ejector plate's bottom
// face, 1 wider than the head and 0.05 deeper, held down there by the back plate screwed under it,
// and run up through clearance holes and the core to its parting face, fitted in the core's holes
// over their top 20 mm, relieved below. The screw, its head in a counterbore of the ejector plate's
// top face, is tapped M6 into the back plate under it. The
// cavity's cooling channel (D6) enters at its right side face (y 40), turns at x 20 into a cross
// drilling from its front face and leaves at the right side face (y 110) from a drilling through
// from its left side face; the drillings' ends at the front and left faces are tapped M8 x 16 (two
// thread diameters, as the library's plug taps them) and closed by the plugs (12 long).
void write_project(const std::string& data) {
    const std::string folder = data + "/cavora/sample_project";
    const std::string library = data + "/cavora/standard/metric";
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    write_plate("mold_demo_cavity.prt", "200", "150", "40",
                {{"KQ_COMPONENT_NAME", "CAVITY"},
                 {"MATERIAL", "STEEL_B"},
                 {"CATALOG", "200x150x40"},
                 {"KQ_SIDE", "A"}},
                {{{200, 40, 20}, {-1, 0, 0}, "6", nullptr, nullptr, "180"},
                 {{20, 0, 20}, {0, 1, 0}, "6", "8", "16", "110", &kM8},
                 {{0, 110, 20}, {1, 0, 0}, "6", "8", "16", "", &kM8}});
    write_plate(
        "mold_demo_core.prt", "200", "150", "50",
        {{"KQ_COMPONENT_NAME", "CORE"}, {"MATERIAL", "STEEL_B"}, {"CATALOG", "200x150x50"}, {"KQ_SIDE", "B"}},
        {from_bottom(60, 75, "3", "3.5", "30"), from_bottom(140, 75, "3", "3.5", "30")});
    write_plate("mold_demo_ejector_plate.prt", "200", "100", "15",
                {{"KQ_COMPONENT_NAME", "EJECTOR_PLATE"},
                 {"MATERIAL", "STEEL_A"},
                 {"CATALOG", "200x100x15"},
                 {"KQ_SIDE", "B"}},
                {from_bottom(60, 50, "3.2", "7", "3.05"), from_bottom(140, 50, "3.2", "7", "3.05"),
                 from_top(15, 100, 50, "6.6", "11", "6.5")},
                true);
    write_plate("mold_demo_ejector_back.prt", "200", "100", "15",
                {{"KQ_COMPONENT_NAME", "EJECTOR_BACK_PLATE"},
                 {"MATERIAL", "STEEL_A"},
                 {"CATALOG", "200x100x15"},
                 {"KQ_SIDE", "B"}},
                {from_top(15, 100, 50, "6", nullptr, nullptr, "", &kM6)});
    write_standard(library + "/ejector/ejector_pin.prt", "ejector_pin.prt",
                   {{"CATALOG", "EJ-3x100"},
                    {"MATERIAL", "STEEL_A"},
                    {"KQ_SIDE", "B"},
                    {"KQ_COMPONENT_NAME", "EJECTOR_PIN"}});
    write_standard(library + "/screw/shcs.prt", "shcs.prt",
                   {{"CATALOG", "SHCS-M6x20"}, {"KQ_SIDE", "B"}, {"KQ_COMPONENT_NAME", "SCREW"}});
    write_standard(library + "/cooling/pipe_plug.prt", "pipe_plug.prt",
                   {{"CATALOG", "PLUG-8"}, {"KQ_SIDE", "A"}, {"KQ_COMPONENT_NAME", "PLUG"}});
    write_assembly("mold_demo_ejector.prt", {{"KQ_COMPONENT_NAME", "EJECTOR_ASSY"}, {"KQ_SIDE", "B"}},
                   {{"mold_demo_ejector_plate.prt", "EJECTOR_PLATE", {0, 25, -53}},
                    {"mold_demo_ejector_back.prt", "EJECTOR_BACK_PLATE", {0, 25, -68}},
                    {"ejector_pin.prt", "EJECTOR_PIN_1", {60, 75, -50}, "TRUE"},
                    {"ejector_pin.prt", "EJECTOR_PIN_2", {140, 75, -50}, "TRUE"},
                    {"shcs.prt", "SHCS_1", {100, 75, -44.5}, "TRUE"}});
    // A plug's body hangs down its Z axis from its face: turned to run into the cavity from the
    // front face (+Y) and from the left side face (+X).
    write_assembly("mold_demo_top.prt",
                   {{"ZB_TOP", "mold_demo"}, {"ZB_PROJECT_NAME", "mold_demo"}, {"ZB_PROJECT", "mold_demo"}},
                   {{"mold_demo_cavity.prt", "CAVITY", {0, 0, 50}},
                    {"mold_demo_core.prt", "CORE", {0, 0, 0}},
                    {"mold_demo_ejector.prt", "EJECTOR", {0, 0, 0}},
                    {"pipe_plug.prt", "PLUG_1", {20, 0, 70}, "TRUE", {1, 0, 0, 0, 0, 1}},
                    {"pipe_plug.prt", "PLUG_2", {0, 110, 70}, "TRUE", {0, 0, 1, 0, 1, 0}}});
    std::filesystem::current_path(before);
}

struct Template {
    const char* file; // carries the size tag of its sheet
    int size_state;   // 0 metric, 1 English
    int size_code;
    double width, height;
};

// The border of a template's sheet (10 mm in from its edges) and a title block of 120 by 8 mm rows in
// its lower right corner, one row a named note, the first name the top row; `u` is a millimetre in
// the sheet's units.
void write_border_and_title_block(double width, double height, double u,
                                  const std::vector<std::pair<std::string, std::string>>& rows) {
    const double m = 10 * u, block = 120 * u, row = 8 * u;
    auto line = [](double x1, double y1, double x2, double y2, int weight) {
        const double a[3] = {x1, y1, 0}, b[3] = {x2, y2, 0};
        tag_t made = NULL_TAG;
        ok(QX_DRF_create_sheet_line(a, b, weight, &made), "sheet line");
    };
    line(m, m, width - m, m, 2);
    line(width - m, m, width - m, height - m, 2);
    line(width - m, height - m, m, height - m, 2);
    line(m, height - m, m, m, 2);
    const double left = width - m - block, top = m + row * static_cast<double>(rows.size());
    line(left, m, left, top, 2);
    line(left, top, width - m, top, 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        const double bottom = top - row * static_cast<double>(i + 1);
        if (i + 1 < rows.size()) line(left, bottom, width - m, bottom, 1);
        const char* lines[1] = {rows[i].second.c_str()};
        const double origin[3] = {left + 3 * u, bottom + 2.5 * u, 0};
        tag_t note = NULL_TAG;
        if (ok(QX_DRF_create_note(1, lines, origin, 0, &note), rows[i].first))
            QX_OBJ_set_name(note, rows[i].first.c_str());
    }
}

// A template part holding one drawing "SHEET1" of the template's size, drafted to the preferences
// a template of its units sets. NULL_TAG when the part cannot be made; `path` gets its file.
tag_t new_template_sheet(const std::string& folder, const Template& t, std::string* path, tag_t* drawing) {
    std::filesystem::create_directories(folder);
    *path = folder + "/" + t.file;
    const int units = t.size_state == 0 ? QX_PART_UNITS_MM : QX_PART_UNITS_INCH;
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(path->c_str(), units, &part), *path)) return NULL_TAG;
    set_view_preferences(part, units);
    QX_DRAW_info_t info{};
    info.size_state = t.size_state;
    info.size_code = t.size_code;
    info.custom_size[0] = t.height;
    info.custom_size[1] = t.width;
    info.drawing_scale = 1;
    info.units = units;
    info.projection_angle = units == QX_PART_UNITS_MM ? 1 : 3;
    ok(QX_DRAW_create_drawing("SHEET1", &info, drawing), *path);
    return part;
}

// A view of a template's sheet: the model view it shows, where (sheet fractions of the width and
// height, or sheet coordinates), and the name it is given ("" keeps the host's).
struct TemplateView {
    const char* name;
    const char* model_view;
    double x, y;
};

// The frame of each view of a template's sheet: a rectangle centred on the view's place (a view is
// drawn around its place), as large as it can be inside the border (10 mm in) without reaching
// half way to the next view in its row or column, nor into the title block (`rows` rows of 8 mm,
// 120 mm wide, in the lower right corner), less a tenth kept free for dimensions and labels. `u`
// is a millimetre in the sheet's units.
void set_view_frames(const std::vector<tag_t>& views, double width, double height, double u, size_t rows) {
    std::vector<std::array<double, 2>> at;
    for (tag_t v : views) {
        double p[3] = {0, 0, 0};
        QX_DRAW_ask_drawing_ref_pt(v, p);
        at.push_back({p[0], p[1]});
    }
    const double m = 10 * u, title_left = width - m - 120 * u,
                 title_top = m + 8 * u * static_cast<double>(rows);
    for (size_t i = 0; i < views.size(); ++i) {
        const double x = at[i][0], y = at[i][1];
        double hw = std::min(x - m, width - m - x), hh = std::min(y - m, height - m - y);
        for (size_t j = 0; j < views.size(); ++j) {
            if (j == i) continue;
            const double dx = std::fabs(at[j][0] - x), dy = std::fabs(at[j][1] - y);
            if (dy < dx)
                hw = std::min(hw, dx / 2);
            else
                hh = std::min(hh, dy / 2);
        }
        // Clear of the title block: lower edge above it, else the right edge left of it.
        if (x + hw > title_left && y - hh < title_top) {
            if (y > title_top)
                hh = y - title_top;
            else
                hw = title_left - x;
        }
        // A tenth of the room is kept free for dimensions and labels.
        hw *= 0.9;
        hh *= 0.9;
        const double frame[4] = {x - hw, y - hh, x + hw, y + hh};
        ok(QX_DRAW_set_view_frame(views[i], frame), "view frame");
    }
}

// Plan-view templates (assembly and component drawings): the TOP, FRONT and RIGHT views placed at
// fractions of the sheet with their frames, the border and the title block with its named notes.
void write_plan_template(const std::string& folder, const Template& t, const std::vector<TemplateView>& views,
                         const std::vector<std::pair<std::string, std::string>>& title) {
    std::string path;
    tag_t drawing = NULL_TAG;
    const tag_t part = new_template_sheet(folder, t, &path, &drawing);
    if (part == NULL_TAG) return;
    std::vector<tag_t> made;
    for (const TemplateView& v : views) {
        tag_t model_view = NULL_TAG, view = NULL_TAG;
        QX_VIEW_ask_tag_of_name(v.model_view, &model_view);
        const double at[2] = {v.x * t.width, v.y * t.height};
        if (ok(QX_DRAW_import_view(drawing, model_view, at, nullptr, &view), v.model_view))
            made.push_back(view);
    }
    const double u = t.size_state == 0 ? 1.0 : 1.0 / 25.4;
    set_view_frames(made, t.width, t.height, u, title.size());
    write_border_and_title_block(t.width, t.height, u, title);
    save_and_close(part, path);
}

// Metric templates whose sheet carries the tool-half views "CORE" and "CAVITY" and the section view
// "FRONTSECTION" (a FRONT view that a drawing cuts through the core view), at the template's scale
// (0: the host's), with the title notes.
void write_section_template(const std::string& folder, const Template& t,
                            const std::vector<TemplateView>& views, double scale, const char* scale_text) {
    std::string path;
    tag_t drawing = NULL_TAG;
    const tag_t part = new_template_sheet(folder, t, &path, &drawing);
    if (part == NULL_TAG) return;
    QX_DRAW_view_options_t options{};
    options.use_scale = 1;
    options.scale = scale;
    std::vector<tag_t> made;
    for (const TemplateView& v : views) {
        tag_t model_view = NULL_TAG, view = NULL_TAG;
        QX_VIEW_ask_tag_of_name(v.model_view, &model_view);
        const double at[2] = {v.x, v.y};
        if (!ok(QX_DRAW_import_view(drawing, model_view, at, scale > 0 ? &options : nullptr, &view), v.name))
            continue;
        char name[133] = "";
        QX_VIEW_ask_name(view, name);
        const std::string given = name;
        ok(QX_VIEW_rename(view, (v.name + given.substr(given.find('@'))).c_str()), v.name);
        made.push_back(view);
    }
    set_view_frames(made, t.width, t.height, 1.0, 3);
    write_border_and_title_block(t.width, t.height, 1.0,
                                 {{"TITLE", "MOLD ASSEMBLY"}, {"DRAWING_NO", ""}, {"SCALE", scale_text}});
    save_and_close(part, path);
}

void write_templates(const std::string& data) {
    const std::vector<Template> metric = {{"mold_assy_a0_.prt", 0, 0, 1189, 841},
                                          {"mold_assy_a1_.prt", 0, 1, 841, 594},
                                          {"mold_assy_a2_.prt", 0, 2, 594, 420},
                                          {"mold_assy_a3_.prt", 0, 3, 420, 297}};
    const std::vector<Template> english = {{"mold_assy_b_.prt", 1, 1, 17, 11},
                                           {"mold_assy_c_.prt", 1, 2, 22, 17},
                                           {"mold_assy_d_.prt", 1, 3, 34, 22},
                                           {"mold_assy_e_.prt", 1, 4, 44, 34}};
    const std::vector<TemplateView> assembly_views = {
        {"", "TOP", 0.3, 0.65}, {"", "FRONT", 0.3, 0.3}, {"", "RIGHT", 0.7, 0.3}};
    const std::vector<std::pair<std::string, std::string>> assembly_title = {
        {"TITLE", "MOLD ASSEMBLY"}, {"DRAWING_NO", ""}, {"DRAWN_BY", ""}, {"SCALE", "1:1"}};
    for (const char* tree : {"cavora", "stamvex"}) {
        const std::string kind = data + "/" + tree + "/drafting/assembly_drawing";
        for (const Template& t : metric)
            write_plan_template(kind + "/metric", t, assembly_views, assembly_title);
        for (const Template& t : english)
            write_plan_template(kind + "/english", t, assembly_views, assembly_title);
    }
    const std::string sections = data + "/cavora/drafting/assembly_drawing/metric";
    write_section_template(
        sections, {"mold_core_cavity_a4_.prt", 0, 4, 297, 210},
        {{"CORE", "TOP", 75, 140}, {"CAVITY", "TOP", 220, 140}, {"FRONTSECTION", "FRONT", 75, 50}}, 0, "1:1");
    // The A3 one at scale 0.4, with room on the right for a parts list above the title block.
    write_section_template(
        sections, {"mold_core_cavity_a3_.prt", 0, 3, 420, 297},
        {{"CORE", "TOP", 85, 205}, {"CAVITY", "TOP", 200, 205}, {"FRONTSECTION", "FRONT", 85, 80}}, 0.4,
        "1:2.5");
    // Component drawing templates: the TOP, FRONT and RIGHT views of one part and a title block
    // naming the part.
    const std::vector<Template> component_metric = {{"comp_a3_.prt", 0, 3, 420, 297},
                                                    {"comp_a4_.prt", 0, 4, 297, 210}};
    const std::vector<Template> component_english = {{"comp_a_.prt", 1, 0, 11, 8.5},
                                                     {"comp_b_.prt", 1, 1, 17, 11}};
    const std::vector<std::pair<std::string, std::string>> component_title = {
        {"TITLE", "COMPONENT"}, {"DRAWING_NO", ""}, {"MATERIAL", ""}, {"SCALE", "1:1"}};
    // The views on a grid of two columns and two rows above the title block: FRONT and RIGHT side
    // by side in the lower row, TOP above FRONT.
    auto component_views = [&](const Template& t) {
        const double u = t.size_state == 0 ? 1.0 : 1.0 / 25.4, m = 10 * u;
        const double bottom = m + 8 * u * static_cast<double>(component_title.size()) + 4 * u;
        const double row = (t.height - m - bottom) / 2, column = (t.width - 2 * m) / 2;
        const double left = (m + column / 2) / t.width, right = (m + 1.5 * column) / t.width;
        const double lower = (bottom + row / 2) / t.height, upper = (bottom + 1.5 * row) / t.height;
        return std::vector<TemplateView>{
            {"", "TOP", left, upper}, {"", "FRONT", left, lower}, {"", "RIGHT", right, lower}};
    };
    for (const char* tree : {"cavora", "stamvex"}) {
        const std::string kind = data + "/" + tree + "/drafting/component_drawing";
        for (const Template& t : component_metric)
            write_plan_template(kind + "/metric", t, component_views(t), component_title);
        for (const Template& t : component_english)
            write_plan_template(kind + "/english", t, component_views(t), component_title);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplegen DATA_DIR\n");
        return 2;
    }
    const std::string data = std::filesystem::absolute(argv[1]).string();
    write_project(data);
    write_templates(data);
    return failures ? 1 : 0;
}
