// Hole recognition: from the circular edge where a hole opens onto a plate face, the chain of the
// hole's faces, its type, its six sizes in drawing units, its centre and its fit text; and the
// marking of holes that carry a symbolic thread.
#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"
#include "ortzcomint/pocket_threads.h"

#include "core/std_engine_internal.h"
#include "core/text_copy.h"
#include "core/tolerances.h"
#include "drawing/hole_report_topology.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/expressions.h"
#include "qx/kq_hole.h"
#include "qx/objects.h"
#include "qx/parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace ortz::hr;

namespace {

// Weights summed over the chain's faces in identify_brep_hole_type. Each decimal digit of the code
// counts the faces of one type, so cylinder, plane, cylinder gives 2100 and cone, cylinder gives
// 11000. Faces of other types add nothing, and a count spills into the next digit only from ten
// faces of one type.
constexpr int kCylinderCode = 1000;
constexpr int kConeCode = 10000;
constexpr int kPlaneCode = 100;

bool is_type(const KQ_DR_HR_hole_info_t& r, const char* text) {
    return std::strcmp(r.type, text) == 0;
}

void set_type(KQ_DR_HR_hole_info_t& r, const char* text) {
    ortz::copy_text(r.type, text);
}

// The faces across the edges of a face, in the order of its edges.
std::vector<tag_t> adjacent_faces(tag_t face) {
    std::vector<tag_t> edges, out;
    face_edges(face, edges);
    for (tag_t edge : edges) {
        tag_t across = face_across(edge, face);
        if (across != 0) out.push_back(across);
    }
    return out;
}

// Extent of a face along an axis through `origin`.
int extent_along(tag_t face, const double origin[3], const double axis[3], double* extent) {
    double orientation[9];
    if (!ortz::frame_about3(axis, orientation)) return QX_MODL_ERR_NO_GEOMETRY;
    double box[6];
    if (int rc = QX_MODL_ask_box_in_csys(1, &face, origin, orientation, box)) return rc;
    *extent = box[5] - box[2];
    return 0;
}

// Extent of the face along its own axis plus that of its adjacent cones, leaving out `skip` faces.
int extent_with_cones(tag_t face, const std::vector<tag_t>& skip, double* depth) {
    FaceData data;
    if (int rc = face_data(face, data)) return rc;
    double extent = 0;
    if (int rc = extent_along(face, data.point, data.dir, &extent)) return rc;
    for (tag_t next : adjacent_faces(face)) {
        int type = 0;
        if (face_type(next, type) != 0 || type != QX_MODL_CONICAL_FACE) continue;
        if (std::find(skip.begin(), skip.end(), next) != skip.end()) continue;
        double cone = 0;
        if (int rc = extent_along(next, data.point, data.dir, &cone)) return rc;
        extent += cone;
    }
    *depth = extent;
    return 0;
}

int part_units(tag_t part, int* units) {
    return QX_PART_ask_units(part, units);
}

int owning_part(tag_t object, tag_t* part) {
    return QX_OBJ_ask_owning_part(object, part);
}

// Factor from one unit code (1 mm, 2 inch) to another.
double unit_factor(int from, int to) {
    if (from == to) return 1.0;
    return from == QX_PART_UNITS_MM ? kMmToIn : kInToMm;
}

int drawing_units(tag_t drawing, int* units) {
    QX_DRAW_info_t info{};
    if (int rc = QX_DRAW_ask_drawing_info(drawing, &info)) return rc;
    *units = info.units;
    return 0;
}

// Declared ahead because convert_and_settle calls the first and recognise calls the second, both
// above their definitions.
void name_deeper_stages(tag_t edge, KQ_DR_HR_hole_info_t& r, double diameters, double depths, int decimals);
void forget_stages();

// Steps 8 and 9: units of the drawing, then the counterbore tolerance.
int convert_and_settle(int index, KQ_DR_HR_hole_info_t* records, tag_t drawing, double diameter_tolerance,
                       int decimals) {
    KQ_DR_HR_hole_info_t& r = records[index];
    tag_t hole_part = 0;
    int hole_u = 0, work_u = 0, draw_u = 0;
    if (int rc = owning_part(r.start_edge, &hole_part)) return rc;
    if (int rc = part_units(hole_part, &hole_u)) return rc;
    if (int rc = part_units(CONTEXT_ask_work_part(), &work_u)) return rc;
    if (int rc = drawing_units(drawing, &draw_u)) return rc;
    // Diameters and depths are both measured on the hole's own part, in its units.
    double diameters = unit_factor(hole_u, draw_u), depths = diameters;
    double positions = unit_factor(hole_u, work_u);
    r.main_diameter *= diameters;
    r.sub_hole_diameter *= diameters;
    r.main_depth *= depths;
    r.sub_hole_depth *= depths;
    r.position[0] *= positions;
    r.position[1] *= positions;
    // The merge is tested after conversion, so `diameter_tolerance` is in drawing units. Diameters
    // 10.00 and 10.02 with a tolerance of 0.05 become one HOLE whose depth is the two depths
    // added, for example 5 + 12 = 17.
    if (is_type(r, "COUNTERBORE") && std::fabs(r.main_diameter - r.sub_hole_diameter) < diameter_tolerance) {
        set_type(r, "HOLE");
        r.main_depth += r.sub_hole_depth;
    }
    // Comes after the settle, so a counterbore turned into a HOLE gets no stage text.
    name_deeper_stages(r.start_edge, r, diameters, depths, decimals);
    return 0;
}

// Releases the record's chain and leaves it empty, so a later release or overwrite finds no faces.
void free_faces(KQ_DR_HR_hole_info_t& r) {
    QX_free(r.faces);
    r.faces = nullptr;
    r.face_count = 0;
}

// Fills records[*index] for the hole opening at `edge`. *index advances only on success, so failed
// holes leave no gap in the array. The steps run in order, each only after the one before
// succeeded: type, main diameter, main depth, sub hole, then units. An empty type gives -1
// whatever the status; otherwise the first failing status is returned.
int recognise(tag_t edge, tag_t drawing, double diameter_tolerance, int decimals, const char* fit_title,
              int* index, KQ_DR_HR_hole_info_t* records) {
    if (index == nullptr || records == nullptr || *index < 0) return -1;
    TopologyMemo memo; // the steps below ask about the same faces and edges many times
    KQ_DR_HR_hole_info_t& r = records[*index];
    r.main_diameter = r.main_depth = r.thread_length = r.tap_hole_diameter = 0;
    r.sub_hole_diameter = r.sub_hole_depth = 0;
    r.start_edge = edge;
    // The stage list is shared with name_deeper_stages, so whatever a previous hole left must go
    // before this one is measured.
    forget_stages();
    int status = identify_brep_hole_type(edge, *index, records);
    if (r.type[0] == '\0') {
        free_faces(r);
        return -1;
    }
    if (status == 0) {
        status = kq_hr_measure_main_diameter(edge, *index, records);
        if (status == 0) status = kq_hr_measure_main_depth(edge, *index, records);
        if (status == 0) status = kq_hr_measure_sub_hole(edge, *index, records);
        if (status == 0) status = convert_and_settle(*index, records, drawing, diameter_tolerance, decimals);
    }
    // The fit text is read even when a measuring step failed, before the faces it reads are freed.
    if (fit_title != nullptr) KQ_HR_get_hole_fit_string(r.faces, r.face_count, fit_title, r.fit);
    if (status != 0) {
        free_faces(r); // the caller's next hole overwrites this record
        return status;
    }
    ++*index;
    return 0;
}

// Occurrences match through their prototypes, so a face of another occurrence of the same part
// finds the record; a face with no prototype matches only itself.
bool record_has_face(const KQ_DR_HR_hole_info_t& r, tag_t face) {
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(face);
    for (int i = 0; i < r.face_count; ++i) {
        if (r.faces[i] == face || (proto != 0 && QX_ASSEM_ask_prototype_of_occ(r.faces[i]) == proto))
            return true;
    }
    return false;
}

// Marks the first plain record (type beginning with HOLE or THROUGH HOLE) that contains `face` and
// returns 0; returns 1 when none does or the input is empty. Sizes are scaled from the first
// record's part units to the drawing's, or left unscaled when a unit query fails.
int mark_thread(int count, KQ_DR_HR_hole_info_t* records, tag_t drawing, double major,
                const QX_MODL_symb_thread_data_t* thread, tag_t face) {
    if (count <= 0 || records == nullptr || thread == nullptr) return 1;
    tag_t part = 0;
    int part_u = 0, draw_u = 0;
    double factor = 1.0;
    if (owning_part(records[0].start_edge, &part) == 0 && part_units(part, &part_u) == 0 &&
        drawing_units(drawing, &draw_u) == 0) {
        factor = unit_factor(part_u, draw_u);
    }
    const double part_major = major;
    major *= factor;
    for (int i = 0; i < count; ++i) {
        KQ_DR_HR_hole_info_t& r = records[i];
        bool plain = std::strncmp(r.type, "HOLE", 4) == 0 || std::strncmp(r.type, "THROUGH HOLE", 12) == 0;
        if (!plain || !record_has_face(r, face)) continue;
        // Without a major diameter, the measured diameter is rounded up to a whole unit instead:
        // 7.8 becomes 8.
        if (major >= kSizeTol) {
            r.main_diameter = major;
        } else {
            r.main_diameter = std::ceil(r.main_diameter);
        }
        std::string callout = thread->callout == nullptr ? "" : thread->callout;
        // A thread saved without its callout is named from its own data, as a metric thread's
        // callout reads: M, the major diameter, x and the pitch.
        const double pitch = thread->pitch == nullptr ? 0 : std::atof(thread->pitch);
        // A metric thread with major diameter 8, pitch 1.25 and no callout is named M8x1.25. The
        // major diameter used here is the one in the part's units, before scaling.
        if (callout.size() < 2 && thread->form != nullptr && std::strcmp(thread->form, "Metric") == 0 &&
            part_major >= kSizeTol && pitch > 0) {
            char made[64];
            std::snprintf(made, sizeof made, "M%gx%g", part_major, pitch);
            callout = made;
        }
        // A callout of fewer than two characters names the type THREAD; a usable one becomes the
        // type with its underscores removed.
        if (callout.size() < 2) {
            set_type(r, "THREAD");
        } else {
            set_type(r, callout.c_str());
            kq_hr_remove_characters(r.type, "_");
        }
        // In the drawing's units, and no longer than the hole it is cut in.
        r.thread_length = (thread->length == nullptr ? 0 : std::atof(thread->length)) * factor;
        // With a main depth of 0 the thread length stays as given.
        if (r.main_depth > 0 && r.thread_length > r.main_depth) r.thread_length = r.main_depth;
        // The tap hole diameter is scaled but not capped.
        r.tap_hole_diameter = (thread->tapped_dia == nullptr ? 0 : std::atof(thread->tapped_dia)) * factor;
        return 0;
    }
    return 1;
}

// Copies the text and its terminator into memory from the host's allocator, so QX_free releases
// it; a failed allocation gives null.
char* host_text(const std::string& text) {
    int error = 0;
    char* out = static_cast<char*>(QX_allocate_memory(static_cast<unsigned>(text.size() + 1), &error));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// A stage of a stepped hole below its first one: a cylinder of the chain (the chain goes on below a
// step only along a hole wall), with its diameter and its depth along its axis (adjacent cones other
// than the start edge's faces included). Consecutive faces of one diameter are one stage.
struct Stage {
    double diameter = 0;
    double depth = 0;
};

// Walks the chain in order and keeps each cylinder that is not on the first stage. A cylinder is
// on the first stage when one of its edges shares a face with the start edge. For a countersink
// such a cylinder is kept, since there the first stage is the cone and that cylinder is the sub
// hole. A face matching the last stage's diameter within kSizeTol adds to that stage's depth:
// walls 6.0 deep 3 and 6.0 deep 2 make one stage 6.0 deep 5.
int stages_below(tag_t edge, const KQ_DR_HR_hole_info_t& r, std::vector<Stage>& stages) {
    stages.clear();
    const bool countersink = is_type(r, "COUNTERSINK");
    std::vector<tag_t> start_faces;
    edge_faces(edge, start_faces);
    for (int i = 0; i < r.face_count; ++i) {
        int type = 0;
        if (int rc = face_type(r.faces[i], type)) return rc;
        if (type != QX_MODL_CYLINDRICAL_FACE) continue;
        std::vector<tag_t> edges;
        if (int rc = face_edges(r.faces[i], edges)) return rc;
        bool first_stage = false;
        for (tag_t e : edges)
            first_stage = first_stage || kq_hr_edges_share_face(e, edge);
        if (first_stage && !countersink) continue;
        double radius = 0, depth = 0;
        if (int rc = kq_hr_ask_face_radius(r.faces[i], &radius)) return rc;
        if (int rc = extent_with_cones(r.faces[i], start_faces, &depth)) return rc;
        if (!stages.empty() && std::fabs(stages.back().diameter - 2 * radius) <= kSizeTol) {
            stages.back().depth += depth;
            continue;
        }
        stages.push_back({2 * radius, depth});
    }
    return 0;
}

// The stages below the sub hole as the category header names sizes ("<O>6.000 DP3.500"), in
// drawing units, ahead of the type text.
// The stages of the hole being recognised, as its sub hole measurement found them.
std::vector<Stage>& measured_stages() {
    // One list for the whole process: kq_hr_measure_sub_hole fills it, name_deeper_stages reads it
    // and forget_stages clears it. It holds one hole's stages at a time, so recognise clears it
    // first.
    static std::vector<Stage> stages;
    return stages;
}

void forget_stages() {
    measured_stages().clear();
}

// Stage 0 is the sub hole, reported in its own fields, so the text starts at stage 1. With
// diameter 6, depth 3.5, three decimals and factors 1, the piece is "<O>6.000 DP3.500 " and the
// type becomes "<O>6.000 DP3.500 COUNTERBORE". Decimals are held between 0 and 12, and a text too
// long for the type field leaves the type as it was.
void name_deeper_stages(tag_t edge, KQ_DR_HR_hole_info_t& r, double diameters, double depths, int decimals) {
    (void)edge;
    if (!is_type(r, "COUNTERBORE") && !is_type(r, "COUNTERSINK")) return;
    const std::vector<Stage>& stages = measured_stages();
    if (stages.size() < 2) return;
    decimals = std::clamp(decimals, 0, 12);
    std::string text;
    for (size_t i = 1; i < stages.size(); ++i) {
        char piece[96];
        std::snprintf(piece, sizeof piece, "<O>%.*f DP%.*f ", decimals, stages[i].diameter * diameters,
                      decimals, stages[i].depth * depths);
        text += piece;
    }
    text += r.type;
    if (text.size() < sizeof r.type - 8) set_type(r, text.c_str()); // room for a "-<n>" of the report
}

} // namespace

// Collects the body's faces of the same type and, within kSizeTol, the same radius whose anchor
// point lies along both axes from this face's anchor, so that all lie on one axis.
int kq_hr_ask_coaxial_faces(tag_t face, std::vector<tag_t>& faces) {
    faces.clear();
    FaceData own;
    if (int rc = face_data(face, own)) return rc;
    std::vector<tag_t> body_faces;
    if (int rc = body_faces_of(face, body_faces)) return rc;
    for (tag_t other : body_faces) {
        FaceData data;
        if (face_data(other, data) != 0 || data.type != own.type) continue;
        if (std::fabs(data.radius - own.radius) > kSizeTol) continue;
        double between[3] = {data.point[0] - own.point[0], data.point[1] - own.point[1],
                             data.point[2] - own.point[2]};
        if (!parallel(between, own.dir, kSizeTol) || !parallel(between, data.dir, kSizeTol)) continue;
        faces.push_back(other);
    }
    return 0;
}

// Measures each other edge's minimum distance from `edge` and takes the first edge, in list order,
// whose distance is within kSizeTol of the largest. Returns 1 with *farthest 0 when the list holds
// no other edge.
int kq_hr_ask_farthest_edge(tag_t edge, const std::vector<tag_t>& edges, tag_t* farthest) {
    *farthest = 0;
    std::vector<std::pair<tag_t, double>> measured;
    for (tag_t other : edges) {
        if (other == edge) continue;
        double d = 0;
        if (int rc = QX_MODL_ask_minimum_dist(edge, other, nullptr, nullptr, &d, nullptr, nullptr)) return rc;
        measured.emplace_back(other, d);
    }
    if (measured.empty()) return 1;
    double largest = 0;
    for (const auto& m : measured)
        largest = std::max(largest, m.second);
    for (const auto& m : measured) {
        if (largest - m.second <= kSizeTol) {
            *farthest = m.first;
            break;
        }
    }
    return 0;
}

extern "C" {

// Only the sizes, position and fit are cleared; the type, the faces and the tap hole diameter keep
// what they held.
int KQ_HR_hole_report_initialize_array(KQ_DR_HR_hole_info_t* record) {
    record->main_diameter = record->main_depth = record->thread_length = 0;
    record->sub_hole_diameter = record->sub_hole_depth = 0;
    record->position[0] = record->position[1] = record->position[2] = 0;
    record->fit[0] = '\0';
    return 0;
}

// The array comes from the host's allocator for the caller to release with QX_free. An empty list
// gives count 0, a null array and a return of 0. Item reads are not checked.
int save_list_to_array(qx_list_p_t list, int* count, tag_t** array) {
    *count = 0;
    *array = nullptr;
    int n = 0;
    if (int rc = QX_LIST_ask_count(list, &n)) return rc;
    if (n <= 0) return 0;
    int error = 0;
    tag_t* out = static_cast<tag_t*>(QX_allocate_memory(static_cast<unsigned>(n * sizeof(tag_t)), &error));
    if (out == nullptr) return error != 0 ? error : QX_MODL_ERR_NO_MEMORY;
    for (int i = 0; i < n; ++i)
        QX_LIST_ask_item(list, i, &out[i]);
    *count = n;
    *array = out;
    return 0;
}

bool kq_hr_edge_has_face(tag_t edge, tag_t face) {
    std::vector<tag_t> faces;
    edge_faces(edge, faces);
    return std::find(faces.begin(), faces.end(), face) != faces.end();
}

// An edge shares a face with itself; an edge whose faces cannot be read shares none.
bool kq_hr_edges_share_face(tag_t edge1, tag_t edge2) {
    if (edge1 == edge2) return true;
    std::vector<tag_t> faces;
    edge_faces(edge1, faces);
    for (tag_t face : faces) {
        if (kq_hr_edge_has_face(edge2, face)) return true;
    }
    return false;
}

// Takes the cone's largest circular edge and its centre. The first edge is taken whatever *radius
// held, and equal radii go to the later edge. A non-circular edge, a face that is not a cone or a
// cone without edges gives 1.
int kq_hr_ask_cone_edge_arc(tag_t cone, double* radius, double centre[3]) {
    int type = 0;
    if (face_type(cone, type) != 0 || type != QX_MODL_CONICAL_FACE) return 1;
    std::vector<tag_t> edges;
    if (int rc = face_edges(cone, edges)) return rc;
    bool any = false;
    for (tag_t edge : edges) {
        int edge_type = 0;
        if (edge_curve_type(edge, edge_type) != 0 || edge_type != QX_MODL_CIRCULAR_EDGE) return 1;
        double c[3], axis[3], r = 0;
        if (int rc = QX_MODL_ask_arc_data(edge, c, axis, &r)) return rc;
        if (!any || r >= *radius) {
            *radius = r;
            std::copy(c, c + 3, centre);
            any = true;
        }
    }
    return any ? 0 : 1;
}

// Both edges must be circular (else 1). The result is the straight distance between their arc
// centres, which for a cone's two circles is its length along the axis.
int kq_hr_ask_edge_centre_distance(tag_t edge1, tag_t edge2, double* distance) {
    double c1[3], c2[3], axis[3], r = 0;
    int t1 = 0, t2 = 0;
    if (edge_curve_type(edge1, t1) != 0 || t1 != QX_MODL_CIRCULAR_EDGE) return 1;
    if (edge_curve_type(edge2, t2) != 0 || t2 != QX_MODL_CIRCULAR_EDGE) return 1;
    if (int rc = QX_MODL_ask_arc_data(edge1, c1, axis, &r)) return rc;
    if (int rc = QX_MODL_ask_arc_data(edge2, c2, axis, &r)) return rc;
    double d[3] = {c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]};
    *distance = std::sqrt(dot3(d, d));
    return 0;
}

// Finds where a wall ends when its face has more than two edges. It gathers the distinct edges of
// the cylinder and of its coaxial faces (adding the cylinder when it is missing) and takes the one
// farthest from `edge`. Fewer than two candidates, or any failed query, give 1 with *other_edge 0.
int get_corresponding_cir_edge(tag_t edge, tag_t face, tag_t* other_edge) {
    *other_edge = 0;
    int type = 0, edge_type = 0;
    if (face_type(face, type) != 0 || type != QX_MODL_CYLINDRICAL_FACE) return 1;
    if (edge_curve_type(edge, edge_type) != 0 || edge_type != QX_MODL_CIRCULAR_EDGE) return 1;
    std::vector<tag_t> coaxial, candidates;
    if (kq_hr_ask_coaxial_faces(face, coaxial) != 0) return 1;
    if (std::find(coaxial.begin(), coaxial.end(), face) == coaxial.end())
        coaxial.insert(coaxial.begin(), face);
    for (tag_t f : coaxial) {
        std::vector<tag_t> edges;
        if (face_edges(f, edges) != 0) return 1;
        for (tag_t e : edges) {
            if (std::find(candidates.begin(), candidates.end(), e) == candidates.end())
                candidates.push_back(e);
        }
    }
    if (candidates.size() < 2) return 1;
    tag_t farthest = 0;
    if (kq_hr_ask_farthest_edge(edge, candidates, &farthest) != 0 || farthest == 0) return 1;
    *other_edge = farthest;
    return 0;
}

// Takes one step down a hole: from the circular `edge` and the face `previous` just walked, it
// gives the face on the far side and the edge where that face leaves off. At the start (`previous`
// 0) the edge's first cylindrical or conical face is taken. A *next_edge of 0 ends the chain after
// *face; a return of 1 ends it before.
int get_next_hole_face(tag_t edge, tag_t previous, tag_t* face, tag_t* next_edge) {
    *face = 0;
    *next_edge = 0;
    int circle = 0;
    if (edge == 0 || hole_report_check_is_circle(edge, &circle) != 0 || !circle) return 1;
    std::vector<tag_t> faces;
    if (edge_faces(edge, faces) != 0) return 1;
    tag_t next = 0;
    if (previous == 0) {
        for (tag_t f : faces) {
            int type = 0;
            if (face_type(f, type) == 0 && is_cyl_or_cone(type)) {
                next = f;
                break;
            }
        }
        if (next == 0) return 1;
    } else {
        // After the start, the edge must lie between exactly two faces, one of them the face just
        // walked.
        if (faces.size() != 2 || (faces[0] != previous && faces[1] != previous)) return 1;
        next = faces[0] == previous ? faces[1] : faces[0];
        int type = 0;
        if (face_type(next, type) != 0) return 1;
        if (type == QX_MODL_PLANAR_FACE && loop_count(next) == 1) {
            // The flat floor of a blind hole: a disc bounded by this edge alone closes the hole
            // (it ends the chain after it, so the hole is not taken for a through hole).
            std::vector<tag_t> rim;
            if (face_edges(next, rim) != 0 || rim.size() != 1 || rim[0] != edge) return 1;
        } else if (type == QX_MODL_PLANAR_FACE) {
            // Only an annular step between two stages continues the chain.
            std::vector<Loop> loops;
            if (loop_count(next) != 2 || face_loops(next, loops) != 0 || loops.size() != 2) return 1;
            // The type-2 loop is taken as the inner circle (loops[1] when neither loop is of type
            // 2) and the other as the outer rim.
            const Loop& inner = loops[0].type == 2 ? loops[0] : loops[1];
            const Loop& outer = loops[0].type == 2 ? loops[1] : loops[0];
            int inner_type = 0;
            if (inner.edges.size() != 1) return 1;
            tag_t inner_face = face_across(inner.edges[0], next);
            if (inner_face == 0 || face_type(inner_face, inner_type) != 0 || !is_cyl_or_cone(inner_type))
                return 1;
            FaceData plane;
            if (face_data(next, plane) != 0) return 1;
            // Only a hole wall goes on below the step, on the material side of it. A pin or boss
            // standing in the hole rises from the step into the hole (the side the step faces):
            // the step is the hole's floor and the chain ends after it.
            FaceData inner_data;
            if (face_data(inner_face, inner_data) != 0) return 1;
            const double* box = inner_data.box;
            // This is the middle of the inner face's box, as an offset from the plane's point; its
            // part along the plane's normal tells which side of the step the inner face lies on.
            const double middle[3] = {(box[0] + box[3]) / 2 - plane.point[0],
                                      (box[1] + box[4]) / 2 - plane.point[1],
                                      (box[2] + box[5]) / 2 - plane.point[2]};
            const bool floor = dot3(middle, plane.dir) > kSizeTol;
            bool walled = false;
            // Walled means some face across the outer rim is a hollow cylinder running along the
            // plane's normal.
            for (tag_t e : outer.edges) {
                tag_t across = face_across(e, next);
                FaceData data;
                int hollow = 0;
                if (across == 0 || face_data(across, data) != 0 || data.type != QX_MODL_CYLINDRICAL_FACE)
                    continue;
                if (hole_report_check_is_hollow(across, &hollow) != 0 || !hollow) continue;
                if (parallel(data.dir, plane.dir, kSizeTol)) {
                    walled = true;
                    break;
                }
            }
            if (!walled) return 1;
            if (floor) {
                *face = next;
                return 0;
            }
        }
    }
    std::vector<tag_t> edges;
    if (face_edges(next, edges) != 0) return 1;
    // A face with two edges leaves by the other one, and a face with more edges goes through
    // get_corresponding_cir_edge. A face with one edge, like a floor disc, leaves by none and ends
    // the chain. For an annular step the two edges are its rims, so the walk goes on from the
    // inner one.
    if (edges.size() == 2) {
        *next_edge = edges[0] == edge ? edges[1] : edges[0];
    } else if (edges.size() > 2) {
        if (get_corresponding_cir_edge(edge, next, next_edge) != 0) return 1;
    }
    *face = next;
    return 0;
}

// Builds the hole's face chain from `edge` and names its type. The walk stops at the first failed
// step or at a face met twice. The chain, in host memory, replaces any faces the record held. An
// empty chain returns 1 with the type empty; a code without a case also leaves the type empty,
// which recognise treats as no hole.
int identify_brep_hole_type(tag_t edge, int index, KQ_DR_HR_hole_info_t* records) {
    if (edge == 0 || index < 0 || records == nullptr) return -1;
    KQ_DR_HR_hole_info_t& r = records[index];
    r.type[0] = '\0';
    std::vector<tag_t> chain;
    tag_t current = edge, previous = 0;
    while (current != 0) {
        tag_t face = 0, next_edge = 0;
        if (get_next_hole_face(current, previous, &face, &next_edge) != 0) break;
        if (std::find(chain.begin(), chain.end(), face) != chain.end()) break; // never round in a circle
        chain.push_back(face);
        previous = face;
        current = next_edge;
    }
    QX_free(r.faces);
    r.faces = nullptr;
    r.face_count = 0;
    if (!chain.empty()) {
        int error = 0;
        r.faces = static_cast<tag_t*>(
            QX_allocate_memory(static_cast<unsigned>(chain.size() * sizeof(tag_t)), &error));
        if (r.faces == nullptr) return error != 0 ? error : QX_MODL_ERR_NO_MEMORY;
        std::copy(chain.begin(), chain.end(), r.faces);
        r.face_count = static_cast<int>(chain.size());
    }
    if (chain.empty()) return 1;

    int code = 0, status = 0;
    std::vector<int> types;
    for (tag_t face : chain) {
        int type = 0;
        status = face_type(face, type);
        if (status != 0) return status;
        types.push_back(type);
        code += type == QX_MODL_CYLINDRICAL_FACE ? kCylinderCode
                : type == QX_MODL_CONICAL_FACE   ? kConeCode
                : type == QX_MODL_PLANAR_FACE    ? kPlaneCode
                                                 : 0;
    }
    const char* text = "";
    switch (code) {
    case 1000:
        text = "THROUGH HOLE";
        break;
    case 1100:
        text = "HOLE";
        break;
    case 2100:
    case 2200:
    case 3100:
    case 3200:
    case 12000:
    case 12100:
    case 13100:
    case 22100:
        text = "COUNTERBORE";
        break;
    case 21000:
    case 22000:
        text = "COUNTERSINK";
        break;
    // One cone and one cylinder: a cone whose widest circle matches the cylinder's radius within
    // kSizeTol makes a HOLE, any other cone a COUNTERSINK. Widest 5 with cylinder 5 gives HOLE;
    // widest 8 with cylinder 5 gives COUNTERSINK.
    case 11000: {
        size_t cone = types[0] == QX_MODL_CONICAL_FACE ? 0 : 1;
        double edge_radius = 0, centre[3], cylinder_radius = 0;
        kq_hr_ask_cone_edge_arc(chain[cone], &edge_radius, centre);
        kq_hr_ask_face_radius(chain[1 - cone], &cylinder_radius);
        text = std::fabs(edge_radius - cylinder_radius) <= kSizeTol ? "HOLE" : "COUNTERSINK";
        break;
    }
    // Cone, cylinder and plane: HOLE when the cylinder's radius exceeds the cone's radius as
    // kq_hr_ask_face_radius gives it, else COUNTERSINK. Only the first three faces are read.
    case 11100: {
        double cylinder_radius = 0, cone_radius = 0;
        for (size_t i = 0; i < 3 && i < chain.size(); ++i) {
            if (types[i] == QX_MODL_CYLINDRICAL_FACE) kq_hr_ask_face_radius(chain[i], &cylinder_radius);
            if (types[i] == QX_MODL_CONICAL_FACE) kq_hr_ask_face_radius(chain[i], &cone_radius);
        }
        text = cylinder_radius > cone_radius ? "HOLE" : "COUNTERSINK";
        break;
    }
    default:
        break;
    }
    set_type(r, text);
    return status;
}

// Of the start edge's first two faces, a cylinder is measured directly. For a cone, the cone
// itself is measured in a countersink; otherwise the measured face is the last face across the
// cone's edges other than the edge's other face. A cone's size and centre come from its widest
// circle, a cylinder's from its radius and anchor point. The position is that centre, still in the
// hole part's units; -1 when no face qualifies.
int kq_hr_measure_main_diameter(tag_t edge, int index, KQ_DR_HR_hole_info_t* records) {
    KQ_DR_HR_hole_info_t& r = records[index];
    std::vector<tag_t> faces;
    if (int rc = edge_faces(edge, faces)) return rc;
    tag_t measured = 0;
    for (size_t i = 0; i < faces.size() && i < 2 && measured == 0; ++i) {
        int type = 0;
        if (int rc = face_type(faces[i], type)) return rc;
        if (type == QX_MODL_CYLINDRICAL_FACE) {
            measured = faces[i];
        } else if (type == QX_MODL_CONICAL_FACE) {
            if (is_type(r, "COUNTERSINK")) {
                measured = faces[i];
            } else {
                tag_t excluded = faces.size() == 2 ? faces[1 - i] : 0;
                for (tag_t next : adjacent_faces(faces[i])) {
                    if (next != excluded) measured = next;
                }
            }
        }
    }
    if (measured == 0) return -1;
    FaceData data;
    if (int rc = face_data(measured, data)) return rc;
    double radius = data.radius, centre[3] = {data.point[0], data.point[1], data.point[2]};
    if (data.type == QX_MODL_CONICAL_FACE) {
        if (int rc = kq_hr_ask_cone_edge_arc(measured, &radius, centre)) return rc;
    }
    r.main_diameter = 2 * radius;
    std::copy(centre, centre + 3, r.position);
    return 0;
}

// Takes the first chain face whose first or second edge shares a face with the start edge; a
// counterbore considers only cylinders. A countersink's depth is the distance between its cone's
// circle centres; any other depth is the face's axial extent with its cones. A face with fewer
// than two edges met along the way ends the search and leaves the depth 0.
int kq_hr_measure_main_depth(tag_t edge, int index, KQ_DR_HR_hole_info_t* records) {
    KQ_DR_HR_hole_info_t& r = records[index];
    for (int i = 0; i < r.face_count; ++i) {
        tag_t face = r.faces[i];
        std::vector<tag_t> edges;
        if (int rc = face_edges(face, edges)) return rc;
        if (edges.size() < 2) return 0; // the depth stays 0
        int type = 0;
        if (int rc = face_type(face, type)) return rc;
        if (is_type(r, "COUNTERBORE") && type != QX_MODL_CYLINDRICAL_FACE) continue;
        if (!kq_hr_edges_share_face(edges[0], edge) && !kq_hr_edges_share_face(edges[1], edge)) continue;
        if (is_type(r, "COUNTERSINK"))
            return kq_hr_ask_edge_centre_distance(edges[0], edges[1], &r.main_depth);
        return extent_with_cones(face, {}, &r.main_depth);
    }
    return 0;
}

// Plain holes have no sub hole. A counterbore or countersink with no stage below it, or whose sub
// hole matches the main diameter within kSizeTol, is renamed HOLE.
int kq_hr_measure_sub_hole(tag_t edge, int index, KQ_DR_HR_hole_info_t* records) {
    KQ_DR_HR_hole_info_t& r = records[index];
    if (is_type(r, "HOLE") || is_type(r, "THROUGH HOLE")) return 0;
    std::vector<Stage>& stages = measured_stages();
    if (int rc = stages_below(edge, r, stages)) return rc;
    // The stage right below the counterbore or countersink is the sub hole; deeper stages are
    // named in the type text once the sizes are in drawing units.
    if (!stages.empty()) {
        r.sub_hole_diameter = stages.front().diameter;
        r.sub_hole_depth = stages.front().depth;
    }
    if (stages.empty() || std::fabs(r.sub_hole_diameter - r.main_diameter) <= kSizeTol) set_type(r, "HOLE");
    return 0;
}

// Appends to what `text` already holds, so it must be a terminated string on entry. Each face's
// string attribute named `title` is added with a comma only while the whole stays under
// KQ_HR_FIT_BUFSIZE, and the final comma is dropped. Faces reading H7 and H7 on an empty text give
// "H7,H7". An empty or null title leaves the text untouched.
int KQ_HR_get_hole_fit_string(const tag_t* faces, int count, const char* title, char* text) {
    if (text == nullptr || title == nullptr || title[0] == '\0') return 0;
    std::string fit = text;
    bool appended = false;
    for (int i = 0; i < count && faces != nullptr; ++i) {
        QX_ATTR_value_t value{};
        if (QX_ATTR_read_value(faces[i], title, QX_ATTR_string, &value) == 0 &&
            value.type == QX_ATTR_string && value.string != nullptr) {
            std::string piece = std::string(value.string) + ",";
            if (fit.size() + piece.size() < KQ_HR_FIT_BUFSIZE) {
                fit += piece;
                appended = true;
            }
        }
        QX_free(value.string);
    }
    if (appended) fit.pop_back(); // the last comma
    ortz::copy_text(text, KQ_HR_FIT_BUFSIZE, fit);
    return 0;
}

// Looks first for an unsuppressed SYMBOLIC_THREAD in the face's part whose cylinder is the face,
// taken through its prototype for an occurrence. Returns 0 with *feature 0 when no thread is
// found; only a failed owner query gives an error.
int KQ_HR_ask_face_thread_feat(tag_t face, tag_t* feature) {
    *feature = 0;
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(face);
    if (proto == 0) proto = face;
    tag_t part = 0;
    if (int rc = owning_part(proto, &part)) return rc;
    tag_t f = 0;
    std::vector<tag_t> taking_copies;
    while (QX_MODL_cycle_features(part, &f) == 0 && f != 0) {
        char* type = nullptr;
        bool thread = QX_MODL_ask_feat_type(f, &type) == 0 && type != nullptr &&
                      std::strcmp(type, "SYMBOLIC_THREAD") == 0;
        QX_free(type);
        int suppressed = 0;
        if (!thread || QX_MODL_ask_suppress_feature(f, &suppressed) != 0 || suppressed) continue;
        QX_MODL_symb_thread_data_t data{};
        if (QX_MODL_ask_symb_thread_parms(f, &data) == 0) {
            if (data.cyl_face == proto)
                *feature = f;
            else if (data.include_instances == 1)
                taking_copies.push_back(f);
        }
        QX_MODL_free_symb_thread_data(&data);
        // Stops at the first direct match; threads that take in copies are held for the second
        // pass.
        if (*feature != 0) return 0;
    }
    // A copy of a hole is tapped by the thread that takes in the copies of its hole: the thread's
    // copy lies on the face.
    for (tag_t thread : taking_copies) {
        int n = 0;
        tag_t* children = nullptr;
        QX_MODL_ask_feat_children(thread, &n, &children);
        for (tag_t child : take_tags(n, children)) {
            char* type = nullptr;
            const bool copy = QX_MODL_ask_feat_type(child, &type) == 0 && type != nullptr &&
                              std::strcmp(type, "INSTANCE") == 0;
            QX_free(type);
            tag_t first = 0;
            if (copy && QX_MODL_ask_instance_first_face(child, &first) == 0 && first == proto) {
                *feature = thread;
                return 0;
            }
        }
    }
    return 0;
}

// Copies the thread's settings into `data`, with texts in host memory to be released with
// kq_hr_free_thread_data. Pitch, length, major diameter and tapped diameter are expressions
// evaluated in the feature's part and written with %f, so 1.25 reads "1.250000" and an empty
// expression "0.000000". After the first failure no later expression is evaluated, every text is
// freed and the failing status is returned.
int kq_hr_ask_thread_data(tag_t feature, QX_MODL_symb_thread_data_t* data) {
    *data = QX_MODL_symb_thread_data_t{};
    QX_MODL_symb_thread_data_t host{};
    if (int rc = QX_MODL_ask_symb_thread_parms(feature, &host)) return rc;
    tag_t part = 0;
    int status = owning_part(feature, &part);
    auto value_text = [&](const char* expression, char** out) {
        double value = 0;
        if (status == 0 && expression != nullptr && expression[0] != '\0')
            status = QX_EXP_evaluate_text(part, expression, &value);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", value);
        *out = host_text(buffer);
    };
    data->cyl_face = host.cyl_face;
    data->start_face = host.start_face;
    std::copy(host.axis_direction, host.axis_direction + 3, data->axis_direction);
    data->include_instances = host.include_instances;
    data->rotation = host.rotation;
    data->length_flag = host.length_flag;
    data->tapered = host.tapered;
    data->num_starts = host.num_starts;
    data->callout = host_text(host.callout == nullptr ? "" : host.callout);
    data->form = host_text(host.form == nullptr ? "" : host.form);
    value_text(host.pitch, &data->pitch);
    value_text(host.length, &data->length);
    value_text(host.major_dia, &data->major_dia);
    value_text(host.tapped_dia, &data->tapped_dia);
    QX_MODL_free_symb_thread_data(&host);
    if (status != 0) kq_hr_free_thread_data(data);
    return status;
}

namespace {

// The axis and radius of a cylindrical face.
bool hole_cylinder(tag_t face, double point[3], double dir[3], double* radius) {
    int type = 0, sense = 0;
    double box[6], radius2 = 0;
    return QX_MODL_ask_face_data(face, &type, point, dir, box, radius, &radius2, &sense) == 0 &&
           type == QX_MODL_CYLINDRICAL_FACE;
}

// Coaxial means the same radius within kSizeTol, axes parallel or opposite (the cross product's
// length within ortz::tol::kSamePoint), and p2 off the line through p1 by at most kSizeTol. With
// p1 at the origin and d1 along z, p2 = (0, 0, 7) has offset 0 and is coaxial, while p2 = (0.5, 0,
// 7) is off by 0.5.
bool coaxial(const double p1[3], const double d1[3], double r1, const double p2[3], const double d2[3],
             double r2) {
    if (std::fabs(r1 - r2) > kSizeTol) return false;
    const double cross[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                             d1[0] * d2[1] - d1[1] * d2[0]};
    if (std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) > ortz::tol::kSamePoint)
        return false;
    const double v[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double along = v[0] * d1[0] + v[1] * d1[1] + v[2] * d1[2];
    const double off[3] = {v[0] - along * d1[0], v[1] - along * d1[1], v[2] - along * d1[2]};
    return std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]) <= kSizeTol;
}

