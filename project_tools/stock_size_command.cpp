// The stock-size command: its start runs the host's stock-size command class on a builder, and
// the operations the class calls back compute the block or cylinder around the chosen bodies,
// its size text and its temporary display, and keep the marks on the chosen bodies.
#include "core/part_lookup.h"
#include "core/tolerances.h"
#include "ortzcomint/stock_size.h"
#include "project_tools/stock_size_internal.h"

#ifndef ORTZ_LEGACY_BUILD

#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;

// Class name that both StockSize and ORTZCOM_STOCK_mold_tool_stock_size pass to
// UIFW_run_command_on_object.
constexpr const char* kStockClass = "OKV::ToolingUI::UICompStockSize";
// Object type that zb_ask_attr_add_in_stock cycles through.
constexpr int kSolidType = 70;

// The command's copy of the caller's record; its body array is `s_bodies`.
StockStru s_stock{};
// Owns the body list that s_stock.bodies points into; every change goes through use_bodies, so the
// pointer and count stay matched until the next change.
std::vector<tag_t> s_bodies;
// Remembered block sizes, box corners (absolute) and the orientation of the last block update.
Vec3 s_block_sizes{};
// local_box writes the measured box here and show_block then overwrites it with the fitted box;
// Stock_get_block_dim reads these corners.
Vec3 s_corner_min{};
Vec3 s_corner_max{};
// Starts as zeros; kq_stock_update_block stores an orientation here only when it differs from the
// stored one.
std::array<double, 9> s_last_orientation{};
// Remembered diameter and length of the last cylinder (0 until a cylinder was computed).
double s_cylinder_diameter = 0;
double s_cylinder_length = 0;
// The stock-size class sets this through Stock_set_UI_status while UIFW_run_command_on_object
// runs; StockSize resets it to 0 before each run.
int s_command_status = 0;

// Copies the bodies so the record never points into caller memory; a count at or below 0 gives an
// empty list and a null pointer.
void use_bodies(const tag_t* bodies, int count) {
    s_bodies.assign(bodies, bodies + std::max(count, 0));
    s_stock.bodies = s_bodies.empty() ? nullptr : s_bodies.data();
    s_stock.count = static_cast<int>(s_bodies.size());
}

// Writes the error's code, source and message to the host log; callers carry on afterwards.
void log_host_error(const qx::HostError& e) {
    QX_LOG_write_error(e.Code(), e.Source().c_str(), e.what());
}

// Replaces a host text; the old one is freed.
void set_text(char** slot, const std::string& text) {
    if (slot == nullptr) return;
    char* copy = qx::host_strdup(text.c_str());
    // If the copy fails, the old text stays in place; a null slot is ignored.
    if (copy == nullptr) return;
    QX_free(*slot);
    *slot = copy;
}

// Multiplies by m with its rows as the local axes, which takes an absolute point into the
// orientation's coordinates.
Vec3 to_local(const MTX3_t& m, const double p[3]) {
    return {m.m[0] * p[0] + m.m[1] * p[1] + m.m[2] * p[2], m.m[3] * p[0] + m.m[4] * p[1] + m.m[5] * p[2],
            m.m[6] * p[0] + m.m[7] * p[1] + m.m[8] * p[2]};
}

// Applies the transpose of m, which undoes to_local when m is orthonormal.
Vec3 to_absolute(const MTX3_t& m, const Vec3& l) {
    Vec3 out{};
    for (int i = 0; i < 3; ++i)
        out[i] = l[0] * m.m[i] + l[1] * m.m[3 + i] + l[2] * m.m[6 + i];
    return out;
}

// The bodies' box in the orientation's coordinates; the absolute corners go to the module. The
// pockets' copies among the bodies are no part of the stock.
bool local_box(int count, const tag_t* bodies, const MTX3_t& m, Vec3& lo, Vec3& hi) {
    double lo_abs[3], hi_abs[3];
    // Filtering happens here as well as in Stock_body_select_cb, so the load and update callbacks
    // measure only own bodies, whatever list they are given.
    std::vector<tag_t> own = kq_stock_own_bodies(count, bodies);
    if (own.empty()) return false;
    if (KQDES_ask_entities_boudary_box_with_refcys(static_cast<int>(own.size()), own.data(), m.m, lo_abs,
                                                   hi_abs) != 0)
        return false;
    // The measured absolute corners are stored before any fitting, and this also happens on the
    // cylinder path, which never calls show_block.
    std::copy(lo_abs, lo_abs + 3, s_corner_min.begin());
    std::copy(hi_abs, hi_abs + 3, s_corner_max.begin());
    lo = to_local(m, lo_abs);
    hi = to_local(m, hi_abs);
    return true;
}

