// Cutting pockets: the linked copies of tool bodies subtracted from target bodies, one tool
// component (its "FALSE" reference set), several tool parts, or picked tool bodies; threads and
// die clearance offsets on the new faces, and the mold base's pocket suppression.
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/std_names.h"
#include "core/tolerances.h"
#include "ortzcomint/die_clearance.h"
#include "ortzcomint/pocket_threads.h"
#include "ortzcomint/pockets.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "placement/pockets_internal.h"
#include "placement_common.h"
#include "pocket_common.h"
#include "qx/expressions.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace {

using namespace ortz::pocket;

// Makes the part the work part without a refresh unless it already is; false when refused. The
// guard sets the previous one back.
bool cut_work_part(ortz::PartGuard& work, tag_t part) {
    return CONTEXT_ask_work_part() == part || work.set_work_quietly(part) == 0;
}

void warning(const std::string& line) {
    const char* lines[] = {line.c_str()};
    QX_UI_warning_dialog("Warning", 1, lines);
}

// The target body and its part as the cut sees them: a body occurrence stands for its prototype
// in its component's part, and that component is the context of the links.
struct CutTarget {
    tag_t body = NULL_TAG, part = NULL_TAG, context = NULL_TAG;
};
CutTarget resolve_target(tag_t target_body) {
    CutTarget t;
    if (QX_ASSEM_is_occurrence(target_body)) {
        t.context = QX_ASSEM_ask_part_occurrence(target_body);
        t.part = QX_ASSEM_ask_prototype_of_occ(t.context);
        t.body = QX_ASSEM_ask_prototype_of_occ(target_body);
    } else {
        t.body = target_body;
        QX_MODL_ask_owning_part(target_body, &t.part);
    }
    return t;
}

// A linked copy of a tool body in the work part, placed as the tool occurrence sits relative to
// the target's context occurrence, in the tool body's colour.
int link_tool(tag_t tool_body, tag_t tool_occurrence, tag_t context, tag_t* copy) {
    double tool[16], from[16], relative[16];
    transform_of_occ(tool_occurrence, tool);
    transform_of_occ(context, from);
    relative_transform(from, tool, relative);
    int rc = QX_MODL_create_linked_body(tool_body, tool_occurrence, relative, 0, copy);
    if (rc != 0) return rc;
    BodyDisplay d = body_display(tool_body);
    tag_t copy_body = NULL_TAG;
    if (d.ok && QX_MODL_ask_feat_body(*copy, &copy_body) == 0) {
        BodyDisplay c = body_display(copy_body);
        if (c.ok) QX_MODL_set_body_display(copy_body, d.colour, c.layer, c.blanked);
    }
    return 0;
}

struct Subtraction {
    int error = 0, unparameterized = 0;
    std::vector<tag_t> results;
};
Subtraction subtract(tag_t part, tag_t target, tag_t tool) {
    Subtraction s;
    int n = 0;
    tag_t* results = nullptr;
    s.error =
        JAXI_FEATURE_create_subtract_feature(part, target, 1, &tool, 0, 0, &s.unparameterized, &n, &results);
    s.results = take_tags(n, results);
    return s;
}
bool failed(const Subtraction& s) {
    return s.error != 0 || (s.results.empty() && !s.unparameterized);
}

double cut_body_volume(tag_t body) {
    double v = -1;
    if (body == NULL_TAG || QX_MODL_ask_body_volume(body, &v) != 0) return -1;
    return v;
}

// A subtraction that went through but left the target as it was: the tool only touches it (a
// dowel standing on a pocket floor). It is refused as a tool that misses the target is.
void refuse_if_nothing_removed(double before, Subtraction& s) {
    if (failed(s) || s.unparameterized || s.results.size() != 1 || before <= 0) return;
    tag_t body = NULL_TAG;
    if (QX_MODL_ask_feat_body(s.results.front(), &body) != 0) return;
    double after = cut_body_volume(body);
    if (after >= 0 && std::fabs(before - after) <= ortz::tol::kRelative * before)
        s.error = QX_MODL_ERR_BOOLEAN_EMPTY;
}

// ---- the mold base's pocket suppression ----

bool controls(tag_t feature) {
    char* expression = nullptr;
    bool has =
        QX_MODL_ask_suppress_exp(feature, &expression) == 0 && expression != nullptr && expression[0] != '\0';
    QX_free(expression);
    return has;
}

void tie_feature(tag_t feature) {
    if (!controls(feature)) QX_MODL_set_suppress_exp(feature, "moldb_pock_supp");
}

