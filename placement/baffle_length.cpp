// The length of a cooling baffle, measured against the trim sheet, and its clearance dialog.
#include "ortzcomint/baffle_length.h"

#include "dialog_values.h"
#include "placement_common.h"
#include "smart_common.h"

#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/tolerances.h"
#include "ortzcomint/cooling_checks.h"
#include "ortzcomint/smart_points.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/services.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ortz::placement;

namespace {

// Clearance used for a direction when KQ_BAFFLE_ATTR lacks that field; read_attribute falls back
// to it one field at a time.
constexpr double kDefaultClearance = 0.25;
// Returned by zb_adjust_baffle_length_core when the trim sheet does not cut the linked baffle
// body. zb_adjust_baffle_length turns it into -2 without a further message, because the core has
// already shown one.
constexpr int kNotIntersecting = -3;

// The occurrence being measured while zb_adjust_baffle_length runs (0: the prototype's first
// occurrence in the displayed part).
tag_t g_measured = NULL_TAG;

// The dialog's memory while the library is loaded.
double g_axial = -1.0;
// Both clearances start at -1, which ZB_COOL_const_cb reads as not yet set and replaces with the
// customer defaults. After an OK they hold the last values entered, so the next dialog opens with
// them.
double g_radial = -1.0;
// Trim-sheet side picked in the dialog: 0 for the core sheet and 1 for the cavity sheet, the same
// as the side argument of zb_adjust_baffle_length_core. Only the radio callback updates it.
int g_side = 0;

// Side and clearances parsed from the KQ_BAFFLE_ATTR string of a baffle part. When present is
// true, zb_adjust_baffle_length_core skips the dialog and uses these values.
struct Attribute {
    bool present = false;
    int side = 0;
    double axial = kDefaultClearance;
    double radial = kDefaultClearance;
};

// Parses the 'side*axial*radial' string that zb_adjust_baffle_length_core writes. For example,
// 'CAVITY_SEED_SHEET*0.300000*0.500000' gives side 1, axial 0.3 and radial 0.5. Any text before
// the first '*' other than CORE_SEED_SHEET counts as side 1. An empty or absent field keeps 0.25.
Attribute read_attribute(tag_t part) {
    Attribute a;
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // A failed query and a missing attribute both give the defaults with present false.
    if (QX_ATTR_ask_string(part, "KQ_BAFFLE_ATTR", value, &found) != 0 || !found) return a;
    a.present = true;
    std::string text = value;
    std::size_t first = text.find('*');
    a.side = text.substr(0, first) == "CORE_SEED_SHEET" ? 0 : 1;
    if (first != std::string::npos) {
        std::size_t second = text.find('*', first + 1);
        std::string axial =
            text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (!axial.empty()) a.axial = std::atof(axial.c_str());
        // The radial field is read only when something follows the second '*'. atof gives 0 for a
        // field that does not start with a number.
        if (second != std::string::npos && second + 1 < text.size())
            a.radial = std::atof(text.c_str() + second + 1);
    }
    return a;
}

// Tag of the named expression in part, or NULL_TAG when the lookup fails.
tag_t expression(tag_t part, const char* name) {
    tag_t exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(part, name, &exp) != 0) return NULL_TAG;
    return exp;
}

// Definition text of an expression, or an empty string for NULL_TAG or a failed query. Callers use
// the empty result to tell a missing HOLE_n_DIA from a present one.
std::string definition(tag_t exp) {
    char* text = nullptr;
    if (exp == NULL_TAG || QX_EXP_ask_definition(exp, &text) != 0) return "";
    return take_text(text);
}

// Applies an expression assignment to the current work part, so callers set the work part first.
// Answers the library's return code.
int edit(const std::string& assignment) {
    return QX_EXP_edit_with_text(assignment.c_str());
}

// Formats one string and one double into a 512-byte buffer; snprintf cuts any longer output.
std::string formatted(const char* format, const std::string& text, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, text.c_str(), value);
    return buffer;
}

// "%f" of a value, cut two digits after the decimal point (36.878900 -> 36.87).
std::string cut_two_digits(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    std::string text = buffer;
    std::size_t dot = text.find('.');
    // Truncates rather than rounds: 19.999 gives 19.99.
    if (dot != std::string::npos && text.size() > dot + 3) text.resize(dot + 3);
    return text;
}

