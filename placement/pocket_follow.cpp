// Pockets that follow a change of the parts around them: where each pocket's tool stood relative to
// its target is taken before a change (a mold base resized or restacked), and afterwards every
// pocket whose tool or target moved, or whose tool changed its shape, is cut again where the tool
// now stands. A pocket whose target plate went with a mold base that was replaced is cut into the
// plates of the new one that its tool meets. What cannot be cut again is named to the caller.
#include "placement/pocket_follow.h"
#include "core/std_names.h"
#include "core/tolerances.h"
#include "ortzcomint/pockets.h"
#include "ortzshare/assembly.h"
#include "placement/pockets_internal.h"
#include "pocket_common.h"
#include "qx/expressions.h"
#include "qx/tooling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace ortz {

namespace {

using namespace ortz::pocket;

std::string follow_component_name(tag_t part) {
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (part == NULL_TAG || QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", name, &found) != 0 || !found)
        return "";
    return name;
}

double follow_volume(tag_t body) {
    double v = 0;
    return body != NULL_TAG && QX_MODL_ask_body_volume(body, &v) == 0 ? v : -1;
}

bool same_volume(double a, double b) {
    return std::fabs(a - b) <= ortz::tol::kSameVolume * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The subtract that uses a linked copy's body: the copy's first SUBTRACT child.
tag_t subtract_of(tag_t copy) {
    int n = 0;
    tag_t* children = nullptr;
    QX_MODL_ask_feat_children(copy, &n, &children);
    for (tag_t child : take_tags(n, children))
        if (feature_type(child) == "SUBTRACT") return child;
    return NULL_TAG;
}

// The first solid body of a plate that takes pockets where its component shows it.
tag_t first_solid_body(tag_t component, tag_t part) {
    int n = 0;
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(part, &n, &bodies);
    for (tag_t body : take_tags(n, bodies))
        if (is_solid_body(body) && takes_pockets(component, body)) return body;
    return NULL_TAG;
}

bool boxes_overlap(const double a[6], const double b[6]) {
    for (int k = 0; k < 3; ++k)
        if (a[k] > b[k + 3] - ortz::tol::kSamePoint || a[k + 3] < b[k] + ortz::tol::kSamePoint) return false;
    return true;
}

// A plate of the mold base that a tool meets: its occurrence and the body the pocket is cut into,
// as the displayed assembly holds it.
struct MetPlate {
    tag_t occurrence = NULL_TAG, part = NULL_TAG, body = NULL_TAG, target = NULL_TAG;
};

// The components of the mold base (those of the displayed part's assembly when it has none) that
// pockets are cut into (ZB_STANDARD_PART 2), whose boxes the tool's box overlaps (boxes that only
// touch do not) and whose bodies it meets: the plates of a new mold base that take the pockets of a
// tool whose plates went with the old one. The plate of the old one's component name comes first.
std::vector<MetPlate> plates_met(tag_t tool_occurrence, const std::string& component) {
    std::vector<MetPlate> out;
    tag_t display = QX_PART_ask_display_part();
    double tool[6];
    if (display == NULL_TAG || QX_MODL_ask_component_box(tool_occurrence, tool) != 0) return out;
    std::vector<tag_t> roots;
    tag_t mold_base = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &mold_base) == 0 && mold_base != NULL_TAG &&
        mold_base != display) {
        int n = 0;
        tag_t* occs = nullptr;
        if (QX_ASSEM_ask_occs_of_part(display, mold_base, &n, &occs) == 0) {
            roots = take_tags(n, occs);
        } else {
            QX_free(occs);
        }
    }
    if (roots.empty()) roots.push_back(QX_ASSEM_ask_root_part_occ(display));
    std::vector<tag_t> seen;
    for (tag_t root : roots) {
        for (tag_t occ : subtree_breadth_first(root)) {
            if (occ == root) continue;
            tag_t part = QX_ASSEM_ask_prototype_of_occ(occ);
            int sp = 0;
            double box[6];
            if (part == NULL_TAG || part == QX_ASSEM_ask_prototype_of_occ(tool_occurrence) ||
                !int_attr(part, "ZB_STANDARD_PART", &sp) || sp != 2 ||
                std::find(seen.begin(), seen.end(), occ) != seen.end() ||
                QX_MODL_ask_component_box(occ, box) != 0 || !boxes_overlap(box, tool))
                continue;
            seen.push_back(occ);
            MetPlate m{occ, part, first_solid_body(occ, part), NULL_TAG};
            m.target = m.body != NULL_TAG ? QX_ASSEM_find_occurrence(occ, m.body) : NULL_TAG;
            if (m.target == NULL_TAG || !ortz_pocket_tool_meets(tool_occurrence, m.target)) continue;
            if (!component.empty() && follow_component_name(part) == component)
                out.insert(out.begin(), m);
            else
                out.push_back(m);
        }
    }
    return out;
}

// The component of the mold base (of the displayed part when it has none) whose component name is
// `component`, met by a tool or not; NULL_TAG when none.
tag_t plate_of_component(const std::string& component) {
    tag_t display = QX_PART_ask_display_part();
    if (display == NULL_TAG || component.empty()) return NULL_TAG;
    tag_t root = NULL_TAG, mold_base = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &mold_base) == 0 && mold_base != NULL_TAG &&
        mold_base != display)
        root = QX_ASSEM_ask_first_occ_of_part(display, mold_base);
    if (root == NULL_TAG) root = QX_ASSEM_ask_root_part_occ(display);
    for (tag_t occ : subtree_breadth_first(root)) {
        const tag_t part = occ == root ? NULL_TAG : QX_ASSEM_ask_prototype_of_occ(occ);
        if (part != NULL_TAG && follow_component_name(part) == component) return part;
    }
    return NULL_TAG;
}

