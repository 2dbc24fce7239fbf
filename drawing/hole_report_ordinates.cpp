// Ordinate origins, margins and dimensions of hole reports, hole wall colours, and the lookups of a
// report: its table from a section, its ordinate origin, where a note goes, and what a category
// header says.
#include "ortzcomint/drafting.h"
#include "ortzcomint/hole_report.h"

#include "core/text_copy.h"
#include "drawing/hole_report_topology.h"
#include "drawing/hole_report_view_units.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/kq_hole.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/view.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using namespace ortz::hr;

namespace {

// A string attribute of an object, with the read's status; *found false when it is missing or of
// another type.
int string_attribute(tag_t object, const char* title, std::string& value, bool& found) {
    // found is cleared first so that every early exit, a failed read included, leaves it false;
    // value is changed only when a string was actually read.
    found = false;
    QX_ATTR_value_t read{};
    int rc = QX_ATTR_read_value(object, title, QX_ATTR_string, &read);
    if (rc == 0 && read.type == QX_ATTR_string && read.string != nullptr) {
        value = read.string;
        found = true;
    }
    QX_free(read.string);
    return rc;
}

} // namespace

namespace ortz::hr {

// Finds where "Hole ID" and "Main Diameter" stand among the host's hole description entries. A
// name that is not found leaves its position at 0, and a name listed twice keeps the later index.
// The loop stops at the first failed read, and that read's code is returned.
int description_positions(int& id_position, int& diameter_position) {
    id_position = diameter_position = 0;
    int count = 0;
    int rc = QX_KQ_ask_num_hole_desc(&count);
    for (int i = 0; rc == 0 && i < count; ++i) {
        char name[133] = "", variable[133] = "";
        rc = QX_KQ_ask_ith_hole_desc(i, name, variable);
        if (rc != 0) break;
        if (std::strcmp(name, "Hole ID") == 0) id_position = i;
        if (std::strcmp(name, "Main Diameter") == 0) diameter_position = i;
    }
    return rc;
}

// Splits on any run of whitespace, so "H1  12.5\tTHRU" gives three tokens, and empty or all-blank
// text gives none.
std::vector<std::string> blank_tokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string token; in >> token;)
        out.push_back(token);
    return out;
}

// The number from the first digit of a token on; false when it holds no digit.
bool number_from_first_digit(const std::string& token, double& value) {
    // Everything before the first digit is skipped, a point included: "D12.5" gives 12.5, while
    // "R.5" gives 5.
    size_t at = token.find_first_of("0123456789");
    if (at == std::string::npos) return false;
    value = std::strtod(token.c_str() + at, nullptr);
    return true;
}

} // namespace ortz::hr