void mold_base_suppression(tag_t target_part, const std::vector<tag_t>& results) {
    if (application_code(0) != ortz::kMoldApp) return;
    char file[257] = "";
    if (zb_ask_attr_part("ZB_MOLDBASE", file, nullptr) != 0 || file[0] == '\0') return;
    tag_t mold_base = NULL_TAG;
    if (PART_ask_part_of_filename(file, &mold_base) != 0 || mold_base == NULL_TAG) return;
    tag_t supp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(mold_base, "supp_pock", &supp) != 0 || supp == NULL_TAG) return;
    std::string name = ortz::part_simple_stem(mold_base);
    // A quote in the name would change the formula: such a mold base gets no tie.
    if (name.empty() || name.size() > 30 || name.find('"') != std::string::npos) return;
    tag_t own = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(target_part, "moldb_pock_supp", &own) != 0 || own == NULL_TAG) {
        std::string formula = "moldb_pock_supp=\"" + name + "\"::supp_pock";
        if (QX_EXP_create_in_part(target_part, formula.c_str(), &own) != 0) return;
    }
    for (tag_t result : results) {
        int n = 0;
        tag_t* parents = nullptr;
        QX_MODL_ask_feat_parents(result, &n, &parents);
        for (tag_t parent : take_tags(n, parents)) {
            if (feature_type(parent) != "LINKED_BODY") continue;
            tie_feature(parent);
            int n_children = 0;
            tag_t* children = nullptr;
            QX_MODL_ask_feat_children(parent, &n_children, &children);
            for (tag_t child : take_tags(n_children, children)) {
                std::string type = feature_type(child);
                if (type == "SUBTRACT" || type == "SYMBOLIC_THREAD" ||
                    type.find("OFFSET") != std::string::npos)
                    tie_feature(child);
            }
        }
        // The threads and offsets made on the result's faces.
        int n_children = 0;
        tag_t* children = nullptr;
        QX_MODL_ask_feat_children(result, &n_children, &children);
        for (tag_t child : take_tags(n_children, children)) {
            std::string type = feature_type(child);
            if (type == "SYMBOLIC_THREAD" || type.find("OFFSET") != std::string::npos) tie_feature(child);
        }
        QX_MODL_update_part(target_part);
    }
}

// After a good single subtraction: threads, die clearance offsets, mold base suppression.
void finish_cut(const CutTarget& target, tag_t copy, tag_t tool_occurrence, int thread,
                const Subtraction& s) {
    if (s.results.size() == 1 && thread == 1) {
        int method = pocket_default_int("KQ_Pocket_ThreadMethod", 0);
        if (method == 1 || method == 2) {
            zb_pocket_create_threads(s.results.front(), tool_occurrence, method);
            QX_DISP_refresh();
        }
    }
    int app = application_code(0);
    if (app == ortz::kDieApp && !s.results.empty()) {
        tag_t meta = NULL_TAG;
        int n = 0;
        tag_t* children = nullptr;
        QX_MODL_ask_feat_children(copy, &n, &children);
        for (tag_t child : take_tags(n, children))
            if (meta == NULL_TAG && feature_type(child) == "META") meta = child;
        // A host whose linked copy has no such child owns the pocket's faces by the copy itself:
        // only the faces this tool left are offset, never those of earlier pockets.
        if (meta == NULL_TAG) meta = copy;
        svx_create_clearance_offsets(target.part, meta, s.results.front());
    }
    int supp = 0;
    if (app != ortz::kDieApp && QX_DEFAULTS_ask_logical("KQ_Pocket_ExpressionSuppControl", &supp) == 0 &&
        supp == 1)
        mold_base_suppression(target.part, s.results);
}

// What the cut of each call of the pocket command made of the tools it found for one target: new
// pockets, pockets cut again (their tools had changed), pockets already there as their tools now
// are, and tool bodies that were not cut (refused, taken back, or a pocket that no longer fits and
// could not be taken away), each of which the user has been told.
struct CutTally {
    int cut = 0, recut = 0, current = 0, not_cut = 0;
};
CutTally& cut_tally() {
    static CutTally tally;
    return tally;
}