bool thread_face_of_tool(tag_t face) {
    int value = 0, found = 0;
    return QX_ATTR_ask_integer(face, "KQ_HOLE_THREAD", &value, &found) == 0 && found != 0 && value == 1;
}

} // namespace

// Marks plain holes cut by a tool body linked into `part` whose faces carry KQ_HOLE_THREAD = 1,
// and returns how many records were marked. The thread data comes from zb_get_thread_parameters in
// the tool part's units. A record once marked takes the callout as its type and no longer counts
// as plain, so another tool face does not mark it again.
int kq_hr_mark_tool_threads(tag_t part, tag_t drawing, int count, KQ_DR_HR_hole_info_t* records) {
    if (part == 0 || count <= 0 || records == nullptr) return 0;
    int n = 0;
    tag_t* list = nullptr;
    if (QX_MODL_ask_features_of_part(part, &n, &list) != 0) return 0;
    std::vector<tag_t> features(list, list + n);
    QX_free(list);
    int marked = 0;
    for (tag_t feature : features) {
        char* type = nullptr;
        const bool link = QX_MODL_ask_feat_type(feature, &type) == 0 && type != nullptr &&
                          std::strcmp(type, "LINKED_BODY") == 0;
        QX_free(type);
        tag_t source = 0, copy = 0, tool_part = 0;
        if (!link || QX_MODL_ask_link_source(feature, &source, nullptr, nullptr, nullptr) != 0 ||
            source == 0 || zb_check_thread_attribute(source) != 1 ||
            QX_MODL_ask_feat_body(feature, &copy) != 0 || copy == 0 ||
            QX_OBJ_ask_owning_part(source, &tool_part) != 0)
            continue;
        int ns = 0, nc = 0;
        tag_t *source_faces = nullptr, *copy_faces = nullptr;
        QX_MODL_ask_body_faces(source, &ns, &source_faces);
        QX_MODL_ask_body_faces(copy, &nc, &copy_faces);
        // The copy is the source moved: its faces in the source's order.
        for (int i = 0; i < ns && ns == nc; ++i) {
            if (!thread_face_of_tool(source_faces[i])) continue;
            double cp[3], cd[3], cr = 0;
            if (!hole_cylinder(copy_faces[i], cp, cd, &cr)) continue;
            for (int k = 0; k < count; ++k) {
                KQ_DR_HR_hole_info_t& r = records[k];
                const bool plain =
                    std::strncmp(r.type, "HOLE", 4) == 0 || std::strncmp(r.type, "THROUGH HOLE", 12) == 0;
                if (!plain) continue;
                for (int f = 0; f < r.face_count; ++f) {
                    double hp[3], hd[3], hr = 0;
                    if (!hole_cylinder(r.faces[f], hp, hd, &hr) || !coaxial(cp, cd, cr, hp, hd, hr)) continue;
                    int units = 0;
                    ZB_thread_dat sheet{};
                    if (QX_PART_ask_units(tool_part, &units) != 0 ||
                        zb_get_thread_parameters(units, tool_part, 0, nullptr, &sheet) != 0 ||
                        sheet.form[0] == '\0')
                        break;
                    // This thread record only points into `sheet`; it owns no text and is not
                    // freed.
                    QX_MODL_symb_thread_data_t thread{};
                    thread.cyl_face = r.faces[f];
                    thread.form = sheet.form;
                    thread.callout = sheet.callout;
                    thread.major_dia = sheet.major_dia;
                    thread.pitch = sheet.pitch;
                    thread.tapped_dia = sheet.tap_drill_dia;
                    thread.length = sheet.depth;
                    const double major = std::atof(sheet.major_dia);
                    if (mark_thread(1, &r, drawing, major, &thread, r.faces[f]) == 0) {
                        // A thread the sheet gives no depth runs the hole's length.
                        if (r.thread_length <= 0) r.thread_length = r.main_depth;
                        ++marked;
                    }
                    // One matching face per record is enough; the following records are still
                    // tried for the same tool face.
                    break;
                }
            }
        }
        QX_free(source_faces);
        QX_free(copy_faces);
    }
    return marked;
}