// The tool's own pocket bodies all have their pockets in the target already.
bool pocketed_there(tag_t tool_occurrence, tag_t target) {
    int n = 0;
    tag_t* members = nullptr;
    if (ORTZSHARE_ask_objects_in_refset(tool_occurrence, "FALSE", &n, &members) != 0) {
        QX_free(members);
        return false;
    }
    bool any = false;
    for (tag_t member : take_tags(n, members)) {
        tag_t body = QX_ASSEM_is_occurrence(member) ? QX_ASSEM_ask_prototype_of_occ(member) : member;
        if (!is_solid_body(body)) continue;
        if (ortz_pocket_is_linked(body, tool_occurrence, target, nullptr) != 2) return false;
        any = true;
    }
    return any;
}

// A tool by its part's name, and where it stands when the displayed assembly holds that part more
// than once: "pin at (-40, 0, -142)".
std::string tool_words(tag_t tool_occurrence) {
    const tag_t part = QX_ASSEM_ask_prototype_of_occ(tool_occurrence);
    std::string words = ortz::part_simple_stem(part);
    int n = 0;
    tag_t* occurrences = nullptr;
    if (QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), part, &n, &occurrences) == 0 && n > 1) {
        double m[16];
        transform_of_occ(tool_occurrence, m);
        char at[96];
        std::snprintf(at, sizeof at, " at (%g, %g, %g)", std::round(m[3] * 1000) / 1000,
                      std::round(m[7] * 1000) / 1000, std::round(m[11] * 1000) / 1000);
        words += at;
    }
    QX_free(occurrences);
    return words;
}

std::string pocket_words(tag_t tool_occurrence, tag_t target_part) {
    return tool_words(tool_occurrence) + " in " + ortz::part_simple_stem(target_part);
}

// The pocket's subtract builds and its copy has a body: the part holds the pocket and no tool
// body of its own.
bool cut_holds(const PocketPlacement& p) {
    tag_t subtract = subtract_of(p.copy);
    int error = 0;
    if (subtract == NULL_TAG || QX_MODL_ask_feat_error(subtract, &error) != 0 || error != 0) return false;
    tag_t copy_body = NULL_TAG;
    QX_MODL_ask_feat_body(p.copy, &copy_body);
    return follow_volume(copy_body) > 0;
}

