// stdpartgen: writes the library model parts of the shipped standard-part library through the
// host's part calls.
//
//   stdpartgen DATA_DIR
//
// DATA_DIR is the source data folder (holding cavora/ and stamvex/). Each model gets the
// expressions its data sheet drives and the attributes of a library part. Run it again after
// changing the list below and commit the written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/families.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Model {
    std::string folder; // below standard/<unit>/
    std::string file;   // without ".prt"
    std::string component_name;
    std::vector<std::pair<std::string, std::string>> metric, english; // name, right side
    std::string node = {};                  // an assembly-node attribute the model carries ("" none)
    std::vector<std::string> children = {}; // models of the same folder placed as its components
    std::string body = {};                  // the name of a block body the model holds ("" none)
    std::string only_tree = {};             // the one application tree the model belongs to ("" both)
    // The register entry ("CLASS*PART*") of a part delivered inside a library assembly and also
    // registered on its own in the mold tree: the part carries the saved catalog choice that the
    // standard-part dialog reads when it switches from the assembly to this part ("" none).
    std::string registered = {};
    // The drawing part the model names in its DRAWING_PART attribute, written beside it with the
    // model as its one component ("" none).
    std::string drawing = {};
    // The trees and units ("stamvex/english") whose library has no data sheet for the model: it is
    // not written there.
    std::vector<std::string> not_in = {};
};

