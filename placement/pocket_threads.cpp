// Threads of pockets: reading the thread sheet into ZB_thread_dat, the thread-attribute test of a
// tool body, the start face of a thread and the thread cut after a pocket's subtraction.
#include "ortzcomint/pocket_threads.h"

#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/tolerances.h"
#include "core/vec3.h"
#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ortz::take_tags;

// Looked up among the mold data files by thread_sheet_path; the form chosen later is added after
// "::" to name the sheet that is read.
constexpr const char* kThreadSheet = "thread_standard_dat.xls";
// Millimetres per inch, the base of both unit factors in zb_get_thread_parameters; its inverse
// 1/25.4 appears there as 0.03937007874015748.
constexpr double kInch = 25.4;

// Customer defaults of the pocket command are read upper-cased in the die application.
int read_pocket_default(const char* key, int preset, bool* failed = nullptr) {
    // The wizard type picks the application whose defaults are read, and it also decides whether
    // the key is upper-cased.
    int app = KVLSHARE_get_wizard_type();
    std::string name = key;
    if (app == ortz::kDieApp)
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int value = preset;
    // A negative result returns the preset and sets *failed; a successful read never clears
    // *failed, so the caller must start it at false.
    int rc = ORTZSHARE_get_customer_default(app, name.c_str(), 0, ORTZSHARE_CD_INT, &value);
    if (rc < 0) {
        if (failed) *failed = true;
        return preset;
    }
    return value;
}

bool evaluate_size(tag_t part, const char* name, double* value) {
    tag_t exp = NULL_TAG;
    // A missing name counts as failure, the same as a failed lookup, so callers cannot tell the
    // two apart.
    if (QX_EXP_ask_tag_of_name(part, name, &exp) != 0 || exp == NULL_TAG) return false;
    return QX_EXP_ask_value(exp, value) == 0;
}

bool has_expression(tag_t part, const char* name) {
    tag_t exp = NULL_TAG;
    return QX_EXP_ask_tag_of_name(part, name, &exp) == 0 && exp != NULL_TAG;
}

std::string thread_sheet_path(int app) {
    char path[ORTZSHARE_PATH_SIZE] = "";
    // The sheet is searched first where the application keeps its mold files, then under its
    // "/templates" folder; a path is returned only when the existence check reports kind 1, else
    // an empty string.
    if (ORTZSHARE_ask_mold_fspec0(app, nullptr, kThreadSheet, path) < 0) return {};
    int kind = 0;
    if (QX_FILE_ask_exists(path, &kind) == 0 && kind == 1) return path;
    if (ORTZSHARE_ask_mold_fspec0(app, "/templates", kThreadSheet, path) < 0) return {};
    if (QX_FILE_ask_exists(path, &kind) == 0 && kind == 1) return path;
    return {};
}

// A size of the current record, converted by factor when it is not 1.
std::string record_size(const sheet_table& table, const char* field, double factor) {
    char value[256] = "";
    if (sheet_get_field_value(&table, field, value, sizeof value) != 0) return {};
    std::string text = value;
    // Non-numeric text is returned unchanged: strtod stops at once and end equals the start. For
    // example "0.5" with factor 25.4 becomes format_f(12.7).
    if (factor == 1.0 || text.empty()) return text;
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return text;
    return ortz::format_f(number * factor);
}

int int_attribute(tag_t object, const char* title, bool* found) {
    int value = 0;
    int present = 0;
    // A failed query is treated as an absent attribute, so *found is false and the value is 0.
    if (QX_ATTR_ask_integer(object, title, &value, &present) != 0) present = 0;
    *found = present != 0;
    return value;
}

// Point and normal at the middle of a face's parameter range; an object occurrence is taken in
// the absolute coordinates of its part occurrence.
bool face_middle(tag_t face, double point[3], double normal[3]) {
    tag_t proto = QX_ASSEM_is_occurrence(face) ? QX_ASSEM_ask_prototype_of_occ(face) : face;
    double range[4];
    if (QX_MODL_ask_face_uv_minmax(proto, range) != 0) return false;
    // The middle of the u and v ranges, e.g. u in [0, 2] and v in [1, 3] gives (1, 2).
    double uv[2] = {(range[0] + range[1]) / 2, (range[2] + range[3]) / 2};
    double p[3], n[3];
    if (QX_MODL_ask_face_props(proto, uv, p, n) != 0) return false;
    if (proto != face) {
        double t[4][4];
        if (QX_ASSEM_ask_transform_of_occ(QX_ASSEM_ask_part_occurrence(face), t) != 0) return false;
        // The point gets the translation column t[i][3]; the normal is only rotated, since it is a
        // direction.
        for (int i = 0; i < 3; ++i) {
            point[i] = t[i][0] * p[0] + t[i][1] * p[1] + t[i][2] * p[2] + t[i][3];
            normal[i] = t[i][0] * n[0] + t[i][1] * n[1] + t[i][2] * n[2];
        }
    } else {
        std::memcpy(point, p, sizeof p);
        std::memcpy(normal, n, sizeof n);
    }
    return true;
}

