// Session script command interference [PART...]: the host's clearance analysis, as a user runs it
// on the displayed assembly. The solid bodies the components show (through their reference sets,
// so never a standard part's pocket body) are the candidates, every body with every other whose
// box meets its box; with PART... only the bodies of the named parts' occurrences and of what lies
// below them. Each hard interference is listed with the volume the two bodies share
// (`[listing] Interference: A + B volume: V`, V in the cube of the displayed part's units), then
// each fit of two bodies that touch or share volume: a round shaft of one line on line in a bore of
// the other, on one axis (`fit: SHAFT in BORE diameter: D length: L`, L the length along the axis
// the two share; a screw's thread in its tapped hole, a dowel in its hole, a post in its bushing,
// each shaft and bore diameter of the pair once), then what floats and the totals
// (`bodies: N hard: H floating: F fits: T`). Bodies that touch or share volume are joined; the largest
// group of bodies joined to each other is the assembly, and every other group floats: one line per
// group naming its bodies (`floats: A` for a body alone, `floats: A, B, C` for bodies joined only
// to each other); F counts the floating bodies. A body resting on a face of the assembly is joined
// to it: F = 0 says that nothing lies apart, not that each body is held (a plate left without its
// screws still rests on the next); what holds a part shows in its fits, a fastener's in the length
// its thread or shank is engaged.
// A body is named by its part and, where the part occurs more than once, its occurrence's number
// in the assembly (`pin #2`, as the component command numbers them). `check result` sees H.
#include "session_interference.h"

#include "session_components.h"

#include "geom/geom_api.h"
#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/transcript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ortzhost {

namespace {

void listing(const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, "Interference", text);
}

struct Candidate {
    tag_t body = NULL_TAG;       // the prototype body
    tag_t occurrence = NULL_TAG; // the part occurrence it is seen through (none: the displayed part's own)
    double box[6] = {};
    std::string name;
};

// The groups of bodies joined through touching or shared volume (union-find over their indices).
class Groups {
public:
    explicit Groups(std::size_t n) : parent_(n) {
        for (std::size_t i = 0; i < n; ++i)
            parent_[i] = i;
    }
    std::size_t root(std::size_t i) {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> parent_;
};

// The name of the part occurrence's body: its part, with the occurrence's number when the part
// occurs more than once in the displayed assembly.
std::string occurrence_name(tag_t display, tag_t occurrence, std::map<tag_t, std::vector<tag_t>>& occs_of) {
    tag_t part = occurrence == NULL_TAG ? display : QX_ASSEM_ask_prototype_of_occ(occurrence);
    std::string name = part_stem(part);
    if (occurrence == NULL_TAG) return name;
    auto it = occs_of.find(part);
    if (it == occs_of.end()) {
        int n = 0;
        tag_t* list = nullptr;
        QX_ASSEM_ask_occs_of_part(display, part, &n, &list);
        it = occs_of.emplace(part, std::vector<tag_t>(list, list + (list != nullptr && n > 0 ? n : 0))).first;
        QX_free(list);
    }
    const std::vector<tag_t>& occs = it->second;
    if (occs.size() < 2) return name;
    auto at = std::find(occs.begin(), occs.end(), occurrence);
    return at == occs.end() ? name : name + " #" + std::to_string(at - occs.begin() + 1);
}

// Whether the part occurrence is an occurrence of one of the parts or lies below one.
bool under_named(tag_t occurrence, const std::vector<tag_t>& parts) {
    for (tag_t occ = occurrence; occ != NULL_TAG; occ = QX_ASSEM_ask_parent_component(occ))
        if (std::find(parts.begin(), parts.end(), QX_ASSEM_ask_prototype_of_occ(occ)) != parts.end())
            return true;
    return false;
}

// A round face of a candidate in the displayed part's frame: a point of its axis, the axis, its
// radius, the stretch of the axis it covers (from the point, along the axis) and whether it is a
// shaft (its material inside the cylinder) or a bore.
struct RoundFace {
    double point[3], axis[3], radius, low, high;
    bool shaft;
};

double dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::vector<RoundFace> round_faces(const Candidate& c) {
    std::vector<RoundFace> out;
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_body_faces(c.body, &n, &faces) != 0) return out;
    const qx::Xform to_display =
        c.occurrence == NULL_TAG ? qx::xform_identity() : qx::geom_occurrence_to_absolute(c.occurrence);
    for (int i = 0; i < n; ++i) {
        int type = 0, sense = 0;
        double point[3], axis[3], box[6], radius = 0, radius2 = 0;
        if (QX_MODL_ask_face_data(faces[i], &type, point, axis, box, &radius, &radius2, &sense) != 0 ||
            type != QX_MODL_CYLINDRICAL_FACE || radius <= 0)
            continue;
        // The stretch of the axis the face's box covers, measured from the axis point.
        double centre = 0, reach = 0;
        for (int k = 0; k < 3; ++k) {
            centre += (box[k] + box[k + 3]) / 2 * axis[k];
            reach += std::fabs(axis[k]) * (box[k + 3] - box[k]) / 2;
        }
        const double at = dot(point, axis);
        // A shaft's outward normal points away from its axis, a bore's towards it.
        double range[4], uv[2], on[3], normal[3];
        if (QX_MODL_ask_face_uv_minmax(faces[i], range) != 0) continue;
        uv[0] = (range[0] + range[1]) / 2, uv[1] = (range[2] + range[3]) / 2;
        if (QX_MODL_ask_face_props(faces[i], uv, on, normal) != 0) continue;
        double radial[3];
        const double along = dot(on, axis) - at;
        for (int k = 0; k < 3; ++k)
            radial[k] = on[k] - point[k] - along * axis[k];
        RoundFace f{};
        qx::xform_point(to_display, point, f.point);
        qx::xform_vector(to_display, axis, f.axis);
        f.radius = radius;
        f.low = centre - reach - at;
        f.high = centre + reach - at;
        f.shaft = dot(radial, normal) > 0;
        out.push_back(f);
    }
    QX_free(faces);
    return out;
}