const std::vector<Model> kModels = {
    {"ejector",
     "ejector_pin",
     "EJECTOR_PIN",
     {{"PIN_DIA", "3"},
      {"PIN_LENGTH", "100"},
      {"CATALOG_LENGTH", "100"},
      {"HEAD_DIA", "6"},
      {"HEAD_THK", "3"}},
     {{"PIN_DIA", "0.125"},
      {"PIN_LENGTH", "4"},
      {"CATALOG_LENGTH", "4"},
      {"HEAD_DIA", "0.25"},
      {"HEAD_THK", "0.125"}}},
    {"ejector",
     "shoulder_pin",
     "SHOULDER_PIN",
     {{"PIN_DIA", "2"},
      {"PIN_LENGTH", "100"},
      {"CATALOG_LENGTH", "100"},
      {"SHOULDER_DIA", "4"},
      {"SHOULDER_LENGTH", "40"},
      {"HEAD_DIA", "8"},
      {"HEAD_THK", "4"}},
     {{"PIN_DIA", "0.0625"},
      {"PIN_LENGTH", "4"},
      {"CATALOG_LENGTH", "4"},
      {"SHOULDER_DIA", "0.125"},
      {"SHOULDER_LENGTH", "1.5"},
      {"HEAD_DIA", "0.3125"},
      {"HEAD_THK", "0.125"}}},
    {"screw",
     "shcs",
     "SHCS",
     {{"SCREW_DIA", "6"},
      {"SCREW_LENGTH", "20"},
      {"HEAD_DIA", "10"},
      {"HEAD_THK", "6"},
      {"THREAD_PITCH", "1"}},
     {{"SCREW_DIA", "0.25"},
      {"SCREW_LENGTH", "0.75"},
      {"HEAD_DIA", "0.375"},
      {"HEAD_THK", "0.25"},
      {"THREAD_PITCH", "0.05"}}},
    // A shoulder screw: the shoulder (SCREW_LENGTH long) below the head, the thread below it.
    {"screw",
     "shoulder_screw",
     "SHOULDER_SCREW",
     {{"SCREW_DIA", "6"},
      {"SCREW_LENGTH", "30"},
      {"SHOULDER_DIA", "8"},
      {"THREAD_LENGTH", "10"},
      {"HEAD_DIA", "12"},
      {"HEAD_THK", "5"},
      {"THREAD_PITCH", "1"}},
     {{"SCREW_DIA", "0.25"},
      {"SCREW_LENGTH", "1"},
      {"SHOULDER_DIA", "0.3125"},
      {"THREAD_LENGTH", "0.375"},
      {"HEAD_DIA", "0.5"},
      {"HEAD_THK", "0.1875"},
      {"THREAD_PITCH", "0.05"}},
     "",
     {},
     {},
     ""},
    // A plug closes the tapped end of the cooling channel it comes with: the channel is drilled
    // CHANNEL_LENGTH deep from the face the plug sits in, its mouth tapped TAP_DEPTH deep (two
    // diameters, the thread depth of the library's thread sheet, or the plug's length if longer);
    // SCREW_DIA and THREAD_PITCH name the thread as a screw's do, for the pockets' threads.
    {"cooling",
     "pipe_plug",
     "COOL_PLUG",
     {{"PLUG_DIA", "8"},
      {"PLUG_LENGTH", "12"},
      {"THREAD_PITCH", "1.25"},
      {"SCREW_DIA", "PLUG_DIA"},
      {"TAP_DEPTH", "max(PLUG_LENGTH,2*PLUG_DIA)"},
      {"CHANNEL_DIA", "6"},
      {"CHANNEL_LENGTH", "50"}},
     {{"PLUG_DIA", "0.3125"},
      {"PLUG_LENGTH", "0.5"},
      {"THREAD_PITCH", "0.0556"},
      {"SCREW_DIA", "PLUG_DIA"},
      {"TAP_DEPTH", "max(PLUG_LENGTH,2*PLUG_DIA)"},
      {"CHANNEL_DIA", "0.25"},
      {"CHANNEL_LENGTH", "2"}}},
    // A water connector is screwed into the tapped mouth of the channel it comes with (drilled as a
    // plug's) and carries the hose on its nipple outside the face it sits in: the circuit's inlet
    // and outlet. The mold tree's library alone has it.
    {"cooling",
     "cool_connector",
     "COOL_CONNECTOR",
     {{"THREAD_DIA", "8"},
      {"THREAD_LENGTH", "10"},
      {"THREAD_PITCH", "1.25"},
      {"SCREW_DIA", "THREAD_DIA"},
      {"TAP_DEPTH", "max(THREAD_LENGTH,2*THREAD_DIA)"},
      {"HEX_DIA", "14"},
      {"HEX_THK", "8"},
      {"NIPPLE_DIA", "9"},
      {"NIPPLE_LENGTH", "20"},
      {"CHANNEL_DIA", "6"},
      {"CHANNEL_LENGTH", "50"}},
     {{"THREAD_DIA", "0.3125"},
      {"THREAD_LENGTH", "0.4375"},
      {"THREAD_PITCH", "0.0556"},
      {"SCREW_DIA", "THREAD_DIA"},
      {"TAP_DEPTH", "max(THREAD_LENGTH,2*THREAD_DIA)"},
      {"HEX_DIA", "0.5625"},
      {"HEX_THK", "0.3125"},
      {"NIPPLE_DIA", "0.375"},
      {"NIPPLE_LENGTH", "0.75"},
      {"CHANNEL_DIA", "0.25"},
      {"CHANNEL_LENGTH", "2"}},
     "",
     {},
     {},
     "cavora"},
    // The baffle's length (MAX_LENGTH, from the catalog length until it is cut to the parting
    // surface) and its two diameters drive the bore hanging down from its origin; the blade in it
    // stands on the bore's end and stops half a bore short of its bottom, where the water turns.
    {"cooling",
     "cool_baffle",
     "COOL_BAFFLE",
     {{"BAFFLE_WIDTH", "10"},
      {"BAFFLE_THK", "1.5"},
      {"BAFFLE_LENGTH", "100"},
      {"MAX_LENGTH", "BAFFLE_LENGTH"},
      {"HOLE_1_DIA", "BAFFLE_WIDTH"},
      {"HOLE_2_DIA", "BAFFLE_WIDTH"}},
     {{"BAFFLE_WIDTH", "0.375"},
      {"BAFFLE_THK", "0.0625"},
      {"BAFFLE_LENGTH", "4"},
      {"MAX_LENGTH", "BAFFLE_LENGTH"},
      {"HOLE_1_DIA", "BAFFLE_WIDTH"},
      {"HOLE_2_DIA", "BAFFLE_WIDTH"}}},
    // A screw delivered with its washer: the washer is a related part with a data sheet of its own.
    {"screw",
     "washer",
     "WASHER",
     {{"WASHER_D", "6.4"}, {"WASHER_OD", "12"}, {"WASHER_THK", "1.6"}},
     {{"WASHER_D", "0.265"}, {"WASHER_OD", "0.5"}, {"WASHER_THK", "0.0625"}},
     "SHCS_WASHER",
     {},
     {},
     {},
     "Washers*Plain Washer*",
     "washer_dwg.prt",
     {"stamvex/english"}},
    {"screw",
     "shcs_washer",
     "SHCS_WASHER",
     {{"SCREW_DIA", "6"},
      {"SCREW_LENGTH", "20"},
      {"HEAD_DIA", "10"},
      {"HEAD_THK", "6"},
      {"THREAD_PITCH", "1"}},
     {{"SCREW_DIA", "0.25"},
      {"SCREW_LENGTH", "0.75"},
      {"HEAD_DIA", "0.375"},
      {"HEAD_THK", "0.25"},
      {"THREAD_PITCH", "0.05"}},
     "",
     {"washer"},
     {},
     {},
     {},
     {},
     {"stamvex/english"}},
    // A round insert group of the die application: a punch body of its own and one insert, whose
    // bodies get false-body attributes from the group's data sheet.
    {"insert",
     "round_insert",
     "ROUND_INSERT",
     {{"INSERT_D", "10"}, {"INSERT_H", "20"}},
     {{"INSERT_D", "0.375"}, {"INSERT_H", "0.75"}},
     "SVX_ROUND_INSERT",
     {},
     "INSERT_BODY",
     "stamvex"},
    {"insert",
     "insert_group",
     "INSERT_GROUP",
     {{"GROUP_D", "10"}, {"GROUP_H", "20"}},
     {{"GROUP_D", "0.375"}, {"GROUP_H", "0.75"}},
     "",
     {"round_insert"},
     "PUNCH_BODY",
     "stamvex"},
};

