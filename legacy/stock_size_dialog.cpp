// The older build's classic stock-size dialog "kq_bom_stock_size1[_svx].dlg": the block or the
// cylinder around a record's bodies, aligned with the WCS, with whole numbers or three decimals and
// two cylinder rules; Apply and OK store the size text in the record and in the part attributes
// "KQ_STOCK_SIZE" and "KQ_STOCK_SIZE_RADIO". The block is shown as temporary lines, the cylinder
// as a real cylinder feature that lives only while the dialog shows it.
#include "legacy/bom_editor_internal.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/tolerances.h"
#include "project_tools/stock_size_internal.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ortz::bom;
using namespace ortz::legacy;

namespace {

using Vec = std::array<double, 3>;

// The text item that holds the size; every read and write of the size in this dialog goes through
// it.
constexpr const char* kSizeItem = "STR_0";
// The record copy is first cut to this many characters, and copy_text then bounds it again by the
// size of the record's field.
constexpr size_t kRecordText = 250;
constexpr int kTempColour = 7;

// Module state of the dialog; the sizes, corners and orientation outlive it.
struct StockDialogState {
    Vec sizes{};                    // remembered sizes (block: X, Y, Z; cylinder: D, L)
    Vec min_corner{}, max_corner{}; // remembered box, absolute
    std::string text_copy;          // the last size text
    double orientation[9] = {};     // the WCS when the dialog opened (or the last change)
    int result = 0;                 // 1 when a size text was stored, 2 when a blank one took it off
};
// Every callback below shares this one instance. StockSize resets only result, so sizes, corners
// and text_copy carry over from an earlier showing of the dialog; STOCK_const_cb takes a fresh
// orientation.
StockDialogState s_dialog;

// Multiplies by the matrix with its rows as the WCS axes, giving WCS components of an absolute
// vector. No origin is subtracted, which matches the box frame here, a system at the absolute
// origin.
Vec to_wcs(const double m[9], const Vec& p) {
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2], m[3] * p[0] + m[4] * p[1] + m[5] * p[2],
            m[6] * p[0] + m[7] * p[1] + m[8] * p[2]};
}

// Multiplies by the transpose, which undoes to_wcs for an orthonormal matrix, so to_absolute(m,
// to_wcs(m, p)) gives p back.
Vec to_absolute(const double m[9], const Vec& p) {
    return {m[0] * p[0] + m[3] * p[1] + m[6] * p[2], m[1] * p[0] + m[4] * p[1] + m[7] * p[2],
            m[2] * p[0] + m[5] * p[1] + m[8] * p[2]};
}

// Entries 0, 4 and 8 start at 1, so the matrix holds the identity if the host call writes nothing.
// The origin the host returns is thrown away.
void wcs_matrix(double m[9]) {
    double origin[3] = {0, 0, 0};
    for (int i = 0; i < 9; ++i)
        m[i] = i % 4 == 0 ? 1.0 : 0.0;
    QX_CSYS_ask_wcs_info(origin, m);
}

// Any single entry that differs by kOrientation or more counts as a changed WCS.
bool same_orientation(const double a[9], const double b[9]) {
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a[i] - b[i]) >= ortz::tol::kOrientation) return false;
    return true;
}

// Box of the bodies along the WCS axes (a system at the absolute origin): corners in WCS
// coordinates; the remembered corners get them in absolute coordinates. The kernel measures the
// bodies in that frame, so no copies of the bodies are made. The pockets' copies among the bodies
// (picked with them) are no part of the stock.
int kq_stock_wcs_box(const StockStru* stock, Vec* minimum, Vec* maximum) {
    // Returns -1 when there is no record, no bodies, no own bodies, or the box query fails; the
    // outputs and the remembered corners are then left as they were.
    if (stock == nullptr || stock->count < 1 || stock->bodies == nullptr) return -1;
    std::vector<tag_t> own = kq_stock_own_bodies(stock->count, stock->bodies);
    if (own.empty()) return -1;
    double m[9];
    wcs_matrix(m);
    const double origin[3] = {0, 0, 0};
    double box[6];
    // The box comes back as minimum X, Y, Z followed by maximum X, Y, Z in the frame m.
    if (QX_MODL_ask_box_in_csys(static_cast<int>(own.size()), own.data(), origin, m, box) != 0) return -1;
    *minimum = {box[0], box[1], box[2]};
    *maximum = {box[3], box[4], box[5]};
    // The corners are stored as absolute points, so a later WCS change still draws the remembered
    // box in the same place in space.
    s_dialog.min_corner = to_absolute(m, *minimum);
    s_dialog.max_corner = to_absolute(m, *maximum);
    return 0;
}

