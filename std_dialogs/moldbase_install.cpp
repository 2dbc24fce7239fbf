// The Apply action of the mold-base dialog for a real mold base: adding it as the component
// "MOLD BASE", replacing the present one after asking, or changing it in place; the type's fields
// applied as expressions and sub-assembly switches; trimmed ejector pins kept consistent across
// the change.
#include "ortzcomint/baffle_length.h"
#include "ortzcomint/moldbase.h"
#include "placement/pocket_follow.h"
#include "std_dialogs/catalog_follow.h"
#include "std_dialogs/moldbase_internal.h"

#include "moldbase_lookup.h"
#include "moldbase_paths.h"

#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/assembly.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "placement/std_added_parts_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ortz {
int& moldbase_layout_blank_state();
} // namespace ortz

namespace {

constexpr int kTrimMax = 1000;
constexpr int kMbObjectAlive = 3;

struct TrimRecord {
    tag_t ejector = NULL_TAG;
    tag_t feature = NULL_TAG;
    double level = 0;
    double catalog_length = 0;
    double height = 0;
};

std::string name_of_part(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || QX_PART_ask_part_name(part, name) != 0) return {};
    return name;
}

bool expression_value(tag_t part, const char* name, double* value) {
    tag_t exp = NULL_TAG;
    return QX_EXP_ask_tag_of_name(part, name, &exp) == 0 && exp != NULL_TAG &&
           QX_EXP_ask_value(exp, value) == 0;
}

int part_units(tag_t part) {
    int units = 0;
    if (part == NULL_TAG || QX_PART_ask_units(part, &units) != 0) return 0;
    return units;
}

// Makes the ejector the work part, or the displayed part when its units are not the project's;
// everything back on destruction.
struct EjectorContext {
    ortz::PartGuard back{ortz::PartGuard::work, ortz::PartGuard::reset_displayed};
    explicit EjectorContext(tag_t ejector) {
        if (part_units(ejector) == zb_ask_proj_unit()) {
            ASSY_set_work_part(ejector);
        } else {
            back.set_displayed(ejector);
        }
    }
};

std::string feature_text(int (*ask)(tag_t, char**), tag_t feature) {
    char* text = nullptr;
    std::string out;
    if (ask(feature, &text) == 0 && text) out = text;
    QX_free(text);
    return out;
}

// The lines in the mold base's information dialog, or its warning dialog.
void tell_lines(const std::vector<std::string>& lines, bool warn) {
    std::vector<const char*> texts;
    for (const std::string& l : lines)
        texts.push_back(l.c_str());
    if (warn)
        QX_UI_warning_dialog("Mold Base", static_cast<int>(texts.size()), texts.data());
    else
        QX_UI_information_dialog("Mold Base", static_cast<int>(texts.size()), texts.data());
}

// What a walk over the mold base's occurrence tree does after visiting an occurrence.
enum class MoldbaseStep { descend, pass, stop };

// Visits the occurrences below the mold base's first occurrence in the displayed part, depth first
// from the last child; `visit` tells for each whether to walk below it, pass it by or stop. True
// when a visit stopped the walk; false without a mold base occurrence.
template <class Visit> bool walk_moldbase(Visit visit) {
    tag_t moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    tag_t display = QX_PART_ask_display_part();
    tag_t occ = moldbase != NULL_TAG ? QX_ASSEM_ask_first_occ_of_part(display, moldbase) : NULL_TAG;
    if (occ == NULL_TAG) return false;
    std::vector<tag_t> todo{occ};
    while (!todo.empty()) {
        tag_t at = todo.back();
        todo.pop_back();
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(at, &children);
        for (int i = 0; i < n; ++i) {
            MoldbaseStep step = visit(children[i]);
            if (step == MoldbaseStep::stop) {
                QX_free(children);
                return true;
            }
            if (step == MoldbaseStep::descend) todo.push_back(children[i]);
        }
        QX_free(children);
    }
    return false;
}

// Ejector pins seated on the mold base's ejector plate: the occurrences of the parts that carry
// ZB_EJECTOR under the displayed part whose bodies' lowest face lies on the ejector retainer
// plate's bottom (the ejector plate's top), within the plate's outline. The plate is the mold
// base's component named EJECTOR_RETAINER_PLATE. Told by geometry: a pin whose origin still lies in
// the plate's box may stand with its head above the plate.
bool retainer_box(double box[6]) {
    return walk_moldbase([box](tag_t child) {
        tag_t part = QX_ASSEM_ask_prototype_of_occ(child);
        char name[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (part != NULL_TAG && QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", name, &found) == 0 && found &&
            std::strcmp(name, "EJECTOR_RETAINER_PLATE") == 0 && QX_MODL_ask_component_box(child, box) == 0)
            return MoldbaseStep::stop;
        return MoldbaseStep::descend;
    });
}

constexpr double kSeatTol = 1e-3;

bool seated_on(const double pin[6], const double plate[6]) {
    double x = (pin[0] + pin[3]) / 2, y = (pin[1] + pin[4]) / 2;
    return std::fabs(pin[2] - plate[2]) <= kSeatTol && x >= plate[0] - kSeatTol && x <= plate[3] + kSeatTol &&
           y >= plate[1] - kSeatTol && y <= plate[4] + kSeatTol;
}

// The box of the pin itself in the displayed assembly: the occurrences of its part's "TRUE"
// reference set bodies (the "FALSE" set holds the pocket tool, larger by its clearance); the box of
// all its bodies when the part has no such set.
bool pin_box(tag_t occ, double out[6]) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occ);
    int n = 0;
    tag_t* bodies = nullptr;
    if (part == NULL_TAG || ORTZSHARE_ask_true_false_bodies(part, &n, &bodies, nullptr, nullptr) != 0 ||
        n == 0) {
        QX_free(bodies);
        return QX_MODL_ask_component_box(occ, out) == 0;
    }
    bool first = true;
    for (int i = 0; i < n; ++i) {
        tag_t placed = QX_ASSEM_find_occurrence(occ, bodies[i]);
        double b[6];
        if (placed == NULL_TAG || QX_MODL_ask_bounding_box(placed, b) != 0) continue;
        for (int k = 0; k < 3; ++k) {
            out[k] = first ? b[k] : std::min(out[k], b[k]);
            out[k + 3] = first ? b[k + 3] : std::max(out[k + 3], b[k + 3]);
        }
        first = false;
    }
    QX_free(bodies);
    return !first;
}

