// Clearance offsets of die pockets (see ortzcomint/die_clearance.h).
#include "ortzcomint/die_clearance.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/tolerances.h"
#include "ortzcomint/die_variants.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One tolerance serves three tests: a clearance below it is ignored, two values closer than it
// share a group, and a skipped value closer than it to a listed one is not listed again.
constexpr double kTiny = ortz::tol::kNoClearance;
// At most this many offset features are made per call; a face whose value would open one more
// group is left without clearance and reported.
constexpr int kMaxGroups = 5;
constexpr const char* kAttr = "SVX_POCKET_CLEARANCE";
// Set to 1 on every face of each attempted group; faces carrying it are passed over, so a face is
// offset at most once across calls.
constexpr const char* kDone = "SVX_CLEARANCE_OFFSETED";
// Checked in this order when a part has no SVX_COMPONENT_NAME; the first one the part carries
// becomes its plate key.
const char* const kTitles[] = {"DP", "BBP", "BBP2", "DS", "SP",  "BP",
                               "PP", "TBP", "TBP2", "TP", "TCP", "BCP"};

struct Entry {
    std::string key, exp, value;
};

using ortz::upper;

// The clearance text is a ';'-separated list of key:expression:value entries, e.g. "DP:c1:0.5"
// gives key DP, expression c1, value 0.5; the key is split off first, then the rest is split
// again.
std::vector<Entry> parse(const std::string& text) {
    std::vector<Entry> entries;
    char** pieces = nullptr;
    zb_decompose_str_2(text.c_str(), ";", &pieces);
    for (char** p = pieces; p && *p; ++p) {
        Entry e;
        std::string rest;
        svx_split_at_separator(*p, ":", e.key, rest);
        svx_split_at_separator(rest, ":", e.exp, e.value);
        entries.push_back(e);
    }
    zb_free_str_list(&pieces);
    return entries;
}

bool read_clearance(tag_t face, std::string& text) {
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // False when the attribute is missing or cannot be read; the text is limited to
    // QX_NAME_BUFSIZE.
    if (QX_ATTR_ask_string(face, kAttr, value, &found) != 0 || !found) return false;
    text = value;
    return true;
}

bool carries(tag_t object, const char* title) {
    int type = 0;
    return QX_ATTR_find_attribute(object, QX_ATTR_any, title, &type) == 0 && type != 0;
}