// The 12 edges of the box (absolute corners) as temporary lines along the WCS.
void kq_stock_show_box(const Vec& min_abs, const Vec& max_abs) {
    double m[9];
    wcs_matrix(m);
    const Vec a = to_wcs(m, min_abs), b = to_wcs(m, max_abs);
    std::array<Vec, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the corner index picks the X bound, bit 1 the Y bound and bit 2 the Z bound.
        // For example, i = 5 (binary 101) takes maximum X, minimum Y and maximum Z.
        const Vec w = {(i & 1) ? b[0] : a[0], (i & 2) ? b[1] : a[1], (i & 4) ? b[2] : a[2]};
        corners[static_cast<size_t>(i)] = to_absolute(m, w);
    }
    // Earlier temporary lines are erased first, so only one box is ever on screen.
    QX_KQ_DSS_TEMP_erase_temp_display();
    QX_KQ_DSS_TEMP_new_label();
    QX_KQ_DSS_TEMP_set_protect_status(1);
    for (int i = 0; i < 8; ++i) {
        for (int bit : {1, 2, 4}) {
            // Each edge is drawn once, from the corner where the bit is clear to the corner where
            // it is set. Four of the eight corners have each bit clear, so three bits give 12
            // edges.
            if ((i & bit) == 0)
                QX_TEMP_display_line(corners[static_cast<size_t>(i)].data(),
                                     corners[static_cast<size_t>(i | bit)].data(), kTempColour);
        }
    }
    QX_KQ_DSS_TEMP_set_protect_status(0);
}

// Deletes a temporary feature that is still alive; the identifier is cleared in every case, so a
// tag that the host gives to a new object is never taken for the old one.
void kq_stock_delete_temp_feature(tag_t* feature) {
    // Only a feature that is still alive is passed to the delete.
    if (*feature != NULL_TAG && QX_OBJ_ask_status(*feature) == QX_OBJ_ALIVE)
        QX_MODL_delete_features(1, feature);
    *feature = NULL_TAG;
}

// Removes both temporary features and the box lines. Callbacks that rebuild the stock call it
// first, so shapes do not pile up.
void delete_temps(StockStru* stock) {
    kq_stock_delete_temp_feature(&stock->temp_block);
    kq_stock_delete_temp_feature(&stock->temp_cylinder);
    QX_KQ_DSS_TEMP_erase_temp_display();
}

void highlight_bodies(const StockStru* stock, int on) {
    // The loop condition checks the record and its body list on every pass, so a null record or a
    // null list highlights nothing.
    for (int i = 0; stock != nullptr && i < stock->count && stock->bodies != nullptr; ++i)
        QX_DISP_set_highlight(stock->bodies[i], on);
}

// Returns -1 when the value cannot be read. Callers treat -1 as neither choice: whole_numbers then
// gives false, and build_from_bodies picks the block.
int ask_choice(int dialog_id, const char* item) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = item;
    value.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog_id, &value) != 0) return -1;
    return value.value.integer;
}

void set_choice(int dialog_id, const char* item, int entry) {
    ortz::set_item_int(dialog_id, item, QX_STYLER_VALUE, 0, entry);
}

void show_rule(int dialog_id, int visible) {
    ortz::set_item_int(dialog_id, "RADIO_2", QX_STYLER_VISIBILITY, visible, -1);
}