std::vector<tag_t> seated_ejectors() {
    std::vector<tag_t> out;
    double box[6];
    if (!retainer_box(box)) return out;
    tag_t part = NULL_TAG;
    char value[QX_NAME_BUFSIZE];
    while (TOOLING_cycle_parts_by_attribute("ZB_EJECTOR", &part, value) == 0 && part != NULL_TAG) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), part, &n, &occs);
        for (int i = 0; i < n; ++i) {
            double pin[6];
            if (pin_box(occs[i], pin) && seated_on(pin, box)) out.push_back(occs[i]);
        }
        QX_free(occs);
    }
    return out;
}

// After the mold base changed: the ejector pins that stood on the ejector plate before and do not
// now are named to the user, with where their heads end and where the plate now is.
void tell_unseated_ejectors(const std::vector<tag_t>& before) {
    if (before.empty()) return;
    std::vector<tag_t> now = seated_ejectors();
    double plate[6] = {0, 0, 0, 0, 0, 0};
    bool have_plate = retainer_box(plate);
    std::vector<std::string> lines{"These ejector pins no longer stand on the ejector plate:"};
    for (tag_t occ : before) {
        if (QX_OBJ_ask_status(occ) != kMbObjectAlive || std::find(now.begin(), now.end(), occ) != now.end())
            continue;
        char name[QX_FSPEC_BUFSIZE] = "";
        double pin[6] = {0, 0, 0, 0, 0, 0};
        QX_ASSEM_ask_component_name(occ, name);
        pin_box(occ, pin);
        // Pins of one part are told apart by where each stands.
        const tag_t part = QX_ASSEM_ask_prototype_of_occ(occ);
        if (std::count_if(before.begin(), before.end(),
                          [&](tag_t o) { return QX_ASSEM_ask_prototype_of_occ(o) == part; }) > 1) {
            double m[4][4] = {};
            QX_ASSEM_ask_transform_of_occ(occ, m);
            char at[96];
            std::snprintf(at, sizeof at, " at (%g, %g, %g)", m[0][3], m[1][3], m[2][3]);
            std::strncat(name, at, sizeof name - std::strlen(name) - 1);
        }
        char line[QX_FSPEC_BUFSIZE + 128];
        if (have_plate)
            std::snprintf(line, sizeof line, "%s: head at z %g, ejector plate top at z %g", name, pin[2],
                          plate[2]);
        else
            std::snprintf(line, sizeof line, "%s: head at z %g, no ejector retainer plate", name, pin[2]);
        lines.emplace_back(line);
    }
    if (lines.size() > 1) tell_lines(lines, false);
}

// Parts placed against the mold base (standard parts outside it, ejector pins aside: they are told
// above) and where their ends sit in its stack: for the lowest and the highest point of the part's
// own bodies, the mold-base components over whose outline the part stands that hold that height,
// each as "in NAME", "on NAME top" or "on NAME bottom". A change that leaves an end
// somewhere else is told: a pin whose top stood at the parting face and now pokes through it.
struct StackPlace {
    std::vector<std::string> bottom, top;
    bool operator==(const StackPlace& o) const { return bottom == o.bottom && top == o.top; }
};
struct StackComponent {
    std::string name;
    double box[6];
};

std::vector<StackComponent> stack_components() {
    std::vector<StackComponent> out;
    walk_moldbase([&out](tag_t child) {
        tag_t* below = nullptr;
        int m = QX_ASSEM_ask_part_occ_children(child, &below);
        QX_free(below);
        char refset[QX_NAME_BUFSIZE] = "";
        QX_ASSEM_ask_ref_set_name(child, refset);
        if (std::strcmp(refset, "Empty") == 0) return MoldbaseStep::pass; // switched off with its group
        if (m > 0) return MoldbaseStep::descend;
        char name[QX_NAME_BUFSIZE] = "";
        int found = 0;
        tag_t part = QX_ASSEM_ask_prototype_of_occ(child);
        StackComponent c;
        if (part == NULL_TAG || QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", name, &found) != 0 || !found ||
            QX_MODL_ask_component_box(child, c.box) != 0)
            return MoldbaseStep::pass;
        c.name = name;
        out.push_back(c);
        return MoldbaseStep::pass;
    });
    return out;
}