std::string format_g(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// An expression name that can stand after "::" in a formula.
bool identifier(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

int read_associative() {
    // The customer default's key is spelled differently for the die application and for the other
    // wizard types.
    int app = KVLSHARE_get_wizard_type();
    std::string key =
        app == ortz::kDieApp ? "KQ_POCKET_CLEARANCEASSOCITIVE" : "KQ_Pocket_ClearanceAssocitive";
    int value = 0;
    ORTZSHARE_get_customer_default(app, key.c_str(), 0, ORTZSHARE_CD_LOGICAL, &value);
    return value;
}

struct Group {
    // value is the first face's scaled clearance; later faces join the group when they are within
    // kTiny of it.
    double value = 0;
    std::string exp; // expression field of the group's last face
    std::vector<tag_t> faces;
};

// The suppression operand of a group: the variable part's clearance expression when it can be
// named safely, else the group's value.
std::string suppression_operand(const Group& g) {
    char part_name[QX_FSPEC_BUFSIZE] = "";
    // The part name loses its directory and extension, e.g. "/lib/var_a.prt" becomes var_a, and
    // with expression c1 the operand is -"var_a"::c1; a quote in the name or a non-identifier
    // expression would break the formula, so those fall back to the number, e.g. -0.5.
    if (!g.exp.empty() && zb_ask_attr_part("SVX_VAR", part_name, nullptr) == 0 && part_name[0] != '\0') {
        std::string name = part_name;
        std::size_t cut = name.find_last_of("/\\");
        if (cut != std::string::npos) name = name.substr(cut + 1);
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
        if (!name.empty() && name.find('"') == std::string::npos && identifier(g.exp))
            return "-\"" + name + "\"::" + g.exp;
    }
    return format_g("-%g", g.value);
}

void report_refusal(int code) {
    const std::string reason = ortz::fail_text(code);
    char text[512];
    std::snprintf(
        text, sizeof text,
        "Just failed to create clearance feature.\nReason: %s\nPlease check if all the pocketing faces are "
        "assigned clearance.",
        reason.c_str());
    const char* lines[] = {text};
    const char* buttons[] = {"OK"};
    ORTZSHARE_question_dialog(QX_MSG_translate("Message"), 2, 1, lines, 1, buttons);
}

// "supp_offset_<n>" with the first free n, made in the work part; 0 when it cannot be made.
tag_t make_suppression(const std::string& operand, std::string& name) {
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return NULL_TAG;
    // Existing names are skipped, so with supp_offset_0 and supp_offset_1 taken the result is
    // supp_offset_2; a failed creation gives up rather than trying the next number.
    for (int n = 0; n < 100000; ++n) {
        name = "supp_offset_" + std::to_string(n);
        tag_t existing = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(work, name.c_str(), &existing) == 0 && existing != NULL_TAG) continue;
        // The expression is 0 when the clearance is smaller than 0.00001 in size and 1 otherwise,
        // e.g. operand -0.5 gives 1.
        std::string formula = name + "=if(abs(" + operand + ")<0.00001)(0)else(1)";
        tag_t exp = NULL_TAG;
        if (QX_EXP_create_in_part(work, formula.c_str(), &exp) != 0) return NULL_TAG;
        return exp;
    }
    return NULL_TAG;
}

// ---- the units of a clearance ----
// A clearance is a length of the tool part that carries it (the part's own units, as the
// clearance page writes it); the pocket is offset in the plate's units.

double units_scale(tag_t from_part, tag_t to_part) {
    // This is the factor a tool length is multiplied by: a 0.02 inch clearance into a millimetre
    // plate gives 0.02 × 25.4 = 0.508; missing parts, failed queries, equal units or any other
    // pair give 1.
    int from = 0, to = 0;
    if (from_part == NULL_TAG || to_part == NULL_TAG || QX_PART_ask_units(from_part, &from) != 0 ||
        QX_PART_ask_units(to_part, &to) != 0 || from == to)
        return 1.0;
    if (from == QX_PART_UNITS_INCH && to == QX_PART_UNITS_MM) return 25.4;
    if (from == QX_PART_UNITS_MM && to == QX_PART_UNITS_INCH) return 1.0 / 25.4;
    return 1.0;
}

// The part whose body a linked feature copies (0 when the feature is no link).
tag_t link_source_part(tag_t feature) {
    tag_t source = NULL_TAG, part = NULL_TAG;
    if (feature == NULL_TAG || QX_MODL_ask_link_source(feature, &source, nullptr, nullptr, nullptr) != 0 ||
        source == NULL_TAG || QX_OBJ_ask_owning_part(source, &part) != 0)
        return NULL_TAG;
    return part;
}

std::vector<tag_t> parents_of(tag_t feature) {
    int n = 0;
    tag_t* parents = nullptr;
    QX_MODL_ask_feat_parents(feature, &n, &parents);
    // A null array gives an empty list, whatever n says.
    std::vector<tag_t> out(parents, parents + (parents ? n : 0));
    QX_free(parents);
    return out;
}

// Scales from the tool's units into the plate's, per face of the pocket. The pocket feature is the
// tool's linked copy (or a feature made on it): all its faces come from that tool. Without one,
// the faces that each linked copy under the result feature left take that copy's tool units.
// A face of no linked tool (a tool body of the plate's own part) keeps its value.
struct ToolUnits {
    double whole = 1.0; // for faces not listed
    std::vector<std::pair<tag_t, double>> faces;
    // Linear search; a face not in the list takes whole.
    double of(tag_t face) const {
        for (const auto& [f, scale] : faces)
            if (f == face) return scale;
        return whole;
    }
};

ToolUnits tool_units(tag_t plate_part, tag_t pocket_feature, tag_t result_feature) {
    ToolUnits units;
    if (pocket_feature != NULL_TAG) {
        tag_t tool = link_source_part(pocket_feature);
        // The range is empty when the pocket feature is itself a link; otherwise the first parent
        // that links to a tool supplies it, and if none does, tool stays null and the scale is 1.
        for (tag_t parent : tool == NULL_TAG ? parents_of(pocket_feature) : std::vector<tag_t>{})
            if ((tool = link_source_part(parent)) != NULL_TAG) break;
        units.whole = units_scale(tool, plate_part);
        return units;
    }
    // Without a pocket feature, whole stays 1 and each linked parent of the result lists its own
    // faces with its tool's scale.
    for (tag_t parent : parents_of(result_feature)) {
        tag_t tool = link_source_part(parent);
        if (tool == NULL_TAG) continue;
        double scale = units_scale(tool, plate_part);
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_feat_faces(parent, &n, &faces);
        for (int i = 0; faces && i < n; ++i)
            units.faces.emplace_back(faces[i], scale);
        QX_free(faces);
    }
    return units;
}

void tell_left_without_clearance(int faces, const std::vector<double>& values) {
    std::string list;
    // Values are joined with ", " in %g form, e.g. "0.3, 0.35".
    for (double v : values)
        list += (list.empty() ? "" : ", ") + format_g("%g", v);
    char text[600];
    std::snprintf(
        text, sizeof text,
        "%d pocket faces are left without clearance: a pocket takes at most %d different clearances "
        "and these faces ask for %s.\nGive them one of the other clearances, or offset them by hand.",
        faces, kMaxGroups, list.c_str());
    // The text is shown both on the status line and in a modal dialog.
    QX_UI_set_status(text);
    const char* lines[] = {text};
    const char* buttons[] = {"OK"};
    ORTZSHARE_question_dialog(QX_MSG_translate("Message"), 2, 1, lines, 1, buttons);
}

} // namespace