// Entry 1 of RADIO_1 means whole numbers. Any other value, including a failed read, gives three
// decimals.
bool whole_numbers(int dialog_id) {
    return ask_choice(dialog_id, "RADIO_1") == 1;
}

// For whole numbers the value is rounded by kq_stock_round_size and then cast to int; otherwise it
// keeps three decimals, so 12.3456 is written "12.346".
std::string number_text(double x, bool whole) {
    char text[64];
    if (whole)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(kq_stock_round_size(x)));
    else
        std::snprintf(text, sizeof text, "%.3f", x);
    return text;
}

// For example, extents 100, 50.5 and 20 with three decimals give "100.000 X 50.500 X 20.000".
std::string kq_stock_box_text(const Vec& extents, bool whole) {
    return number_text(extents[0], whole) + " X " + number_text(extents[1], whole) + " X " +
           number_text(extents[2], whole);
}

// Always returns n numbers. Missing tokens or a failed split leave zeros, and atof turns a token
// that is no number into 0.
std::vector<double> text_numbers(const std::string& text, int n) {
    std::vector<double> numbers(static_cast<size_t>(n), 0.0);
    char** tokens = nullptr;
    zb_token_disp_text(text.c_str(), n, &tokens);
    for (int i = 0; tokens != nullptr && i < n; ++i)
        numbers[static_cast<size_t>(i)] = std::atof(tokens[i]);
    if (tokens != nullptr) QX_free_string_array(n, tokens);
    return numbers;
}

// fabs keeps each extent positive, whichever corner holds the larger coordinate.
Vec extents_of(const Vec& a, const Vec& b) {
    return {std::fabs(b[0] - a[0]), std::fabs(b[1] - a[1]), std::fabs(b[2] - a[2])};
}

// Reads numbers[0] to numbers[2]; text_numbers(text, 3) always supplies three.
void fit_to(Vec& a, Vec& b, const std::vector<double>& numbers) {
    kq_stock_fit_box_to_size(a, b, {numbers[0], numbers[1], numbers[2]});
}

// Converts WCS corners to absolute through the current WCS, the same conversion kq_stock_wcs_box
// applies.
void remember_box(const Vec& a, const Vec& b) {
    double m[9];
    wcs_matrix(m);
    s_dialog.min_corner = to_absolute(m, a);
    s_dialog.max_corner = to_absolute(m, b);
}

// Keeps text_copy in step with what the dialog shows. A bare set_item_text, as in
// kq_stock_block_update, leaves text_copy as it was.
void set_size_text(int dialog_id, const std::string& text) {
    set_item_text(dialog_id, kSizeItem, text);
    s_dialog.text_copy = text;
}

// Shows the bodies' own box, with no fitting to any typed text. Returns -1 without touching the
// dialog when no box can be measured.
int kq_stock_block_from_selection(int dialog_id, StockStru* stock) {
    const bool whole = whole_numbers(dialog_id);
    Vec a, b;
    if (kq_stock_wcs_box(stock, &a, &b) != 0) return -1;
    kq_stock_show_box(s_dialog.min_corner, s_dialog.max_corner);
    s_dialog.sizes = extents_of(a, b);
    set_size_text(dialog_id, kq_stock_box_text(s_dialog.sizes, whole));
    return 0;
}

int kq_stock_block_from_text(int dialog_id, StockStru* stock) {
    // Only the identifier is cleared here; nothing is deleted.
    stock->temp_block = NULL_TAG;
    Vec a, b;
    if (kq_stock_wcs_box(stock, &a, &b) != 0) return -1;
    std::string text;
    if (!ask_item_text(dialog_id, kSizeItem, &text)) return -1;
    s_dialog.text_copy = text;
    // For example, the text "120 X 60 X 30" gives 120, 60 and 30. kq_stock_fit_box_to_size moves
    // corners a and b to those sizes, and extents_of reads the sizes back for the reformatted
    // text.
    fit_to(a, b, text_numbers(text, 3));
    s_dialog.sizes = extents_of(a, b);
    set_size_text(dialog_id, kq_stock_box_text(s_dialog.sizes, whole_numbers(dialog_id)));
    remember_box(a, b);
    kq_stock_show_box(s_dialog.min_corner, s_dialog.max_corner);
    return 0;
}

