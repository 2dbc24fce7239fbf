// Hole recognition and report creation on 400 x 400 x 60 plates with 100, 400 and 1,600 holes of
// mixed types (through, blind with a drill point, counterbore, countersink), against the kernel's
// bare walk over the same faces and edges (every face's surface, type and parameter bounds, its
// edges and their curve types), and against the same walk through the host's face and edge calls.
// All of them should grow linearly; recognition should stay within a small factor of the kernel's
// walk.
#include "geom/geom_store.h"
#include "model/objects.h"
#include "model/parts.h"

#include "ortzcomint/hole_report.h"
#include "qx/draw.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/udobj.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

// Tags of the plate body, its top face, the drawing, the imported top view and the ordinate
// origin, along with the rim edge of every hole.
struct Plate {
    tag_t body = 0, top = 0, drawing = 0, view = 0, origin = 0;
    std::vector<tag_t> rims; // the edge where each hole opens onto the top face
};

// Copies the host-allocated face array into a vector and frees it, so callers have nothing to
// release.
std::vector<tag_t> faces_of(tag_t body) {
    int n = 0;
    tag_t* tags = nullptr;
    QX_MODL_ask_body_faces(body, &n, &tags);
    std::vector<tag_t> out(tags, tags + n);
    QX_free(tags);
    return out;
}

// The host and the scripted answers are cleared first. The new part becomes both the work part and
// the display part. CAVORA_DIR is set relative to the executable: for /x/build/bin/bench it
// becomes /x/build/data/cavora.
Plate build_plate(int n) {
    QX_TEST_reset_host();
    qx::scripted_user().clear();
    qx::ObjectHeader& header = qx::new_object(qx::kPartType, 0, qx::kNullTag, "C:\\bench\\plate.prt");
    qx::part_store().parts[header.tag].tag = header.tag;
    qx::part_store().work_part = header.tag;
    qx::part_store().display_part = header.tag;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    QX_ENV_set_variable("CAVORA_DIR", (exe.parent_path().parent_path() / "data" / "cavora").string().c_str());
    Plate plate;
    double corner[3] = {0, 0, 0};
    const char* lengths[3] = {"400", "400", "60"};
    tag_t block = 0;
    QX_MODL_create_block(corner, nullptr, lengths, &block);
    QX_MODL_ask_feat_body(block, &plate.body);
    // The grid is the same as in the other plate benchmarks: round(sqrt(n)) holes per side, with
    // centres at half-pitch offsets.
    int side = static_cast<int>(std::lround(std::sqrt(n)));
    double pitch = 400.0 / side;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            QX_MODL_hole_t h{};
            h.target = plate.body;
            h.position[0] = pitch * (i + 0.5);
            h.position[1] = pitch * (j + 0.5);
            h.position[2] = 60;
            h.direction[2] = -1;
            h.diameter = "4";
            // The kind of hole changes along the grid's diagonals, so neighbours differ. Row 0
            // runs through, blind, counterbore, countersink, then repeats.
            switch ((i + j) % 4) {
            case 0:
                h.kind = QX_MODL_SIMPLE_HOLE, h.through = 1;
                break;
            case 1:
                h.kind = QX_MODL_SIMPLE_HOLE, h.depth = "30", h.tip_angle = "118";
                break;
            case 2:
                h.kind = QX_MODL_COUNTERBORE_HOLE, h.through = 1, h.counter_diameter = "7",
                h.counter_depth = "4";
                break;
            default:
                h.kind = QX_MODL_COUNTERSINK_HOLE, h.through = 1, h.counter_diameter = "7",
                h.countersink_angle = "90";
            }
            tag_t hole = 0;
            QX_MODL_create_hole(&h, &hole);
        }
    }
    // The top face is the planar face whose reported point lies at z = 60. If none matches, top
    // stays 0. If several match, the last one wins.
    for (tag_t f : faces_of(plate.body)) {
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        QX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense);
        if (type == QX_MODL_PLANAR_FACE && std::fabs(p[2] - 60) < 1e-9) plate.top = f;
    }
    int n_loops = 0;
    QX_MODL_loop_t* loops = nullptr;
    QX_MODL_ask_face_loops(plate.top, &n_loops, &loops);
    for (int l = 0; l < n_loops; ++l)
        if (loops[l].type == 2 && loops[l].n_edges == 1) plate.rims.push_back(loops[l].edges[0]);
    // The loops come back as a structure and are released with the matching free call.
    QX_MODL_free_face_loops(n_loops, loops);

    QX_DRAW_info_t info{};
    info.size_code = 0;
    info.drawing_scale = 1;
    info.units = 1;
    info.projection_angle = 1;
    QX_DRAW_create_drawing("SHEET1", &info, &plate.drawing);
    tag_t top_view = 0;
    QX_VIEW_ask_tag_of_name("TOP", &top_view);
    const double at[2] = {500, 400};
    QX_DRAW_import_view(plate.drawing, top_view, at, nullptr, &plate.view);
    int n_edges = 0;
    tag_t* edges = nullptr;
    QX_MODL_ask_face_edges(plate.top, &n_edges, &edges);
    // Searches for the first linear edge of the top face with a vertex at x = y = 0, the plate
    // corner at (0, 0, 60). The loop condition stops the search once the origin has been made. If
    // no such edge exists, origin stays 0.
    for (int e = 0; e < n_edges && plate.origin == 0; ++e) {
        double p1[3], p2[3];
        int nv = 0;
        int type = 0;
        QX_MODL_ask_edge_type(edges[e], &type);
        QX_MODL_ask_edge_verts(edges[e], p1, p2, &nv);
        if (type == QX_MODL_LINEAR_EDGE && std::hypot(p1[0], p1[1]) < 1e-9) {
            const tag_t objects[2] = {edges[e], 0};
            KQ_HR_create_ordinate_origin(objects, plate.view, 1, 1, "ORDINATE1", &plate.origin);
        }
    }
    QX_free(edges);
    return plate;
}