// One cylinder of a model's bodies: standing on z = 0, up (+Z) or down (-Z), its sizes expression
// texts of the model's own expressions.
struct Cylinder {
    int direction;
    const char* height;
    const char* diameter;
    const char* face_title = nullptr; // an integer attribute 1 on its side face ("" none)
};

// What a standard part of this kind carries: the part's own body in "TRUE", and in "FALSE" the
// tool body that a pocket cuts into the plates (the part grown by its clearance; a screw's tool
// body has the tapped hole, marked KQ_HOLE_THREAD, below its clearance hole, KQ_HOLE_SHCS_CLR; the
// clearance runs down to where the thread's 1.5 diameters of engagement begin, and at least half
// the screw's length: the catalog's guess, which the add loop replaces by the depth of the part
// under the head where the screw is first placed).
struct Bodies {
    std::vector<Cylinder> part, tool;
};

// The relief's length below an ejector pin's fit: the fit is the pin's top 20 mm (0.75 in), or its
// top half on a pin shorter than twice that.
const char* const kEjectorRelief = "max(PIN_LENGTH-20,PIN_LENGTH/2)";
const char* const kEjectorReliefInch = "max(PIN_LENGTH-0.75,PIN_LENGTH/2)";

Bodies bodies_of(const std::string& file, bool metric) {
    // An ejector pin is fitted in the core over its top kEjectorFit (its own diameter: a sliding
    // fit), relieved below through the plates it passes; its head sits in the retainer's
    // counterbore of the head's thickness, clamped there by the ejector plate under it.
    if (file == "ejector_pin")
        return metric ? Bodies{{{1, "PIN_LENGTH", "PIN_DIA"}, {-1, "HEAD_THK", "HEAD_DIA"}},
                               {{1, "PIN_LENGTH", "PIN_DIA"},
                                {1, kEjectorRelief, "PIN_DIA+0.5"},
                                {-1, "HEAD_THK", "HEAD_DIA+1"}}}
                      : Bodies{{{1, "PIN_LENGTH", "PIN_DIA"}, {-1, "HEAD_THK", "HEAD_DIA"}},
                               {{1, "PIN_LENGTH", "PIN_DIA"},
                                {1, kEjectorReliefInch, "PIN_DIA+0.02"},
                                {-1, "HEAD_THK", "HEAD_DIA+0.04"}}};
    // A shoulder pin: its thin pin fitted at its top as an ejector pin, relieved below, the
    // shoulder in its clearance bore.
    if (file == "shoulder_pin")
        return metric ? Bodies{{{1, "PIN_LENGTH", "PIN_DIA"},
                                {1, "SHOULDER_LENGTH", "SHOULDER_DIA"},
                                {-1, "HEAD_THK", "HEAD_DIA"}},
                               {{1, "PIN_LENGTH", "PIN_DIA"},
                                {1, kEjectorRelief, "PIN_DIA+0.5"},
                                {1, "SHOULDER_LENGTH", "SHOULDER_DIA+0.5"},
                                {-1, "HEAD_THK", "HEAD_DIA+1"}}}
                      : Bodies{{{1, "PIN_LENGTH", "PIN_DIA"},
                                {1, "SHOULDER_LENGTH", "SHOULDER_DIA"},
                                {-1, "HEAD_THK", "HEAD_DIA"}},
                               {{1, "PIN_LENGTH", "PIN_DIA"},
                                {1, kEjectorReliefInch, "PIN_DIA+0.02"},
                                {1, "SHOULDER_LENGTH", "SHOULDER_DIA+0.02"},
                                {-1, "HEAD_THK", "HEAD_DIA+0.04"}}};
    if (file == "shcs" || file == "shcs_washer")
        return metric ? Bodies{{{-1, "SCREW_LENGTH", "SCREW_DIA"}, {1, "HEAD_THK", "HEAD_DIA"}},
                               {{-1, "SCREW_LENGTH", "SCREW_DIA", "KQ_HOLE_THREAD"},
                                {-1, "max(SCREW_LENGTH/2,SCREW_LENGTH-1.5*SCREW_DIA)", "SCREW_DIA+0.5",
                                 "KQ_HOLE_SHCS_CLR"},
                                {1, "HEAD_THK+0.5", "HEAD_DIA+1"}}}
                      : Bodies{{{-1, "SCREW_LENGTH", "SCREW_DIA"}, {1, "HEAD_THK", "HEAD_DIA"}},
                               {{-1, "SCREW_LENGTH", "SCREW_DIA", "KQ_HOLE_THREAD"},
                                {-1, "max(SCREW_LENGTH/2,SCREW_LENGTH-1.5*SCREW_DIA)", "SCREW_DIA+0.02",
                                 "KQ_HOLE_SHCS_CLR"},
                                {1, "HEAD_THK+0.02", "HEAD_DIA+0.04"}}};
    if (file == "shoulder_screw")
        return metric ? Bodies{{{-1, "SCREW_LENGTH+THREAD_LENGTH", "SCREW_DIA"},
                                {-1, "SCREW_LENGTH", "SHOULDER_DIA"},
                                {1, "HEAD_THK", "HEAD_DIA"}},
                               {{-1, "SCREW_LENGTH+THREAD_LENGTH", "SCREW_DIA", "KQ_HOLE_THREAD"},
                                {-1, "SCREW_LENGTH", "SHOULDER_DIA+0.5", "KQ_HOLE_SHCS_CLR"},
                                {1, "HEAD_THK+0.5", "HEAD_DIA+1"}}}
                      : Bodies{{{-1, "SCREW_LENGTH+THREAD_LENGTH", "SCREW_DIA"},
                                {-1, "SCREW_LENGTH", "SHOULDER_DIA"},
                                {1, "HEAD_THK", "HEAD_DIA"}},
                               {{-1, "SCREW_LENGTH+THREAD_LENGTH", "SCREW_DIA", "KQ_HOLE_THREAD"},
                                {-1, "SCREW_LENGTH", "SHOULDER_DIA+0.02", "KQ_HOLE_SHCS_CLR"},
                                {1, "HEAD_THK+0.02", "HEAD_DIA+0.04"}}};
    // The plug's tool body: its tapped hole (a hole of the thread's diameter, marked as a thread)
    // at the mouth of the channel drilled behind it.
    if (file == "pipe_plug")
        return Bodies{
            {{-1, "PLUG_LENGTH", "PLUG_DIA"}},
            {{-1, "TAP_DEPTH", "PLUG_DIA", "KQ_HOLE_THREAD"}, {-1, "CHANNEL_LENGTH", "CHANNEL_DIA"}}};
    // The connector: its thread in the tapped mouth, its hex on the face and the nipple beyond it.
    if (file == "cool_connector")
        return Bodies{
            {{-1, "THREAD_LENGTH", "THREAD_DIA"},
             {1, "HEX_THK", "HEX_DIA"},
             {1, "HEX_THK+NIPPLE_LENGTH", "NIPPLE_DIA"}},
            {{-1, "TAP_DEPTH", "THREAD_DIA", "KQ_HOLE_THREAD"}, {-1, "CHANNEL_LENGTH", "CHANNEL_DIA"}}};
    if (file == "washer")
        return metric ? Bodies{{{-1, "WASHER_THK", "WASHER_OD"}}, {{-1, "WASHER_THK", "WASHER_OD+1"}}}
                      : Bodies{{{-1, "WASHER_THK", "WASHER_OD"}}, {{-1, "WASHER_THK", "WASHER_OD+0.04"}}};
    return {};
}