int kq_stock_block_update(int dialog_id, StockStru* stock) {
    const bool whole = whole_numbers(dialog_id);
    Vec a, b;
    if (kq_stock_wcs_box(stock, &a, &b) != 0) return -1;
    // The text is written directly to the item, so text_copy changes only later, at set_size_text.
    const std::string text = kq_stock_box_text(extents_of(a, b), whole);
    set_item_text(dialog_id, kSizeItem, text);
    double m[9];
    wcs_matrix(m);
    // With an unchanged WCS, the measured box is fitted to its own extents as written in the
    // chosen number form. After a WCS change, the new orientation is stored and the raw measured
    // box is kept.
    if (same_orientation(m, s_dialog.orientation)) {
        fit_to(a, b, text_numbers(text, 3));
    } else {
        std::copy(m, m + 9, s_dialog.orientation);
    }
    kq_stock_delete_temp_feature(&stock->temp_block);
    s_dialog.sizes = extents_of(a, b);
    set_size_text(dialog_id, kq_stock_box_text(s_dialog.sizes, whole));
    // With whole numbers, the box is fitted again to the rounded sizes, so the drawn edges match
    // the integers that are shown.
    if (whole) {
        const Vec e = s_dialog.sizes;
        fit_to(a, b, {kq_stock_round_size(e[0]), kq_stock_round_size(e[1]), kq_stock_round_size(e[2])});
    }
    remember_box(a, b);
    kq_stock_show_box(s_dialog.min_corner, s_dialog.max_corner);
    return 0;
}

// Strips spaces only. A string of nothing but spaces gives an empty string, and "  12 " gives
// "12".
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Rule 0 sizes the diameter by side; any other value, including -1, sizes it by diagonal. Both use
// only the X and Y extents.
double cylinder_diameter(int rule, const Vec& extents) {
    return rule == 0 ? kq_stock_cylinder_by_side(extents[0], extents[1])
                     : kq_stock_cylinder_by_diagonal(extents[0], extents[1]);
}

// Creates the cylinder feature standing on `base_wcs` along the WCS's Z, with the WCS absolute
// while it is made; the WCS is set back after.
int make_cylinder(const Vec& base_wcs, const std::string& height, const std::string& diameter,
                  tag_t* feature) {
    double m[9];
    wcs_matrix(m);
    // The base is converted from WCS to absolute, and the direction is the WCS Z row (m[6] to
    // m[8]), so the cylinder's axis follows WCS Z.
    const Vec base = to_absolute(m, base_wcs);
    const double direction[3] = {m[6], m[7], m[8]};
    tag_t saved = NULL_TAG;
    QX_CSYS_save_wcs(&saved);
    kq_std_set_wcs_absolute();
    const int rc = QX_MODL_create_cylinder(base.data(), direction, height.c_str(), diameter.c_str(), feature);
    // The cylinder is shown dashed, as a stock outline and not as a solid of the part.
    tag_t body = NULL_TAG;
    if (rc == 0 && QX_MODL_ask_feat_body(*feature, &body) == 0 && body != NULL_TAG) QX_OBJ_set_font(body, 2);
    // After the saved WCS is restored, the saved csys object and its matrix are deleted, so the
    // call leaves no extra objects. This is skipped when the save gave no tag.
    if (saved != NULL_TAG) {
        QX_CSYS_set_wcs(saved);
        tag_t matrix = NULL_TAG;
        double saved_origin[3];
        QX_CSYS_ask_csys_info(saved, &matrix, saved_origin);
        QX_OBJ_delete_object(saved);
        if (matrix != NULL_TAG) QX_OBJ_delete_object(matrix);
    }
    return rc;
}