// Writes the 4x4 transform of the baffle's occurrence: the given occurrence, or else the
// prototype's first occurrence in the displayed part. With no occurrence it writes the identity
// and still answers true, so callers see the origin as the position.
bool placement_of(tag_t baffle, double transform[4][4]) {
    tag_t occ = QX_ASSEM_is_part_occurrence(baffle)
                    ? baffle
                    : QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), baffle);
    if (occ == NULL_TAG) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                transform[i][j] = i == j ? 1 : 0;
        return true;
    }
    return QX_ASSEM_ask_transform_of_occ(occ, transform) == 0;
}

// Other copies of the baffle's part in the displayed assembly (not the one measured).
int other_copies(tag_t prototype, tag_t measured) {
    int n = 0;
    tag_t* occs = nullptr;
    QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), prototype, &n, &occs);
    int others = 0;
    // Every occurrence of the prototype under the displayed part counts except measured.
    for (int i = 0; i < n; ++i)
        if (occs[i] != measured) ++others;
    QX_free(occs);
    return others;
}

// The copies of one part share its MAX_LENGTH: a copy measured longer than the length the others
// had keeps the shorter one (else the others would pierce the parting surface), and a copy that
// needs another length than its siblings is told about.
void keep_shortest_for_copies(tag_t prototype, tag_t measured, double before) {
    // Nothing is shared when the measured copy is a prototype or has no siblings. Example: before
    // 20.00 and now 22.50 give kept 20.00, which is written back. Before 20.00 and now 18.30 give
    // kept 18.30, which is already in place, so only the message follows.
    if (!QX_ASSEM_is_part_occurrence(measured) || other_copies(prototype, measured) == 0) return;
    tag_t max_length = expression(prototype, "MAX_LENGTH");
    double now = 0;
    // A difference under 0.005 counts as the same length, which covers values cut to two decimals.
    if (max_length == NULL_TAG || QX_EXP_ask_value(max_length, &now) != 0 || std::abs(now - before) < 0.005)
        return;
    double kept = std::min(now, before);
    if (kept != now) {
        WorkPart work;
        // The shorter length goes into the prototype as work part. The model update runs only if
        // both steps succeed.
        if (work.set_work(prototype) == 0 && edit("MAX_LENGTH=" + cut_two_digits(kept)) == 0)
            ZB_MODL_update(0, "");
    }
    // The message is shown whenever the lengths differ, whichever copy got the shorter one.
    char text[QX_NAME_BUFSIZE * 3];
    std::snprintf(
        text, sizeof text,
        QX_MSG_translate("The copies of the baffle %s need different lengths (%g and %g): they share "
                         "one, MAX_LENGTH=%g, the shorter."),
        ortz::part_simple_name(prototype).c_str(), before, now, kept);
    uc1601(text, 1);
}

} // namespace

// Constructor callback that fills the dialog from the remembered side and clearances. Customer
// defaults are read only while a clearance still holds its -1 start value, so values entered
// earlier in the session win.
extern "C" int ZB_COOL_const_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    int app = KVLSHARE_get_wizard_type();
    if (std::abs(g_axial + 1.0) < ortz::tol::kWholeRatio)
        ORTZSHARE_get_customer_default(app, "KQ_CoolingBaffleAxialClearance", 0, ORTZSHARE_CD_DOUBLE,
                                       &g_axial);
    if (std::abs(g_radial + 1.0) < ortz::tol::kWholeRatio)
        ORTZSHARE_get_customer_default(app, "KQ_CoolingBaffleRadialClearance", 0, ORTZSHARE_CD_DOUBLE,
                                       &g_radial);
    select_item_entry(dialog_id, "RADIO_0", g_side);
    set_item_real(dialog_id, "REAL_1", g_axial);
    set_item_real(dialog_id, "REAL_2", g_radial);
    return 0;
}