double plane_distance(const double p[3], const double q[3], const double n[3]) {
    double len = ortz::norm3(n);
    // Distance of p from the plane through q with normal n; dividing by the length lets n be of
    // any length.
    return std::fabs((p[0] - q[0]) * n[0] + (p[1] - q[1]) * n[1] + (p[2] - q[2]) * n[2]) / len;
}

// The first body of the part's reference set "FALSE".
tag_t false_body_of_part(tag_t part) {
    int n = 0;
    tag_t* bodies = nullptr;
    // ORTZSHARE_ask_true_false_bodies allocates the array, which is freed whatever its count; only
    // bodies[0] is kept.
    if (ORTZSHARE_ask_true_false_bodies(part, nullptr, nullptr, &n, &bodies) != 0) return NULL_TAG;
    tag_t body = n > 0 && bodies ? bodies[0] : NULL_TAG;
    QX_free(bodies);
    return body;
}

int face_type(tag_t face) {
    int type = 0;
    if (QX_MODL_ask_face_type(face, &type) != 0) return 0;
    return type;
}

bool face_cylinder(tag_t face, double axis[3], double* radius, int* sense) {
    int type = 0;
    double point[3], box[6], radius2 = 0;
    return QX_MODL_ask_face_data(face, &type, point, axis, box, radius, &radius2, sense) == 0 &&
           type == QX_MODL_CYLINDRICAL_FACE;
}

int offset_colour() {
    int colour = read_pocket_default("KQ_Pocket_ThreadOffsetColor", 6);
    return colour;
}

void give_up(tag_t face) {
    QX_ATTR_assign_integer(face, "ZB_SCREW_EXIST", 0);
}

std::string tool_part_name(tag_t tool_component) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(tool_component);
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_simple_name(part, name);
    return name;
}

// Method 2: an offset sheet of the hole face that follows the tool part's "t_off".
void make_offset_face(tag_t face, double radius, int sense, tag_t tool_component, int layer) {
    tag_t feature = NULL_TAG;
    // The first offset is 0.2 times the radius, signed by the face sense, e.g. radius 5 and sense
    // -1 gives -1; the expression edit below then replaces it.
    if (QX_MODL_create_offset_surface(face, ortz::format_f(0.2 * radius * sense).c_str(), &feature) != 0)
        return;
    // The feature's one size follows the tool part's "t_off".
    int n = 0;
    char** sizes = nullptr;
    if (QX_MODL_ask_feat_exps(feature, &n, &sizes) == 0) {
        std::string tool = tool_part_name(tool_component);
        // A quote in the part name would end the quoted name early and change the formula.
        if (n == 1 && sizes && sizes[0] && tool.find('"') == std::string::npos) {
            std::string size = sizes[0];
            // The feature's expression reads "name=value"; only the part before '=' is kept as the
            // name to edit.
            std::string name = size.substr(0, size.find('='));
            // For sense -1 and tool part "screw" the formula becomes -"screw"::t_off, so the
            // offset follows the tool's expression with the hole's sense.
            std::string rhs = std::string(sense > 0 ? "\"" : "-\"") + tool + "\"::t_off";
            if (QX_MODL_edit_feat_exp(feature, name.c_str(), rhs.c_str()) == 0) ZB_MODL_update(0, "");
        }
        QX_free_string_array(n, sizes);
    }
    tag_t sheet = NULL_TAG;
    if (QX_MODL_ask_feat_body(feature, &sheet) != 0 || sheet == NULL_TAG) return;
    int colour = offset_colour();
    // A colour outside 0..216 falls back to 6 here, while dress_thread falls back to 0.
    if (colour < 0 || colour > 216) colour = 6;
    QX_OBJ_set_color(sheet, colour);
    QX_OBJ_set_layer(sheet, layer);
}

