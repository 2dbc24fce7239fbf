// Updating every hole report of a drawing after the model changed: 1, 10 and 40 reports of the same
// 50-hole plate (five kinds of holes, so five categories a report), one hole moved between passes so
// each pass takes a row out and puts one back in every report. The update should grow linearly
// with the holes reported.
#include "model/objects.h"
#include "model/parts.h"

#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"
#include "qx/draw.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/udobj.h"
#include "qx/view.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// The holes in each report, from the 10 × 5 grid that build drills.
constexpr int kHoles = 50;

// moved holds the feature tag of the extra hole, or 0 while the hole is absent. reports counts
// only the reports that were created successfully.
struct Drawing {
    tag_t body = 0, top = 0, sheet = 0, view = 0, origin = 0, moved = 0;
    int reports = 0;
};

// Drills one hole from the top face at z = 40. The kind picks one of five variants: through ⌀5,
// through ⌀8, blind 20 deep with a tip, counterbore, or countersink. Any other value falls to
// countersink.
tag_t drill(tag_t body, double x, double y, int kind) {
    QX_MODL_hole_t h{};
    h.target = body;
    h.position[0] = x;
    h.position[1] = y;
    h.position[2] = 40;
    h.direction[2] = -1;
    h.diameter = "5";
    switch (kind) {
    case 0:
        h.kind = QX_MODL_SIMPLE_HOLE, h.through = 1;
        break;
    case 1:
        h.kind = QX_MODL_SIMPLE_HOLE, h.through = 1, h.diameter = "8";
        break;
    case 2:
        h.kind = QX_MODL_SIMPLE_HOLE, h.depth = "20", h.tip_angle = "118";
        break;
    case 3:
        h.kind = QX_MODL_COUNTERBORE_HOLE, h.through = 1, h.counter_diameter = "9", h.counter_depth = "5";
        break;
    default:
        h.kind = QX_MODL_COUNTERSINK_HOLE, h.through = 1, h.counter_diameter = "9",
        h.countersink_angle = "90";
    }
    tag_t hole = 0;
    QX_MODL_create_hole(&h, &hole);
    return hole;
}

std::unique_ptr<Drawing> build(int reports) {
    QX_TEST_reset_host();
    qx::scripted_user().clear();
    qx::ObjectHeader& header = qx::new_object(qx::kPartType, 0, qx::kNullTag, "C:\\bench\\plate.prt");
    qx::part_store().parts[header.tag].tag = header.tag;
    qx::part_store().work_part = header.tag;
    qx::part_store().display_part = header.tag;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    QX_ENV_set_variable("CAVORA_DIR", (exe.parent_path().parent_path() / "data" / "cavora").string().c_str());
    QX_APP_set_application_code(1);
    auto d = std::make_unique<Drawing>();
    double corner[3] = {0, 0, 0};
    const char* lengths[3] = {"500", "250", "40"};
    tag_t block = 0;
    QX_MODL_create_block(corner, nullptr, lengths, &block);
    QX_MODL_ask_feat_body(block, &d->body);
    // Centres run from x = 25 to 475 and y = 25 to 225, 50 apart. With (i + j) % 5, each column
    // covers all five kinds once, so every kind is drilled 10 times.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 5; ++j)
            drill(d->body, 25 + 50.0 * i, 25 + 50.0 * j, (i + j) % 5);
    int n = 0;
    tag_t* faces = nullptr;
    QX_MODL_ask_body_faces(d->body, &n, &faces);
    for (int i = 0; i < n; ++i) {
        int type = 0, sense = 0;
        double p[3], dir[3], box[6], r = 0, r2 = 0;
        QX_MODL_ask_face_data(faces[i], &type, p, dir, box, &r, &r2, &sense);
        // The top face is the planar face whose reported point lies at z = 40.
        if (type == QX_MODL_PLANAR_FACE && std::fabs(p[2] - 40) < 1e-9) d->top = faces[i];
    }
    QX_free(faces);

    QX_DRAW_info_t info{};
    info.size_code = 0;
    info.drawing_scale = 1;
    info.units = 1;
    info.projection_angle = 1;
    QX_DRAW_create_drawing("SHEET1", &info, &d->sheet);
    tag_t top_view = 0;
    QX_VIEW_ask_tag_of_name("TOP", &top_view);
    const double at[2] = {400, 400};
    QX_DRAW_import_view(d->sheet, top_view, at, nullptr, &d->view);
    int n_edges = 0;
    tag_t* edges = nullptr;
    QX_MODL_ask_face_edges(d->top, &n_edges, &edges);
    for (int e = 0; e < n_edges && d->origin == 0; ++e) {
        double p1[3], p2[3];
        int nv = 0, type = 0;
        QX_MODL_ask_edge_type(edges[e], &type);
        QX_MODL_ask_edge_verts(edges[e], p1, p2, &nv);
        if (type == QX_MODL_LINEAR_EDGE && std::hypot(p1[0], p1[1]) < 1e-9) {
            const tag_t objects[2] = {edges[e], 0};
            KQ_HR_create_ordinate_origin(objects, d->view, 1, 1, "ORDINATE1", &d->origin);
        }
    }
    QX_free(edges);
    // Both UDO classes are set up before any report is created.
    HOLE_REPORT_init_table_udo_class();
    HOLE_REPORT_init_hole_udo_class();
    for (int r = 0; r < reports; ++r) {
        // Each report is placed 10 units to the right of the previous one: report 0 at x = 700,
        // report 39 at x = 1090.
        qx::scripted_user().answer_position({700.0 + 10 * r, 300, 0}, 0, 1);
        tag_t note = 0;
        if (KQ_HR_create_hole_report(0, 0, d->origin, d->view, 1, &d->top, &note) == 0) ++d->reports;
    }
    // Settles any pending update, so the first timed pass starts from a drawing that is up to
    // date.
    UPDATE_do_update();
    return d;
}

void BM_UpdateAllReports(benchmark::State& state) {
    const int reports = static_cast<int>(state.range(0));
    std::unique_ptr<Drawing> d = build(reports);
    // The benchmark stops if any requested report failed to be created, since the hole count would
    // then be wrong.
    if (d->reports != reports) {
        state.SkipWithError("reports not created");
        return;
    }
    // One extra hole that comes and goes between passes.
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Passes alternate. The first adds the extra through hole near x = 50, the next deletes
        // it, and so on. The model update stays in the paused part, so only the table update is
        // timed.
        if (d->moved != 0) {
            QX_MODL_delete_features(1, &d->moved);
            d->moved = 0;
        } else {
            d->moved = drill(d->body, 50, 50 + (pass % 2), 0);
        }
        QX_MODL_update();
        ++pass;
        state.ResumeTiming();
        // Brings every report table up to date with the changed model. UPDATE_do_update then
        // settles whatever that update leaves pending, and that is timed too.
        HOLE_REPORT_update_all_tables(0, 0, 0);
        UPDATE_do_update();
    }
    // The complexity N is the number of holes across all reports: 40 reports give 2,000.
    state.counters["holes"] = static_cast<double>(reports * kHoles);
    state.SetComplexityN(reports * kHoles);
}

} // namespace

BENCHMARK(BM_UpdateAllReports)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
