// Size texts of stock blocks and cylinders: the rounding rule, fitting a box to typed sizes, the
// cylinder around a box, writing sizes with a precision, and checking and splitting size texts.
#include "core/text_copy.h"
#include "core/tolerances.h"
#include "ortzcomint/stock_size.h"
#include "project_tools/stock_size_internal.h"

#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/modeling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kRoundThreshold = ortz::tol::kNoClearance;
constexpr double kFitThreshold = ortz::tol::kNoClearance;
// Each token buffer has this many bytes, filled through ortz::copy_text.
constexpr size_t kTokenSize = 133;
constexpr size_t kCheckedLength = 250;

// Either case of X separates the numbers of a size text.
bool is_separator(char c) {
    return c == 'X' || c == 'x';
}

// A positive decimal number: digits with at most one '.', at least one digit, not zero.
// `decimals` gets the number of characters after the '.'.
bool IsDigit(const std::string& token, int* decimals) {
    int digits = 0, dots = 0, after = 0;
    for (char c : token) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (dots != 0) ++after;
        } else {
            return false;
        }
    }
    // "12.50" passes with decimals 2, while "0.0", "." and "1.2.3" fail; a failing token leaves
    // decimals untouched.
    if (digits == 0 || !(std::strtod(token.c_str(), nullptr) > 0)) return false;
    if (decimals != nullptr) *decimals = after;
    return true;
}

// Returns 1 for a null or empty text, -1 for a malformed one and 0 for a valid one; decimals ends
// up holding the count of the last token that passed.
int check_size_text(const char* size_text, int stock_type, int* decimals) {
    std::string text = size_text != nullptr ? std::string(size_text) : std::string();
    if (text.empty()) return 1;
    // A size is stored in at most this many characters: a longer text is not a size, whatever
    // stands in its first characters.
    if (text.size() > kCheckedLength) return -1;
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    const long separators = std::count_if(text.begin(), text.end(), is_separator);
    // stock_type 0 needs exactly two separators and 1 exactly one; any other type skips this count
    // and is checked as two numbers.
    if ((stock_type == 0 && separators != 2) || (stock_type == 1 && separators != 1)) return -1;
    // Adjacent separators pass the count but leave a token empty, which IsDigit rejects: the block
    // text "10XX20" yields "10", "20" and "".
    const int n = stock_type == 0 ? 3 : 2;
    char** tokens = nullptr;
    zb_token_disp_text(text.c_str(), n, &tokens);
    if (tokens == nullptr) return -1;
    int status = 0;
    for (int i = 0; i < n && status == 0; ++i) {
        if (!IsDigit(tokens[i], decimals)) status = -1;
    }
    QX_free_string_array(n, tokens);
    return status;
}

} // namespace

double kq_stock_round_size(double x) {
    // A fraction of at least kRoundThreshold rounds up to the next whole number and a smaller one
    // is dropped; for a negative x, trunc goes toward zero.
    const double n = std::trunc(x);
    return x - n < kRoundThreshold ? n : n + 1;
}

void kq_stock_fit_box_to_size(std::array<double, 3>& minimum, std::array<double, 3>& maximum,
                              const std::array<double, 3>& sizes) {
    // d is the growth each axis needs: min 0, max 10 and size 14 give d 4, so the axis becomes -2
    // to 12; a d below the threshold leaves the axis as it is.
    for (int i = 0; i < 3; ++i) {
        const double d = sizes[i] - std::fabs(maximum[i] - minimum[i]);
        if (std::fabs(d) < kFitThreshold) continue;
        // The axis's direction decides which end moves, so a reversed axis grows or shrinks by the
        // same amount.
        if (maximum[i] > minimum[i]) {
            minimum[i] -= d / 2;
            maximum[i] += d / 2;
        } else {
            minimum[i] += d / 2;
            maximum[i] -= d / 2;
        }
    }
}

// For sides 3 and 4 this gives 4.
double kq_stock_cylinder_by_side(double dx, double dy) {
    return std::max(std::fabs(dx), std::fabs(dy));
}