// Always six decimals, whatever the number form, so the feature gets the unrounded measured size
// even when the dialog shows whole numbers.
std::string real_text(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", x);
    return text;
}

int kq_stock_cylinder_from_selection(int dialog_id, StockStru* stock) {
    const bool whole = whole_numbers(dialog_id);
    const int rule = ask_choice(dialog_id, "RADIO_2");
    Vec a, b;
    if (kq_stock_wcs_box(stock, &a, &b) != 0) return -1;
    // The length is the Z extent; sizes[2] is not touched for a cylinder.
    const Vec e = extents_of(a, b);
    const double d = cylinder_diameter(rule, e), l = e[2];
    set_size_text(dialog_id, number_text(d, whole) + " X " + number_text(l, whole));
    s_dialog.sizes[0] = d;
    s_dialog.sizes[1] = l;
    // The base is the box centre in X and Y, at its lower Z face. For example, a box from (0,0,0)
    // to (40,20,10) gives the base (20,10,0) and length 10.
    const Vec base = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, std::min(a[2], b[2])};
    return make_cylinder(base, real_text(l), real_text(d), &stock->temp_cylinder) == 0 ? 0 : -1;
}

int kq_stock_cylinder_from_text(int dialog_id, StockStru* stock) {
    const bool whole = whole_numbers(dialog_id);
    const int rule = ask_choice(dialog_id, "RADIO_2");
    Vec a, b;
    if (kq_stock_wcs_box(stock, &a, &b) != 0) return -1;
    std::string text;
    // An empty or unreadable text returns -1 before anything is shown or stored.
    if (!ask_item_text(dialog_id, kSizeItem, &text) || text.empty()) return -1;
    char** tokens = nullptr;
    zb_token_disp_text(text.c_str(), 2, &tokens);
    if (tokens == nullptr) return -1;
    std::string d_text = trimmed(tokens[0]), l_text = trimmed(tokens[1]);
    QX_free_string_array(2, tokens);
    const Vec e = extents_of(a, b);
    const double box_d = cylinder_diameter(rule, e), box_l = e[2];
    double extra = 0;
    double m[9];
    wcs_matrix(m);
    // With an unchanged WCS, the typed values are kept. extra is the typed length minus the
    // measured length: a box length of 10 with 14 typed gives extra 4.
    if (same_orientation(m, s_dialog.orientation)) {
        extra = std::atof(l_text.c_str()) - box_l;
    } else {
        d_text = number_text(box_d, whole);
        l_text = number_text(box_l, whole);
        // After a WCS change, the typed values are replaced by the box's own sizes. With whole
        // numbers, extra is the rounding difference of the length, so the rounded cylinder stays
        // centred on the box.
        extra = whole ? kq_stock_round_size(box_l) - box_l : 0.0;
        std::copy(m, m + 9, s_dialog.orientation);
    }
    set_size_text(dialog_id, d_text + " X " + l_text);
    s_dialog.sizes[0] = std::atof(d_text.c_str());
    s_dialog.sizes[1] = std::atof(l_text.c_str());
    // Lowering the base by half of extra splits the added length evenly. In the example, the base
    // sits 2 below the box bottom, and the cylinder ends 2 above its top.
    const Vec base = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, std::min(a[2], b[2]) - extra / 2};
    // The feature is made straight from the two text values, so its diameter and length are
    // exactly the text shown.
    return make_cylinder(base, l_text, d_text, &stock->temp_cylinder) == 0 ? 0 : -1;
}

// Entry 1 of RADIO_0 builds a cylinder; any other value, including -1, builds a block.
int build_from_bodies(int dialog_id, StockStru* stock) {
    return ask_choice(dialog_id, "RADIO_0") == 1 ? kq_stock_cylinder_from_selection(dialog_id, stock)
                                                 : kq_stock_block_from_selection(dialog_id, stock);
}