// The die's clearances on a tool body's faces for one plate: the entries of their
// SVX_POCKET_CLEARANCE texts keyed by the plate's key, each face's once and sorted, kept as a
// 64-bit FNV-1a hash (an attribute text is short) marked "plate-fnv1a:", or "none" for a tool body
// without any for the plate. A pocket keeps those it was cut with, none included, so that a
// clearance changed since for its plate is seen, and one given to another plate is not. A pocket
// cut when the record hashed every plate's texts ("fnv1a:") is judged by all of them.
constexpr const char* kCutClearances = "ORTZ_POCKET_CLEARANCES";
constexpr const char* kNoClearances = "none";
std::vector<tag_t> tool_faces(tag_t tool_body) {
    tag_t body = QX_ASSEM_is_occurrence(tool_body) ? QX_ASSEM_ask_prototype_of_occ(tool_body) : tool_body;
    int n = 0;
    tag_t* faces = nullptr;
    if (body == NULL_TAG || QX_MODL_ask_body_faces(body, &n, &faces) != 0) return {};
    return take_tags(n, faces);
}
std::string upper_text(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The face's clearance entries for the plate keyed `plate` ("KEY:EXP:VALUE;..." in the face's
// order), or with `plate` empty its whole text; "" when it has none.
std::string face_clearance(tag_t face, const std::string& plate) {
    char text[QX_NAME_BUFSIZE * 4] = "";
    int found = 0;
    if (QX_ATTR_ask_string(face, "SVX_POCKET_CLEARANCE", text, &found) != 0 || !found || text[0] == '\0')
        return "";
    if (plate.empty()) return text;
    char **keys = nullptr, **exps = nullptr, **values = nullptr;
    const int n = svx_pocket_parse_clearance(text, &keys, &exps, &values);
    std::string out;
    for (int i = 0; i < n; ++i)
        if (upper_text(keys[i]) == plate) out += std::string(keys[i]) + ":" + exps[i] + ":" + values[i] + ";";
    zb_free_str_list(&keys);
    zb_free_str_list(&exps);
    zb_free_str_list(&values);
    return out;
}

std::string hashed_record(const std::vector<tag_t>& faces, const std::string& plate, const char* mark) {
    std::vector<std::string> texts;
    for (tag_t face : faces) {
        std::string text = face_clearance(face, plate);
        if (!text.empty()) texts.push_back(std::move(text));
    }
    if (texts.empty()) return kNoClearances;
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& t : texts)
        for (unsigned char c : t + "|")
            hash = (hash ^ c) * 1099511628211ull;
    char out[48];
    std::snprintf(out, sizeof out, "%s%016llx", mark, static_cast<unsigned long long>(hash));
    return out;
}

std::string plate_key(tag_t plate_part) {
    char key[QX_NAME_BUFSIZE] = "";
    svx_ask_plate_key(plate_part, key);
    return upper_text(key);
}

std::string clearance_record(tag_t tool_body, tag_t plate_part) {
    const std::string plate = plate_key(plate_part);
    // A plate without a key takes no clearance of any entry: its record is that of every plate.
    return plate.empty() ? hashed_record(tool_faces(tool_body), "", "fnv1a:")
                         : hashed_record(tool_faces(tool_body), plate, "plate-fnv1a:");
}

// Whether the clearances a pocket was cut with (`kept`) differ from the tool's now.
bool clearances_changed(const std::string& kept, tag_t tool_body, tag_t plate_part) {
    if (kept.rfind("fnv1a:", 0) == 0) return hashed_record(tool_faces(tool_body), "", "fnv1a:") != kept;
    return clearance_record(tool_body, plate_part) != kept;
}

void keep_clearances(tag_t copy, tag_t tool_body, tag_t plate_part) {
    QX_ATTR_assign_string(copy, kCutClearances, clearance_record(tool_body, plate_part).c_str());
}

// The faces a pocket's linked copy left in its target: those of the copy's META child where the
// host makes one, else those of the copy itself (as the clearance offsets take them).
std::vector<tag_t> pocket_faces(tag_t copy) {
    tag_t meta = NULL_TAG;
    int n = 0;
    tag_t* children = nullptr;
    QX_MODL_ask_feat_children(copy, &n, &children);
    for (tag_t child : take_tags(n, children))
        if (meta == NULL_TAG && feature_type(child) == "META") meta = child;
    tag_t* faces = nullptr;
    n = 0;
    if (QX_MODL_ask_feat_faces(meta != NULL_TAG ? meta : copy, &n, &faces) != 0) return {};
    return take_tags(n, faces);
}

// Whether a pocket kept no record of its tool's clearances (cut before pockets kept one even when
// there were none) and yet no longer fits them: none of its faces was offset, while the tool now
// asks for a clearance in the target's plate. A pocket some of whose faces were offset was cut with
// clearances it did not record, and is taken as fitting them.
bool unrecorded_clearance_added(tag_t copy, tag_t tool_body, tag_t target_part) {
    for (tag_t face : pocket_faces(copy)) {
        int type = 0;
        if (QX_ATTR_find_attribute(face, QX_ATTR_any, "SVX_CLEARANCE_OFFSETED", &type) == 0 && type != 0)
            return false;
    }
    for (tag_t face : tool_faces(tool_body)) {
        double value = 0;
        if (svx_ask_face_clearance(target_part, face, nullptr, &value) == 0 &&
            std::fabs(value) >= ortz::tol::kNoClearance)
            return true;
    }
    return false;
}

