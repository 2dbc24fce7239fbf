// Section and hidden-line views of a 400 x 400 x 20 plate drilled through with a square grid of N
// holes, beside the kernel's bare calls on the same solid as the floor:
//   - a section view cut at mid-thickness (every hole gives a circle), with its hatching (the cut
//     face's boundary chained into loops on the sheet, as the sheet picture fills them), against the
//     kernel's bare section of the solid with the same plane;
//   - the visible and hidden edges of a front view against the kernel's bare hidden-line pass.
// The views should grow as the kernel's calls do and stay within 1.3 times their time.
#include "draft/draft_api.h"
#include "geom/geom_store.h"
#include "model/state.h"

#include "qx/drafting.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/testing.h"
#include "support/mold_assembly.h"

#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <gp_Pln.hxx>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Tags of the part, the drilled body, the drawing sheet and its two imported views. Each stays
// zero until drilled_plate fills it in.
struct Plate {
    tag_t part = 0, body = 0, drawing = 0, top = 0, front = 0;
};

// Resets the host and every store first, so each benchmark starts from an empty session. The grid
// side is round(sqrt(n)), which gives side² holes. For n = 100 the side is 10 and the pitch is 40,
// so hole centres fall at 20, 60, …, 380 on both axes. For n = 150 the side is 12, which drills
// 144 holes. The holes are 20 deep, the full thickness of the plate, so each one goes through.
Plate drilled_plate(int n) {
    QX_TEST_reset_host();
    qx::reset_all_stores();
    Plate p;
    p.part = test_support::new_part("C:\\bench\\drilled.prt");
    p.body = test_support::block_body({0, 0, 0}, "400", "400", "20");
    int side = static_cast<int>(std::lround(std::sqrt(n)));
    double pitch = 400.0 / side;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j)
            test_support::drill(p.body, pitch * (i + 0.5), pitch * (j + 0.5), 20, "4");
    }
    QX_DRAW_info_t info{};
    info.size_state = 0;
    info.size_code = 0;
    info.drawing_scale = 0.5;
    info.units = 1;
    info.projection_angle = 3;
    // The drawing is made at scale 0.5. Its other codes are passed as they stand, and every field
    // not set here stays zero from the value-initialisation.
    QX_DRAW_create_drawing("SHEET1", &info, &p.drawing);
    QX_DRAW_view_options_t half{1, 0.5, 0, 0};
    const double top_at[2] = {300, 400}, front_at[2] = {300, 150};
    tag_t top_model = 0, front_model = 0;
    // The model views are looked up by name and imported with the same options. The front view is
    // placed below the top view on the sheet.
    QX_VIEW_ask_tag_of_name("TOP", &top_model);
    QX_VIEW_ask_tag_of_name("FRONT", &front_model);
    QX_DRAW_import_view(p.drawing, top_model, top_at, &half, &p.top);
    QX_DRAW_import_view(p.drawing, front_model, front_at, &half, &p.front);
    return p;
}

// The kernel shape behind the host's body tag, so the kernel benchmarks cut and project exactly
// the solid the views are made from.
TopoDS_Shape solid_of(const Plate& p) {
    return qx::geom::shape_of(p.body);
}

// Only the creation of the section view and the chaining of its cut boundary into loops are timed.
// The point at (200, 200, 10) is the centre of the plate at mid-thickness.
void BM_SectionView(benchmark::State& state) {
    Plate p = drilled_plate(static_cast<int>(state.range(0)));
    tag_t mid = 0;
    const double at[3] = {200, 200, 10};
    QX_CURVE_create_point(at, &mid);
    QX_DRAW_sxline_point_t through{1, mid, p.top, 1, 0, 0};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 0, -1}, ref[2] = {600, 400};
    long curves = 0;
    size_t loops = 0;
    for (auto _ : state) {
        tag_t section = 0;
        QX_DRAW_create_simple_section_view(p.drawing, 0.5, perpendicular, direction, p.top, &through, ref,
                                           &section);
        const qx::draft::View* view = qx::draft::find_view(section);
        const qx::draft::SectionLine& line = qx::draft::store().section_lines.at(view->section_line);
        // Reset on every iteration, so the counter reports the loops of one view rather than a
        // running total.
        loops = 0;
        for (tag_t group : line.curve_groups)
            loops += qx::draft::section_cut_loops(*view, group).size();
        benchmark::DoNotOptimize(loops);
        // The view is deleted outside the timed part. Without the delete, each iteration would add
        // another section view to the drawing.
        state.PauseTiming();
        int nv = 0, nh = 0;
        tag_t *visible = nullptr, *hidden = nullptr;
        QX_VIEW_ask_visible_objects(section, &nv, &visible, &nh, &hidden);
        curves = nv - 1;
        QX_free(visible);
        QX_free(hidden);
        QX_VIEW_delete(section);
        state.ResumeTiming();
    }
    // Both counters keep the last iteration's values. Every iteration cuts the same solid, so any
    // one of them is representative.
    state.counters["curves"] = static_cast<double>(curves);
    state.counters["loops"] = static_cast<double>(loops);
    state.SetComplexityN(state.range(0));
    QX_TEST_reset_host();
}