// The numbers of a size text; a piece that is no positive number counts as missing (nullopt
// given as -1).
std::vector<double> size_numbers(const char* text, int n) {
    // Every slot starts as missing, so a null text or too few pieces leaves -1 there;
    // zb_token_disp_text reads a null text as empty and still hands back n empty tokens.
    std::vector<double> out(static_cast<size_t>(n), -1);
    char** tokens = nullptr;
    zb_token_disp_text(text, n, &tokens);
    if (tokens == nullptr) return out;
    for (int i = 0; i < n; ++i) {
        std::string token(tokens[i]);
        // Spaces are dropped, and strtod must consume the whole token: the text "12.5 X 4a" with n
        // 2 gives {12.5, -1}.
        token.erase(std::remove(token.begin(), token.end(), ' '), token.end());
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (!token.empty() && end != nullptr && *end == '\0' && std::isfinite(v) && v > 0)
            out[static_cast<size_t>(i)] = v;
    }
    // The tokens are freed here whether or not any of them parsed.
    QX_free_string_array(n, tokens);
    return out;
}

// Uses absolute differences, so an axis whose lo exceeds hi still gives a positive size.
Vec3 extents(const Vec3& lo, const Vec3& hi) {
    return {std::fabs(hi[0] - lo[0]), std::fabs(hi[1] - lo[1]), std::fabs(hi[2] - lo[2])};
}

void show_block(const MTX3_t& m, const Vec3& lo, const Vec3& hi) {
    // The fitted local corners replace the measured ones, so Stock_get_block_dim reports the block
    // that is actually shown.
    s_corner_min = to_absolute(m, lo);
    s_corner_max = to_absolute(m, hi);
    KQDES_BOM_create_temporary_box(s_corner_min.data(), s_corner_max.data(), m.m);
}

// Each of the nine entries must stay within the orientation tolerance of the stored one.
bool same_orientation(const MTX3_t& m) {
    for (int i = 0; i < 9; ++i) {
        if (std::fabs(m.m[i] - s_last_orientation[static_cast<size_t>(i)]) > ortz::tol::kOrientation)
            return false;
    }
    return true;
}

// Prototype of a body (the body itself when it is no occurrence).
using ortz::prototype_of;

// Failures are logged and swallowed, so one body's failure does not stop the loop over the others.
void unmark(tag_t body) {
    try {
        qx::TaggedObject(body).DeleteUserAttribute(QX_ATTR_string, KQ_STOCK_BODY_MARK);
    } catch (const qx::HostError& e) {
        log_host_error(e);
    }
}

// Writes the value "1"; ORTZCOM_STOCK_remove_unselected_body_attr and zb_ask_attr_add_in_stock
// check only whether the attribute exists.
void mark(tag_t body) {
    try {
        qx::TaggedObject(body).SetUserAttribute(KQ_STOCK_BODY_MARK, std::string("1"));
    } catch (const qx::HostError& e) {
        log_host_error(e);
    }
}