std::vector<std::string> stack_place_of(double z, double x, double y,
                                        const std::vector<StackComponent>& stack) {
    std::vector<std::string> out;
    for (const StackComponent& c : stack) {
        if (x < c.box[0] - kSeatTol || x > c.box[3] + kSeatTol || y < c.box[1] - kSeatTol ||
            y > c.box[4] + kSeatTol || z < c.box[2] - kSeatTol || z > c.box[5] + kSeatTol)
            continue;
        std::string where = std::fabs(z - c.box[5]) <= kSeatTol   ? "on " + c.name + " top"
                            : std::fabs(z - c.box[2]) <= kSeatTol ? "on " + c.name + " bottom"
                                                                  : "in " + c.name;
        if (std::find(out.begin(), out.end(), where) == out.end()) out.push_back(where);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct PlacedPart {
    tag_t occ;
    StackPlace place;
};

std::vector<PlacedPart> placed_against_moldbase() {
    std::vector<PlacedPart> out;
    std::vector<StackComponent> stack = stack_components();
    if (stack.empty()) return out;
    tag_t moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    tag_t display = QX_PART_ask_display_part();
    tag_t part = NULL_TAG;
    char value[QX_NAME_BUFSIZE];
    std::vector<tag_t> parts;
    while (TOOLING_cycle_parts_by_attribute("ZB_STANDARD_PART", &part, value) == 0 && part != NULL_TAG)
        parts.push_back(part);
    for (tag_t p : parts) {
        int found = 0;
        char text[QX_NAME_BUFSIZE] = "";
        if (p == moldbase || QX_ASSEM_is_descendant(p, moldbase) ||
            (QX_ATTR_ask_string(p, "ZB_EJECTOR", text, &found) == 0 && found))
            continue;
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(display, p, &n, &occs);
        for (int i = 0; i < n; ++i) {
            double b[6];
            if (!pin_box(occs[i], b)) continue;
            double x = (b[0] + b[3]) / 2, y = (b[1] + b[4]) / 2;
            PlacedPart pp{occs[i], {stack_place_of(b[2], x, y, stack), stack_place_of(b[5], x, y, stack)}};
            if (!pp.place.bottom.empty() || !pp.place.top.empty()) out.push_back(pp);
        }
        QX_free(occs);
    }
    return out;
}

std::string place_words(const std::vector<std::string>& where) {
    if (where.empty()) return "outside the mold base";
    std::string out;
    for (const std::string& w : where)
        out += (out.empty() ? "" : ", ") + w;
    return out;
}

// After the mold base changed: the parts whose ends no longer sit where they sat are named.
void tell_displaced_parts(const std::vector<PlacedPart>& before) {
    if (before.empty()) return;
    std::vector<PlacedPart> now = placed_against_moldbase();
    std::vector<StackComponent> stack = stack_components();
    std::vector<std::string> lines{"These parts no longer sit where they were placed against the mold base:"};
    for (const PlacedPart& was : before) {
        if (QX_OBJ_ask_status(was.occ) != kMbObjectAlive) continue;
        StackPlace is;
        for (const PlacedPart& p : now)
            if (p.occ == was.occ) is = p.place;
        if (is == was.place) continue;
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_ASSEM_ask_component_name(was.occ, name);
        std::string line = name;
        if (is.bottom != was.place.bottom)
            line += ": bottom " + place_words(is.bottom) + " (was " + place_words(was.place.bottom) + ")";
        if (is.top != was.place.top)
            line += std::string(is.bottom != was.place.bottom ? ";" : ":") + " top " + place_words(is.top) +
                    " (was " + place_words(was.place.top) + ")";
        lines.push_back(line);
    }
    if (lines.size() > 1) tell_lines(lines, false);
}

// After the mold base changed: the screws whose clearance hole no longer reaches through the part
// they clamp (a plate of another thickness under the head) are named; their holes keep the length
// fitted when they were placed.
void tell_screws_unfitted() {
    std::vector<std::string> lines{
        "These screws' clearance holes no longer reach through the part they clamp:"};
    for (const PlacedPart& p : placed_against_moldbase()) {
        double clamped = 0, hole = 0;
        if (ortz::check_screw_clearance(p.occ, &clamped, &hole) != 2) continue;
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_ASSEM_ask_component_name(p.occ, name);
        char line[QX_FSPEC_BUFSIZE + 160];
        std::snprintf(line, sizeof line, "%s: the part under its head is %g deep, its clearance hole %g long",
                      name, clamped, hole);
        lines.push_back(line);
    }
    if (lines.size() > 1) tell_lines(lines, false);
}

// A baffle's length is measured from where it stands (to the parting surface it cools, less its
// clearance): a baffle that moved with the mold base (placed on a plate face that moved) is measured
// again, and the user is told its new length, or that it could not be measured.
struct BafflePlace {
    tag_t occ;
    double at[4][4];
    double length;
};

bool is_baffle(tag_t part) {
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    return part != NULL_TAG && QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", name, &found) == 0 && found &&
           std::strcmp(name, "COOL_BAFFLE") == 0;
}

std::vector<BafflePlace> baffle_places() {
    std::vector<BafflePlace> out;
    tag_t display = QX_PART_ask_display_part();
    if (display == NULL_TAG) return out;
    for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        double length = 0;
        if (!is_baffle(part) || !expression_value(part, "MAX_LENGTH", &length)) continue;
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(display, part, &n, &occs);
        for (int k = 0; k < n; ++k) {
            BafflePlace b{occs[k], {}, length};
            if (QX_ASSEM_ask_transform_of_occ(occs[k], b.at) == 0) out.push_back(b);
        }
        QX_free(occs);
    }
    return out;
}

void baffles_follow(const std::vector<BafflePlace>& before) {
    std::vector<std::string> lines{
        "These baffles moved with the mold base; their lengths were measured again where they now stand:"};
    std::vector<tag_t> measured;
    for (const BafflePlace& b : before) {
        double now[4][4];
        if (QX_OBJ_ask_status(b.occ) != kMbObjectAlive || QX_ASSEM_ask_transform_of_occ(b.occ, now) != 0)
            continue;
        bool moved = false;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                moved = moved || std::fabs(now[r][c] - b.at[r][c]) > (c == 3 ? 1e-6 : 1e-9);
        tag_t part = QX_ASSEM_ask_prototype_of_occ(b.occ);
        // The copies of one part share its length: the first that moved is measured.
        if (!moved || std::find(measured.begin(), measured.end(), part) != measured.end()) continue;
        measured.push_back(part);
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_ASSEM_ask_component_name(b.occ, name);
        char kept[QX_NAME_BUFSIZE] = "", line[QX_FSPEC_BUFSIZE + 160];
        int found = 0;
        double length = b.length;
        if (QX_ATTR_ask_string(part, "KQ_BAFFLE_ATTR", kept, &found) != 0 || !found) {
            // Without the side and clearances it was cut with, measuring would ask for them.
            std::snprintf(line, sizeof line,
                          "%s: not measured (no side and clearances kept on it), its length stays %g", name,
                          b.length);
        } else if (zb_adjust_baffle_length(QX_ASSEM_ask_parent_component(b.occ), b.occ) != 0 ||
                   !expression_value(part, "MAX_LENGTH", &length)) {
            std::snprintf(line, sizeof line,
                          "%s: could not be measured where it now stands, its length stays %g", name,
                          b.length);
        } else if (std::fabs(length - b.length) > 1e-9) {
            std::snprintf(line, sizeof line, "%s: length %g (was %g)", name, length, b.length);
            // Its catalog text says the length it now has, measured against the catalog's range.
            const std::vector<std::string> kept = ortz::catalog_texts_follow({part});
            if (!kept.empty()) {
                lines.push_back(line + std::string("; its catalog text could not follow: ") +
                                kept[0].substr(kept[0].find(": ") + 2));
                continue;
            }
        } else {
            continue;
        }
        lines.push_back(line);
    }
    if (lines.size() > 1) tell_lines(lines, false);
}

// After the mold base changed: the catalog texts of the standard parts it drives say the sizes
// they now have (a size past the catalog told by name); those that cannot follow are named.
void driven_catalogs_follow() {
    std::vector<std::string> lines{"These parts' catalog texts could not follow the sizes they now have:"};
    for (const std::string& why : ortz::driven_catalog_texts_follow())
        lines.push_back(why);
    if (lines.size() > 1) tell_lines(lines, true);
}

// After the mold base changed: the pockets cut again where their tools now stand are named, and
// those that could not be are named as a warning.
void tell_pockets_followed(const ortz::PocketFollowResult& r) {
    auto show = [](const char* head, const std::vector<std::string>& items, bool warn) {
        if (items.empty()) return;
        std::vector<std::string> lines{head};
        lines.insert(lines.end(), items.begin(), items.end());
        tell_lines(lines, warn);
    };
    show("These pockets were cut again where their tools now stand:", r.recut, false);
    show("These pockets were cut again where their tools now stand, at their tools' present size (the tools "
         "changed after the pockets were cut; every pocket of those tools now has that size):",
         r.resized, false);
    show(
        "These plates of the new mold base were pocketed too, as the tools now meet them (no pocket of those "
        "tools was cut into a plate of their names before):",
        r.added, false);
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < r.failed.size(); ++i)
        failed.push_back(r.failed[i] + (i < r.holds.size() ? ": " + r.holds[i] : ""));
    show("These pockets could not be cut again where their tools now stand:", failed, true);
}