// One body of united cylinders in the work part, its side faces marked as the cylinders say.
int make_body(const std::vector<Cylinder>& cylinders, tag_t* body) {
    std::vector<tag_t> bodies;
    for (const Cylinder& c : cylinders) {
        double origin[3] = {0, 0, 0}, direction[3] = {0, 0, double(c.direction)};
        tag_t feature = NULL_TAG, b = NULL_TAG;
        if (int rc = QX_MODL_create_cylinder(origin, direction, c.height, c.diameter, &feature)) return rc;
        if (int rc = QX_MODL_ask_feat_body(feature, &b)) return rc;
        bodies.push_back(b);
    }
    if (bodies.size() > 1) {
        tag_t unite = NULL_TAG;
        if (int rc = QX_MODL_create_unite(bodies[0], int(bodies.size()) - 1, bodies.data() + 1, &unite))
            return rc;
    }
    *body = bodies[0];
    // The side faces by radius, once the body is built.
    int n = 0;
    tag_t* faces = nullptr;
    if (int rc = QX_MODL_ask_body_faces(*body, &n, &faces)) return rc;
    for (const Cylinder& c : cylinders) {
        if (c.face_title == nullptr) continue;
        double diameter = 0;
        tag_t part = CONTEXT_ask_work_part();
        if (QX_EXP_evaluate_text(part, c.diameter, &diameter) != 0) continue;
        for (int i = 0; i < n; ++i) {
            int type = 0;
            double point[3], dir[3], box[6], radius = 0, radius2 = 0;
            int sense = 0;
            if (QX_MODL_ask_face_data(faces[i], &type, point, dir, box, &radius, &radius2, &sense) == 0 &&
                type == QX_MODL_CYLINDRICAL_FACE && std::abs(radius * 2 - diameter) < 1e-6)
                QX_ATTR_assign_integer(faces[i], c.face_title, 1);
        }
    }
    QX_free(faces);
    return 0;
}

