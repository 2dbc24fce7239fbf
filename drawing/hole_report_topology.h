// Small typed helpers over the host's topology queries that the hole report code shares: faces of
// an edge, edges of a face, loops, face data. Each answers the host's status and hands back owned
// containers, so no host array outlives its call.
#pragma once

#include "core/host_helpers.h"
#include "core/tolerances.h"
#include "core/vec3.h"
#include "qx/core_types.h"
#include "qx/memory.h"
#include "qx/modeling.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace ortz::hr {

struct FaceData {
    int type = 0;
    double point[3] = {0, 0, 0};
    double dir[3] = {0, 0, 0};
    double box[6] = {0, 0, 0, 0, 0, 0};
    double radius = 0;
    double radius2 = 0;
    int sense = 0;
};

// The answers of the topology queries below, kept while one hole is recognised: the model does
// not change meanwhile, and the steps of the recognition look at the same faces and edges again
// and again. Only answers the host gave without an error are kept. A memo is in force from its
// making to its end (memos nest; the innermost one is used).
class TopologyMemo {
public:
    TopologyMemo() : outer_(current()) { current() = this; }
    ~TopologyMemo() { current() = outer_; }
    TopologyMemo(const TopologyMemo&) = delete;
    TopologyMemo& operator=(const TopologyMemo&) = delete;

    static TopologyMemo*& current() {
        static TopologyMemo* memo = nullptr; // the host calls the library on its one thread
        return memo;
    }

    std::unordered_map<tag_t, std::vector<tag_t>> edge_faces, face_edges;
    std::unordered_map<tag_t, int> face_types, edge_types;
    std::unordered_map<tag_t, FaceData> face_data;

private:
    TopologyMemo* outer_;
};

// Asks the host through `ask` unless the memo in force holds the answer for `tag` in `table`.
template <class Value, class Ask>
int memo_ask(std::unordered_map<tag_t, Value> TopologyMemo::*table, tag_t tag, Value& out, Ask ask) {
    TopologyMemo* memo = TopologyMemo::current();
    if (memo != nullptr) {
        auto it = (memo->*table).find(tag);
        if (it != (memo->*table).end()) {
            out = it->second;
            return 0;
        }
    }
    int rc = ask(out);
    if (rc == 0 && memo != nullptr) (memo->*table).emplace(tag, out);
    return rc;
}

constexpr double kSizeTol = ortz::tol::kHoleSize;
constexpr double kPointTol2 = ortz::tol::kSamePosition2;
constexpr double kMmToIn = 0.03937007874015748;
constexpr double kInToMm = 25.4;

using ortz::take_tags;

inline int edge_faces(tag_t edge, std::vector<tag_t>& faces) {
    return memo_ask(&TopologyMemo::edge_faces, edge, faces, [edge](std::vector<tag_t>& out) {
        int n = 0;
        tag_t* tags = nullptr;
        int rc = QX_MODL_ask_edge_faces(edge, &n, &tags);
        out = take_tags(rc == 0 ? n : 0, tags);
        return rc;
    });
}

inline int face_edges(tag_t face, std::vector<tag_t>& edges) {
    return memo_ask(&TopologyMemo::face_edges, face, edges, [face](std::vector<tag_t>& out) {
        int n = 0;
        tag_t* tags = nullptr;
        int rc = QX_MODL_ask_face_edges(face, &n, &tags);
        out = take_tags(rc == 0 ? n : 0, tags);
        return rc;
    });
}

// All faces of the body a face belongs to, in the host's order.
inline int body_faces_of(tag_t face, std::vector<tag_t>& faces) {
    faces.clear();
    tag_t body = 0;
    if (int rc = QX_MODL_ask_face_body(face, &body)) return rc;
    int n = 0;
    tag_t* tags = nullptr;
    if (int rc = QX_MODL_ask_body_faces(body, &n, &tags)) return rc;
    faces = take_tags(n, tags);
    return 0;
}

inline int edge_curve_type(tag_t edge, int& type) {
    return memo_ask(&TopologyMemo::edge_types, edge, type,
                    [edge](int& out) { return QX_MODL_ask_edge_type(edge, &out); });
}

struct Loop {
    int type = 0;
    std::vector<tag_t> edges;
};

// The loops of a host loop array, which is freed.
inline std::vector<Loop> take_loops(int n, QX_MODL_loop_t* raw) {
    std::vector<Loop> loops;
    for (int i = 0; i < n; ++i) {
        Loop loop;
        loop.type = raw[i].type;
        if (raw[i].edges != nullptr) loop.edges.assign(raw[i].edges, raw[i].edges + raw[i].n_edges);
        loops.push_back(std::move(loop));
    }
    QX_MODL_free_face_loops(n, raw);
    return loops;
}

inline int face_loops(tag_t face, std::vector<Loop>& loops) {
    loops.clear();
    int n = 0;
    QX_MODL_loop_t* raw = nullptr;
    int rc = QX_MODL_ask_face_loops(face, &n, &raw);
    if (rc != 0) return rc;
    loops = take_loops(n, raw);
    return 0;
}

// The number of loops (0 when it cannot be had).
inline int loop_count(tag_t face) {
    int n = 0;
    return QX_MODL_ask_face_loop_count(face, &n) == 0 ? n : 0;
}

inline int face_data(tag_t face, FaceData& data) {
    return memo_ask(&TopologyMemo::face_data, face, data, [face](FaceData& out) {
        return QX_MODL_ask_face_data(face, &out.type, out.point, out.dir, out.box, &out.radius, &out.radius2,
                                     &out.sense);
    });
}

inline int face_type(tag_t face, int& type) {
    return memo_ask(&TopologyMemo::face_types, face, type,
                    [face](int& out) { return QX_MODL_ask_face_type(face, &out); });
}

inline bool is_cyl_or_cone(int type) {
    return type == QX_MODL_CYLINDRICAL_FACE || type == QX_MODL_CONICAL_FACE;
}

// The face across `edge` from `face`: the other of exactly two faces, else 0.
inline tag_t face_across(tag_t edge, tag_t face) {
    std::vector<tag_t> faces;
    if (edge_faces(edge, faces) != 0 || faces.size() != 2) return 0;
    if (faces[0] == face) return faces[1];
    if (faces[1] == face) return faces[0];
    return 0;
}

using ortz::dot3;

// Parallel (either sense) within the tolerance; a zero direction is parallel to every other.
inline bool parallel(const double a[3], const double b[3], double tol) {
    return ortz::parallel3(a, b, tol, true);
}

} // namespace ortz::hr