std::vector<TrimRecord> collect_trims() {
    std::vector<TrimRecord> out;
    tag_t work = CONTEXT_ask_work_part();
    std::vector<tag_t> ejectors;
    tag_t part = NULL_TAG;
    char value[QX_NAME_BUFSIZE];
    while (TOOLING_cycle_parts_by_attribute("ZB_EJECTOR", &part, value) == 0 && part != NULL_TAG)
        ejectors.push_back(part);
    for (tag_t ejector : ejectors) {
        int n = 0;
        tag_t* features = nullptr;
        if (QX_MODL_ask_features_of_part(ejector, &n, &features) != 0) continue;
        for (int i = 0; i < n && static_cast<int>(out.size()) < kTrimMax; ++i) {
            if (feature_text(QX_MODL_ask_feat_name, features[i]).find("TRIMED_BODY") == std::string::npos)
                continue;
            tag_t source = NULL_TAG, context = NULL_TAG;
            double transform[16];
            int broken = 0;
            if (QX_MODL_ask_link_source(features[i], &source, &context, transform, &broken) == 0 &&
                source != NULL_TAG) {
                tag_t owner = NULL_TAG;
                if (QX_OBJ_ask_owning_part(source, &owner) != 0 || owner == NULL_TAG) continue;
                ASSY_set_work_part(owner);
                int m = 0;
                tag_t* body_features = nullptr;
                if (QX_MODL_ask_features_of_part(owner, &m, &body_features) == 0) {
                    for (int k = 0; k < m && static_cast<int>(out.size()) < kTrimMax; ++k) {
                        tag_t body = NULL_TAG;
                        QX_MODL_ask_feat_body(body_features[k], &body);
                        if (body != source ||
                            feature_text(QX_MODL_ask_feat_type, body_features[k]) != "TRIM_SHT")
                            continue;
                        if (feature_text(QX_MODL_ask_feat_name, body_features[k]).find("TRIM_BODY") ==
                            std::string::npos)
                            continue;
                        int suppressed = 0;
                        QX_MODL_ask_suppress_feature(body_features[k], &suppressed);
                        if (suppressed) continue;
                        EjectorContext in(ejector);
                        TrimRecord r;
                        if (expression_value(ejector, "LEVEL", &r.level) &&
                            expression_value(ejector, "CATALOG_LENGTH", &r.catalog_length)) {
                            double box[6];
                            r.ejector = ejector;
                            r.feature = body_features[k];
                            r.height =
                                QX_MODL_ask_bounding_box(source, box) == 0 ? std::fabs(box[5] - box[2]) : 0;
                            out.push_back(r);
                        }
                    }
                }
                QX_free(body_features);
                if (work != NULL_TAG) ASSY_set_work_part(work);
            } else if (feature_text(QX_MODL_ask_feat_type, features[i]) == "TRIM_SHT") {
                TrimRecord r;
                r.ejector = ejector;
                r.feature = features[i];
                out.push_back(r);
            }
        }
        QX_free(features);
    }
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    return out;
}