// The baffle's blade in the work part: BAFFLE_THK thick across X, as wide as the bore's chord at
// that thickness across Y (its four edges on the bore), down from the origin to half a bore above
// the bore's bottom. Four quarters, each a block from the origin into its own quadrant, keep it
// centred on the axis at every size.
int make_blade(tag_t* blade) {
    static const double kQuarters[4][9] = {{1, 0, 0, 0, -1, 0, 0, 0, -1},
                                           {-1, 0, 0, 0, 1, 0, 0, 0, -1},
                                           {0, 1, 0, 1, 0, 0, 0, 0, -1},
                                           {0, -1, 0, -1, 0, 0, 0, 0, -1}};
    const char* thickness = "BAFFLE_THK/2";
    const char* width = "sqrt(BAFFLE_WIDTH^2-BAFFLE_THK^2)/2";
    const char* length = "max(MAX_LENGTH-BAFFLE_WIDTH/2,MAX_LENGTH/2)";
    std::vector<tag_t> bodies;
    for (int q = 0; q < 4; ++q) {
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {q < 2 ? thickness : width, q < 2 ? width : thickness, length};
        tag_t block = NULL_TAG, body = NULL_TAG;
        if (int rc = QX_MODL_create_block(corner, kQuarters[q], sizes, &block)) return rc;
        if (int rc = QX_MODL_ask_feat_body(block, &body)) return rc;
        bodies.push_back(body);
    }
    tag_t unite = NULL_TAG;
    if (int rc = QX_MODL_create_unite(bodies[0], 3, bodies.data() + 1, &unite)) return rc;
    *blade = bodies[0];
    return 0;
}