// OK callback. It reads the three items, starting from the remembered values so that a failed read
// keeps them. It stores the clearances in the globals and copies all three values into the
// BaffleData that zb_get_baffle_adjust_data passes as client data.
extern "C" int ZB_COOL_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    BaffleData* data = static_cast<BaffleData*>(client_data);
    int side = g_side;
    double axial = g_axial, radial = g_radial;
    ask_item_int(dialog_id, "RADIO_0", &side);
    ORTZSHARE_UI_ask_item_double(dialog_id, "REAL_1", &axial);
    ORTZSHARE_UI_ask_item_double(dialog_id, "REAL_2", &radial);
    g_axial = axial;
    g_radial = radial;
    if (data != nullptr) {
        data->axial_clearance = axial;
        data->radial_clearance = radial;
        data->side = side;
    }
    return 1;
}

// ZB_COOL_apply_cb is one of the library's shared keep-open callbacks (drawing/).
extern "C" int ZB_COOL_set_axial_clearance_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return 0;
}
extern "C" int ZB_COOL_set_radial_clearance_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return 0;
}

// Keeps g_side in step with the radio button as the user changes it. When no callback session can
// be opened, the change is not recorded here.
extern "C" int ZB_COOL_Surface_side_change(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 0;
    ask_item_int(dialog_id, "RADIO_0", &g_side);
    ORTZSHARE_callback_session_close();
    return 0;
}

// Runs the clearance dialog with data as client data, so ZB_COOL_ok_cb fills it. The dialog's
// answer goes to response, and zb_adjust_baffle_length_core goes on only when that answer is 2.
extern "C" int zb_get_baffle_adjust_data(BaffleData* data, int* response) {
    if (response != nullptr) *response = 0;
    // Without a session the dialog cannot run: a failure, not a success with no answer.
    if (ORTZSHARE_callback_session_open() != 0) return -1;
    // Callback table: constructor, OK and apply on the dialog, activate on the two real fields,
    // value-changed on the radio, then the end-of-table entry.
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, ZB_COOL_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, ZB_COOL_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, ZB_COOL_apply_cb},
        {"REAL_1", QX_STYLER_ACTIVATE_REASON, 0, ZB_COOL_set_axial_clearance_cb},
        {"REAL_2", QX_STYLER_ACTIVATE_REASON, 0, ZB_COOL_set_radial_clearance_cb},
        {"RADIO_0", QX_STYLER_VALUE_CHANGED_REASON, 0, ZB_COOL_Surface_side_change},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int answer = 0;
    // 7 is the number of table entries, the end marker included.
    int rc = QX_STYLER_create_dialog("zb_cool_baffle_ui.dlg", table, 7, data, &answer);
    // A failure is shown in the status line and its code is returned. The session is closed in
    // either case.
    if (rc != 0) QX_UI_set_status(fail_text(rc).c_str());
    if (response != nullptr) *response = answer;
    ORTZSHARE_callback_session_close();
    return rc;
}