void restore_trim(const TrimRecord& r) {
    EjectorContext in(r.ejector);
    double level = 0;
    if (!expression_value(r.ejector, "LEVEL", &level)) level = 0;
    char title[QX_NAME_BUFSIZE] = "DESCRIPTION";
    TOOLING_ask_customer_default("KQ_TrimInforAttrName", QX_DEFAULT_TEXT, title, sizeof title);
    if (r.height < 1e-6) {
        QX_MODL_suppress_feature(r.feature, 0);
        return;
    }
    double d = level - r.level;
    char text[128];
    if (d >= 0 || r.catalog_length - r.height >= std::fabs(d)) {
        QX_MODL_suppress_feature(r.feature, 0);
        if (d != 0) {
            tag_t body = NULL_TAG;
            double box[6] = {0, 0, 0, 0, 0, 0};
            if (QX_MODL_ask_feat_body(r.feature, &body) == 0 && body != NULL_TAG)
                QX_MODL_ask_bounding_box(body, box);
            std::snprintf(text, sizeof text, "Length=  %f", std::fabs(box[5] - box[2]));
            QX_ATTR_assign_string(r.ejector, title, text);
        }
    } else {
        std::snprintf(text, sizeof text, "Length=  %f", r.catalog_length);
        QX_ATTR_assign_string(r.ejector, title, text);
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(r.ejector, "L", &exp) == 0 && exp != NULL_TAG)
            QX_EXP_edit_with_text("L=CATALOG_LENGTH");
    }
}

// The dimension list with "CAT_TYPE" and the type appended.
void dimension_pairs(int dialog, std::vector<std::string>& names, std::vector<std::string>& values) {
    zb_ask_dim(dialog, names, values);
    char type[257] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, "TYPE", type, sizeof type) == 0) {
        names.emplace_back("CAT_TYPE");
        values.emplace_back(type);
    }
}

// Type, hidden layout, dimensions, shown layout and, when the dimensions went through, the
// choices: the same steps for a changed and for a new mold base. 0, or the failure of the type or
// of the dimensions (each has told the user).
int apply_choices(int dialog, tag_t part, const std::vector<std::string>& names,
                  const std::vector<std::string>& values) {
    if (int rc = kq_moldbase_change_type(dialog); rc != 0) return rc;
    QX_DISP_set_display(0);
    kq_moldbase_blank_layout(1);
    std::string name = name_of_part(part);
    char encoded[ORTZSHARE_PATH_SIZE] = "";
    if (zb_encode_part_file_name(name.c_str(), encoded) != 0 || *encoded == '\0')
        ortz::copy_text(encoded, name);
    ortz::StringList name_list(names), value_list(values);
    int rc = zb_mb_std_change_dimension(dialog, encoded, kq_moldbase_ask_catalog_table(), name_list.list,
                                        value_list.list);
    QX_DISP_set_display(1);
    kq_moldbase_blank_layout(0);
    if (rc == 0) kq_moldbase_save_choices(dialog);
    return rc;
}

void set_supp_pock_on(tag_t part) {
    tag_t exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(part, "supp_pock", &exp) == 0 && exp != NULL_TAG) {
        QX_EXP_edit_right_side(exp, "1");
    } else {
        QX_EXP_create_in_part(part, "supp_pock=1", &exp);
    }
}

// A plate group that the type switches off (its reference set "Empty") is no part of the mold:
// it leaves the parts list as a whole sub-assembly, and comes back when a type switches it on
// again. A group the user hid from the parts list himself stays hidden.
constexpr const char* kSwitchedOff = "ZB_MOLDBASE_SWITCHED_OFF";
constexpr const char* kIgnoreSubassembly = "PLIST_IGNORE_SUBASSEMBLY";

void switch_group_in_parts_list(const char* title, bool on) {
    tag_t part = NULL_TAG;
    if (TOOLING_ask_attribute_part(title, &part) != 0 || part == NULL_TAG) return;
    char value[QX_NAME_BUFSIZE] = "";
    int ours = 0;
    QX_ATTR_ask_string(part, kSwitchedOff, value, &ours);
    if (!on) {
        int hidden = 0;
        QX_ATTR_ask_string(part, kIgnoreSubassembly, value, &hidden);
        if (hidden && std::strcmp(value, "0") != 0) return;
        if (QX_ATTR_assign_string(part, kIgnoreSubassembly, "1") == 0)
            QX_ATTR_assign_string(part, kSwitchedOff, "1");
    } else if (ours) {
        QX_ATTR_delete(part, QX_ATTR_user, kIgnoreSubassembly);
        QX_ATTR_delete(part, QX_ATTR_user, kSwitchedOff);
    }
}