// The length two round faces share as a shaft in a bore line on line on one axis (0 when they do
// not fit so); the shaft's diameter.
double fit_length(const RoundFace& shaft, const RoundFace& bore) {
    const double size = std::max(1.0, shaft.radius);
    constexpr double kLine = 1e-6;
    if (!shaft.shaft || bore.shaft || std::fabs(shaft.radius - bore.radius) > kLine * size) return 0;
    const double parallel = dot(shaft.axis, bore.axis);
    if (std::fabs(std::fabs(parallel) - 1) > 1e-9) return 0;
    double apart[3];
    for (int k = 0; k < 3; ++k)
        apart[k] = bore.point[k] - shaft.point[k];
    const double s = dot(apart, shaft.axis);
    double off = 0;
    for (int k = 0; k < 3; ++k)
        off += (apart[k] - s * shaft.axis[k]) * (apart[k] - s * shaft.axis[k]);
    if (std::sqrt(off) > kLine * size) return 0;
    const double a = s + parallel * bore.low, b = s + parallel * bore.high;
    const double shared = std::min(shaft.high, std::max(a, b)) - std::max(shaft.low, std::min(a, b));
    return shared > kLine * size ? shared : 0;
}

bool boxes_meet(const double* a, const double* b) {
    constexpr double kReach = 1e-6;
    for (int k = 0; k < 3; ++k)
        if (a[k] > b[k + 3] + kReach || b[k] > a[k + 3] + kReach) return false;
    return true;
}

} // namespace