// Shared by the load and update cylinder callbacks; returns -1 when no own body is left or the box
// query fails.
int cylinder(int cylinder_type, int precision, int count, tag_t* bodies, const MTX3_t& m, char** size_text) {
    Vec3 lo{}, hi{};
    if (!local_box(count, bodies, m, lo, hi)) return -1;
    const Vec3 e = extents(lo, hi);
    // cylinder_type 1 takes the larger side and any other value takes the diagonal: for a 3 by 4
    // box the diameter is 4 or 5.
    const double box_diameter = cylinder_type == 1 ? kq_stock_cylinder_by_side(e[0], e[1])
                                                   : kq_stock_cylinder_by_diagonal(e[0], e[1]);
    // The cylinder axis is the orientation's third axis, so its length is the box's z extent.
    const double box_length = e[2];
    // A missing or unreadable number keeps the box's own size.
    const std::vector<double> typed = size_numbers(size_text != nullptr ? *size_text : nullptr, 2);
    const double d = typed[0] > 0 ? typed[0] : box_diameter;
    const double l = typed[1] > 0 ? typed[1] : box_length;
    // The text is rewritten from the values actually used, so an unreadable piece is replaced by
    // the box's number.
    set_text(size_text, kq_stock_format_number(d, precision) + " X " + kq_stock_format_number(l, precision));
    s_cylinder_diameter = d;
    s_cylinder_length = l;
    // The base sits at the box's xy centre and is lowered by half the extra length, which keeps
    // the cylinder centred on the box: a z range of 0 to 10 with typed length 14 gives a base at
    // -2 and a top at 12.
    const Vec3 base_local{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2,
                          std::min(lo[2], hi[2]) - (l - box_length) / 2};
    const Vec3 base = to_absolute(m, base_local);
    KQDES_BOM_create_temporary_cylinder(base.data(), d, l, m.m);
    return 0;
}

} // namespace