// The first part file that a mold-base model's assembly references (its plates, and theirs in
// turn) and the library does not hold, as the component names it; "" when every one is there.
std::string missing_component_file(const std::string& model_path, int depth = 0) {
    if (depth > 16) return {};
    int n = 0;
    char** names = nullptr;
    if (QX_PART_ask_file_child_names(model_path.c_str(), &n, &names) != 0) return {};
    std::vector<std::string> children;
    for (int i = 0; i < n; ++i)
        if (names[i] != nullptr) children.emplace_back(names[i]);
    QX_free_string_array(n, names);
    std::size_t cut = model_path.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : model_path.substr(0, cut + 1);
    std::vector<std::string> seen;
    for (const std::string& child : children) {
        if (std::find(seen.begin(), seen.end(), child) != seen.end()) continue;
        seen.push_back(child);
        bool absolute =
            !child.empty() && (child[0] == '/' || child[0] == '\\' || (child.size() > 1 && child[1] == ':'));
        std::string path = absolute ? child : folder + child;
        int kind = 0;
        if (QX_FILE_ask_exists(path.c_str(), &kind) != 0 || kind != 1) return child;
        std::string deeper = missing_component_file(path, depth + 1);
        if (!deeper.empty()) return deeper;
    }
    return {};
}

void tell_missing_file(const std::string& name) {
    char text[ORTZSHARE_PATH_SIZE + 64];
    std::snprintf(text, sizeof text, QX_MSG_translate("Cannot find the part file: %s\n"), name.c_str());
    uc1601(text, 1);
}

} // namespace

extern "C" int kq_moldbase_blank_layout(int hide) {
    tag_t layout = ortz::moldbase_attribute_part("ZB_LAYOUT");
    if (layout == NULL_TAG) return 0;
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), layout);
    if (occ == NULL_TAG) return 0;
    int& state = ortz::moldbase_layout_blank_state();
    if (hide) {
        QX_OBJ_disp_props_t props{};
        state = QX_OBJ_ask_display_properties(occ, &props) == 0 ? props.blank_status : 0;
        QX_OBJ_set_blank_status(occ, 1);
    } else if (state == 0) {
        QX_OBJ_set_blank_status(occ, 0);
    }
    return 0;
}

extern "C" int kq_moldbase_set_node_refset(const char* title, const char* refset_name) {
    if (title == nullptr) return -1;
    tag_t part = NULL_TAG;
    if (int rc = TOOLING_ask_attribute_part(title, &part); rc != 0 || part == NULL_TAG)
        return rc != 0 ? rc : -1;
    int n = 0;
    tag_t* occs = nullptr;
    if (QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), part, &n, &occs) != 0 || n == 0) {
        QX_free(occs);
        return -1;
    }
    int rc = 0;
    for (int i = 0; i < n; ++i)
        rc = ORTZSHARE_assem_replace_refset(KVLSHARE_get_wizard_type(), occs[i],
                                            refset_name ? refset_name : "");
    QX_free(occs);
    return rc;
}

extern "C" int kq_moldbase_collect_trimmed_ejectors(int count_max, double* catalog_length,
                                                    double* trim_height, double* level, tag_t* ejector,
                                                    tag_t* feature, int* count) {
    tag_t work = CONTEXT_ask_work_part();
    std::vector<TrimRecord> records = collect_trims();
    int n = 0;
    for (const TrimRecord& r : records) {
        if (n >= count_max) break;
        if (catalog_length) catalog_length[n] = r.catalog_length;
        if (trim_height) trim_height[n] = r.height;
        if (level) level[n] = r.level;
        if (ejector) ejector[n] = r.ejector;
        if (feature) feature[n] = r.feature;
        ++n;
    }
    if (count) *count = n;
    return work != NULL_TAG ? ASSY_set_work_part(work) : 0;
}

extern "C" int kq_moldbase_change_type(int dialog) {
    tag_t part = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    if (part == NULL_TAG || ASSY_set_work_part(part) != 0) return -1;
    kq_supp_pocket(nullptr, 0);
    // A type that cannot be applied leaves the pockets as they were.
    struct PocketsOn {
        bool armed = true;
        ~PocketsOn() {
            if (armed) kq_supp_pocket(nullptr, 1);
        }
    } pockets;
    QX_STYLER_item_value_type_t v{};
    v.item_id = "TYPE";
    v.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog, &v) != 0 || v.value.integer < 0) return -1;
    int index = v.value.integer;
    int app = KVLSHARE_get_wizard_type();
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ortz::moldbase_spec_climbs(kq_moldbase_ask_register_spec()) ||
        ORTZSHARE_ask_mold_fspec0(app, "", kq_moldbase_ask_register_spec(), path) != 0)
        return -1;
    sheet_table reg{};
    if (ORTZSHARE_read_spreadsheet(app, path, &reg) != 0) {
        sheet_release_memo(&reg);
        const char* format = QX_MSG_translate("Cannot open spreadsheet <%s>");
        std::vector<char> text(std::strlen(format) + std::strlen(path) + 8);
        std::snprintf(text.data(), text.size(), format, path);
        uc1601(text.data(), 1);
        return -1;
    }
    // The type at that index, taken by row.
    reg.current_record = ortz::moldbase_record_row(&reg, index);
    if (reg.current_record < 0) {
        sheet_release_memo(&reg);
        return -1;
    }
    int mark = 0;
    bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, "Mold base Type", &mark) == 0;
    char** fields = nullptr;
    sheet_get_field_name_list(&reg, &fields);
    for (int i = 0; fields && fields[i]; ++i) {
        std::string field = fields[i];
        if (field.empty() || field == "TYPE" || field == "CAT_DAT" || field == "MODEL" ||
            field.compare(0, 6, "BITMAP") == 0 || field.compare(0, 6, "ACTION") == 0)
            continue;
        std::vector<char> value(4096);
        if (sheet_get_field_value(&reg, field.c_str(), value.data(), static_cast<int>(value.size())) != 0)
            continue;
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(part, field.c_str(), &exp) == 0 && exp != NULL_TAG &&
            QX_EXP_edit_with_text((field + "=" + value.data()).c_str()) != 0)
            ORTZSHARE_printf("Mold base type: cannot set %s=%s\n", field.c_str(), value.data());
        kq_moldbase_set_node_refset(field.c_str(), std::atoi(value.data()) != 0 ? "" : "Empty");
        switch_group_in_parts_list(field.c_str(), std::atoi(value.data()) != 0);
    }
    zb_free_str_list(&fields);
    sheet_release_memo(&reg);
    ASSY_set_work_part(part);
    int rc = ZB_MODL_update(marked ? mark : 0, "Failed to change mold type");
    if (marked) UNDO_TQ_delete_mark(mark, "Mold base Type");
    if (rc == 0) pockets.armed = false;
    return rc;
}