// Colours and layers every object of a thread feature: its faces.
void dress_thread(tag_t thread, int layer) {
    int colour = offset_colour();
    if (colour < 0 || colour > 216) colour = 0;
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_feat_faces(thread, &n, &faces) == 0) {
        for (tag_t f : take_tags(n, faces)) {
            QX_OBJ_set_color(f, colour);
            QX_OBJ_set_layer(f, layer);
        }
    }
    QX_OBJ_set_color(thread, colour);
    QX_OBJ_set_layer(thread, layer);
}

// The face a thread of the hole starts from: of the first and the last planar neighbour along its
// edges, the one the tool's clearance face says when there are two, else the first.
tag_t thread_start_face(tag_t face, tag_t tool_component) {
    tag_t first = NULL_TAG, last = NULL_TAG;
    int ne = 0;
    tag_t* edges = nullptr;
    // For each edge only the first planar neighbour other than the hole face counts, because of
    // the break. The first one found stays first, and any later different one overwrites last, so
    // last ends as the final distinct neighbour.
    if (QX_MODL_ask_face_edges(face, &ne, &edges) == 0) {
        for (tag_t edge : take_tags(ne, edges)) {
            int nf = 0;
            tag_t* faces = nullptr;
            if (QX_MODL_ask_edge_faces(edge, &nf, &faces) != 0) continue;
            for (tag_t f : take_tags(nf, faces)) {
                if (f == face || face_type(f) != QX_MODL_PLANAR_FACE) continue;
                if (first == NULL_TAG)
                    first = f;
                else if (f != first)
                    last = f;
                break;
            }
        }
    }
    tag_t start = first;
    if (first != NULL_TAG && last != NULL_TAG) {
        // The clearance test works on occurrences, so both faces are looked up in the first
        // occurrence of their part. When none is found, the prototype faces are passed unchanged.
        tag_t occ_a = first, occ_b = last;
        tag_t part = NULL_TAG;
        QX_MODL_ask_owning_part(first, &part);
        tag_t part_occ = QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
        if (part_occ != NULL_TAG) {
            tag_t oa = QX_ASSEM_find_occurrence(part_occ, first);
            tag_t ob = QX_ASSEM_find_occurrence(part_occ, last);
            if (oa != NULL_TAG) occ_a = oa;
            if (ob != NULL_TAG) occ_b = ob;
        }
        tag_t chosen = NULL_TAG;
        // On failure start stays first; a chosen occurrence is turned back into its prototype face
        // so the thread is built on the same level as the hole face.
        if (zb_pocket_thread_start_face(tool_component, occ_a, occ_b, &chosen) == 0)
            start = QX_ASSEM_is_occurrence(chosen) ? QX_ASSEM_ask_prototype_of_occ(chosen) : chosen;
    }
    return start;
}

// The sizes of a symbolic thread: from the hole's radius, or from the tool part's thread record,
// as the pocket default says.
struct ThreadSizes {
    // The strings own the text that create_symbolic_thread points the host structure at, so they
    // must outlive that call.
    std::string form, major, minor, tapped, pitch, length, callout;
    int length_flag = 0;
};

bool thread_sizes(tag_t tool_component, double radius, ThreadSizes& sizes) {
    int parameter_method = read_pocket_default("KQ_Pocket_ThreadParameterMethod", 0);
    // Default 0 derives sizes from the radius: radius 5 gives major 12, minor and tapped 10 and
    // pitch 0.5, with length_flag 1 and no length or callout.
    if (parameter_method == 0) {
        sizes.form = "Unified";
        sizes.major = ortz::format_f(2.4 * radius);
        sizes.minor = sizes.tapped = ortz::format_f(2 * radius);
        sizes.pitch = ortz::format_f(0.1 * radius);
        sizes.length_flag = 1;
        return true;
    }
    if (parameter_method != 1) return false;
    tag_t tool_part = QX_ASSEM_ask_prototype_of_occ(tool_component);
    int units = 0;
    QX_PART_ask_units(tool_part, &units);
    ZB_thread_dat data{};
    // The empty-form check also catches a zero return that filled nothing, because data starts
    // zeroed.
    if (zb_get_thread_parameters(units, tool_part, 0, nullptr, &data) != 0 || !data.form[0]) return false;
    sizes.form = data.form;
    sizes.major = data.major_dia;
    sizes.minor = data.minor_dia;
    sizes.tapped = data.tap_drill_dia;
    sizes.pitch = data.pitch;
    // The thread is named as the sheet names it; a metric record without a callout is named as a
    // metric callout reads: M, the major diameter, x and the pitch. Sizes made up from the hole's
    // radius name no thread.
    sizes.callout = data.callout;
    const double major = std::atof(data.major_dia), pitch = std::atof(data.pitch);
    // A callout shorter than two characters is replaced for metric records, e.g. major 10 and
    // pitch 1.5 give "M10x1.5".
    if (sizes.callout.size() < 2 && sizes.form == "Metric" && major > 0 && pitch > 0) {
        char made[64];
        std::snprintf(made, sizeof made, "M%gx%g", major, pitch);
        sizes.callout = made;
    }
    // Without a sheet depth the length is left empty and length_flag is set instead.
    if (data.depth[0])
        sizes.length = data.depth;
    else
        sizes.length_flag = 1;
    return true;
}