// Measures one baffle prototype against a trim sheet and writes MAX_LENGTH. It stretches the
// baffle and widens its holes, then links the first FALSE body into the trim part and intersects
// it with the core or cavity sheet. MAX_LENGTH becomes the Z distance between the body's end and
// the section's end, minus the axial clearance. Answers 0, the work part's code, -1, -2 for a
// cancelled dialog or negative clearance, or kNotIntersecting.
extern "C" int zb_adjust_baffle_length_core(tag_t prototype, int attribute_present, int side, int direction,
                                            double axial, double radial) {
    WorkPart work;
    // A work part that cannot be set is reported, and its code is returned before anything is
    // edited.
    if (int rc = work.set_work(prototype)) {
        kq_so_display_message(rc);
        return rc;
    }
    std::vector<tag_t> bodies = kq_std_ask_false_bodies(prototype, false);
    if (bodies.empty()) return -1;
    tag_t max_length = expression(prototype, "MAX_LENGTH");
    double kept = 0;
    // kept is the length before measuring; put_back restores it on every failure after the
    // temporary edits.
    if (max_length == NULL_TAG || QX_EXP_ask_value(max_length, &kept) != 0) return -1;

    tag_t trim = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_TRIM_PART", &trim) != 0 || trim == NULL_TAG) return -1;
    int load_state = 0;
    // A trim part whose load state reads 2 is loaded fully before its sheets are searched by name.
    if (QX_PART_ask_load_state(trim, &load_state) == 0 && load_state == 2) QX_PART_load_fully(trim);
    // Without a stored attribute, the side and clearances come from the dialog, which opens with
    // the values passed in.
    if (!attribute_present) {
        BaffleData data{axial, radial, side};
        int response = 0;
        if (zb_get_baffle_adjust_data(&data, &response) != 0 || response != 2) return -2;
        // A negative clearance would make the baffle longer than the way to the parting surface.
        if (data.axial_clearance < 0 || data.radial_clearance < 0) return -2;
        side = data.side;
        axial = data.axial_clearance;
        radial = data.radial_clearance;
    }
    // Checked here so that a side from either the attribute or the dialog is validated before it
    // picks a sheet.
    if (side != 0 && side != 1) return -1;
    tag_t sheet_feature = NULL_TAG, sheet = NULL_TAG;
    QX_OBJ_cycle_by_name_and_type(trim, side == 0 ? "CORE_TRIM_SHEET" : "CAVITY_TRIM_SHEET",
                                  QX_MODL_FEATURE_TYPE, &sheet_feature);
    if (sheet_feature == NULL_TAG || QX_MODL_ask_feat_body(sheet_feature, &sheet) != 0 || sheet == NULL_TAG)
        return -1;

    // Long enough to cross the sheet, and wider by the radial clearance, while measuring.
    if (edit("MAX_LENGTH=40") != 0) return -1;
    ZB_MODL_update(0, "");
    // units starts at 1 and is read from the prototype, then from the ZB_TOP part when one is set.
    // It only decides the extra length added below.
    int units = 1;
    QX_PART_ask_units(prototype, &units);
    tag_t project = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_TOP", &project) == 0 && project != NULL_TAG)
        QX_PART_ask_units(project, &units);
    std::string length_text = definition(max_length);
    // MAX_LENGTH's definition is extended by 2000 when units is 1 and by 100 otherwise; this
    // edit's return code is not checked.
    edit(length_text + (units == 1 ? "+2000" : "+100"));
    std::string hole1 = definition(expression(prototype, "HOLE_1_DIA"));
    std::string hole2 = definition(expression(prototype, "HOLE_2_DIA"));
    // Each hole diameter grows by twice the radial clearance, one clearance on each side. The
    // original definitions stay in hole1 and hole2 so they can be edited back.
    if (!hole1.empty()) edit(formatted("%s+2*%f", hole1, radial));
    if (!hole2.empty()) edit(formatted("%s+2*%f", hole2, radial));
    ZB_MODL_update(0, "");

    // Undo for failures: make the prototype the work part, set MAX_LENGTH back to its old value,
    // restore the hole definitions, delete the linked feature when one was made, then update the
    // model.
    auto put_back = [&](tag_t link) {
        work.set_work(prototype);
        edit(formatted("%s=%f", "MAX_LENGTH", kept));
        if (!hole1.empty()) edit(hole1);
        if (!hole2.empty()) edit(hole2);
        if (link != NULL_TAG) QX_MODL_delete_features(1, &link);
        ZB_MODL_update(0, "");
    };

    // The linked body is made in the trim part, where the sheet is, so the intersection runs
    // between bodies of one part.
    work.set_work(trim);
    tag_t body_part = NULL_TAG;
    QX_MODL_ask_owning_part(bodies[0], &body_part);
    // The copy being measured where it stands; without one, the part's first occurrence.
    tag_t context = g_measured != NULL_TAG && QX_ASSEM_ask_prototype_of_occ(g_measured) == body_part
                        ? g_measured
                        : QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), body_part);
    tag_t link = NULL_TAG;
    // A failed link leaves nothing to delete, so put_back gets NULL_TAG.
    if (int rc = QX_MODL_create_linked_body(bodies[0], context, nullptr, 0, &link)) {
        ORTZSHARE_printf("ortzcom_std_cool_adjust_baffle: QX_MODL_create_linked_body: %s\n",
                         fail_text(rc).c_str());
        put_back(NULL_TAG);
        return -1;
    }
    tag_t linked = NULL_TAG, section = NULL_TAG;
    QX_MODL_ask_feat_body(link, &linked);
    int rc = QX_MODL_intersect_sheet_body(sheet, linked, &section);
    if (rc != 0) {
        QX_DISP_set_display(1);
        // An empty intersection is the only error answered with kNotIntersecting. Any other
        // intersection error answers -1 after its own message.
        if (rc == QX_MODL_ERR_BOOLEAN_EMPTY) {
            uc1601(QX_MSG_translate(
                       "The added cooling part dose not intersect the parting surface.\n The original "
                       "hole length will be kept."),
                   1);
            // The sheet does not reach the baffle (it stands outside it): its length is not fitted
            // to the parting surface, and it may run through it. Told with where and how long.
            double at[3] = {0, 0, 0}, t[4][4];
            // The position shown is the translation column of the measured copy's transform, or of
            // the prototype's first occurrence. It is the origin when neither is found.
            if (placement_of(g_measured != NULL_TAG ? g_measured : prototype, t))
                for (int k = 0; k < 3; ++k)
                    at[k] = t[k][3];
            char text[QX_NAME_BUFSIZE * 3];
            std::snprintf(text, sizeof text,
                          QX_MSG_translate(
                              "The trim sheet does not cut the baffle %s at (%g, %g, %g): its length "
                              "MAX_LENGTH=%g is not fitted to the parting surface and may run through it."),
                          ortz::part_simple_name(prototype).c_str(), at[0], at[1], at[2], kept);
            uc1601(text, 1);
            put_back(link);
            return kNotIntersecting;
        }
        uc1601(QX_MSG_translate(
                   "errors are found when doing intersection.\nplease check whether the parting surface "
                   "intersects the cool baffle."),
               1);
        put_back(link);
        return -1;
    }
    double body_box[6], section_box[6];
    QX_MODL_ask_bounding_box(linked, body_box);
    QX_MODL_ask_bounding_box(section, section_box);
    // Boxes are {xmin, ymin, zmin, xmax, ymax, zmax}. Direction +1 compares the top ends and -1
    // the bottom ends. Example: a body top at z 50, a section top at 30.5 and axial 0.25 give
    // distance 19.5 and MAX_LENGTH=19.25.
    double distance =
        direction > 0 ? std::abs(body_box[5] - section_box[5]) : std::abs(body_box[2] - section_box[2]);
    QX_MODL_delete_features(1, &section);

    work.set_work(prototype);
    // The new length, cut to two decimals, replaces the stretched definition, so put_back is not
    // needed on this path.
    edit("MAX_LENGTH=" + cut_two_digits(distance - axial));
    QX_MODL_delete_features(1, &link);
    ZB_MODL_update(0, "");
    // The attribute is written only when the dialog supplied the values, for example
    // 'CORE_SEED_SHEET*0.250000*0.250000'. The next run on this baffle then skips the dialog.
    if (!attribute_present) {
        char value[QX_NAME_BUFSIZE];
        std::snprintf(value, sizeof value, "%s%s%f%s%f", side == 0 ? "CORE_SEED_SHEET" : "CAVITY_SEED_SHEET",
                      "*", axial, "*", radial);
        QX_ATTR_assign_string(prototype, "KQ_BAFFLE_ATTR", value);
    }
    // The holes go back to their own definitions; only MAX_LENGTH keeps the measured value.
    if (!hole1.empty()) edit(hole1);
    if (!hole2.empty()) edit(hole2);
    ZB_MODL_update(0, "");
    return 0;
}