// The copy, where it now stands, still reaches into the target body (their boxes overlap).
bool tool_meets_target(const PocketPlacement& p) {
    tag_t copy_body = NULL_TAG;
    double copy[6], target[6];
    return QX_MODL_ask_feat_body(p.copy, &copy_body) == 0 && copy_body != NULL_TAG &&
           QX_MODL_ask_bounding_box(copy_body, copy) == 0 && alive(p.target_body) &&
           QX_MODL_ask_bounding_box(p.target_body, target) == 0 && boxes_overlap(copy, target);
}

// The copy and its subtract left out of the part's build: the last way to leave no tool body.
bool suppress_pocket(tag_t copy) {
    tag_t subtract = subtract_of(copy);
    if (subtract != NULL_TAG && QX_MODL_suppress_feature(subtract, 1) != 0) return false;
    if (QX_MODL_suppress_feature(copy, 1) != 0) return false;
    tag_t part = NULL_TAG;
    return QX_MODL_ask_owning_part(copy, &part) == 0 && part != NULL_TAG && QX_MODL_update_part(part) == 0;
}

// The pockets by their tools, each tool after every tool whose pocket was cut before its own in
// some plate: a tool standing in another's pocket (a pin in the insert's) then meets a new plate
// only where that pocket leaves material, as it did in the old one. Tools whose pockets came in
// both orders keep the order of the list.
std::vector<const PocketPlacement*> in_cut_order(const std::vector<const PocketPlacement*>& pockets) {
    std::vector<tag_t> tools;
    for (const PocketPlacement* p : pockets)
        if (std::find(tools.begin(), tools.end(), p->tool_occurrence) == tools.end())
            tools.push_back(p->tool_occurrence);
    auto index = [&](tag_t tool) {
        return static_cast<std::size_t>(std::find(tools.begin(), tools.end(), tool) - tools.begin());
    };
    // after[i][j]: tool j was cut before tool i in some plate.
    std::vector<std::vector<bool>> after(tools.size(), std::vector<bool>(tools.size(), false));
    for (const PocketPlacement* a : pockets)
        for (const PocketPlacement* b : pockets)
            if (a->target_part == b->target_part && a->cut_order < b->cut_order &&
                a->tool_occurrence != b->tool_occurrence)
                after[index(b->tool_occurrence)][index(a->tool_occurrence)] = true;
    std::vector<bool> done(tools.size(), false);
    std::vector<const PocketPlacement*> out;
    for (std::size_t round = 0; round < tools.size(); ++round) {
        std::size_t next = tools.size();
        for (std::size_t i = 0; i < tools.size() && next == tools.size(); ++i) {
            if (done[i]) continue;
            bool ready = true;
            for (std::size_t j = 0; j < tools.size() && ready; ++j)
                ready = done[j] || !after[i][j];
            if (ready) next = i;
        }
        for (std::size_t i = 0; i < tools.size() && next == tools.size(); ++i)
            if (!done[i]) next = i; // both orders: the list's
        done[next] = true;
        for (const PocketPlacement* p : pockets)
            if (p->tool_occurrence == tools[next]) out.push_back(p);
    }
    return out;
}

} // namespace