// The symbolic thread on the hole face; when the host refuses it, once more with the axis reversed,
// and that thread is coloured and layered.
bool create_symbolic_thread(tag_t face, tag_t start, const double axis[3], ThreadSizes& sizes, int layer) {
    QX_MODL_symb_thread_data_t thread{};
    thread.cyl_face = face;
    thread.start_face = start;
    std::memcpy(thread.axis_direction, axis, sizeof thread.axis_direction);
    thread.include_instances = 1;
    thread.rotation = 1;
    thread.length_flag = sizes.length_flag;
    thread.tapered = 0;
    thread.num_starts = 1;
    thread.length = sizes.length.data();
    thread.form = sizes.form.data();
    // These locals and the ThreadSizes strings back the char pointers in thread, which are used by
    // both create calls.
    std::string cut = "CUT", angle = "60";
    thread.method = cut.data();
    thread.callout = sizes.callout.data();
    thread.major_dia = sizes.major.data();
    thread.minor_dia = sizes.minor.data();
    thread.tapped_dia = sizes.tapped.data();
    thread.pitch = sizes.pitch.data();
    thread.angle = angle.data();
    tag_t feature = NULL_TAG;
    if (QX_MODL_create_symb_thread(&thread, &feature) == 0) return true;
    // The retry flips the axis inside the same structure, so every other field of the first
    // attempt is kept.
    for (double& d : thread.axis_direction)
        d = -d;
    if (QX_MODL_create_symb_thread(&thread, &feature) != 0) return false;
    dress_thread(feature, layer);
    return true;
}

// Threads one hole face. false ends the thread cut.
bool thread_face(tag_t face, tag_t tool_component, int method, int layer) {
    double axis[3] = {0, 0, 1}, radius = 0;
    int sense = 1;
    // When the face is not cylindrical the query fails, leaving axis +Z, radius 0 and sense 1.
    face_cylinder(face, axis, &radius, &sense);
    tag_t start = thread_start_face(face, tool_component);
    // Only the symbolic method needs a start face; the offset method goes on without one.
    if (start == NULL_TAG && method == 1) {
        const char* line = QX_MSG_translate("No valid start face was found to create symbolic thread.");
        QX_UI_information_dialog(QX_MSG_translate("Information"), 1, &line);
        // Marking ZB_SCREW_EXIST 0 makes zb_pocket_create_threads skip this face on later calls.
        give_up(face);
        return false;
    }

    if (method == 2) {
        make_offset_face(face, radius, sense, tool_component, layer);
        QX_ATTR_assign_integer(face, "ZB_SCREW_EXIST", 1);
        return true;
    }
    // Any method other than 1 or 2 leaves the face untouched and unmarked, and the cut goes on.
    if (method != 1) return true;

    ThreadSizes sizes;
    if (!thread_sizes(tool_component, radius, sizes) ||
        !create_symbolic_thread(face, start, axis, sizes, layer)) {
        QX_UI_set_prompt(QX_MSG_translate("Failed to create symbolic thread"));
        char line[512];
        std::snprintf(
            line, sizeof line,
            "Thread parameters of the tool component %s don't match what are needed to create symbolic "
            "thread.\nCheck and update standard part database or pocket default setting.\n",
            tool_part_name(tool_component).c_str());
        QX_LOG_write_line(line);
        give_up(face);
        return false;
    }
    QX_ATTR_assign_integer(face, "ZB_SCREW_EXIST", 1);
    return true;
}

} // namespace

