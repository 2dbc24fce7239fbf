// A 400 x 400 x 60 plate with a square grid of N blind drilled holes: the time to build it (the
// features made through the host's calls, then the one build the first query starts) and the time
// to walk every hole's faces and each face's edges, asking their types and data as hole recognition
// does. Both should grow linearly with N.
#include "model/objects.h"
#include "model/parts.h"

#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/testing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Grid {
    tag_t plate = 0;
    std::vector<tag_t> holes;
};

Grid build_grid(int n) {
    QX_TEST_reset_host();
    qx::ObjectHeader& header = qx::new_object(qx::kPartType, 0, qx::kNullTag, "C:\\bench\\plate.prt");
    qx::part_store().parts[header.tag].tag = header.tag;
    qx::part_store().work_part = header.tag;
    Grid grid;
    double corner[3] = {0, 0, 0};
    const char* lengths[3] = {"400", "400", "60"};
    tag_t block = 0;
    QX_MODL_create_block(corner, nullptr, lengths, &block);
    QX_MODL_ask_feat_body(block, &grid.plate);
    int side = static_cast<int>(std::lround(std::sqrt(n)));
    double pitch = 400.0 / side;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            QX_MODL_hole_t h{};
            h.target = grid.plate;
            h.kind = QX_MODL_SIMPLE_HOLE;
            h.position[0] = pitch * (i + 0.5);
            h.position[1] = pitch * (j + 0.5);
            h.position[2] = 60;
            h.direction[2] = -1;
            h.diameter = "4";
            h.depth = "30";
            h.tip_angle = "118";
            tag_t hole = 0;
            QX_MODL_create_hole(&h, &hole);
            grid.holes.push_back(hole);
        }
    }
    return grid;
}

// Every face of every hole, with its type and data, and every edge of those faces with its type.
long walk(const Grid& grid) {
    long visited = 0;
    for (tag_t hole : grid.holes) {
        int n_faces = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_feat_faces(hole, &n_faces, &faces);
        for (int f = 0; f < n_faces; ++f) {
            int type = 0, sense = 0;
            double point[3], dir[3], box[6], r = 0, r2 = 0;
            QX_MODL_ask_face_data(faces[f], &type, point, dir, box, &r, &r2, &sense);
            int n_edges = 0;
            tag_t* edges = nullptr;
            QX_MODL_ask_face_edges(faces[f], &n_edges, &edges);
            for (int e = 0; e < n_edges; ++e) {
                int edge_type = 0;
                QX_MODL_ask_edge_type(edges[e], &edge_type);
                ++visited;
            }
            QX_free(edges);
            ++visited;
        }
        QX_free(faces);
    }
    return visited;
}

void BM_BuildHoleGrid(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Grid grid = build_grid(n);
        int n_faces = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(grid.plate, &n_faces, &faces); // the first query builds the part
        QX_free(faces);
        if (n_faces != 6 + 2 * n) state.SkipWithError("unexpected face count");
    }
    state.SetComplexityN(n);
}

void BM_WalkHoleGrid(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Grid grid = build_grid(n);
    int n_faces = 0;
    tag_t* faces = nullptr;
    QX_MODL_ask_body_faces(grid.plate, &n_faces, &faces);
    QX_free(faces);
    long visited = 0;
    for (auto _ : state)
        visited = walk(grid);
    if (visited != 5L * n) state.SkipWithError("unexpected walk"); // 2 faces, 3 edge visits per hole
    state.counters["items"] = static_cast<double>(visited);
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_BuildHoleGrid)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WalkHoleGrid)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