extern "C" {

// Always returns 0 and reports the outcome through command_status: a host error code (or -1) when
// the builder cannot be made, otherwise the status the class reported, with 3 given as 2.
int StockSize(StockStru* stock, int stock_type, int cylinder_type, int precision, int* /*unused*/,
              int* command_status) {
    int status = 0;
    if (stock != nullptr) {
        // The temporary tags are cleared on the caller's record before it is copied, so both the
        // caller and s_stock start with no temporary objects.
        stock->temp_block = NULL_TAG;
        stock->temp_cylinder = NULL_TAG;
        s_stock = *stock;
        // Points the copy's bodies at the module's own vector.
        use_bodies(stock->bodies, stock->count);
    } else {
        s_stock = StockStru{};
        use_bodies(nullptr, 0);
    }
    qx::StockSizeBuilder* builder = nullptr;
    try {
        auto* collection =
            qx::Session::GetSession()->Collection<qx::StockSizeCollection>("Tooling.StockSizeCollection");
        if (collection == nullptr) throw qx::HostError(QX_ERR_not_found, "Tooling.StockSizeCollection");
        // The builder is made in the work part and receives the three settings before the class
        // runs.
        builder = collection->CreateBuilder(CONTEXT_ask_work_part());
        builder->SetStockType(stock_type);
        builder->SetCylinderType(cylinder_type);
        builder->SetSizePrecision(precision);
    } catch (const qx::HostError& e) {
        log_host_error(e);
        // A reported code of 0 still counts as a failure, so the class is not run.
        status = e.Code() != 0 ? e.Code() : -1;
    }
    if (status == 0) {
        s_command_status = 0;
        // Blocks while the class runs; the callbacks below read and write the module state during
        // this call.
        UIFW_run_command_on_object(kStockClass, builder);
        status = s_command_status == 3 ? 2 : s_command_status;
    }
    // The builder ends with the command, whatever the class reported.
    if (builder != nullptr) builder->Destroy();
    if (command_status != nullptr) *command_status = status;
    // After the command the body list is emptied, so s_stock no longer points at any body.
    use_bodies(nullptr, 0);
    return 0;
}

int ORTZCOM_STOCK_mold_tool_stock_size(void) {
    // Runs the class without a builder, between a paired enter and leave of the host's special
    // bracket.
    QX_UI_enter_special_bracket();
    UIFW_run_command_on_object(kStockClass, nullptr);
    QX_UI_leave_special_bracket();
    return 0;
}

void Stock_get_stock_data(StockStru** stock) {
    // Hands out the module's record itself, not a copy; its bodies stay valid only until the next
    // use_bodies call.
    if (stock != nullptr) *stock = &s_stock;
}

void Stock_set_UI_status(int status) {
    s_command_status = status;
}

void Stock_get_block_dim(OKV::Math::Point3* minimum, OKV::Math::Point3* maximum) {
    if (minimum != nullptr) *minimum = {s_corner_min[0], s_corner_min[1], s_corner_min[2]};
    if (maximum != nullptr) *maximum = {s_corner_max[0], s_corner_max[1], s_corner_max[2]};
}

// The previous selection's marks are removed first, so a pick that returns -1 because every body
// is a pocket copy leaves no body marked and the list empty.
int Stock_body_select_cb(int stock_type, int cylinder_type, int precision, double value, tag_t* bodies,
                         int count, MTX3_t orientation, OKV::Math::Point3* point, char** size_text) {
    for (tag_t body : s_bodies)
        unmark(prototype_of(body));
    use_bodies(nullptr, 0);
    // The pockets' copies among the picked bodies are no part of the stock.
    std::vector<tag_t> own = kq_stock_own_bodies(count, bodies);
    if (own.empty()) return -1;
    count = static_cast<int>(own.size());
    for (tag_t body : own)
        mark(prototype_of(body));
    use_bodies(own.data(), count);
    // The init calls get the module's copy, whose pointer outlives the local vector.
    bodies = s_bodies.data();
    double p[3] = {0, 0, 0};
    if (stock_type == 0) {
        // stock_type 0 builds a block and 1 a cylinder; any other value changes only the marks and
        // the list.
        KQDES_BOM_stock_init_block(precision, value, count, bodies, orientation.m, 0, p, size_text);
    } else if (stock_type == 1) {
        KQDES_BOM_stock_init_cylinder(cylinder_type, precision, value, count, bodies, orientation.m, 0, p,
                                      size_text);
    }
    // The point is written only for the two stock types that filled it.
    if (point != nullptr && (stock_type == 0 || stock_type == 1)) *point = {p[0], p[1], p[2]};
    return 0;
}

int kq_stock_load_block(int precision, int count, tag_t* bodies, MTX3_t orientation, tag_t* object,
                        char** size_text) {
    // The object output is only cleared; no tag is ever handed back.
    if (object != nullptr) *object = NULL_TAG;
    Vec3 lo{}, hi{};
    if (!local_box(count, bodies, orientation, lo, hi)) return -1;
    const Vec3 own = extents(lo, hi);
    // Sizes typed in the incoming text override the measured ones axis by axis: a measured 10 X 20
    // X 5 with the text "12 X abc X 5" gives 12 X 20 X 5.
    const std::vector<double> typed = size_numbers(size_text != nullptr ? *size_text : nullptr, 3);
    Vec3 sizes{};
    for (size_t i = 0; i < 3; ++i)
        sizes[i] = typed[i] > 0 ? typed[i] : own[i];
    kq_stock_fit_box_to_size(lo, hi, sizes);
    // The stored sizes are those of the fitted box, and Stock_setting_change reads them.
    s_block_sizes = extents(lo, hi);
    set_text(size_text, kq_stock_format_size(s_block_sizes, precision));
    show_block(orientation, lo, hi);
    return 0;
}

int kq_stock_update_block(int precision, int count, tag_t* bodies, MTX3_t orientation, tag_t* /*unused*/,
                          char** size_text) {
    Vec3 lo{}, hi{};
    if (!local_box(count, bodies, orientation, lo, hi)) return -1;
    // This text is built from the measured box, not from the caller's text, so the sizes parsed
    // from it below are the measured ones.
    const std::string text = kq_stock_format_size(extents(lo, hi), precision);
    if (same_orientation(orientation)) {
        const Vec3 own = extents(lo, hi);
        const std::vector<double> typed = size_numbers(text.c_str(), 3);
        Vec3 sizes{};
        for (size_t i = 0; i < 3; ++i)
            sizes[i] = typed[i] > 0 ? typed[i] : own[i];
        kq_stock_fit_box_to_size(lo, hi, sizes);
    } else {
        // A new orientation is stored, and the box is kept as measured.
        std::copy(orientation.m, orientation.m + 9, s_last_orientation.begin());
    }
    s_block_sizes = extents(lo, hi);
    set_text(size_text, kq_stock_format_size(s_block_sizes, precision));
    // With precision 0 the text shows sizes rounded by kq_stock_round_size, so the shown block is
    // fitted to those whole numbers too; s_block_sizes keeps the unrounded extents.
    if (precision == 0) {
        kq_stock_fit_box_to_size(lo, hi,
                                 {kq_stock_round_size(s_block_sizes[0]),
                                  kq_stock_round_size(s_block_sizes[1]),
                                  kq_stock_round_size(s_block_sizes[2])});
    }
    show_block(orientation, lo, hi);
    return 0;
}

int kq_stock_load_cylinder(int cylinder_type, int precision, int count, tag_t* bodies, MTX3_t orientation,
                           tag_t* /*unused*/, char** size_text) {
    return cylinder(cylinder_type, precision, count, bodies, orientation, size_text);
}

int kq_stock_update_cylinder(int cylinder_type, int precision, int count, tag_t* bodies, MTX3_t orientation,
                             tag_t* /*unused*/, char** size_text) {
    return cylinder(cylinder_type, precision, count, bodies, orientation, size_text);
}

void Stock_setting_change(int form, int precision, char** size_text) {
    // The new text is handed back; the old one stays the caller's (the host's stock-size class
    // frees it itself).
    auto hand_back = [size_text](const std::string& text) {
        if (size_text == nullptr) return;
        // If the copy fails, the caller's text is left as it was.
        if (char* copy = qx::host_strdup(text.c_str())) *size_text = copy;
    };
    // A negative precision counts as 0, and printf below is given at most 15 decimals.
    const int p = std::max(precision, 0);
    auto fixed = [p](double x) {
        char buf[64];
        // printf rounds to the nearest digit here; kq_stock_round_size is not applied.
        std::snprintf(buf, sizeof buf, "%.*f", std::min(p, 15), x);
        return std::string(buf);
    };
    if (form == 0) {
        hand_back(fixed(s_block_sizes[0]) + " X " + fixed(s_block_sizes[1]) + " X " +
                  fixed(s_block_sizes[2]));
    } else if (s_cylinder_diameter > 0) {
        hand_back(fixed(s_cylinder_diameter) + " X " + fixed(s_cylinder_length));
    } else {
        hand_back(fixed(s_block_sizes[0]) + " X " + fixed(s_block_sizes[1]));
    }
}

void ORTZCOM_STOCK_remove_unselected_body_attr(void) {
    tag_t* marked = nullptr;
    int count = 0;
    // Lists every marked body of the work part as a prototype.
    zb_ask_attr_add_in_stock(KQ_STOCK_BODY_MARK, &marked, &count);
    for (int i = 0; i < count; ++i) {
        // A marked prototype counts as selected when a chosen body is that prototype or an
        // occurrence of it.
        const bool selected = std::any_of(s_bodies.begin(), s_bodies.end(), [&](tag_t body) {
            return body == marked[i] || prototype_of(body) == marked[i];
        });
        if (!selected) unmark(marked[i]);
    }
    // The array from zb_ask_attr_add_in_stock is freed here with QX_free.
    QX_free(marked);
}

int zb_ask_attr_add_in_stock(const char* title, tag_t** bodies, int* count) {
    // The outputs are reset first, so a null argument returns 0 with an empty result.
    if (bodies != nullptr) *bodies = nullptr;
    if (count != nullptr) *count = 0;
    if (title == nullptr || bodies == nullptr || count == nullptr) return 0;
    const tag_t part = CONTEXT_ask_work_part();
    tag_t object = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(part, kSolidType, &object) == 0 && object != NULL_TAG) {
        // Occurrences are mapped to their prototypes, so both the check and the list use
        // prototypes; a prototype reached through several objects is appended once for each of
        // them.
        const tag_t body = prototype_of(object);
        int type = 0, subtype = 0, body_type = 0, found = 0;
        // A failed query skips this object instead of ending the cycle.
        if (QX_OBJ_ask_type_and_subtype(body, &type, &subtype) != 0 || subtype != 0) continue;
        if (QX_MODL_ask_body_type(body, &body_type) != 0 ||
            (body_type != QX_MODL_SOLID_BODY && body_type != QX_MODL_SHEET_BODY))
            continue;
        if (QX_ATTR_find_attribute(body, QX_ATTR_string, title, &found) != 0 || found == 0) continue;
        int error = 0;
        // The array grows by one element per hit; if growing fails, the cycle stops and the bodies
        // found so far are kept, and the function still returns 0.
        void* grown =
            QX_reallocate_memory(*bodies, static_cast<unsigned>(sizeof(tag_t) * size_t(*count + 1)), &error);
        if (grown == nullptr) break;
        *bodies = static_cast<tag_t*>(grown);
        (*bodies)[(*count)++] = body;
    }
    return 0;
}

} // extern "C"

#endif