int zb_get_thread_parameters(int units, tag_t part, int given, const char* form_text, ZB_thread_dat* data) {
    if (part == NULL_TAG || data == nullptr) return -1;
    // Both expressions must exist before any part is switched, so a tool without them costs no
    // context change.
    if (!has_expression(part, "SCREW_DIA") || !has_expression(part, "THREAD_PITCH")) return -1;
    int project_unit = zb_ask_proj_unit();
    double dia = 0, pitch = 0;
    {
        ortz::PartGuard context;
        // The work part is set when the part's units match the project unit, else the displayed
        // part; rc is ignored, so evaluation is tried either way.
        int rc = units == project_unit ? ASSY_set_work_part(part) : PART_set_displayed_part(part);
        (void)rc;
        if (!evaluate_size(part, "SCREW_DIA", &dia) || !evaluate_size(part, "THREAD_PITCH", &pitch))
            return -1;
    }
    int app = KVLSHARE_get_wizard_type();
    std::string path = thread_sheet_path(app);
    if (path.empty()) return -1;

    std::string form;
    // When given is set, form_text is used as it is, and a null one gives an empty form. Otherwise
    // default 1 means Metric, 2 follows the part units (inch gives Unified, others Metric), and
    // anything else Unified.
    if (given) {
        form = form_text ? form_text : "";
    } else {
        bool failed = false;
        int choice = read_pocket_default("KQ_Pocket_ThreadForm", 0, &failed);
        if (failed) return -1;
        if (choice == 1)
            form = "Metric";
        else if (choice == 2)
            form = units == QX_PART_UNITS_INCH ? "Unified" : "Metric";
        else
            form = "Unified";
    }
    // Read sizes are converted to the project unit: a Unified sheet holds inches, so an mm project
    // multiplies by 25.4, and an inch project with a Metric sheet divides by 25.4.
    double factor = 1.0;
    if (project_unit == QX_PART_UNITS_MM && form == "Unified")
        factor = kInch;
    else if (project_unit == QX_PART_UNITS_INCH && form == "Metric")
        factor = 0.03937007874015748;

    // The part's sizes are looked up in the sheet's own unit.
    double key_factor = 1.0;
    // For example, a 6.35 mm screw looked up in the Unified sheet becomes 0.25 before format_f,
    // matching the sheet's inch keys.
    if (units == QX_PART_UNITS_MM && form == "Unified")
        key_factor = 1 / kInch;
    else if (units == QX_PART_UNITS_INCH && form == "Metric")
        key_factor = kInch;
    std::string dia_text = ortz::format_f(dia * key_factor), pitch_text = ortz::format_f(pitch * key_factor);

    sheet_table table{};
    std::string spec = path + "::" + form;
    if (ORTZSHARE_read_spreadsheet(app, spec.c_str(), &table) != 0) return -1;
    // The destructor frees the table on every return after a successful read.
    struct Release {
        sheet_table* t;
        ~Release() { sheet_release_memo(t); }
    } release{&table};

    // When no record is found at all, the result is 0 and *data is left as it was, unlike the
    // other failures.
    if (sheet_search_record(&table, "FIND>=ZB_ALL_RECORD", nullptr, nullptr) <= 0) return 0;
    char** fields = nullptr;
    int n_fields = sheet_get_field_name_list(&table, &fields);
    if (n_fields < 2) {
        zb_free_str_list(&fields);
        return -1;
    }
    // The first two columns are the keys: diameter, then pitch.
    std::string first = fields[0], second = fields[1];
    zb_free_str_list(&fields);
    // The sizes are numbers printed by this function, so they cannot carry operators.
    std::string both = first + "==" + dia_text + " && " + second + "==" + pitch_text;
    // An exact diameter-and-pitch match is tried first, then the diameter alone; a miss on both
    // fails.
    if (sheet_search_record(&table, both.c_str(), nullptr, nullptr) <= 0) {
        std::string one = first + "==" + dia_text;
        if (sheet_search_record(&table, one.c_str(), nullptr, nullptr) <= 0) return -1;
    }
    ZB_thread_dat out{};
    ortz::copy_text(out.form, form);
    ortz::copy_text(out.callout, record_size(table, "CALLOUT", 1.0));
    ortz::copy_text(out.major_dia, record_size(table, "MAJOR_DIA", factor));
    ortz::copy_text(out.minor_dia, record_size(table, "MINOR_DIA", factor));
    ortz::copy_text(out.pitch, record_size(table, "PITCH", factor));
    ortz::copy_text(out.tap_drill_dia, record_size(table, "TAP_DRILL_DIA", factor));
    ortz::copy_text(out.shaft_dia, record_size(table, "SHAFT_DIA", factor));
    ortz::copy_text(out.depth, record_size(table, "DEPTH", factor));
    *data = out;
    return 0;
}

