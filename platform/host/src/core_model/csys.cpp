// Matrix and CSYS objects, the WCS and point mapping.
#include "qx/csys.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/objects.h"
#include "qx/vecmat.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qx {

namespace {
CsysRecord* find_csys(Tag tag) {
    auto& map = csys_store().csys;
    auto it = map.find(tag);
    // A record counts only while its object is still alive, so an entry left behind for a dead tag
    // is never handed out.
    return it == map.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

const std::array<double, 9>* find_matrix(Tag tag) {
    auto& map = csys_store().matrices;
    auto it = map.find(tag);
    // Same rule as find_csys: the entry must exist and its object must be alive.
    return it == map.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

// The object header is made in `part` first, and the nine values are then stored under its tag.
Tag make_matrix(Tag part, const std::array<double, 9>& m, bool transient) {
    ObjectHeader& h = new_object(QX_matrix_type, 0, part);
    h.transient = transient;
    csys_store().matrices[h.tag] = m;
    return h.tag;
}

Tag make_csys(Tag part, const std::array<double, 3>& origin, Tag matrix, bool transient) {
    ObjectHeader& h = new_object(QX_csys_type, 0, part);
    h.transient = transient;
    // `transient` goes both to the header and to the record's temporary field.
    csys_store().csys[h.tag] = {h.tag, origin, matrix, transient};
    return h.tag;
}

// The WCS of the displayed part, made absolute on first use.
Tag wcs_of_display(int* code) {
    // The WCS belongs to the displayed part, not the work part; without a displayed part the call
    // fails with QX_ERR_no_work_part.
    Tag part = part_store().display_part;
    if (find_part(part) == nullptr) {
        *code = QX_ERR_no_work_part;
        return kNullTag;
    }
    CsysStore& store = csys_store();
    auto it = store.wcs_of_part.find(part);
    // An existing WCS is reused only while its csys is alive; otherwise an identity matrix and a
    // csys at the origin are made and recorded. On this early return *code stays as the caller set
    // it, and the callers here set it to 0 first.
    if (it != store.wcs_of_part.end() && find_csys(it->second) != nullptr) return it->second;
    Tag matrix = make_matrix(part, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false);
    Tag wcs = make_csys(part, {0, 0, 0}, matrix, false);
    csys_store().wcs_of_part[part] = wcs;
    *code = 0;
    return wcs;
}

// One hook serves every kind of tag: it erases the tag from all three maps, and since wcs_of_part
// is keyed by part, a deleted part also loses its WCS entry.
void csys_on_delete(Tag tag) {
    CsysStore& store = csys_store();
    store.matrices.erase(tag);
    store.csys.erase(tag);
    store.wcs_of_part.erase(tag);
}

// Walks every matrix and system in the session and keeps only those for which file_id_of gives a
// nonzero id; a csys refers to its matrix by that id.
void csys_section_save(Tag part, nlohmann::json& out) {
    CsysStore& store = csys_store();
    nlohmann::json matrices = nlohmann::json::array(), systems = nlohmann::json::array();
    for (auto& [tag, m] : store.matrices)
        if (std::uint32_t id = file_id_of(tag)) matrices.push_back({{"id", id}, {"matrix", m}});
    for (auto& [tag, c] : store.csys)
        if (std::uint32_t id = file_id_of(tag))
            systems.push_back({{"id", id}, {"origin", c.origin}, {"matrix", file_id_of(c.matrix)}});
    // With neither matrices nor systems, `out` stays untouched, and no WCS is written either.
    if (matrices.empty() && systems.empty()) return;
    out = {{"matrices", matrices}, {"csys", systems}};
    auto it = store.wcs_of_part.find(part);
    if (it != store.wcs_of_part.end() && file_id_of(it->second) != 0) out["wcs"] = file_id_of(it->second);
}

// A null section loads nothing. The headers must already be alive with the right type, because
// this only fills in values. Matrices are read first, since each csys must name a stored matrix.
// On the first mismatch it returns QX_ERR_bad_part_file and keeps the entries stored so far.
int csys_section_load(Tag part, const nlohmann::json& in) {
    if (in.is_null()) return 0;
    CsysStore& store = csys_store();
    for (const auto& e : in.at("matrices")) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->type != QX_matrix_type) return QX_ERR_bad_part_file;
        store.matrices[tag] = e.at("matrix").get<std::array<double, 9>>();
    }
    for (const auto& e : in.at("csys")) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        Tag matrix = tag_of_file_id(file_u32(e.at("matrix")));
        if (h == nullptr || h->type != QX_csys_type || store.matrices.count(matrix) == 0)
            return QX_ERR_bad_part_file;
        store.csys[tag] = {tag, e.at("origin").get<std::array<double, 3>>(), matrix, false};
    }
    if (in.contains("wcs")) {
        Tag wcs = tag_of_file_id(file_u32(in.at("wcs")));
        // The WCS must name a csys already in the store.
        if (store.csys.count(wcs) == 0) return QX_ERR_bad_part_file;
        store.wcs_of_part[part] = wcs;
    }
    return 0;
}