// Where the target's and the tool's occurrences stood in the displayed assembly when a pocket was
// cut (their origins, six numbers: an attribute value is short), so that a pocket that no longer
// fits its tool names what moved: its tool, its target, or both.
constexpr const char* kCutPlaces = "ORTZ_POCKET_PLACES";
void keep_places(tag_t copy, tag_t target_occurrence, tag_t tool_occurrence) {
    if (target_occurrence == NULL_TAG || tool_occurrence == NULL_TAG) return;
    std::string text;
    for (tag_t occurrence : {target_occurrence, tool_occurrence}) {
        double m[16];
        transform_of_occ(occurrence, m);
        for (int i : {3, 7, 11}) {
            char number[32];
            std::snprintf(number, sizeof number, "%s%.9g", text.empty() ? "" : " ", m[i]);
            text += number;
        }
    }
    QX_ATTR_assign_string(copy, kCutPlaces, text.c_str());
}

// What moved of a pocket's target and tool since it was cut, as the pocket's message tells it:
// "its tool moved", "PLATE moved", "PLATE and its tool moved" (the tool when nothing was kept).
std::string what_moved(tag_t copy, tag_t target_occurrence, tag_t tool_occurrence, tag_t target_part) {
    char kept[QX_NAME_BUFSIZE] = "";
    int found = 0;
    double placed[6] = {};
    bool read = QX_ATTR_ask_string(copy, kCutPlaces, kept, &found) == 0 && found;
    std::istringstream in(kept);
    for (double& value : placed)
        read = read && static_cast<bool>(in >> value);
    if (!read) return "its tool moved";
    bool moved[2] = {false, false};
    const tag_t occurrences[2] = {target_occurrence, tool_occurrence};
    for (int k = 0; k < 2; ++k) {
        double m[16];
        transform_of_occ(occurrences[k], m);
        for (int r = 0; r < 3; ++r) {
            const double was = placed[k * 3 + r], now = m[r * 4 + 3];
            moved[k] =
                moved[k] || std::fabs(was - now) > ortz::tol::kSameOffset * std::max(1.0, std::fabs(was));
        }
    }
    const std::string target = ortz::part_simple_stem(target_part);
    if (moved[0] && moved[1]) return target + " and its tool moved";
    return moved[0] ? target + " moved" : "its tool moved";
}

// Why a pocket no longer fits its tool ("" when it does): the tool stands elsewhere relative to the
// target than where the copy was placed, the copy was cut loose and the tool's shape has changed
// since, or the tool's clearances are no longer those it was cut with.
std::string stale_reason(tag_t copy, tag_t tool_body, tag_t tool_occurrence, tag_t context) {
    tag_t source = NULL_TAG, linked_context = NULL_TAG, copy_body = NULL_TAG;
    double placed[16];
    int broken = 0;
    if (QX_MODL_ask_link_source(copy, &source, &linked_context, placed, &broken) != 0) return "";
    if (context != NULL_TAG && tool_occurrence != NULL_TAG) {
        double tool[16], from[16], now[16];
        transform_of_occ(tool_occurrence, tool);
        transform_of_occ(context, from);
        relative_transform(from, tool, now);
        tag_t target_part = NULL_TAG;
        QX_MODL_ask_owning_part(copy, &target_part);
        if (!same_placement(placed, now, display_unit_scale(target_part)))
            return what_moved(copy, context, tool_occurrence, target_part);
    }
    // The copy measures in the target's units, the tool in its own.
    double was = 0, now = 0;
    tag_t tool_part = NULL_TAG, target_part = NULL_TAG;
    QX_MODL_ask_owning_part(tool_body, &tool_part);
    QX_MODL_ask_owning_part(copy, &target_part);
    const double factor = length_factor(tool_part, target_part);
    if (broken && QX_MODL_ask_feat_body(copy, &copy_body) == 0 &&
        QX_MODL_ask_body_volume(copy_body, &was) == 0 && QX_MODL_ask_body_volume(tool_body, &now) == 0 &&
        std::fabs(was - now * factor * factor * factor) >
            ortz::tol::kVolumeRelative * std::max(std::fabs(was), std::fabs(now * factor * factor * factor)))
        return "its tool changed its shape";
    // The die's pockets keep their tools' clearances; one cut before they kept them when there were
    // none is judged by its faces.
    char kept[QX_NAME_BUFSIZE * 4] = "";
    int found = 0;
    const bool recorded = QX_ATTR_ask_string(copy, kCutClearances, kept, &found) == 0 && found;
    if (recorded ? clearances_changed(kept, tool_body, target_part)
                 : application_code(0) == ortz::kDieApp &&
                       unrecorded_clearance_added(copy, tool_body, target_part))
        return "its tool changed its clearances";
    return "";
}

void tell_line(const std::string& line) {
    QX_UI_set_status(line.c_str());
    const char* lines[] = {line.c_str()};
    QX_UI_information_dialog("Pocket", 1, lines);
}