std::vector<PocketPlacement> pocket_placements() {
    std::vector<PocketPlacement> out;
    tag_t display = QX_PART_ask_display_part();
    if (display == NULL_TAG) return out;
    for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        int n_features = 0;
        tag_t* features = nullptr;
        if (part == NULL_TAG || QX_MODL_ask_features_of_part(part, &n_features, &features) != 0) {
            QX_free(features);
            continue;
        }
        std::vector<tag_t> occurrences;
        bool asked = false;
        int cut_order = 0;
        for (tag_t f : take_tags(n_features, features)) {
            if (feature_type(f) != "LINKED_BODY") continue;
            tag_t subtract = subtract_of(f);
            if (subtract == NULL_TAG) continue;
            PocketPlacement p;
            int broken = 0;
            if (QX_MODL_ask_link_source(f, &p.source, &p.tool_occurrence, p.relative, &broken) != 0 ||
                !alive(p.source) || !alive(p.tool_occurrence) ||
                !QX_ASSEM_is_part_occurrence(p.tool_occurrence))
                continue;
            if (!asked) {
                asked = true;
                int n = 0;
                tag_t* occs = nullptr;
                if (part == display) {
                    occurrences.push_back(QX_ASSEM_ask_root_part_occ(display));
                } else if (QX_ASSEM_ask_occs_of_part(display, part, &n, &occs) == 0) {
                    occurrences = take_tags(n, occs);
                } else {
                    QX_free(occs);
                }
            }
            double tool[16];
            transform_of_occ(p.tool_occurrence, tool);
            const double scale = display_unit_scale(part);
            // The target occurrence is the one the copy was placed for: where the tool stands
            // relative to it is where the copy stands in the part.
            for (tag_t occ : occurrences) {
                double at[16], relative[16];
                transform_of_occ(occ, at);
                relative_transform(at, tool, relative);
                if (same_placement(p.relative, relative, scale)) {
                    p.target_occurrence = occ;
                    break;
                }
            }
            // A tool moved since its pocket was cut matches no occurrence: the part's only one is
            // the target, and the pocket is cut again where its tool now stands; of several, none
            // can be told, and the pocket is named.
            if (p.target_occurrence == NULL_TAG && occurrences.size() == 1)
                p.target_occurrence = occurrences.front();
            if (p.target_occurrence == NULL_TAG) {
                if (occurrences.empty()) continue;
                p.unplaced = true;
            }
            p.copy = f;
            p.broken = broken != 0;
            p.target_part = part;
            QX_MODL_ask_feat_body(subtract, &p.target_body);
            // Only a copy cut loose can differ from its tool: a linked one is its tool's body.
            if (p.broken) {
                p.tool_volume = follow_volume(p.source);
                tag_t copy_body = NULL_TAG;
                QX_MODL_ask_feat_body(f, &copy_body);
                // The copy measures in the target's units, the tool in its own.
                double copy_volume = follow_volume(copy_body);
                double factor = 1;
                tag_t tool_part = NULL_TAG;
                if (QX_MODL_ask_owning_part(p.source, &tool_part) == 0)
                    factor = length_factor(tool_part, part);
                p.stale = copy_volume > 0 && p.tool_volume > 0 &&
                          !same_volume(copy_volume, p.tool_volume * factor * factor * factor);
            }
            p.plate = follow_component_name(part);
            p.cut_order = cut_order++;
            p.target_name = ortz::part_simple_stem(part);
            out.push_back(p);
        }
    }
    return out;
}

namespace {

// A held feature whose suppression an expression controls (the mold base's pocket suppression) is
// held with the expression taken off, or switching that suppression on while the plates change
// would cut its pocket where its tool no longer stands: its expression until it is released.
std::map<tag_t, std::string>& held_expressions() {
    static std::map<tag_t, std::string> held;
    return held;
}

} // namespace

std::vector<tag_t> hold_pockets(const std::vector<PocketPlacement>& pockets) {
    std::vector<tag_t> held;
    for (const PocketPlacement& p : pockets) {
        for (tag_t feature : {p.copy, subtract_of(p.copy)}) {
            int suppressed = 0;
            if (!alive(feature) || std::find(held.begin(), held.end(), feature) != held.end() ||
                QX_MODL_ask_suppress_feature(feature, &suppressed) != 0 || suppressed)
                continue;
            if (QX_MODL_suppress_feature(feature, 1) != 0) continue;
            char* expression = nullptr;
            if (QX_MODL_ask_suppress_exp(feature, &expression) == 0 && expression != nullptr &&
                expression[0] != '\0') {
                std::string text = expression;
                if (QX_MODL_set_suppress_exp(feature, "") == 0) held_expressions()[feature] = text;
            }
            QX_free(expression);
            held.push_back(feature);
        }
    }
    return held;
}