void copy_into_record(StockStru* stock, const std::string& text) {
    ortz::copy_text(stock->size_text, sizeof stock->size_text, text.substr(0, kRecordText));
}

// A size text of the chosen kind (0 block, 1 cylinder) built as the temporary stock and copied
// into the record.
void show_stock_text(int dialog_id, StockStru* stock, int kind, const std::string& text) {
    // The rule choice is hidden for a block because only the cylinder uses it. In the cylinder
    // case its visibility is left as it is.
    if (kind == 0) {
        show_rule(dialog_id, 0);
        kq_stock_block_from_text(dialog_id, stock);
    } else {
        kq_stock_cylinder_from_text(dialog_id, stock);
    }
    // The record gets the text whatever the build returned.
    copy_into_record(stock, text);
}

tag_t stock_part() {
    // The displayed part is used first; the work part is used only when there is no displayed
    // part.
    tag_t part = QX_PART_ask_display_part();
    return part != NULL_TAG ? part : CONTEXT_ask_work_part();
}

// Apply and OK: 1 when the text was valid and stored, 2 when it was blank and the stored size was
// taken off, 0 when it was not valid, -1 when it cannot be read.
int store_size(int dialog_id, StockStru* stock) {
    const int type = ask_choice(dialog_id, "RADIO_0");
    const int form = ask_choice(dialog_id, "RADIO_1");
    const int rule = ask_choice(dialog_id, "RADIO_2");
    std::string text;
    // Type and form must be readable. A rule that cannot be read is stored as 0.
    if (type < 0 || form < 0 || !ask_item_text(dialog_id, kSizeItem, &text)) return -1;
    if (text.find_first_not_of(' ') == std::string::npos) {
        // A blank size takes the stock size off the part (result 2 tells the caller so).
        QX_ATTR_delete(stock_part(), QX_ATTR_string, "KQ_STOCK_SIZE");
        QX_ATTR_delete(stock_part(), QX_ATTR_string, "KQ_STOCK_SIZE_RADIO");
        stock->size_text[0] = '\0';
        s_dialog.result = 2;
        return 2;
    }
    // A nonzero result means the text is not valid for the chosen type. Nothing is stored, and the
    // temporary shape stays as it was.
    if (zb_str_is_valid(text.c_str(), type) != 0) {
        uc1601("String is not valid, please input a correct one", 1);
        s_dialog.result = 0;
        return 0;
    }
    if (type == 0) {
        kq_stock_delete_temp_feature(&stock->temp_block);
        kq_stock_block_update(dialog_id, stock);
    } else {
        kq_stock_delete_temp_feature(&stock->temp_cylinder);
        kq_stock_cylinder_from_text(dialog_id, stock);
    }
    // The record and the attribute get the text as it was read, not the text the rebuild may have
    // reformatted.
    copy_into_record(stock, text);
    char radio[64];
    // Two spaces separate the values, the same format STOCK_const_cb parses with sscanf. For
    // example, a cylinder with whole numbers and rule 1 is stored as "1  1  1".
    std::snprintf(radio, sizeof radio, "%d  %d  %d", type, form, rule < 0 ? 0 : rule);
    QX_ATTR_assign_string(stock_part(), "KQ_STOCK_SIZE", stock->size_text);
    QX_ATTR_assign_string(stock_part(), "KQ_STOCK_SIZE_RADIO", radio);
    s_dialog.result = 1;
    return 1;
}

} // namespace