// The floor for the section view. The plane face lies at z = 10 and spans 1200 × 1200, enough to
// cover the whole 400 × 400 plate. It is built inside the loop, so its construction is timed too.
void BM_KernelSection(benchmark::State& state) {
    Plate p = drilled_plate(static_cast<int>(state.range(0)));
    TopoDS_Shape solid = solid_of(p);
    for (auto _ : state) {
        TopoDS_Face plane =
            BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 10), gp_Dir(0, 0, -1)), -600, 600, -600, 600).Face();
        // Passing Standard_False as the third argument defers the computation. This lets the
        // options below take effect before Build runs.
        BRepAlgoAPI_Section op(solid, plane, Standard_False);
        op.SetRunParallel(false);
        op.ComputePCurveOn1(Standard_False);
        op.Approximation(Standard_False);
        op.Build();
        int edges = 0;
        // The edges are counted so that the section's result is used.
        for (TopExp_Explorer e(op.Shape(), TopAbs_EDGE); e.More(); e.Next())
            ++edges;
        benchmark::DoNotOptimize(edges);
    }
    state.SetComplexityN(state.range(0));
    QX_TEST_reset_host();
}

void BM_HiddenLineView(benchmark::State& state) {
    Plate p = drilled_plate(static_cast<int>(state.range(0)));
    // The front view is found once, so the loop times only the computation of its curves.
    const qx::draft::View* front = qx::draft::find_view(p.front);
    size_t curves = 0;
    for (auto _ : state) {
        curves = qx::draft::view_curves(*front).size();
        benchmark::DoNotOptimize(curves);
    }
    state.counters["curves"] = static_cast<double>(curves);
    state.SetComplexityN(state.range(0));
    QX_TEST_reset_host();
}

void BM_KernelHiddenLines(benchmark::State& state) {
    Plate p = drilled_plate(static_cast<int>(state.range(0)));
    TopoDS_Shape solid = solid_of(p);
    const qx::draft::View* front = qx::draft::find_view(p.front);
    const qx::draft::Mat3& m = front->matrix;
    // The view matrix's third row gives the main direction and its first row the X direction of
    // the projection frame, matching the orientation of the front view.
    gp_Ax2 frame(gp_Pnt(0, 0, 0), gp_Dir(m[6], m[7], m[8]), gp_Dir(m[0], m[1], m[2]));
    for (auto _ : state) {
        Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
        algo->Add(solid);
        algo->Projector(HLRAlgo_Projector(frame));
        algo->Update();
        algo->Hide();
        HLRBRep_HLRToShape to(algo);
        int edges = 0;
        // The visible edges, visible outlines, hidden edges and hidden outlines are all counted,
        // the same categories the view draws.
        for (const TopoDS_Shape& s :
             {to.VCompound(), to.OutLineVCompound(), to.HCompound(), to.OutLineHCompound()}) {
            for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next())
                ++edges;
        }
        benchmark::DoNotOptimize(edges);
    }
    state.SetComplexityN(state.range(0));
    QX_TEST_reset_host();
}

// Each kernel floor is registered before its host counterpart. Complexity() without an argument
// lets the library pick the best fit. All the sizes are perfect squares, so exactly N holes are
// drilled.
BENCHMARK(BM_KernelSection)->Arg(100)->Arg(400)->Arg(1600)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionView)->Arg(100)->Arg(400)->Arg(1600)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelHiddenLines)->Arg(100)->Arg(400)->Arg(1600)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLineView)->Arg(100)->Arg(400)->Arg(1600)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