extern "C" int svx_pocket_parse_clearance(const char* text, char*** keys, char*** exps, char*** values) {
    // The three lists grow in step, so index i of each belongs to the same entry; the count
    // returned is the number of entries parsed.
    if (text == nullptr || keys == nullptr || exps == nullptr || values == nullptr) return -1;
    std::vector<Entry> entries = parse(text);
    for (const Entry& e : entries) {
        zb_add_str_list(keys, e.key.c_str());
        zb_add_str_list(exps, e.exp.c_str());
        zb_add_str_list(values, e.value.c_str());
    }
    return static_cast<int>(entries.size());
}

extern "C" int svx_clear_default_value(char** value) {
    // Only sets the caller's pointer to null and reports success.
    if (value) *value = nullptr;
    return 0;
}

extern "C" int svx_ask_plate_key(tag_t part, char* key) {
    // Always answers 0; key is left as it was when the part has neither the name attribute nor any
    // of kTitles, and the buffer must hold QX_NAME_BUFSIZE characters.
    if (key == nullptr) return 0;
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (QX_ATTR_ask_string(part, "SVX_COMPONENT_NAME", name, &found) == 0 && found) {
        ortz::copy_text(key, QX_NAME_BUFSIZE, name);
        return 0;
    }
    for (const char* title : kTitles)
        if (carries(part, title)) {
            ortz::copy_text(key, QX_NAME_BUFSIZE, title);
            return 0;
        }
    return 0;
}

extern "C" int svx_ask_face_clearance(tag_t part, tag_t face, char* exp, double* value) {
    // A null part is taken from the face's owner, because the plate key depends on it.
    if (part == NULL_TAG && (QX_OBJ_ask_owning_part(face, &part) != 0 || part == NULL_TAG)) return -1;
    std::string text;
    if (!read_clearance(face, text)) return -1;
    char key[QX_NAME_BUFSIZE] = "";
    svx_ask_plate_key(part, key);
    std::string plate = upper(key);
    double result = 0;
    // Keys are compared uppercased; when several entries match, the last one wins, and no match
    // leaves value 0 with success, which the offset loop then skips as no clearance.
    for (const Entry& e : parse(text)) {
        if (upper(e.key) != plate) continue;
        result = e.value.empty() ? 0.0 : std::atof(e.value.c_str());
        // exp is written only for a non-empty expression, so otherwise it keeps what the caller
        // put in.
        if (exp != nullptr && !e.exp.empty()) ortz::copy_text(exp, SVX_CLEARANCE_EXP_SIZE, e.exp);
    }
    if (value) *value = result;
    return 0;
}