// Entry point for one placed baffle. It checks for a COOL_BAFFLE with MAX_LENGTH, finds whether
// its axis runs along +Z or -Z, and warns about several PROD copies. It then measures through
// zb_adjust_baffle_length_core and reconciles the length with the part's other copies. Answers 0
// also for parts it leaves alone.
extern "C" int zb_adjust_baffle_length(tag_t parent_occurrence, tag_t baffle) {
    if (parent_occurrence == NULL_TAG || baffle == NULL_TAG) return -1;
    tag_t prototype = QX_ASSEM_is_occurrence(baffle) ? QX_ASSEM_ask_prototype_of_occ(baffle) : baffle;
    WorkPart work;
    if (work.set_work(prototype) != 0 || expression(prototype, "MAX_LENGTH") == NULL_TAG) return -1;
    Attribute attribute = read_attribute(prototype);
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // A part whose KQ_COMPONENT_NAME is not COOL_BAFFLE is skipped with 0, not with an error.
    if (QX_ATTR_ask_string(prototype, "KQ_COMPONENT_NAME", name, &found) != 0 || !found ||
        std::string(name) != "COOL_BAFFLE")
        return 0;

    double t[4][4];
    int display = 1;
    QX_DISP_ask_display(&display);
    // Display is switched off around the placement lookup, then set back to its earlier state.
    QX_DISP_set_display(0);
    bool placed = placement_of(baffle, t);
    QX_DISP_set_display(display);
    if (!placed) return -1;
    // The axis from the point (0, 0, -5) to the origin.
    double axis[3] = {t[0][2] * 5, t[1][2] * 5, t[2][2] * 5}, z[3];
    // An axis too short to normalize leaves the baffle unchanged.
    if (!unit3(axis, z, ortz::tol::kNoDirection)) return 0;
    int direction = 0;
    // direction is 1 when the unit axis is within tolerance of +Z and -1 when it is within
    // tolerance of -Z. A tilted or horizontal baffle gives 0 and is left unchanged, since the core
    // measures only along Z.
    if (std::abs(z[0]) < ortz::tol::kAxisComponent && std::abs(z[1]) < ortz::tol::kAxisComponent &&
        std::abs(z[2] - 1) < ortz::tol::kAxisComponent)
        direction = 1;
    if (std::abs(z[0]) < ortz::tol::kAxisComponent && std::abs(z[1]) < ortz::tol::kAxisComponent &&
        std::abs(z[2] + 1) < ortz::tol::kAxisComponent)
        direction = -1;
    if (direction == 0) return 0;

    tag_t prod = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_PROD", &prod) == 0 && prod != NULL_TAG) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), prod, &n, &occs);
        QX_free(occs);
        int type = 0;
        tag_t parent_part = QX_ASSEM_ask_prototype_of_occ(parent_occurrence);
        // Warns when the ZB_PROD part occurs more than once under the displayed part and the
        // parent part has no ZB_PROD attribute. Measuring goes on either way.
        if (n > 1 && (QX_ATTR_find_attribute(parent_part, QX_ATTR_any, "ZB_PROD", &type) != 0 || type == 0))
            uc1601(QX_MSG_translate(
                       "Multiple cavities are found and baffle is not under PROD, the result may be "
                       "incorrect."),
                   1);
    }
    // The copy given is the one measured; the copies of one part share its length.
    struct Measured {
        // Sets g_measured for the length of this call and clears it on every return. A prototype
        // gives NULL_TAG, and the core then uses the first occurrence.
        explicit Measured(tag_t occ) { g_measured = occ; }
        ~Measured() { g_measured = NULL_TAG; }
    } measured(QX_ASSEM_is_part_occurrence(baffle) ? baffle : NULL_TAG);
    tag_t max_length = expression(prototype, "MAX_LENGTH");
    double before = 0;
    // before is the length ahead of measuring; keep_shortest_for_copies compares it with the new
    // value.
    QX_EXP_ask_value(max_length, &before);
    int rc = zb_adjust_baffle_length_core(prototype, attribute.present ? 1 : 0, attribute.side, direction,
                                          attribute.axial, attribute.radial);
    if (rc == 0) {
        keep_shortest_for_copies(prototype, baffle, before);
        return 0;
    }
    // The core has already told the user about the missed sheet, so -2 is returned without another
    // message. A -2 from the dialog path gets the 'not finished' message, and every other code
    // gets the MAX_LENGTH message.
    if (rc == kNotIntersecting) return -2;
    if (rc == -2) {
        uc1601(QX_MSG_translate("Adjusting length is not finished, the original value will be kept."), 1);
        return -2;
    }
    uc1601(QX_MSG_translate("Failed to get the value of MAX_LENGTH"), 1);
    return -1;
}