int write_model(const std::string& path, const std::string& tree, int units, const Model& m,
                const std::vector<std::pair<std::string, std::string>>& exps) {
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(path.c_str(), units, &part)) return rc;
    for (const auto& [name, rhs] : exps) {
        tag_t exp = NULL_TAG;
        if (int rc = QX_EXP_create_in_part(part, (name + "=" + rhs).c_str(), &exp)) return rc;
    }
    tag_t exp = NULL_TAG;
    if (int rc = QX_EXP_create_in_part(part, "supp_pock=0", &exp)) return rc;
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", m.component_name.c_str());
    QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "2");
    QX_ATTR_assign_string(part, "CATALOG", "");
    if (m.folder == "cooling") QX_ATTR_assign_string(part, "ZB_COOLING_HOLE", "1");
    // The mold tree's ejector pins are marked as such: the add loop recommends their catalog length.
    if (m.folder == "ejector" && tree == "cavora") QX_ATTR_assign_string(part, "ZB_EJECTOR", "1");
    if (!m.node.empty()) QX_ATTR_assign_string(part, m.node.c_str(), "1");
    if (!m.drawing.empty()) QX_ATTR_assign_string(part, "DRAWING_PART", m.drawing.c_str());
    if (!m.registered.empty() && tree == "cavora") {
        // The mold tree's catalogs are named after the model folders: ORTZ_SCREW, ORTZ_SCREW_IN.
        std::string catalog = "ORTZ_";
        for (char c : m.folder)
            catalog += char(std::toupper(static_cast<unsigned char>(c)));
        if (units != QX_PART_UNITS_MM) catalog += "_IN";
        QX_ATTR_assign_string(part, "ZB_STD_DIM", (catalog + "*" + m.registered).c_str());
    }
    if (!m.body.empty()) {
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"10", "10", "10"};
        tag_t block = NULL_TAG, body = NULL_TAG;
        if (int rc = QX_MODL_create_block(corner, nullptr, sizes, &block)) return rc;
        if (int rc = QX_MODL_ask_feat_body(block, &body)) return rc;
        QX_OBJ_set_name(body, m.body.c_str());
    }
    Bodies b = bodies_of(m.file, units == QX_PART_UNITS_MM);
    tag_t true_set = NULL_TAG, false_set = NULL_TAG;
    if (!b.part.empty()) {
        tag_t part_body = NULL_TAG, tool_body = NULL_TAG;
        if (int rc = make_body(b.part, &part_body)) return rc;
        if (int rc = make_body(b.tool, &tool_body)) return rc;
        if (int rc = QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &part_body, 1, &true_set)) return rc;
        if (int rc = QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool_body, 1, &false_set)) return rc;
    }
    if (m.component_name == "COOL_BAFFLE") {
        double origin[3] = {0, 0, 0}, down[3] = {0, 0, -1};
        tag_t cylinder = NULL_TAG, body = NULL_TAG;
        if (int rc = QX_MODL_create_cylinder(origin, down, "MAX_LENGTH", "HOLE_1_DIA", &cylinder)) return rc;
        if (int rc = QX_MODL_ask_feat_body(cylinder, &body)) return rc;
        QX_OBJ_set_name(body, "BAFFLE_BODY");
        // The baffle's hole is what a pocket cuts and what its length is measured with.
        if (int rc = QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &false_set)) return rc;
        tag_t blade = NULL_TAG;
        if (int rc = make_blade(&blade)) return rc;
        if (int rc = QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &blade, 1, &true_set)) return rc;
    }
    // Components are named by file name only: they load from the model's own folder.
    std::vector<tag_t> loaded;
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    for (const std::string& child : m.children) {
        tag_t child_part = NULL_TAG;
        if (int rc = QX_PART_open_quiet((folder + child + ".prt").c_str(), &child_part, nullptr)) return rc;
        loaded.push_back(child_part);
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        if (int rc = QX_ASSEM_add_part_to_assembly(part, (child + ".prt").c_str(), "", "", origin, axes, -1,
                                                   &instance, nullptr))
            return rc;
        // The components show in both sets of the assembly (each with its own sets).
        for (tag_t set : {true_set, false_set})
            if (set != NULL_TAG) QX_ASSEM_add_ref_set_members(set, 1, &instance);
    }
    int rc = QX_PART_save(part);
    QX_PART_close(part, 0);
    for (tag_t child_part : loaded)
        QX_PART_close(child_part, 0);
    return rc;
}