int zb_check_thread_attribute(tag_t body) {
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_body_faces(body, &n, &faces) != 0) return -1;
    int result = 0;
    // Only cylindrical faces with the attribute count. The last value seen is returned unless a 1
    // stops the scan, so 0 means none was flagged.
    for (tag_t face : take_tags(n, faces)) {
        if (face_type(face) != QX_MODL_CYLINDRICAL_FACE) continue;
        bool found = false;
        int value = int_attribute(face, "KQ_HOLE_THREAD", &found);
        if (!found) continue;
        result = value;
        if (value == 1) break;
    }
    return result;
}

int zb_pocket_thread_start_face(tag_t tool_component, tag_t candidate1, tag_t candidate2, tag_t* start) {
    if (start == nullptr) return -1;
    // Clearance faces are looked for on the first body of the tool prototype's "FALSE" reference
    // set.
    tag_t body = false_body_of_part(QX_ASSEM_ask_prototype_of_occ(tool_component));
    if (body == NULL_TAG) return -1;
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_body_faces(body, &n, &faces) != 0) return -1;
    std::vector<tag_t> tool_faces = take_tags(n, faces);
    if (tool_faces.empty()) return -1;
    double p1[3], n1[3], p2[3], n2[3];
    // Candidate normals and points are compared in absolute coordinates, which is why candidates
    // are passed as occurrences when possible.
    if (!face_middle(candidate1, p1, n1) || !face_middle(candidate2, p2, n2)) return -1;
    for (tag_t clearance : tool_faces) {
        int type = 0;
        if (QX_ATTR_find_attribute(clearance, QX_ATTR_any, "KQ_HOLE_SHCS_CLR", &type) != 0 || type == 0)
            continue;
        int ne = 0;
        tag_t* edges = nullptr;
        if (QX_MODL_ask_face_edges(clearance, &ne, &edges) != 0) continue;
        for (tag_t edge : take_tags(ne, edges)) {
            int nf = 0;
            tag_t* edge_faces = nullptr;
            if (QX_MODL_ask_edge_faces(edge, &nf, &edge_faces) != 0) continue;
            for (tag_t f : take_tags(nf, edge_faces)) {
                // A neighbour of a clearance face is measured only as an occurrence in the tool
                // component, so it lies in the same coordinates as the candidates.
                tag_t occ = QX_ASSEM_find_occurrence(tool_component, f);
                if (occ == NULL_TAG) continue;
                double q[3], nq[3];
                if (!face_middle(occ, q, nq) || !ortz::parallel3(nq, n1, ortz::tol::kParallel, false))
                    continue;
                *start = plane_distance(p1, q, nq) < plane_distance(p2, q, nq) ? candidate1 : candidate2;
                return 0;
            }
        }
    }
    return -1;
}

int zb_pocket_create_threads(tag_t feature, tag_t tool_component, int method) {
    if (feature == NULL_TAG) return -1;
    tag_t body = NULL_TAG;
    if (QX_MODL_ask_feat_body(feature, &body) != 0 || body == NULL_TAG) return -1;
    int colour = 0, layer = 1, blanked = 0;
    // Threads and offset sheets go on the layer of the pocketed body, layer 1 when the display
    // query fails.
    QX_MODL_ask_body_display(body, &colour, &layer, &blanked);
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_feat_faces(feature, &n, &faces) != 0) return -1;
    std::vector<tag_t> list = take_tags(n, faces);
    if (list.empty()) return -1;
    for (tag_t face : list) {
        if (face_type(face) != QX_MODL_CYLINDRICAL_FACE) continue;
        bool found = false;
        if (int_attribute(face, "KQ_HOLE_THREAD", &found) != 1 || !found) continue;
        int exist = int_attribute(face, "ZB_SCREW_EXIST", &found);
        // A face already threaded (1) or given up (0) is not done again; any other value is
        // treated as not yet tried.
        if (found && (exist == 0 || exist == 1)) continue;
        // A false result stops the remaining faces, yet the function still returns 0.
        if (!thread_face(face, tool_component, method, layer)) break;
    }
    return 0;
}