// One plate per size, built once for the whole run.
Plate& plate_of(int n) {
    // Only the most recent size is kept. A call with another size drops that plate and builds a
    // new one. Benchmarks run each of their sizes in registration order, so each size of each
    // benchmark gets a fresh plate. The returned reference stays valid until a call with a
    // different n.
    static std::map<int, std::unique_ptr<Plate>> plates;
    static int current = 0;
    if (current != n) {
        plates.clear();
        plates[n] = std::make_unique<Plate>(build_plate(n));
        current = n;
    }
    return *plates[n];
}

// The kernel's own walk over the body's B-rep: each face's surface, surface type and parameter
// bounds, and the curve type of each of its edges. Seam edges of closed faces and the degenerate
// edge at a drill point's tip are not edges to the host, so they are left out here too and both
// walks visit the same faces and edges.
void BM_KernelBrepWalk(benchmark::State& state) {
    Plate& plate = plate_of(static_cast<int>(state.range(0)));
    const TopoDS_Shape shape = qx::geom::shape_of(plate.body);
    if (shape.IsNull()) {
        state.SkipWithError("no shape");
        return;
    }
    long visited = 0, faces = 0;
    double sink = 0;
    for (auto _ : state) {
        visited = 0;
        faces = 0;
        for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next()) {
            const TopoDS_Face& face = TopoDS::Face(fx.Current());
            // The adaptor is built without restriction to the face, since UVBounds supplies the
            // parameter bounds.
            BRepAdaptor_Surface surface(face, Standard_False);
            double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
            BRepTools::UVBounds(face, u0, u1, v0, v1);
            // The values are summed into sink so the compiler cannot drop the queries.
            sink += static_cast<double>(surface.GetType()) + u1 - u0 + v1 - v0;
            ++faces;
            for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
                const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
                // A seam appears on both sides of its closed face. The IsClosed test drops both
                // occurrences, and degenerated edges are dropped as well.
                if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, face)) continue;
                BRepAdaptor_Curve curve(edge);
                sink += static_cast<double>(curve.GetType());
                ++visited;
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["edges"] = static_cast<double>(visited);
    state.SetComplexityN(state.range(0));
}