// A model's drawing part: a part of the model's units holding the model (by file name: it loads
// from the same folder) at the origin.
int write_drawing_part(const std::string& model_path, int units, const Model& m) {
    std::string folder = model_path.substr(0, model_path.find_last_of('/') + 1);
    tag_t model = NULL_TAG, part = NULL_TAG;
    if (int rc = QX_PART_open_quiet(model_path.c_str(), &model, nullptr)) return rc;
    if (int rc = QX_PART_new((folder + m.drawing).c_str(), units, &part)) return rc;
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = NULL_TAG;
    if (int rc = QX_ASSEM_add_part_to_assembly(part, (m.file + ".prt").c_str(), "", "", origin, axes, -1,
                                               &instance, nullptr))
        return rc;
    int rc = QX_PART_save(part);
    QX_PART_close(part, 0);
    QX_PART_close(model, 0);
    return rc;
}

// The workpiece of the mold application's workpiece library: a block of the data sheet's sizes,
// its body the insert box, the part marked as the workpiece part.
int write_workpiece(const std::string& path, int units) {
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(path.c_str(), units, &part)) return rc;
    bool mm = units == QX_PART_UNITS_MM;
    for (const char* e :
         {mm ? "WP_X=200" : "WP_X=8", mm ? "WP_Y=150" : "WP_Y=6", mm ? "WP_Z=80" : "WP_Z=3"}) {
        tag_t exp = NULL_TAG;
        if (int rc = QX_EXP_create_in_part(part, e, &exp)) return rc;
    }
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", "WORKPIECE");
    QX_ATTR_assign_string(part, "KQ_COMP_TYPE", "KQ_WORKPIECE");
    QX_ATTR_assign_string(part, "CATALOG", "");
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"WP_X", "WP_Y", "WP_Z"};
    tag_t block = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
    if (int rc = QX_MODL_create_block(corner, nullptr, sizes, &block)) return rc;
    if (int rc = QX_MODL_ask_feat_body(block, &body)) return rc;
    QX_OBJ_set_name(body, "ZB_INSERT_BOX");
    QX_ATTR_assign_integer(body, "ZB_INSERT_BOX", 1);
    if (int rc = QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set)) return rc;
    int rc = QX_PART_save(part);
    QX_PART_close(part, 0);
    return rc;
}