void release_pockets(const std::vector<tag_t>& held) {
    for (tag_t feature : held) {
        auto kept = held_expressions().find(feature);
        if (alive(feature)) {
            if (kept != held_expressions().end()) QX_MODL_set_suppress_exp(feature, kept->second.c_str());
            QX_MODL_suppress_feature(feature, 0);
        }
        if (kept != held_expressions().end()) held_expressions().erase(kept);
    }
}

PocketFollowResult pocket_follow(const std::vector<PocketPlacement>& before) {
    PocketFollowResult result;
    tag_t work = CONTEXT_ask_work_part();
    std::vector<const PocketPlacement*> kept, again, failing;
    // Where each pocket's tool now stands relative to its target, and whether it must be cut again.
    auto now_relative = [](const PocketPlacement& p, double relative[16]) {
        double tool[16], at[16];
        transform_of_occ(p.tool_occurrence, tool);
        transform_of_occ(p.target_occurrence, at);
        relative_transform(at, tool, relative);
    };
    auto must_cut = [&](const PocketPlacement& p) {
        double relative[16];
        now_relative(p, relative);
        return !same_placement(p.relative, relative, display_unit_scale(p.target_part)) ||
               (p.broken && !same_volume(follow_volume(p.source), p.tool_volume));
    };
    auto following = [](const PocketPlacement& p) {
        return alive(p.tool_occurrence) && alive(p.source) && alive(p.copy) && alive(p.target_occurrence);
    };
    // The tools (their parts) of stale pockets that are cut again: each of their stale pockets is.
    std::vector<tag_t> resized_tools;
    for (const PocketPlacement& p : before)
        if (p.stale && following(p) && must_cut(p))
            resized_tools.push_back(QX_ASSEM_ask_prototype_of_occ(p.tool_occurrence));
    auto resized = [&](const PocketPlacement& p) {
        return p.stale && std::find(resized_tools.begin(), resized_tools.end(),
                                    QX_ASSEM_ask_prototype_of_occ(p.tool_occurrence)) != resized_tools.end();
    };
    // The pockets whose plates went with the old mold base.
    std::vector<const PocketPlacement*> gone;
    for (const PocketPlacement& p : before) {
        if (!alive(p.tool_occurrence) || !alive(p.source)) continue;
        std::string tool = tool_words(p.tool_occurrence);
        if (p.unplaced && alive(p.copy)) {
            result.failed.push_back(tool + " in " + p.target_name);
            result.holds.push_back(
                p.target_name + " keeps the pocket where it was cut: its tool had moved from it before the "
                                "change, and which of the plate's places it was cut for is not known");
            continue;
        }
        if (!alive(p.copy) || !alive(p.target_occurrence)) {
            gone.push_back(&p);
            continue;
        }
        double relative[16];
        now_relative(p, relative);
        // Where it stands it was cut (or its copy cannot be moved): it is checked once every
        // copy stands where it will, since a plate that changed under it may no longer take it.
        // Otherwise it is cut again: the copy taken where the tool now stands, as it now is; the
        // subtract is made again from it when its part is next built.
        if ((!must_cut(p) && !resized(p)) ||
            QX_MODL_repoint_link(p.copy, p.source, p.tool_occurrence, relative, 0) != 0) {
            kept.push_back(&p);
            continue;
        }
        again.push_back(&p);
    }
    // A copy that was cut loose is cut loose again, at its new shape: a part to be built again is
    // not built for it.
    std::vector<int> loosened;
    for (const PocketPlacement* p : again)
        loosened.push_back(p->broken ? QX_MODL_break_link(p->copy) : 0);
    // Only now is each subtract checked: the first check of a part builds it, once for all its
    // pockets; a check between two moves would build it again for each.
    for (const PocketPlacement* p : kept)
        if (!cut_holds(*p)) failing.push_back(p);
    for (std::size_t i = 0; i < again.size(); ++i) {
        const PocketPlacement* p = again[i];
        if (loosened[i] == 0 && cut_holds(*p)) {
            (resized(*p) ? result.resized : result.recut)
                .push_back(pocket_words(p->tool_occurrence, p->target_part));
        } else {
            failing.push_back(p);
        }
    }
    // A pocket that cannot be cut where its tool now stands leaves no tool body in its part: a
    // linked copy whose tool still meets the plate goes back where it was cut; any other is
    // removed with its subtract.
    for (const PocketPlacement* p : failing) {
        result.failed.push_back(pocket_words(p->tool_occurrence, p->target_part));
        const std::string& plate = p->target_name;
        bool meets = tool_meets_target(*p);
        if (meets && !p->broken && alive(p->copy) &&
            QX_MODL_repoint_link(p->copy, p->source, p->tool_occurrence, p->relative, 0) == 0 &&
            cut_holds(*p)) {
            result.holds.push_back(plate + " keeps the pocket where it was cut");
            continue;
        }
        std::string why = meets ? "" : "the tool no longer meets " + plate + "; ";
        tag_t target = p->target_occurrence;
        if (alive(p->copy)) {
            if (ortz_pocket_remove_tool_pockets(p->tool_occurrence, 1, &target) != 0 || alive(p->copy)) {
                if (!suppress_pocket(p->copy)) {
                    result.holds.push_back(why + plate + " still holds the tool's body: remove the pocket");
                    continue;
                }
                why += "the pocket is suppressed; ";
            }
        }
        result.holds.push_back(why + plate + " now holds no pocket of it");
    }
    // The plate of a pocket went with its mold base: each plate of the new one that the tool meets
    // is pocketed, its plate of the same component name first. A cut that fails leaves no copy
    // behind, and the plate is named.
    gone = in_cut_order(gone);
    // The plates (by component name) each tool was pocketed into by the user: a plate of the new
    // base of one of those names takes its pocket again; any other plate the tool now meets is
    // pocketed too, and told apart.
    std::map<tag_t, std::set<std::string>> pocketed;
    for (const PocketPlacement* p : gone)
        if (!p->plate.empty()) pocketed[p->tool_occurrence].insert(p->plate);
    std::vector<std::pair<tag_t, tag_t>> tried;
    for (const PocketPlacement* p : gone) {
        std::string tool = tool_words(p->tool_occurrence);
        std::vector<MetPlate> plates = plates_met(p->tool_occurrence, p->plate);
        const std::set<std::string>& names = pocketed[p->tool_occurrence];
        bool same_plate_met = false;
        for (const MetPlate& m : plates) {
            const bool user_pocketed = names.count(follow_component_name(m.part)) != 0;
            same_plate_met =
                same_plate_met || (!p->plate.empty() && follow_component_name(m.part) == p->plate);
            std::pair<tag_t, tag_t> key{p->tool_occurrence, m.occurrence};
            if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
            tried.push_back(key);
            if (pocketed_there(p->tool_occurrence, m.target)) continue;
            double was = follow_volume(m.body);
            if (ORTZ_POCKET_target_sub_tool(m.target, p->tool_occurrence) == 0 &&
                follow_volume(m.body) < was) {
                (user_pocketed || names.empty() ? result.recut : result.added)
                    .push_back(pocket_words(p->tool_occurrence, m.part));
            } else {
                result.failed.push_back(tool + " in " + p->target_name);
                result.holds.push_back("the tool meets " + ortz::part_simple_stem(m.part) +
                                       " of the new mold base, but its pocket could not be cut there");
            }
        }
        if (plates.empty()) {
            result.failed.push_back(tool + " in " + p->target_name);
            result.holds.push_back("no plate of the new mold base meets the tool");
        } else if (!p->plate.empty() && !same_plate_met) {
            // The plate of its name in the new base (if any) is out of the tool's reach: the
            // pocket is not kept, and named as a size change names it.
            const tag_t successor = plate_of_component(p->plate);
            const std::string plate = successor != NULL_TAG ? ortz::part_simple_stem(successor) : p->plate;
            result.failed.push_back(tool + " in " + p->target_name);
            result.holds.push_back("the tool no longer meets " + plate + "; " + plate +
                                   " now holds no pocket of it");
        }
    }
    restore_work_part(work);
    return result;
}

} // namespace ortz