extern "C" int kq_moldbase_install(int dialog, const char* model_spec) {
    if (model_spec == nullptr) return -1;
    // Counted before anything changes; an Apply that fails puts the model back and the count with
    // it (kq_moldbase_add_or_replace), so that it leaves no undo step.
    ++ortz::moldbase_changes_made();
    std::vector<std::string> names, values;
    dimension_pairs(dialog, names, values);
    // The work part comes back on every way out; an install that fails also shows the part that
    // was shown, while a mold base added or changed leaves the project top shown.
    ortz::PartGuard back{ortz::PartGuard::both, ortz::PartGuard::skip_gone};
    tag_t work = back.work_part();
    bool managed = zb_is_in_vork() != 0;
    int app = KVLSHARE_get_wizard_type();

    tag_t loaded = NULL_TAG;
    if (PART_ask_part_of_filename(model_spec, &loaded) == 0 && loaded != NULL_TAG) {
        ASSY_set_work_part(loaded);
        TOOLING_load_interpart_data(loaded);
        int rc = apply_choices(dialog, loaded, names, values);
        back.keep_displayed();
        return rc != 0 ? -1 : 0;
    }

    tag_t parent = work;
    tag_t top = ortz::moldbase_attribute_part("ZB_TOP");
    if (top != NULL_TAG) {
        PART_set_displayed_part(top);
        ASSY_set_work_part(top);
        parent = top;
    }
    int rename = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "RENAME", &rename);
    int method = 2;
    TOOLING_ask_customer_default(app == ortz::kDieApp ? "SVX_PART_INSTALLATION_METHOD"
                                                      : "KQ_PartInstallationMethod",
                                 QX_DEFAULT_INTEGER, &method, sizeof method);
    int action = kq_moldbase_ask_action();
    int kind = ORTZSHARE_INSTALL_RENAME;
    std::string file = model_spec;
    if (method != 2 || (managed && action == 1)) {
        kind = ORTZSHARE_INSTALL_CLONE;
    } else {
        // A part of the model's file name loaded from elsewhere (the model file itself, loaded,
        // was changed in place above) keeps the rename method from naming a copy after it.
        tag_t same = NULL_TAG;
        const std::string name = ortz::path_file_name(model_spec);
        if (PART_ask_part_of_filename(name.c_str(), &same) == 0 && same != NULL_TAG) {
            const char* lines[] = {"Part already exists, fail to add mold base with rename method.\nContinue "
                                   "adding mold base with clone method?"};
            const char* labels[] = {"Yes ", "##104No"};
            if (ORTZSHARE_question_dialog("Confirm", 4, 1, lines, 2, labels) != 1) return -1;
            kind = ORTZSHARE_INSTALL_CLONE;
        } else {
            char encoded[ORTZSHARE_PATH_SIZE] = "";
            if (zb_encode_part_file_name(model_spec, encoded) == 0 && *encoded) file = encoded;
        }
    }
    char installed[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_UI_install_assembly(app, kind, file.c_str(), "", "", rename, 1, installed) != 0) return -1;
    if (parent == NULL_TAG) return -1;
    tag_t part = ortz::add_moldbase_component(parent, installed);
    if (part == NULL_TAG) return -1;
    // A component that cannot be marked is no mold base: it is reported as a failed add.
    if (ASSY_set_work_part(part) != 0 ||
        QX_ATTR_assign_string(part, "ZB_MOLDBASE", kq_moldbase_ask_model()) != 0)
        return -1;
    back.keep_displayed();
    if (action == 2 || action == 4) return 0;
    set_supp_pock_on(part);
    return apply_choices(dialog, part, names, values) != 0 ? -1 : 0;
}