// A part-family template of the mold library: a dowel pin whose members are its catalog sizes.
// The family's columns are the member name, the two size expressions and the catalog text; a member
// is made (in the save folder the application's customer default names) when it is added.
int write_family_template(const std::string& path, int units) {
    bool mm = units == QX_PART_UNITS_MM;
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(path.c_str(), units, &part)) return rc;
    for (const char* e : {mm ? "DOWEL_D=6" : "DOWEL_D=0.25", mm ? "DOWEL_L=20" : "DOWEL_L=1"}) {
        tag_t exp = NULL_TAG;
        if (int rc = QX_EXP_create_in_part(part, e, &exp)) return rc;
    }
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", "DOWEL_PIN");
    QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "2");
    QX_ATTR_assign_string(part, "CATALOG", "");
    tag_t body = NULL_TAG, tool = NULL_TAG, set = NULL_TAG;
    if (int rc = make_body({{1, "DOWEL_L", "DOWEL_D"}}, &body)) return rc;
    if (int rc = make_body({{1, "DOWEL_L", mm ? "DOWEL_D+0.02" : "DOWEL_D+0.001"}}, &tool)) return rc;
    if (int rc = QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set)) return rc;
    if (int rc = QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool, 1, &set)) return rc;
    const char* columns[] = {"DB_PART_NAME", "DOWEL_D", "DOWEL_L", "CATALOG"};
    tag_t family = NULL_TAG;
    if (int rc = QX_FAM_create_family(part, "DOWEL_PIN", 4, columns, 0, &family)) return rc;
    const std::vector<std::vector<const char*>> members =
        mm ? std::vector<std::vector<const char*>>{{"dowel_6x20", "6", "20", "DOWEL-6x20"},
                                                   {"dowel_6x30", "6", "30", "DOWEL-6x30"},
                                                   {"dowel_8x30", "8", "30", "DOWEL-8x30"},
                                                   {"dowel_8x40", "8", "40", "DOWEL-8x40"}}
           : std::vector<std::vector<const char*>>{{"dowel_0250x1000", "0.25", "1", "DOWEL-1/4x1"},
                                                   {"dowel_0375x1500", "0.375", "1.5", "DOWEL-3/8x1-1/2"}};
    for (const auto& row : members)
        if (int rc = QX_FAM_add_member(family, const_cast<const char**>(row.data()))) return rc;
    int rc = QX_PART_save(part);
    QX_PART_close(part, 0);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stdpartgen DATA_DIR\n");
        return 2;
    }
    std::string data = argv[1];
    int failures = 0;
    for (const char* tree : {"cavora", "stamvex"}) {
        for (const Model& m : kModels) {
            if (!m.only_tree.empty() && m.only_tree != tree) continue;
            for (int units : {QX_PART_UNITS_MM, QX_PART_UNITS_INCH}) {
                std::string unit = units == QX_PART_UNITS_MM ? "metric" : "english";
                if (std::find(m.not_in.begin(), m.not_in.end(), std::string(tree) + "/" + unit) !=
                    m.not_in.end())
                    continue;
                std::string path =
                    data + "/" + tree + "/standard/" + unit + "/" + m.folder + "/" + m.file + ".prt";
                if (int rc =
                        write_model(path, tree, units, m, units == QX_PART_UNITS_MM ? m.metric : m.english)) {
                    std::fprintf(stderr, "stdpartgen: %s: host code %d\n", path.c_str(), rc);
                    ++failures;
                } else if (!m.drawing.empty()) {
                    if (int rc2 = write_drawing_part(path, units, m)) {
                        std::fprintf(stderr, "stdpartgen: drawing of %s: host code %d\n", path.c_str(), rc2);
                        ++failures;
                    }
                }
            }
        }
    }
    for (int units : {QX_PART_UNITS_MM, QX_PART_UNITS_INCH}) {
        std::string unit = units == QX_PART_UNITS_MM ? "metric" : "english";
        std::string path = data + "/cavora/subinsert/" + unit + "/workpiece.prt";
        if (int rc = write_workpiece(path, units)) {
            std::fprintf(stderr, "stdpartgen: %s: host code %d\n", path.c_str(), rc);
            ++failures;
        }
    }
    for (int units : {QX_PART_UNITS_MM, QX_PART_UNITS_INCH}) {
        std::string unit = units == QX_PART_UNITS_MM ? "metric" : "english";
        std::string path = data + "/cavora/standard/" + unit + "/dowel/dowel_pin.prt";
        if (int rc = write_family_template(path, units)) {
            std::fprintf(stderr, "stdpartgen: %s: host code %d\n", path.c_str(), rc);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