// Three paths: a stored text with valid stored choices restores everything; a stored text without
// choices has its kind guessed; otherwise a block is measured from the bodies.
extern "C" int STOCK_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    highlight_bodies(stock, 1);
    QX_VIEW_fit_view(0, 0.5);
    // The identifiers are cleared before anything is built, so delete_temps never acts on tags
    // left from an earlier showing.
    stock->temp_block = stock->temp_cylinder = NULL_TAG;
    // The WCS at opening is the reference that later same_orientation checks compare against.
    wcs_matrix(s_dialog.orientation);
    std::string text, radio;
    const bool has_text = string_attribute(stock_part(), "KQ_STOCK_SIZE", &text) && !text.empty();
    int type = 0, form = 0, rule = 0;
    const bool has_choices = string_attribute(stock_part(), "KQ_STOCK_SIZE_RADIO", &radio) &&
                             std::sscanf(radio.c_str(), "%d  %d  %d", &type, &form, &rule) == 3;
    // The type must be 0 or 1 and the text valid for that type. For example, a stored "1  0  1"
    // with a valid cylinder text restores a cylinder sized by diagonal.
    if (has_text && has_choices && (type == 0 || type == 1) && zb_str_is_valid(text.c_str(), type) == 0) {
        set_item_text(dialog_id, kSizeItem, text);
        set_choice(dialog_id, "RADIO_0", type);
        set_choice(dialog_id, "RADIO_1", form);
        set_choice(dialog_id, "RADIO_2", rule);
        show_stock_text(dialog_id, stock, type, text);
        return 0;
    }
    if (has_text && !has_choices) {
        int kind = -1;
        // The block is tried first, so a text valid for both kinds counts as a block.
        if (zb_str_is_valid(text.c_str(), 0) == 0)
            kind = 0;
        else if (zb_str_is_valid(text.c_str(), 1) == 0)
            kind = 1;
        if (kind >= 0) {
            set_choice(dialog_id, "RADIO_0", kind);
            set_item_text(dialog_id, kSizeItem, text);
            show_stock_text(dialog_id, stock, kind, text);
            return 0;
        }
    }
    set_choice(dialog_id, "RADIO_0", 0);
    kq_stock_block_from_selection(dialog_id, stock);
    show_rule(dialog_id, 0);
    return 0;
}

extern "C" int STOCK_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    // The store result is not checked here; Apply always returns 0, unlike the closing callbacks.
    store_size(dialog_id, static_cast<StockStru*>(client_data));
    return 0;
}

extern "C" int STOCK_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    const int stored = store_size(dialog_id, stock);
    // Returns 1, the value Cancel also returns, only when the size was stored or taken off. An
    // invalid or unreadable entry returns 0 with the temporaries still shown.
    if (stored != 1 && stored != 2) return 0;
    delete_temps(stock);
    highlight_bodies(stock, 0);
    return 1;
}

extern "C" int STOCK_cancel_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    delete_temps(stock);
    highlight_bodies(stock, 0);
    // Only the text copy is cleared; the sizes and corners stay for the next showing.
    s_dialog.text_copy.clear();
    return 1;
}

extern "C" int STOCK_rad_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    delete_temps(stock);
    // A type change rebuilds from the bodies, and the rule choice is shown only for the cylinder.
    if (ask_choice(dialog_id, "RADIO_0") == 1) {
        show_rule(dialog_id, 1);
        kq_stock_cylinder_from_selection(dialog_id, stock);
    } else {
        kq_stock_block_from_selection(dialog_id, stock);
        show_rule(dialog_id, 0);
    }
    std::string text;
    // A text that is not empty also goes into the record.
    if (ask_item_text(dialog_id, kSizeItem, &text) && !text.empty()) copy_into_record(stock, text);
    return 0;
}

extern "C" int STOCK_rad1_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    delete_temps(stock);
    // The cylinder is rebuilt from the bodies in the new form. The block text is first rewritten
    // from the remembered sizes, and kq_stock_block_update then measures again.
    if (ask_choice(dialog_id, "RADIO_0") == 1) {
        kq_stock_cylinder_from_selection(dialog_id, stock);
    } else {
        set_item_text(dialog_id, kSizeItem, kq_stock_box_text(s_dialog.sizes, whole_numbers(dialog_id)));
        kq_stock_block_update(dialog_id, stock);
    }
    return 0;
}

extern "C" int STOCK_rad2_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    // Only the cylinder feature is replaced; any block lines stay on screen.
    kq_stock_delete_temp_feature(&stock->temp_cylinder);
    kq_stock_cylinder_from_selection(dialog_id, stock);
    return 0;
}