// Each pointer is set to null after release.
void kq_hr_free_thread_data(QX_MODL_symb_thread_data_t* data) {
    if (data == nullptr) return;
    for (char** text :
         {&data->callout, &data->length, &data->major_dia, &data->tapped_dia, &data->form, &data->pitch}) {
        QX_free(*text);
        *text = nullptr;
    }
}

// Compacts the text in place: "M8_x1.25" with "_" becomes "M8x1.25". Null input leaves everything
// as it was.
int kq_hr_remove_characters(char* text, const char* characters) {
    if (text == nullptr || characters == nullptr) return 0;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (std::strchr(characters, *in) == nullptr) *out++ = *in;
    }
    *out = '\0';
    return 0;
}

#ifdef ORTZ_LEGACY_BUILD

// The legacy entry takes the current drawing and the stored preferences, and reads no fit text.
int get_brep_hole_info(tag_t edge, int* index, KQ_DR_HR_hole_info_t* records) {
    tag_t drawing = 0;
    if (int rc = QX_DRAW_ask_current_drawing(&drawing)) return rc;
    KQ_HT_hole_prefs_t prefs{};
    if (int rc = KQ_HT_ask_prefs(&prefs)) return rc;
    return recognise(edge, drawing, prefs.diameter_tolerance, prefs.category_decimal_places, nullptr, index,
                     records);
}

int KQ_HR_set_thread_type(int count, KQ_DR_HR_hole_info_t* records, double major_diameter,
                          const QX_MODL_symb_thread_data_t* thread, tag_t face) {
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    return mark_thread(count, records, drawing, major_diameter, thread, face);
}

#else

// Without preferences the tolerance is 0, so no counterbore merges; decimals default to 3 and no
// fit text is read.
int get_brep_hole_info(tag_t edge, tag_t drawing, const KQ_HT_hole_prefs_t* prefs, int* index,
                       KQ_DR_HR_hole_info_t* records) {
    double tolerance = prefs != nullptr ? prefs->diameter_tolerance : 0;
    const int decimals = prefs != nullptr ? prefs->category_decimal_places : 3;
    return recognise(edge, drawing, tolerance, decimals,
                     prefs != nullptr ? prefs->fit_attribute_title : nullptr, index, records);
}

int KQ_HR_set_thread_type(int count, KQ_DR_HR_hole_info_t* records, tag_t drawing, double major_diameter,
                          const QX_MODL_symb_thread_data_t* thread, tag_t face) {
    return mark_thread(count, records, drawing, major_diameter, thread, face);
}

#endif

} // extern "C"