Registrar csys_registrar([] {
    register_delete_hook(&csys_on_delete);
    register_part_file_section({"csys", 70, &csys_section_save, &csys_section_load});
});

// Work coordinates go through the work occurrence's transform with unit scaling. Root-WCS
// coordinates are multiplied by the transposed WCS matrix and then shifted by the origin: with
// origin (10,0,0) and an identity matrix, (1,2,3) becomes (11,2,3). Any other code passes
// unchanged.
void to_absolute(int code, const double in[3], double out[3]) {
    if (code == QX_CSYS_WORK_COORDS) {
        Matrix4 m = occurrence_transform(part_store().work_occurrence, true);
        QX_MTX4_vec3_multiply(in, m.data(), out);
    } else if (code == QX_CSYS_ROOT_WCS_COORDS) {
        double origin[3], matrix[9], v[3];
        QX_CSYS_ask_wcs_info(origin, matrix);
        QX_MTX3_vec_multiply_t(in, matrix, v);
        QX_VEC3_add(origin, v, out);
    } else {
        std::copy(in, in + 3, out);
    }
}

// Inverse of to_absolute: work coordinates use the inverted 4x4; root-WCS coordinates subtract the
// origin and then multiply by the matrix, so (11,2,3) returns to (1,2,3).
void from_absolute(int code, const double in[3], double out[3]) {
    if (code == QX_CSYS_WORK_COORDS) {
        Matrix4 m = occurrence_transform(part_store().work_occurrence, true);
        double inv[16];
        QX_MTX4_invert(m.data(), inv);
        QX_MTX4_vec3_multiply(in, inv, out);
    } else if (code == QX_CSYS_ROOT_WCS_COORDS) {
        double origin[3], matrix[9], v[3];
        QX_CSYS_ask_wcs_info(origin, matrix);
        QX_VEC3_sub(in, origin, v);
        QX_MTX3_vec_multiply(v, matrix, out);
    } else {
        std::copy(in, in + 3, out);
    }
}
} // namespace

} // namespace qx

using namespace qx;

extern "C" int QX_CSYS_create_matrix(const double matrix[9], tag_t* matrix_id) {
    QX_CHECK_FAIL("QX_CSYS_create_matrix");
    if (matrix == nullptr || matrix_id == nullptr) return QX_ERR_bad_argument;
    *matrix_id = NULL_TAG;
    Tag part = part_store().work_part;
    if (find_part(part) == nullptr) return QX_ERR_no_work_part;
    std::array<double, 9> m;
    std::copy(matrix, matrix + 9, m.begin());
    // The input is orthonormalised in a copy; if that fails, no object is made.
    if (QX_MTX3_ortho_normalize(m.data()) != 0) return QX_ERR_bad_argument;
    *matrix_id = make_matrix(part, m, false);
    return 0;
}

extern "C" int QX_CSYS_ask_matrix_values(tag_t matrix_id, double matrix[9]) {
    QX_CHECK_FAIL("QX_CSYS_ask_matrix_values");
    const std::array<double, 9>* m = find_matrix(matrix_id);
    // A null output buffer is also reported as QX_ERR_invalid_tag.
    if (m == nullptr || matrix == nullptr) return QX_ERR_invalid_tag;
    std::copy(m->begin(), m->end(), matrix);
    return 0;
}

namespace {
int create_csys(const double origin[3], tag_t matrix_id, tag_t* csys, bool temporary) {
    if (csys == nullptr || origin == nullptr) return QX_ERR_bad_argument;
    *csys = NULL_TAG;
    Tag part = part_store().work_part;
    if (find_part(part) == nullptr) return QX_ERR_no_work_part;
    if (find_matrix(matrix_id) == nullptr) return QX_ERR_invalid_tag;
    *csys = make_csys(part, {origin[0], origin[1], origin[2]}, matrix_id, temporary);
    return 0;
}
} // namespace

extern "C" int QX_CSYS_create_csys(const double origin[3], tag_t matrix_id, tag_t* csys) {
    QX_CHECK_FAIL("QX_CSYS_create_csys");
    return create_csys(origin, matrix_id, csys, false);
}