// The same walk through the host's calls (face data, face edges, edge type).
void BM_KernelWalk(benchmark::State& state) {
    Plate& plate = plate_of(static_cast<int>(state.range(0)));
    // The face list is fetched once, outside the timed loop. Freeing each face's edge array is
    // timed, as a host caller would have to do it.
    std::vector<tag_t> faces = faces_of(plate.body);
    long visited = 0;
    for (auto _ : state) {
        visited = 0;
        for (tag_t f : faces) {
            int type = 0, sense = 0;
            double p[3], d[3], box[6], r = 0, r2 = 0;
            QX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense);
            int n = 0;
            tag_t* edges = nullptr;
            QX_MODL_ask_face_edges(f, &n, &edges);
            for (int e = 0; e < n; ++e) {
                int edge_type = 0;
                QX_MODL_ask_edge_type(edges[e], &edge_type);
                ++visited;
            }
            QX_free(edges);
        }
    }
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["edges"] = static_cast<double>(visited);
    state.SetComplexityN(state.range(0));
}

void BM_RecogniseHoles(benchmark::State& state) {
    Plate& plate = plate_of(static_cast<int>(state.range(0)));
    // Prefs are read once, outside the timed loop. Records get one slot per rim.
    kq_hr_init_hole_report_prefs(); // as the command entry stores them before a report
    KQ_HT_hole_prefs_t prefs{};
    KQ_HT_ask_prefs(&prefs);
    std::vector<KQ_DR_HR_hole_info_t> records(plate.rims.size());
    int recognised = 0;
    for (auto _ : state) {
        recognised = 0;
        for (tag_t rim : plate.rims) {
            // get_brep_hole_info takes the running count and fills the slot at that index. The
            // slot is initialised just before each call. If a rim is not recognised, the count
            // does not advance and the same slot is reused for the next rim.
            KQ_HR_hole_report_initialize_array(&records[static_cast<size_t>(recognised)]);
            get_brep_hole_info(rim, plate.drawing, &prefs, &recognised, records.data());
        }
        // The face arrays are released outside the timing and nulled, so no slot keeps a pointer
        // from an earlier pass.
        state.PauseTiming();
        for (int i = 0; i < recognised; ++i) {
            QX_free(records[static_cast<size_t>(i)].faces);
            records[static_cast<size_t>(i)].faces = nullptr;
        }
        state.ResumeTiming();
    }
    // Checks the count from the last iteration against the number of rims found on the plate.
    if (recognised != static_cast<int>(plate.rims.size())) state.SkipWithError("holes not recognised");
    state.SetComplexityN(state.range(0));
}

void BM_CreateReport(benchmark::State& state) {
    Plate& plate = plate_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Supplies the placement position the report command asks for. It is queued anew before
        // each creation.
        qx::scripted_user().answer_position({600, 500, 0}, 0, 1);
        tag_t note = 0;
        int rc = KQ_HR_create_hole_report(0, 0, plate.origin, plate.view, 1, &plate.top, &note);
        state.PauseTiming();
        if (rc != 0) state.SkipWithError("report not created");
        int mark = 0;
        // Undoing to the newest mark takes the report out again. Any table UDOs still left in the
        // work part are then deleted, so every creation starts from the same drawing.
        UNDO_TQ_ask_newest_mark(1, &mark);
        UNDO_TQ_undo_to_mark(mark, "");
        UNDO_TQ_delete_mark(mark, "");
        unsigned int id = 0;
        HOLE_REPORT_ask_table_udo_class_id(&id);
        tag_t udo = 0;
        std::vector<tag_t> left;
        // The UDOs are collected before any is deleted, so the class cycle is not disturbed while
        // it runs.
        while (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), id, &udo) == 0 && udo != 0)
            left.push_back(udo);
        for (tag_t t : left)
            QX_OBJ_delete_object(t);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_KernelBrepWalk)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_KernelWalk)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RecogniseHoles)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// Iterations(1) times a single report per size, since each creation needs the undo and cleanup
// above.
BENCHMARK(BM_CreateReport)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity(benchmark::oN);