extern "C" int svx_create_clearance_offsets(tag_t target_part, tag_t pocket_feature, tag_t result_feature) {
    // A null result, no faces or any exception give -1; otherwise the answer is 0 even when groups
    // were refused or faces skipped.
    if (result_feature == NULL_TAG) return -1;
    try {
        int n = 0;
        tag_t* faces = nullptr;
        // Faces come from the pocket feature when it is given, else from the whole body of the
        // result feature.
        if (pocket_feature != NULL_TAG) {
            QX_MODL_ask_feat_faces(pocket_feature, &n, &faces);
        } else {
            tag_t body = NULL_TAG;
            if (QX_MODL_ask_feat_body(result_feature, &body) == 0 && body != NULL_TAG)
                QX_MODL_ask_body_faces(body, &n, &faces);
        }
        std::vector<tag_t> list(faces, faces + (faces ? n : 0));
        QX_free(faces);
        if (list.empty()) return -1;

        const int associative = read_associative();
        const ToolUnits units = tool_units(target_part, pocket_feature, result_feature);
        std::vector<Group> groups;
        int skipped = 0;
        std::vector<double> skipped_values;
        for (tag_t face : list) {
            if (carries(face, kDone)) continue;
            char exp[SVX_CLEARANCE_EXP_SIZE] = "";
            double value = 0;
            if (svx_ask_face_clearance(target_part, face, exp, &value) != 0 || std::fabs(value) < kTiny)
                continue;
            // Scaling happens before grouping, so a 0.02 inch tool face and a 0.508 mm plate face
            // land in one group.
            value *= units.of(face);
            Group* into = nullptr;
            for (Group& g : groups)
                if (std::fabs(g.value - value) < kTiny) {
                    into = &g;
                    break;
                }
            if (into == nullptr) {
                // E.g. with five groups 0.1 to 0.5 already open, faces asking for 0.6 and 0.7
                // count as two skipped faces and both values are listed once.
                if (static_cast<int>(groups.size()) == kMaxGroups) {
                    ++skipped;
                    bool listed = false;
                    for (double v : skipped_values)
                        listed = listed || std::fabs(v - value) < kTiny;
                    if (!listed) skipped_values.push_back(value);
                    continue;
                }
                groups.push_back(Group{value, "", {}});
                into = &groups.back();
            }
            into->faces.push_back(face);
            into->exp = exp;
        }
        if (skipped > 0) tell_left_without_clearance(skipped, skipped_values);

        // One undo mark per group: a refused offset undoes only its own group.
        for (const Group& g : groups) {
            int mark = 0;
            UNDO_TQ_set_mark(1, "Clearance Offset", &mark);
            tag_t feature = NULL_TAG;
            // The offset distance is the negated group value in %g form, e.g. 0.508 becomes
            // "-0.508".
            std::string distance = format_g("-%g", g.value);
            int rc = QX_MODL_create_offset_face(static_cast<int>(g.faces.size()), g.faces.data(),
                                                distance.c_str(), &feature);
            if (rc != 0) {
                // Undoing to the mark removes whatever the refused call left; the mark is deleted
                // on both paths so none stay behind.
                UNDO_TQ_undo_to_mark(mark, "Clearance Offset");
                UNDO_TQ_delete_mark(mark, "Clearance Offset");
                report_refusal(rc);
            } else {
                UNDO_TQ_delete_mark(mark, "Clearance Offset");
            }
            // Handled either way: a refused group is reported once and never regrouped with the
            // faces of a later pocket, whose offset it would spoil.
            for (tag_t face : g.faces)
                QX_ATTR_assign_integer(face, kDone, 1);
            if (rc != 0) continue;
            // A suppression expression is only tied to a created feature; if it cannot be made,
            // the feature stays without one.
            if (associative) {
                std::string name;
                if (make_suppression(suppression_operand(g), name) != NULL_TAG)
                    QX_MODL_set_suppress_exp(feature, name.c_str());
            }
        }
        return 0;
    } catch (...) {
        return -1;
    }
}