extern "C" int QX_CSYS_create_temp_csys(const double origin[3], tag_t matrix_id, tag_t* csys) {
    QX_CHECK_FAIL("QX_CSYS_create_temp_csys");
    return create_csys(origin, matrix_id, csys, true);
}

extern "C" int QX_CSYS_ask_csys_info(tag_t csys, tag_t* matrix_id, double origin[3]) {
    QX_CHECK_FAIL("QX_CSYS_ask_csys_info");
    CsysRecord* c = find_csys(csys);
    if (c == nullptr) return QX_ERR_invalid_tag;
    if (matrix_id != nullptr) *matrix_id = c->matrix;
    // Either output may be null and is then skipped.
    if (origin != nullptr) std::copy(c->origin.begin(), c->origin.end(), origin);
    return 0;
}

extern "C" int QX_CSYS_ask_wcs(tag_t* wcs) {
    QX_CHECK_FAIL("QX_CSYS_ask_wcs");
    if (wcs == nullptr) return QX_ERR_bad_argument;
    int code = 0;
    *wcs = wcs_of_display(&code);
    return code;
}

extern "C" int QX_CSYS_set_wcs(tag_t csys) {
    QX_CHECK_FAIL("QX_CSYS_set_wcs");
    CsysRecord* source = find_csys(csys);
    if (source == nullptr) return QX_ERR_invalid_tag;
    const std::array<double, 9>* m = find_matrix(source->matrix);
    if (m == nullptr) return QX_ERR_invalid_tag;
    // The source's values are copied, so the WCS takes a snapshot. The WCS keeps its own tag and
    // matrix object; only their values change.
    std::array<double, 9> matrix = *m;
    std::array<double, 3> origin = source->origin;
    int code = 0;
    Tag wcs = wcs_of_display(&code);
    if (wcs == kNullTag) return code;
    CsysRecord& target = csys_store().csys[wcs];
    target.origin = origin;
    csys_store().matrices[target.matrix] = matrix;
    return 0;
}

extern "C" int QX_CSYS_save_wcs(tag_t* saved) {
    QX_CHECK_FAIL("QX_CSYS_save_wcs");
    if (saved == nullptr) return QX_ERR_bad_argument;
    *saved = NULL_TAG;
    int code = 0;
    Tag wcs = wcs_of_display(&code);
    if (wcs == kNullTag) return code;
    // A copy by value: the saved transient matrix and csys do not follow later changes to the WCS.
    CsysRecord c = csys_store().csys[wcs];
    Tag part = part_store().display_part;
    Tag matrix = make_matrix(part, csys_store().matrices[c.matrix], true);
    *saved = make_csys(part, c.origin, matrix, true);
    return 0;
}

extern "C" int QX_CSYS_ask_wcs_info(double origin[3], double matrix[9]) {
    QX_CHECK_FAIL("QX_CSYS_ask_wcs_info");
    int code = 0;
    Tag wcs = wcs_of_display(&code);
    if (wcs == kNullTag) {
        // With no displayed part the outputs still get the origin and the identity, but the error
        // code is returned.
        if (origin != nullptr) std::fill(origin, origin + 3, 0.0);
        if (matrix != nullptr) QX_MTX3_identity(matrix);
        return code;
    }
    const CsysRecord& c = csys_store().csys[wcs];
    if (origin != nullptr) std::copy(c.origin.begin(), c.origin.end(), origin);
    if (matrix != nullptr) {
        const auto& m = csys_store().matrices[c.matrix];
        std::copy(m.begin(), m.end(), matrix);
    }
    return 0;
}

extern "C" int QX_CSYS_map_point(int input_csys, const double input[3], int output_csys, double output[3]) {
    QX_CHECK_FAIL("QX_CSYS_map_point");
    if (input == nullptr || output == nullptr) return QX_ERR_bad_argument;
    for (int code : {input_csys, output_csys})
        if (code < QX_CSYS_ROOT_COORDS || code > QX_CSYS_MODEL_COORDS) return QX_ERR_bad_argument;
    double absolute[3];
    to_absolute(input_csys, input, absolute);
    from_absolute(output_csys, absolute, output);
    return 0;
}

extern "C" int QX_CSYS_adjust_context_point(int from_context, const double input[3], int to_context,
                                            double output[3]) {
    QX_CHECK_FAIL("QX_CSYS_adjust_context_point");
    // Context codes are taken as the same codes as QX_CSYS_map_point and mapped the same way.
    return QX_CSYS_map_point(from_context, input, to_context, output);
}