// For sides 3 and 4 this gives 5.
double kq_stock_cylinder_by_diagonal(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

std::string kq_stock_format_number(double x, int precision) {
    char buf[64];
    // A precision above 15 prints 15 decimals.
    if (precision > 0) {
        std::snprintf(buf, sizeof buf, "%.*f", std::min(precision, 15), x);
    } else {
        // A whole size printed as the whole number it is, however large (no integer conversion).
        const double whole = kq_stock_round_size(x);
        // The comparison turns -0 into 0, so the text never shows "-0".
        std::snprintf(buf, sizeof buf, "%.0f", whole == 0 ? 0.0 : whole);
    }
    return buf;
}

// Joins the sizes in x, y, z order with " X ", the form that zb_token_disp_text splits again.
std::string kq_stock_format_size(const std::array<double, 3>& extents, int precision) {
    return kq_stock_format_number(extents[0], precision) + " X " +
           kq_stock_format_number(extents[1], precision) + " X " +
           kq_stock_format_number(extents[2], precision);
}

extern "C" int zb_token_disp_text(const char* text, int n, char*** tokens) {
    if (tokens == nullptr) return -1;
    *tokens = nullptr;
    if (n < 1) return -1;
    std::vector<std::string> pieces;
    // A null text is read as empty.
    const std::string whole = text != nullptr ? text : "";
    size_t at = 0;
    // Runs of separators and separators at either end yield no empty pieces: "10x20X" gives "10"
    // and "20".
    while (at < whole.size()) {
        while (at < whole.size() && is_separator(whole[at]))
            ++at;
        if (at >= whole.size()) break;
        size_t end = at;
        while (end < whole.size() && !is_separator(whole[end]))
            ++end;
        pieces.push_back(whole.substr(at, end - at));
        at = end;
    }
    int error = 0;
    char** out =
        static_cast<char**>(QX_allocate_memory(static_cast<unsigned>(sizeof(char*) * size_t(n)), &error));
    if (out == nullptr) return -1;
    // Exactly n buffers are handed back: missing pieces become empty strings and pieces beyond n
    // are dropped.
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<char*>(QX_allocate_memory(kTokenSize, &error));
        if (out[i] == nullptr) {
            // On an allocation failure the buffers made so far are freed and tokens stays null.
            QX_free_string_array(i, out);
            return -1;
        }
        out[i][0] = '\0';
        if (i < static_cast<int>(pieces.size()))
            ortz::copy_text(out[i], kTokenSize, pieces[static_cast<size_t>(i)]);
    }
    *tokens = out;
    // When there are no pieces at all, the empty tokens are still handed back, so callers must
    // free them even on -1.
    return pieces.empty() ? -1 : 0;
}

bool kq_stock_is_pocket_copy(tag_t body) {
    if (body == NULL_TAG) return false;
    tag_t prototype = QX_ASSEM_is_occurrence(body) ? QX_ASSEM_ask_prototype_of_occ(body) : body;
    tag_t part = NULL_TAG;
    // A body whose part cannot be found counts as an own body.
    if (prototype == NULL_TAG || QX_MODL_ask_owning_part(prototype, &part) != 0 || part == NULL_TAG)
        return false;
    int n = 0;
    tag_t* own = nullptr;
    bool listed = false;
    // If the part's body list cannot be read, listed stays false and the body counts as consumed.
    if (QX_MODL_ask_bodies_of_part(part, &n, &own) == 0)
        for (int i = 0; i < n && !listed; ++i)
            listed = own[i] == prototype;
    QX_free(own);
    if (!listed) return true; // consumed by a boolean
    tag_t feature = NULL_TAG;
    char* type = nullptr;
    // Only a body made by a LINKED_BODY feature can be a subtract's tool copy.
    bool linked = QX_MODL_ask_body_feature(prototype, &feature) == 0 && feature != NULL_TAG &&
                  QX_MODL_ask_feat_type(feature, &type) == 0 && type != nullptr &&
                  std::string(type) == "LINKED_BODY";
    QX_free(type);
    if (!linked) return false;
    int n_children = 0;
    tag_t* children = nullptr;
    bool tool = false;
    if (QX_MODL_ask_feat_children(feature, &n_children, &children) == 0) {
        for (int i = 0; i < n_children && !tool; ++i) {
            char* child_type = nullptr;
            tag_t result = NULL_TAG;
            // The subtract's body is its target's: a copy that is not that body is its tool.
            if (QX_MODL_ask_feat_type(children[i], &child_type) == 0 && child_type != nullptr &&
                std::string(child_type) == "SUBTRACT" && QX_MODL_ask_feat_body(children[i], &result) == 0 &&
                result != prototype)
                tool = true;
            QX_free(child_type);
        }
    }
    QX_free(children);
    return tool;
}

std::vector<tag_t> kq_stock_own_bodies(int count, const tag_t* bodies) {
    std::vector<tag_t> out;
    // Keeps the input order; a null array gives an empty list.
    for (int i = 0; i < count && bodies != nullptr; ++i)
        if (!kq_stock_is_pocket_copy(bodies[i])) out.push_back(bodies[i]);
    return out;
}

#ifdef ORTZ_LEGACY_BUILD
// The legacy variant checks the text without reporting decimals.
extern "C" int zb_str_is_valid(const char* size_text, int stock_type) {
    return check_size_text(size_text, stock_type, nullptr);
}
#else
extern "C" int zb_str_is_valid(const char* size_text, int stock_type, int* decimals) {
    int last = 0;
    const int status = check_size_text(size_text, stock_type, &last);
    // decimals is written only for a valid text and then holds the last number's count: "10 X 20.5
    // X 3.25" gives 2.
    if (decimals != nullptr && status == 0) *decimals = last;
    return status;
}
#endif