// A pocket that no longer fits its tool and could not be taken away to be cut again: the user is
// told to do so.
void tell_stale(const std::string& why, tag_t target_part, tag_t tool_occurrence) {
    char line[600];
    std::snprintf(line, sizeof line,
                  "The pocket of %s in %s was cut before %s and no longer fits its tool.\nRemove the "
                  "pocket and cut it again.",
                  ortz::part_simple_stem(QX_ASSEM_ask_prototype_of_occ(tool_occurrence)).c_str(),
                  ortz::part_simple_stem(target_part).c_str(), why.c_str());
    QX_UI_set_status(line);
    warning(line);
}

void delete_feature(tag_t feature) {
    if (feature != NULL_TAG && alive(feature)) QX_MODL_delete_features(1, &feature);
}

// ---- cutting with picked tool bodies ----

// A picked tool body and the occurrence its copy is linked from.
struct SolidSubTool {
    tag_t body, source;
};

// A linked copy of a picked tool body, with the undo mark it was made under.
struct SolidSubCopy {
    tag_t copy, body;
    int mark;
    tag_t tool_part;
};

// The undo mark of one subtraction: dropped again on every way out (what stays joins the step
// before); back() takes the subtraction back first.
class CutStepMark {
public:
    CutStepMark() : mark_(zb_set_undo("Pocket")) {}
    CutStepMark(const CutStepMark&) = delete;
    CutStepMark& operator=(const CutStepMark&) = delete;
    ~CutStepMark() { drop(); }
    void back() { back_to_mark(mark_); }
    void drop() {
        if (dropped_) return;
        dropped_ = true;
        drop_mark(mark_);
    }

private:
    int mark_;
    bool dropped_ = false;
};

// The picked bodies (at most 700) that have no linked copy in the target yet, each with the
// occurrence it is linked from: its own part occurrence, or for a body of a part the displayed
// assembly's root (the displayed part) or the part's first occurrence.
std::vector<SolidSubTool> solid_sub_tools(const CutTarget& target, int n, const tag_t* tool_bodies) {
    tag_t display = QX_PART_ask_display_part();
    tag_t display_root = display != NULL_TAG ? QX_ASSEM_ask_root_part_occ(display) : NULL_TAG;
    std::vector<SolidSubTool> kept;
    for (int i = 0; i < std::min(n, 700) && tool_bodies != nullptr; ++i) {
        tag_t tool = tool_bodies[i];
        tag_t source = NULL_TAG;
        if (QX_ASSEM_is_occurrence(tool)) {
            source = QX_ASSEM_ask_part_occurrence(tool);
        } else {
            tag_t part = NULL_TAG;
            QX_MODL_ask_owning_part(tool, &part);
            source = part == display ? display_root : QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
            if (source == NULL_TAG) source = QX_ASSEM_ask_root_part_occ(part);
        }
        tag_t copy = NULL_TAG;
        if (ortz_pocket_is_linked(tool, source, target.body, &copy) != 0) continue;
        kept.push_back({QX_ASSEM_is_occurrence(tool) ? QX_ASSEM_ask_prototype_of_occ(tool) : tool, source});
    }
    return kept;
}

// The linked copies in the target's part, each under a mark of its own (a copy that cannot be
// made leaves no mark).
std::vector<SolidSubCopy> link_solid_sub_copies(const CutTarget& target,
                                                const std::vector<SolidSubTool>& tools) {
    std::vector<SolidSubCopy> copies;
    for (const SolidSubTool& k : tools) {
        int mark = zb_set_undo("Pocket");
        tag_t copy = NULL_TAG;
        int rc = k.source != NULL_TAG && k.source != target.context
                     ? link_tool(k.body, k.source, target.context, &copy)
                     : QX_MODL_create_linked_body(k.body, k.source, nullptr, 0, &copy);
        if (rc != 0) {
            drop_mark(mark);
            continue;
        }
        tag_t body = NULL_TAG;
        QX_MODL_ask_feat_body(copy, &body);
        if (ZB_POCKET_ask_assoc() == 1) QX_MODL_break_link(copy);
        tag_t tool_part = NULL_TAG;
        QX_MODL_ask_owning_part(k.body, &tool_part);
        copies.push_back({copy, body, mark, tool_part});
    }
    return copies;
}

// One copy subtracted from the target; a subtraction that removes nothing counts as failed.
Subtraction subtract_copy(const CutTarget& target, const SolidSubCopy& m) {
    double before = cut_body_volume(target.body);
    Subtraction s = subtract(target.part, target.body, m.body);
    refuse_if_nothing_removed(before, s);
    return s;
}

// A tool that removes nothing is told, whichever way the kernel refused it.
void report_solid_sub_failure(const CutTarget& target, const Subtraction& s, const SolidSubCopy& m) {
    if (s.error == QX_MODL_ERR_BUILD_FAILED) {
        warning("Failed to subtract the target body");
    } else if (s.error == QX_MODL_ERR_BOOLEAN_EMPTY) {
        char line[600];
        std::snprintf(line, sizeof line, "Failed to subtract %s and %s,\n%s",
                      ortz::part_simple_stem(target.part).c_str(),
                      ortz::part_simple_stem(m.tool_part).c_str(),
                      ortz::placement::fail_text(s.error).c_str());
        warning(line);
    }
}