namespace {
int solid_body_mask(int selection, void*) {
    const QX_UI_mask_t mask = {70, 0, 0};
    // Clears every other mask and enables this single one. Returns 1 when the mask is set, and 0
    // otherwise.
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, &mask) == 0 ? 1 : 0;
}
} // namespace

extern "C" int STOCK_action_4_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* stock = static_cast<StockStru*>(client_data);
    delete_temps(stock);
    highlight_bodies(stock, 0);
    int response = 0, count = 0;
    unsigned int* picked = nullptr;
    const int rc = QX_UI_select_with_class_dialog("Select Solid Body", "Select Solid Body", 0,
                                                  solid_body_mask, nullptr, &response, &count, &picked);
    if (rc == 0 && response == QX_UI_OK && count > 0 && picked != nullptr) {
        // The mark is taken off the old bodies before the picked ones get it, so only the current
        // selection carries it.
        for (int i = 0; i < stock->count && stock->bodies != nullptr; ++i)
            QX_ATTR_delete(stock->bodies[i], QX_ATTR_string, KQ_STOCK_BODY_MARK);
        for (int i = 0; i < count; ++i)
            QX_ATTR_assign_string(picked[i], KQ_STOCK_BODY_MARK, "1");
        QX_free(stock->bodies);
        stock->bodies = picked;
        stock->count = count;
        // The record now owns the picked array; clearing the local pointer keeps the QX_free below
        // from releasing it.
        picked = nullptr;
    }
    QX_free(picked);
    // Back, Cancel or a failed selection keep the bodies; the shape is shown again either way.
    highlight_bodies(stock, 1);
    build_from_bodies(dialog_id, stock);
    return 0;
}

extern "C" int StockSize(StockStru* stock, int* response, int* result) {
    // The outputs are zeroed first, so every return leaves them defined.
    if (result != nullptr) *result = 0;
    if (response != nullptr) *response = 0;
    if (stock == nullptr) return -1;
    stock->temp_block = stock->temp_cylinder = NULL_TAG;
    s_dialog.result = 0;
    // The value 1 remains if the query writes nothing.
    int application = 1;
    QX_APP_ask_application_code(&application);
    const char* dialog = nullptr;
    if (application == ortz::kMoldApp || application == ortz::kElectrodeApp)
        dialog = "kq_bom_stock_size1.dlg";
    if (application == ortz::kDieApp) dialog = "kq_bom_stock_size1_svx.dlg";
    // Other applications return 0 without showing any dialog.
    if (dialog == nullptr) return 0;
    // Nine entries, including the end marker, matching the count passed to
    // QX_STYLER_create_dialog.
    static QX_STYLER_callback_info_t callbacks[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, STOCK_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, STOCK_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, STOCK_apply_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, STOCK_cancel_cb},
        {"RADIO_0", QX_STYLER_VALUE_CHANGED_REASON, 0, STOCK_rad_cb},
        {"RADIO_1", QX_STYLER_VALUE_CHANGED_REASON, 0, STOCK_rad1_cb},
        {"RADIO_2", QX_STYLER_VALUE_CHANGED_REASON, 0, STOCK_rad2_cb},
        {"ACTION_4", QX_STYLER_ACTIVATE_REASON, 1, STOCK_action_4_act_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    int dialog_response = 0;
    // stock is passed as client data, and every callback above casts it back.
    const int rc = QX_STYLER_create_dialog(dialog, callbacks, 9, stock, &dialog_response);
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
        // On failure the status line shows the message, and response and result stay 0.
        return rc;
    }
    // A dialog closed with its close box leaves no cylinder behind either.
    delete_temps(stock);
    if (response != nullptr) *response = dialog_response;
    // Because result is reset before the dialog opens, it holds 1 (stored), 2 (taken off) or 0
    // from this showing only.
    if (result != nullptr) *result = s_dialog.result;
    return 0;
}