void add_interference_commands(Session& session) {
    session.add_command(
        "interference",
        [&session](const Line& l) {
            std::vector<tag_t> named;
            for (const std::string& word : l.args) {
                tag_t part = NULL_TAG;
                PART_ask_part_of_filename(word.c_str(), &part);
                if (part == NULL_TAG) return session.fail(l, "no loaded part: " + word, kExitScriptFailed);
                named.push_back(part);
            }
            tag_t display = QX_PART_ask_display_part();
            if (display == NULL_TAG)
                return session.fail(l, "interference: no displayed part", kExitScriptFailed);
            std::vector<Candidate> candidates;
            std::map<tag_t, std::vector<tag_t>> occs_of;
            for (const qx::GeomSeenBody& seen : qx::geom_solid_bodies_seen(display, true, true)) {
                if (!named.empty() && (seen.occurrence == NULL_TAG || !under_named(seen.occurrence, named)))
                    continue;
                Candidate c;
                c.body = seen.occurrence == NULL_TAG ? seen.body : QX_ASSEM_ask_prototype_of_occ(seen.body);
                c.occurrence = seen.occurrence;
                std::copy(seen.box, seen.box + 6, c.box);
                c.name = occurrence_name(display, seen.occurrence, occs_of);
                candidates.push_back(c);
            }
            int units = QX_PART_UNITS_MM;
            QX_PART_ask_units(display, &units);
            int hard = 0;
            Groups groups(candidates.size());
            std::vector<std::vector<RoundFace>> rounds(candidates.size());
            std::vector<bool> measured(candidates.size(), false);
            auto rounds_of = [&](std::size_t i) -> const std::vector<RoundFace>& {
                if (!measured[i]) rounds[i] = round_faces(candidates[i]), measured[i] = true;
                return rounds[i];
            };
            std::vector<std::string> fits;
            const int decimals = units == QX_PART_UNITS_MM ? 3 : 5;
            // The fits of two joined bodies, each shaft of either in a bore of the other, the lengths
            // a diameter shares summed over its faces (a shaft split into faces by its edges).
            auto list_fits = [&](std::size_t i, std::size_t j) {
                for (int way = 0; way < 2; ++way) {
                    const std::size_t s = way == 0 ? i : j, b = way == 0 ? j : i;
                    std::map<long long, std::pair<double, double>> by_diameter; // length, diameter
                    for (const RoundFace& shaft : rounds_of(s))
                        for (const RoundFace& bore : rounds_of(b))
                            if (double length = fit_length(shaft, bore); length > 0) {
                                auto& entry = by_diameter[std::llround(shaft.radius * 2e6)];
                                entry.first += length;
                                entry.second = shaft.radius * 2;
                            }
                    for (const auto& [key, fit] : by_diameter) {
                        char text[96];
                        std::snprintf(text, sizeof text, " diameter: %.*f length: %.*f", decimals, fit.second,
                                      decimals, fit.first);
                        fits.push_back("fit: " + candidates[s].name + " in " + candidates[b].name + text);
                    }
                }
            };
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                for (std::size_t j = i + 1; j < candidates.size(); ++j) {
                    Candidate& a = candidates[i];
                    Candidate& b = candidates[j];
                    if (!boxes_meet(a.box, b.box)) continue;
                    const tag_t bodies[2] = {a.body, b.body};
                    const tag_t occurrences[2] = {a.occurrence, b.occurrence};
                    int n_pairs = 0;
                    QX_CLEAR_pair_t* pairs = nullptr;
                    int rc = QX_CLEAR_analyse(2, bodies, occurrences, 0.0, 0, nullptr, &n_pairs, &pairs);
                    if (rc != 0) {
                        QX_free(pairs);
                        return session.host_failure(l, "interference: " + a.name + " + " + b.name, rc);
                    }
                    bool joined = false;
                    for (int k = 0; k < n_pairs; ++k) {
                        if (pairs[k].result < QX_CLEAR_TOUCHING) continue;
                        groups.join(i, j);
                        joined = true;
                        if (pairs[k].result != QX_CLEAR_HARD) continue;
                        ++hard;
                        char text[64];
                        std::snprintf(text, sizeof text, "%.*f", units == QX_PART_UNITS_MM ? 3 : 8,
                                      pairs[k].volume);
                        listing(a.name + " + " + b.name + " volume: " + text);
                    }
                    QX_free(pairs);
                    if (joined) list_fits(i, j);
                }
            }
            for (const std::string& fit : fits)
                listing(fit);
            // The groups in the order of their first bodies; the one with the most bodies holds (the
            // first of equals), the others float.
            std::map<std::size_t, std::vector<std::size_t>> members;
            for (std::size_t i = 0; i < candidates.size(); ++i)
                members[groups.root(i)].push_back(i);
            std::size_t held = 0, most = 0;
            for (const auto& [root, bodies] : members)
                if (bodies.size() > most) {
                    most = bodies.size();
                    held = root;
                }
            int floating = 0;
            for (const auto& [root, bodies] : members) {
                if (root == held) continue;
                std::string names;
                for (std::size_t i : bodies)
                    names += (names.empty() ? "" : ", ") + candidates[i].name;
                floating += int(bodies.size());
                listing("floats: " + names);
            }
            listing("bodies: " + std::to_string(candidates.size()) + " hard: " + std::to_string(hard) +
                    " floating: " + std::to_string(floating) + " fits: " + std::to_string(fits.size()));
            session.out() << "interference: hard " << hard << " floating " << floating << "\n";
            session.set_last_result(hard);
            return int(kExitOk);
        },
        nullptr);
}

} // namespace ortzhost