// A copy that cannot be subtracted is told and taken back with its subtraction, so that the tool
// can be pocketed again.
void take_back_failed_copy(const CutTarget& target, const Subtraction& s, const SolidSubCopy& m,
                           CutStepMark& step) {
    report_solid_sub_failure(target, s, m);
    step.back();
    step.drop();
    delete_feature(m.copy);
}

// First pass: every copy subtracted; a subtraction that splits the target into unparameterized
// solids is taken back and deferred.
std::vector<SolidSubCopy> subtract_first_pass(const CutTarget& target,
                                              const std::vector<SolidSubCopy>& copies) {
    std::vector<SolidSubCopy> deferred;
    for (const SolidSubCopy& m : copies) {
        CutStepMark step;
        Subtraction s = subtract_copy(target, m);
        if (failed(s)) {
            take_back_failed_copy(target, s, m, step);
        } else if (s.unparameterized) {
            step.back();
            step.drop();
            deferred.push_back(m);
        }
    }
    return deferred;
}

// Second pass over the deferred copies: one that still splits the target is asked about when it is
// the only one; of several, the first that splits ends the pass (taken back, the user told). True
// when the last subtraction tried split the target.
bool subtract_deferred(const CutTarget& target, const std::vector<SolidSubCopy>& deferred) {
    bool last_split = false;
    for (const SolidSubCopy& m : deferred) {
        CutStepMark step;
        Subtraction s = subtract_copy(target, m);
        last_split = false;
        if (failed(s)) {
            take_back_failed_copy(target, s, m, step);
            continue;
        }
        if (!s.unparameterized) continue;
        last_split = true;
        if (deferred.size() > 1) {
            step.back();
            step.drop();
            QX_UI_set_prompt("There are several bodies will split the target into unparameterized body.");
            break;
        }
        const char* lines[] = {"Unparameterized solid created"};
        const char* labels[] = {"Undo", "Accept"};
        if (ORTZSHARE_question_dialog("Unparameterized Warning", 0, 1, lines, 2, labels) == 1) {
            step.back();
            delete_feature(m.copy);
        }
    }
    return last_split;
}

// The cut is one undo step, under the mark of its first copy that stayed: one Undo takes every copy
// and subtraction back (no copy is left as a loose solid), and a copy taken back leaves no empty step.
void merge_cut_steps(const std::vector<SolidSubCopy>& copies) {
    bool step_kept = false;
    for (const SolidSubCopy& m : copies) {
        if (!step_kept && alive(m.copy)) {
            step_kept = true;
            continue;
        }
        drop_mark(m.mark);
    }
}

} // namespace

std::string ortz_pocket_stale_reason(tag_t copy, tag_t tool_body, tag_t tool_occurrence, tag_t context) {
    if (!alive(copy) || tool_body == NULL_TAG) return "";
    return stale_reason(
        copy, QX_ASSEM_is_occurrence(tool_body) ? QX_ASSEM_ask_prototype_of_occ(tool_body) : tool_body,
        tool_occurrence, context);
}