extern "C" {

int KQ_HR_create_ordinate_origin(const tag_t objects[2], tag_t view, int assoc_type, int assoc_modifier,
                                 const char* name, tag_t* origin) {
    // The two defining objects and the caller's association type and modifier pass straight
    // through, and the new origin's tag comes back in *origin.
    return QX_DRF_create_ordorigin(objects[0], objects[1], view, assoc_type, assoc_modifier, 1, 2, 1, name,
                                   origin);
}

int KQ_HR_create_ordinate_margin(tag_t origin, tag_t, tag_t* first_margin, tag_t* second_margin) {
    *first_margin = *second_margin = 0;
    double point[3];
    // The origin's position is asked only as a check that the origin answers; the point is not
    // used. A failure here is returned before any margin is made.
    if (int rc = ANN_ask_origin(origin, point)) return rc;
    // One margin is made with 1 and then one with 2. If the first fails, the second is never
    // tried; if the second fails, the first still exists.
    if (int rc = QX_DRF_create_ordmargin(origin, 1, 5, 0.0, first_margin)) return rc;
    return QX_DRF_create_ordmargin(origin, 2, 5, 0.0, second_margin);
}

int KQ_HR_create_ordinate_dim(tag_t edge, tag_t view, tag_t origin, const double text_position[3],
                              tag_t* first_dimension, tag_t* second_dimension) {
    *first_dimension = *second_dimension = 0;
    // A missing edge, view or origin returns 0 with both outputs zero. So does an edge that is
    // neither circular nor elliptical. The return code alone therefore does not tell a skipped
    // edge from a dimensioned one.
    if (edge == 0 || view == 0 || origin == 0) return 0;
    int type = 0;
    if (QX_MODL_ask_edge_type(edge, &type) != 0) return 0;
    if (type != QX_MODL_CIRCULAR_EDGE && type != QX_MODL_ELLIPTICAL_EDGE) return 0;
    // The host measures ordinate dimensions from a margin of the origin.
    tag_t x_margin = 0, y_margin = 0;
    // Each call makes a fresh pair of margins on the origin. The edge's centre is then measured
    // from the first margin with 1 and from the second with 2, and both dimensions share one text
    // position.
    if (int rc = KQ_HR_create_ordinate_margin(origin, view, &x_margin, &y_margin)) return rc;
    QX_DRF_object_t centre{edge, view, 2, 0};
    if (int rc = QX_DRF_create_orddim(x_margin, 1, &centre, nullptr, text_position, first_dimension))
        return rc;
    return QX_DRF_create_orddim(y_margin, 2, &centre, nullptr, text_position, second_dimension);
}

int hole_report_set_hole_color(tag_t view, int count, const KQ_DR_HR_hole_info_t* records) {
    // Empty or missing input returns 1 before any face is coloured.
    if (count <= 0 || records == nullptr) return 1;
    int status = 0;
    // The outer loop ends at the first failure. Status is also checked before each face, so a
    // failed edge_faces or face test ends that edge's faces as well.
    for (int i = 0; i < count && status == 0; ++i) {
        std::vector<tag_t> faces;
        status = edge_faces(records[i].start_edge, faces);
        for (tag_t face : faces) {
            int type = 0, hollow = 0;
            if (status != 0) break;
            status = face_type(face, type);
            // Faces other than cylinders and cones are skipped; only faces that
            // hole_report_check_is_hollow calls hollow get colour 4.
            if (status != 0 || !is_cyl_or_cone(type)) continue;
            status = hole_report_check_is_hollow(face, &hollow);
            if (status == 0 && hollow) status = QX_MODL_set_face_color(face, 4);
        }
    }
    // The view is updated on its drawing only when every face was handled without error.
    if (status != 0) return status;
    tag_t drawing = 0;
    if (int rc = QX_DRAW_ask_drawing_of_view(view, &drawing)) return rc;
    return QX_DRAW_update_one_view(drawing, view);
}

int get_tabnote_tag_from_section(tag_t section, tag_t* tabular_note) {
    *tabular_note = 0;
    std::string handle;
    bool found = false;
    int rc = string_attribute(section, "HOLE REPORT HANDLE", handle, found);
    // Returns -1 when the section has no string attribute of this title, whatever the read's code
    // was.
    if (!found) return -1;
    if (QX_OBJ_ask_tag_of_handle(handle.c_str(), tabular_note) != 0 || *tabular_note == 0) {
        *tabular_note = 0;
        return -1;
    }
    // found is set only when the read returned 0, so a resolved table always returns 0 here.
    return rc;
}

int kq_hr_ask_report_origin(tag_t object, double point[3], bool* found) {
    *found = false;
    std::string handle;
    bool has = false;
    string_attribute(object, "ORIGIN HANDLE", handle, has);
    tag_t origin = 0;
    // A missing attribute, an unresolved handle or an origin that is no longer alive all give 0
    // with *found false; only a failed position read returns an error.
    if (!has || QX_OBJ_ask_tag_of_handle(handle.c_str(), &origin) != 0 || origin == 0 ||
        QX_OBJ_ask_status(origin) != QX_OBJ_ALIVE) {
        return 0;
    }
    int rc = ANN_ask_origin(origin, point);
    *found = rc == 0;
    return rc;
}

int get_note_origin(double h, tag_t object, tag_t view, double point[3], bool* found) {
    double origin[3] = {0, 0, 0};
    if (int rc = kq_hr_ask_report_origin(object, origin, found)) return rc;
    // Without a report origin, the note is placed relative to zero.
    if (!*found) origin[0] = origin[1] = origin[2] = 0;
    double scale = 1;
    if (int rc = QX_VIEW_ask_scale(view, &scale)) return rc;
    double f = KQ_DR_UI_part_to_drawing_factor(view);
    // point arrives in part units and is turned into drawing units by the factor, scaled by the
    // view, moved by the report origin and offset by half of h, scaled. For example, point (20,10)
    // with factor 1, scale 2, origin (100,50,0) and h 4 becomes (144,74,4); the incoming z is not
    // used.
    point[0] = point[0] / f * scale + origin[0] + h / 2 * scale;
    point[1] = point[1] / f * scale + origin[1] + h / 2 * scale;
    point[2] = origin[2] + h / 2 * scale;
    return 0;
}

int get_hole_category_id_and_dia(const char* text, char identifier[133], double* diameter) {
    identifier[0] = '\0';
    *diameter = 0;
    int id_position = 0, diameter_position = 0;
    int rc = description_positions(id_position, diameter_position);
    std::vector<std::string> tokens = blank_tokens(text != nullptr ? text : "");
    // The identifier is copied only when the text has a token at its position, and copy_text
    // limits it to the 133-byte buffer.
    if (id_position < static_cast<int>(tokens.size())) ortz::copy_text(identifier, 133, tokens[id_position]);
    // When both positions are equal, as when neither description name was found and both stay 0,
    // the diameter stays 0 and the identifier token is not read as a number. For example, "A 12.5"
    // with positions 0 and 1 gives "A" and 12.5.
    if (diameter_position != id_position && diameter_position < static_cast<int>(tokens.size()))
        number_from_first_digit(tokens[diameter_position], *diameter);
    // The code of the description lookup is returned, even though the text was still split using
    // whatever positions were found.
    return rc;
}

bool is_valid_hole_report(tag_t object) {
    int type = 0;
    // True only when the object carries an attribute titled "HOLE REPORT" of null type.
    return QX_ATTR_find_attribute(object, QX_ATTR_null, "HOLE REPORT", &type) == 0 && type == QX_ATTR_null;
}

} // extern "C"