extern "C" int kq_moldbase_add_or_replace(int dialog) {
    tag_t display = QX_PART_ask_display_part();
    int app = KVLSHARE_get_wizard_type();
    int action = kq_moldbase_ask_action();
    std::string model = kq_moldbase_ask_model();
    std::string spec;
    if (action == 3 || action == 4) {
        if (!zb_is_in_vork()) return 0;
        spec = model;
    } else {
        char path[ORTZSHARE_PATH_SIZE] = "";
        int kind = 0;
        // A model the type names but the library lacks is reported before anything changes.
        if (ortz::moldbase_spec_climbs(model) || ORTZSHARE_ask_mold_fspec(app, model.c_str(), path) != 0 ||
            QX_FILE_ask_exists(path, &kind) != 0 || kind != 1) {
            tell_missing_file(model);
            return KQ_MB_MODEL_MISSING;
        }
        spec = path;
    }
    // A model whose plate files are not all in the library would be installed without them: a new
    // or replacing mold base is refused, told, before anything changes. A mold base changed in
    // place does not read the library.
    auto component_missing = [&] {
        if (action == 3 || action == 4) return false;
        std::string missing = missing_component_file(spec);
        if (missing.empty()) return false;
        tell_missing_file(missing);
        return true;
    };

    // Everything this Apply changes can go back to here: a new mold base that cannot be installed
    // brings the old one back.
    int mark = 0;
    bool marked = UNDO_TQ_set_mark(QX_UNDO_invisible, "Mold base replace", &mark) == 0;
    struct MarkGone {
        bool marked;
        int mark;
        ~MarkGone() {
            if (marked) UNDO_TQ_delete_mark(mark, nullptr);
        }
    } mark_gone{marked, mark};

    // Where the pockets' tools and the parts placed against the mold base stand, before a plate is
    // moved or the old mold base removed.
    std::vector<ortz::PocketPlacement> pockets = ortz::pocket_placements();
    std::vector<tag_t> seated = seated_ejectors();
    std::vector<PlacedPart> placed = placed_against_moldbase();
    std::vector<BafflePlace> baffles = baffle_places();
    std::vector<tag_t> standard_parts;
    bool replacing = false;
    // A lookup that fails is not "no mold base": a second one would be added beside the first.
    tag_t old = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &old) != 0) return -1;
    if (old == NULL_TAG && component_missing()) return KQ_MB_MODEL_MISSING;
    if (old != NULL_TAG) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(old, "ZB_MOLDBASE", value, &found);
        if (model == value) {
            spec = name_of_part(old);
        } else {
            if (component_missing()) return KQ_MB_MODEL_MISSING;
            const char* options[] = {"Yes", "No"};
            int choice = -1;
            QX_UI_choice_box("Confirming to remove current mold base and add a new one:", 2, options, 1,
                             &choice);
            if (choice != 1) return 0;
            if (kq_moldbase_remove(name_of_part(old).c_str()) != 0) {
                uc1601("Cannot remove previous mold base", 1);
                if (marked) UNDO_TQ_undo_to_mark(mark, nullptr);
                return -1;
            }
            replacing = true;
            tag_t part = NULL_TAG;
            char v[QX_NAME_BUFSIZE];
            while (TOOLING_cycle_parts_by_attribute("ZB_STANDARD_PART", &part, v) == 0 && part != NULL_TAG)
                standard_parts.push_back(part);
        }
    }

    std::vector<TrimRecord> trims = collect_trims();
    for (const TrimRecord& r : trims)
        QX_MODL_suppress_feature(r.feature, 1);
    // The pockets stay out of the model while the plates change: one that no longer fits a plate
    // half way would fail the whole update. They are cut again once everything stands.
    std::vector<tag_t> held = ortz::hold_pockets(pockets);

    const int changes = ortz::moldbase_changes_made();
    int installed = kq_moldbase_install(dialog, spec.c_str());
    if (installed != 0 && (replacing || changes != ortz::moldbase_changes_made())) {
        // A change that failed (told by the step that failed) stops the Apply: the model goes
        // back to where it was, nothing follows it and no undo step is left.
        if (marked) UNDO_TQ_undo_to_mark(mark, nullptr);
        ortz::release_pockets(held);
        ortz::moldbase_changes_made() = changes;
        return -1;
    }
    if (!standard_parts.empty())
        KQ_STD_UpdateExpressionsLinkedToMoldBase(static_cast<int>(standard_parts.size()),
                                                 standard_parts.data());
    for (const TrimRecord& r : trims)
        if (QX_OBJ_ask_status(r.feature) == kMbObjectAlive) restore_trim(r);
    if (installed != 0) ortz::release_pockets(held);
    if (installed == 0) {
        ortz::moldbase_links_follow();
        baffles_follow(baffles);
        driven_catalogs_follow();
        ortz::release_pockets(held);
        tell_pockets_followed(ortz::pocket_follow(pockets));
        tell_unseated_ejectors(seated);
        tell_displaced_parts(placed);
        tell_screws_unfitted();
    }
    if (display != NULL_TAG && QX_OBJ_ask_status(display) == kMbObjectAlive) ASSY_set_work_part(display);
    return installed != 0 ? -1 : 0;
}

extern "C" int zb_add_moldbase_part_debug(int dialog, const char* model, char** names, char** values) {
    if (model == nullptr) return 0;
    std::vector<std::string> n, v;
    for (int i = 0; names && values && names[i] && values[i]; ++i) {
        n.emplace_back(names[i]);
        v.emplace_back(values[i]);
    }
    char type[257] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, "TYPE", type, sizeof type) == 0) {
        n.emplace_back("CAT_TYPE");
        v.emplace_back(type);
    }
    tag_t work = CONTEXT_ask_work_part();
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_filename(model, &part) == 0 && part != NULL_TAG) {
        ASSY_set_work_part(part);
    } else {
        tag_t parent = ortz::moldbase_attribute_part("ZB_TOP");
        if (parent == NULL_TAG) parent = work;
        QX_ASSEM_options_t previous{};
        bool options_set = TOOLING_ASSY_set_kq_assem_options(&previous) == 0;
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        int rc = parent == NULL_TAG ? -1
                                    : QX_ASSEM_add_part_to_assembly(parent, model, "", "MOLD BASE", origin,
                                                                    axes, -1, &instance, nullptr);
        if (options_set) QX_ASSEM_set_assem_options(&previous);
        part = rc == 0 && instance != NULL_TAG ? QX_ASSEM_ask_child_of_instance(instance) : NULL_TAG;
        if (part == NULL_TAG) {
            if (work != NULL_TAG) ASSY_set_work_part(work);
            return 0;
        }
        ASSY_set_work_part(part);
        QX_ATTR_assign_string(part, "ZB_MOLDBASE", kq_moldbase_ask_model());
        tag_t exp = NULL_TAG;
        QX_EXP_create_in_part(part, "supp_pock=1", &exp);
    }
    apply_choices(dialog, part, n, v);
    if (work != NULL_TAG && QX_OBJ_ask_status(work) == kMbObjectAlive) ASSY_set_work_part(work);
    return 0;
}