extern "C" {

int ORTZ_POCKET_target_sub_tool(tag_t target_body, tag_t tool_occurrence) {
    if (!alive(target_body)) return -1;
    CutTarget target = resolve_target(target_body);
    if (target.part == NULL_TAG) return -1;
    int n = 0;
    tag_t* objects = nullptr;
    ORTZSHARE_ask_objects_in_refset(tool_occurrence, "FALSE", &n, &objects);
    std::vector<tag_t> tool_bodies = take_tags(n, objects);
    ortz::PartGuard work{ortz::PartGuard::none, ortz::PartGuard::skip_gone | ortz::PartGuard::retry};
    // Pockets already there are cut again when one of them no longer fits its tool: every copy of
    // the tool in the target is taken away first, then each body is cut as new.
    std::string recut;
    for (tag_t tool_body : tool_bodies) {
        tag_t copy = NULL_TAG;
        if (recut.empty() && tool_body != NULL_TAG && is_solid_body(tool_body) &&
            ortz_pocket_is_linked(tool_body, tool_occurrence, target.body, &copy) == 2)
            recut = stale_reason(copy, tool_body, tool_occurrence, target.context);
    }
    bool stale_kept = false;
    if (!recut.empty()) {
        tag_t at = target_body;
        if (ortz_pocket_remove_tool_pockets(tool_occurrence, 1, &at) != 0) {
            tell_stale(recut, target.part, tool_occurrence);
            ++cut_tally().not_cut;
            stale_kept = true;
            recut.clear();
        }
    }
    bool recut_told = false, recut_failure_told = false, left_out = false;
    // A body of a tool whose pockets were taken away to be cut again, that could not be cut again:
    // the target has lost its pocket, and the user is told so once for the tool.
    auto tell_recut_failure = [&](const std::string& why) {
        ++cut_tally().not_cut;
        if (recut.empty() || recut_failure_told) return;
        recut_failure_told = true;
        char line[800];
        std::snprintf(line, sizeof line,
                      "The pocket of %s in %s was taken away to be cut again (%s after the pocket "
                      "was cut), but it could not be cut again: %s",
                      ortz::part_simple_stem(QX_ASSEM_ask_prototype_of_occ(tool_occurrence)).c_str(),
                      ortz::part_simple_stem(target.part).c_str(), recut.c_str(), why.c_str());
        QX_UI_set_status(line);
        warning(line);
    };
    for (tag_t tool_body : tool_bodies) {
        if (tool_body == NULL_TAG || !is_solid_body(tool_body)) continue;
        tag_t copy = NULL_TAG;
        int state = ortz_pocket_is_linked(tool_body, tool_occurrence, target.body, &copy);
        if (state == 2) {
            // A pocket that no longer fits and could not be taken away is not "there already".
            if (!stale_kept) ++cut_tally().current;
            continue;
        }
        if (!cut_work_part(work, target.part)) {
            tell_recut_failure("the target's part cannot be made the work part");
            continue;
        }
        int mark = 0;
        bool own_copy = state == 0;
        if (own_copy) {
            mark = zb_set_undo("Pocket");
            if (link_tool(tool_body, tool_occurrence, target.context, &copy) != 0) {
                drop_mark(mark);
                tell_recut_failure("the tool body could not be linked into the target's part");
                continue;
            }
        } else {
            mark = zb_set_undo("Pocket");
        }
        int thread = zb_check_thread_attribute(tool_body);
        if (thread == -1) warning("Failed to get faces of standard part");
        tag_t copy_body = NULL_TAG;
        QX_MODL_ask_feat_body(copy, &copy_body);
        if (ZB_POCKET_ask_assoc() == 1) QX_MODL_break_link(copy);
        double before = cut_body_volume(target.body);
        Subtraction s = subtract(target.part, target.body, copy_body);
        bool touching = false;
        if (!failed(s)) {
            refuse_if_nothing_removed(before, s);
            touching = failed(s);
        }
        if (failed(s) && !recut.empty() && (touching || s.error == QX_MODL_ERR_BOOLEAN_EMPTY)) {
            // A body of a tool whose pocket was taken away to be cut again that no longer reaches
            // into the target: the target needs no pocket of it where the tool now stands.
            if (touching) back_to_mark(mark);
            delete_feature(copy);
            drop_mark(mark);
            left_out = true;
            continue;
        }
        if (failed(s)) {
            // A subtract that went through is taken back with its copy.
            if (touching) back_to_mark(mark);
            QX_UI_set_status(ortz::placement::fail_text(s.error).c_str());
            if (s.error == QX_MODL_ERR_BOOLEAN_EMPTY) {
                char line[600];
                tag_t tool_part = QX_ASSEM_ask_prototype_of_occ(tool_occurrence);
                std::snprintf(line, sizeof line, "Failed to subtract %s and %s,\n%s",
                              ortz::part_simple_stem(target.part).c_str(),
                              ortz::part_simple_stem(tool_part).c_str(),
                              ortz::placement::fail_text(s.error).c_str());
                warning(line);
            } else if (s.error == QX_MODL_ERR_BUILD_FAILED) {
                warning("Failed to subtract the target body,\n" + ortz::placement::fail_text(s.error));
            }
            delete_feature(copy);
            drop_mark(mark);
            tell_recut_failure(ortz::placement::fail_text(s.error));
            continue;
        }
        if (s.unparameterized) {
            char line[400];
            std::snprintf(line, sizeof line,
                          "The body in %s is split into unparameterized solids, continue to subtract?",
                          ortz::part_simple_stem(target.part).c_str());
            const char* lines[] = {line};
#ifdef ORTZ_LEGACY_BUILD
            const char* labels[] = {"Yes", "No"};
#else
            const char* labels[] = {"Yes", "##74No"};
#endif
            if (ORTZSHARE_question_dialog("Unparameterized Solids", 1, 1, lines, 2, labels) != 1) {
                back_to_mark(mark);
                drop_mark(mark);
                tell_recut_failure("the subtract was taken back");
                continue;
            }
        }
        if (s.results.size() > 1) {
            const char* lines[] = {"Unparameterized solid created"};
            const char* labels[] = {"Undo", "Accept"};
            if (ORTZSHARE_question_dialog("Unparameterized Warning", 0, 1, lines, 2, labels) == 1) {
                back_to_mark(mark);
                drop_mark(mark);
                tell_recut_failure("the subtract was taken back");
                continue;
            }
        }
        finish_cut(target, copy, tool_occurrence, thread, s);
        keep_places(copy, target.context, tool_occurrence);
        if (application_code(0) == ortz::kDieApp) keep_clearances(copy, tool_body, target.part);
        drop_mark(mark);
        if (recut.empty()) {
            ++cut_tally().cut;
        } else if (!recut_told) {
            recut_told = true;
            ++cut_tally().recut;
            tell_line("The pocket of " +
                      ortz::part_simple_stem(QX_ASSEM_ask_prototype_of_occ(tool_occurrence)) + " in " +
                      ortz::part_simple_stem(target.part) + " was cut again: " + recut +
                      " after the pocket was cut.");
        }
    }
    if (left_out && !recut_told && !recut_failure_told) {
        ++cut_tally().recut;
        const std::string tool = ortz::part_simple_stem(QX_ASSEM_ask_prototype_of_occ(tool_occurrence)),
                          plate = ortz::part_simple_stem(target.part);
        tell_line("The pocket of " + tool + " in " + plate + " was taken away: " + recut +
                  " after the pocket was cut, and the tool no longer reaches into " + plate + ".");
    }
    return 0;
}

int zb_std_target_sub(tag_t target_body, int n, const tag_t* tools) {
    if (!alive(target_body)) return -1;
    CutTarget target = resolve_target(target_body);
    if (target.part == NULL_TAG) return -1;
    std::vector<tag_t> chosen = list_tags(ZB_POCKET_ask_select_list());
    std::vector<tag_t> gathered;
    for (int i = 0; i < std::min(n, 700) && tools != nullptr; ++i) {
        std::vector<tag_t> subtree = subtree_breadth_first(tools[i]);
        bool holds_target = false;
        for (tag_t occ : subtree)
            holds_target = holds_target || QX_ASSEM_ask_prototype_of_occ(occ) == target.part;
        if (holds_target) continue;
        for (tag_t occ : subtree) {
            if (QX_ASSEM_ask_prototype_of_occ(occ) == NULL_TAG) continue;
            if (std::find(gathered.begin(), gathered.end(), occ) != gathered.end()) continue;
            // A component below the tool whose bodies do not reach into the target cuts nothing
            // there, and is not tried (the tool itself is, as it was found or picked).
            if (occ != tools[i] && !ortz_pocket_tool_meets(occ, target_body)) continue;
            bool picked = std::find(chosen.begin(), chosen.end(), occ) != chosen.end();
            QX_OBJ_disp_props_t props{};
            bool shown = QX_OBJ_ask_display_properties(occ, &props) == 0 && !props.blank_status &&
                         layer_shows(props.layer);
            if (picked || shown) gathered.push_back(occ);
        }
    }
    ortz::PartGuard work{ortz::PartGuard::none, ortz::PartGuard::skip_gone | ortz::PartGuard::retry};
    if (!cut_work_part(work, target.part)) return 0;
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_visible, "", &mark);
    int locked = 0;
    QX_MODL_ask_update_lock(&locked);
    QX_MODL_set_update_lock(1);
    cut_tally() = CutTally{};
    for (tag_t occ : gathered)
        ORTZ_POCKET_target_sub_tool(target_body, occ);
    QX_MODL_set_update_lock(locked);
    // Tools found whose pockets are all there as the tools now stand: nothing was cut, and the
    // user is told so rather than left to wonder. A tool body that was not cut has been told, and
    // its pocket is not there.
    if (cut_tally().cut == 0 && cut_tally().recut == 0 && cut_tally().not_cut == 0 && cut_tally().current > 0)
        tell_line("Nothing was cut in " + ortz::part_simple_stem(target.part) +
                  ": the pockets of the tools found are there already, as the tools now stand.");
    JAXI_UPDATE_do_interpart_update(mark);
    drop_mark(mark);
    QX_DISP_regenerate_display();
    return 0;
}

int zb_solid_sub(tag_t target_body, int n, const tag_t* tool_bodies) {
    if (!alive(target_body)) return -1;
    CutTarget target = resolve_target(target_body);
    if (target.part == NULL_TAG) return -1;
    std::vector<SolidSubTool> tools = solid_sub_tools(target, n, tool_bodies);
    ortz::PartGuard work{ortz::PartGuard::none, ortz::PartGuard::skip_gone | ortz::PartGuard::retry};
    if (!cut_work_part(work, target.part)) return 0;
    std::vector<SolidSubCopy> copies = link_solid_sub_copies(target, tools);
    std::vector<SolidSubCopy> deferred = subtract_first_pass(target, copies);
    bool last_split = subtract_deferred(target, deferred);
    if (deferred.size() > 1 && last_split)
        for (const SolidSubCopy& m : deferred)
            delete_feature(m.copy);
    merge_cut_steps(copies);
    return 0;
}

} // extern "C"
