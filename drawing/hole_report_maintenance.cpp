// Keeping a hole report in step with the plate: the hole record of a start edge, the holes new in a
// face, the category a hole belongs to, rows added in sort order and removed with renumbering, the
// rows rewritten for a new ordinate origin, and the update pass of one report table.
//
// The older build keeps no association objects, so none of this exists there.
#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"

#ifndef ORTZ_LEGACY_BUILD

#include "core/host_helpers.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "drawing/drafting_internal.h"
#include "drawing/hole_report_text_library.h"
#include "drawing/hole_report_topology.h"
#include "drawing/hole_report_udo.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/session.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ortz::hr;

namespace ortz::hr::upkeep {

constexpr const char* kUpkeepModule = "ortzcom_dr_hole_report_association_udo";
constexpr int kTableQuadrant = 0;
constexpr int kTableFaceCount = 1;
constexpr int kTableCategoryCount = 9;
constexpr int kTableLastCategory = 10;
constexpr double kViewDirTol = 0.0009999999;
// The coordinate cells' format setting that the report gives the value 3.
constexpr int kCoordinateFormatSetting = 10;

// A hole record that frees its face array on every way out.
struct Record {
    KQ_DR_HR_hole_info_t info{};
    Record() { KQ_HR_hole_report_initialize_array(&info); }
    ~Record() { release(); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    void release() {
        QX_free(info.faces);
        info.faces = nullptr;
        info.face_count = 0;
    }
};

int append_link(tag_t udo, int type, tag_t object) {
    QX_UDOBJ_link_t link{type, object, 0};
    return UDOBJ_add_links(udo, 1, &link);
}

std::vector<int> integers_of(const UdoData& data) {
    std::vector<int> out;
    for (int i = 0; i < data.num_ints(); ++i)
        out.push_back(data.integer(i));
    return out;
}

bool alive(tag_t object) {
    return object != 0 && QX_OBJ_ask_status(object) == QX_OBJ_ALIVE;
}

int row_index_of(tag_t row, tag_t* note, int* index) {
    *note = 0;
    *index = 0;
    return QX_TABNOT_ask_row_index(row, note, index);
}

// The categories of a table object in table order.
std::vector<tag_t> categories_of(const UdoData& table) {
    std::vector<tag_t> out;
    const int n = table.integer(kTableFaceCount), c = table.integer(kTableCategoryCount);
    for (int i = 0; i < c; ++i) {
        tag_t category = table.link(TableLinks{n}.first_category() + i);
        if (category != 0) out.push_back(category);
    }
    return out;
}

// The hole objects of a category in order (links 1 .. m).
std::vector<tag_t> holes_of(const UdoData& category) {
    std::vector<tag_t> out;
    for (int i = 1; i < category.num_links(); ++i)
        out.push_back(category.link(i));
    return out;
}

// Puts `object` at link position `position` of `udo`: the links from there on move one place
// back and the one that was last gets a new type 4 link at the end.
int insert_link_at(tag_t udo, int position, tag_t object) {
    UdoData data(udo);
    if (!data.ok()) return data.status();
    const int count = data.num_links();
    if (position >= count) return append_link(udo, 4, object);
    if (int rc = append_link(udo, 4, data.link(count - 1))) return rc;
    // A failing edit puts the links back as they were.
    auto restore = [&](int from) {
        for (int j = from; j < count; ++j)
            UDOBJ_edit_link(udo, j, data.link(j));
        UDOBJ_remove_link_at(udo, count);
    };
    for (int i = count - 1; i > position; --i) {
        if (int rc = UDOBJ_edit_link(udo, i, data.link(i - 1))) {
            restore(i + 1);
            return rc;
        }
    }
    if (int rc = UDOBJ_edit_link(udo, position, object)) {
        restore(position + 1);
        return rc;
    }
    return 0;
}

// Takes a row made for an object that could not be completed out of its table again.
void drop_row(tag_t row) {
    if (alive(row)) QX_TABNOT_remove_row(row);
}

int set_cell(tag_t row, int column, const char* text, bool coordinate) {
    tag_t cell = 0;
    if (int rc = QX_KQ_tabnote_ask_ith_cell(row, column, &cell)) return rc;
    if (int rc = QX_TABNOT_set_cell_text(cell, text)) return rc;
    if (coordinate) {
        int ints[QX_TABNOT_CELL_INTS] = {};
        double doubles[QX_TABNOT_CELL_DOUBLES] = {};
        if (int rc = QX_TABNOT_ask_cell_prefs(cell, ints, doubles)) return rc;
        ints[kCoordinateFormatSetting] = 3;
        if (int rc = QX_TABNOT_set_cell_prefs(cell, ints, doubles)) return rc;
    }
    return QX_TABNOT_mark_changed(cell);
}

KQ_HT_hole_category_info_t category_of_record(const KQ_DR_HR_hole_info_t& r) {
    KQ_HT_hole_category_info_t info{};
    info.main_diameter = r.main_diameter;
    info.main_depth = r.main_depth;
    info.thread_length = r.thread_length;
    info.tap_hole_diameter = r.tap_hole_diameter;
    info.sub_hole_diameter = r.sub_hole_diameter;
    info.sub_hole_depth = r.sub_hole_depth;
    ortz::copy_text(info.type, r.type);
    return info;
}

bool near(double a, double b) {
    return std::fabs(a - b) <= kSizeTol;
}

// Whether any face of a table or any start edge or face of its holes is alive.
bool any_link_alive(const UdoData& table, const std::vector<std::pair<tag_t, tag_t>>& holes) {
    const int n = table.integer(kTableFaceCount);
    bool any_link = n > 0;
    for (int i = 1; i <= n; ++i)
        if (alive(table.link(i))) return true;
    for (const auto& entry : holes) {
        UdoData h(entry.first);
        const int k = h.integer(0);
        for (int i = 0; i <= k; ++i) {
            any_link = true;
            if (alive(h.link(i))) return true;
        }
    }
    return !any_link;
}

// The record of a start edge with its position in drawing units from the table's origin.
int record_in_table(tag_t edge, const UdoData& table, const KQ_HT_hole_prefs_t& prefs, Record& record) {
    const int n = table.integer(kTableFaceCount);
    const TableLinks at{n};
    const tag_t view = table.link(at.view()), origin = table.link(at.origin()),
                drawing = table.link(at.drawing());
    if (int rc = HOLE_REPORT_get_hole_info(edge, drawing, &prefs, &record.info)) return rc;
    return KQ_HR_get_coords_in_draw_units_from_position(view, origin, drawing, record.info.position);
}

// The text a new category of a recognised `type` takes beside the table's categories other than
// `except`, as a report made afresh numbers a hole after those before it: the type as it is when
// no such category is of that type, else numbered one above the highest of them. A category that
// cannot be read gives its status (no text is guessed without it).
int numbered_type(const UdoData& table, const char* type, tag_t except, std::string* text) {
    bool any = false;
    int highest = 0;
    for (tag_t category : categories_of(table)) {
        if (category == except || !alive(category)) continue;
        UdoData cat(category);
        if (!cat.ok()) return cat.status() != 0 ? cat.status() : 1;
        if (!same_hole_type(cat.string(0), type)) continue;
        any = true;
        highest = std::max(highest, get_end_num_of_string(cat.string(0)));
    }
    *text = type;
    if (!any) return 0;
    KQ_DR_HR_hole_info_t numbered{};
    ortz::copy_text(numbered.type, type);
    kq_hr_append_type_number(0, highest + 1, &numbered);
    *text = numbered.type;
    return 0;
}

// A category's text changed, its header row written again with it.
int retitle_category(tag_t table, tag_t category, const std::string& text) {
    TextLibrary texts;
    if (texts.status() != 0) return texts.status();
    if (int rc = UDOBJ_set_string(category, 0, text.c_str())) return rc;
    UdoData t(table), cat(category);
    if (!t.ok() || !cat.ok()) return t.ok() ? cat.status() : t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    KQ_HT_hole_category_info_t info{};
    HOLE_REPORT_ask_category_info(cat.get(), &info);
    const tag_t header = cat.link(kCategoryHeaderLink);
    if (!alive(header)) return 0;
    return HOLE_REPORT_refresh_category_header(
        header, cat.integer(0), cat.integer(1), cat.num_links() - 1, &info,
        t.link(TableLinks{t.integer(kTableFaceCount)}.drawing()), &prefs);
}

// Puts a recognised hole into its category of the table, or a new one, numbered as a report made
// afresh numbers it. A hole measured again that emptied the category `left` (of the text
// `left_text`) by leaving it for another of its type hands that category its text, so that the
// holes of a category that all changed alike keep their number.
int add_to_table(tag_t table_object, const UdoData& table, const KQ_HT_hole_prefs_t& prefs, Record& record,
                 tag_t left = 0, const std::string& left_text = {}) {
    const tag_t drawing = table.link(TableLinks{table.integer(kTableFaceCount)}.drawing());
    tag_t category = 0;
    HOLE_REPORT_get_hole_category(&record.info, table.get(), &category);
    if (category == 0) {
        KQ_HT_hole_category_info_t info = category_of_record(record.info);
        std::string text;
        if (int rc = numbered_type(table, record.info.type, 0, &text)) return rc;
        ortz::copy_text(info.type, text);
        if (int rc =
                HOLE_REPORT_insert_category_item_to_table(&info, drawing, &prefs, table_object, &category))
            return rc;
    }
    if (int rc = HOLE_REPORT_insert_hole_item_to_category(&record.info, drawing, &prefs, category)) return rc;
    if (left == 0 || left_text.empty() || !same_hole_type(left_text.c_str(), record.info.type)) return 0;
    UdoData now(table_object);
    for (tag_t listed : categories_of(now)) {
        UdoData cat(listed);
        if (!cat.ok()) return cat.status();
        if (listed == left || left_text == cat.string(0)) return 0;
    }
    return retitle_category(table_object, category, left_text);
}

} // namespace ortz::hr::upkeep

using namespace ortz::hr::upkeep;

extern "C" {

int HOLE_REPORT_get_hole_info(tag_t edge, tag_t drawing, const KQ_HT_hole_prefs_t* prefs,
                              KQ_DR_HR_hole_info_t* record) {
    int count = 0;
    KQ_HR_hole_report_initialize_array(record);
    if (int rc = get_brep_hole_info(edge, drawing, prefs, &count, record)) return rc;
    std::vector<tag_t> faces(record->faces, record->faces + record->face_count);
    for (tag_t face : faces) {
        tag_t feature = 0;
        if (KQ_HR_ask_face_thread_feat(face, &feature) != 0 || feature == 0) continue;
        QX_MODL_symb_thread_data_t thread{};
        if (kq_hr_ask_thread_data(feature, &thread) != 0) continue;
        const double major = thread.major_dia != nullptr ? std::atof(thread.major_dia) : 0.0;
        KQ_HR_set_thread_type(count, record, drawing, major, &thread, face);
        kq_hr_free_thread_data(&thread);
    }
    // Tapped by a pocket's screw without a symbolic thread: measured again as a fresh report does.
    tag_t part = 0;
    const tag_t proto = QX_ASSEM_ask_prototype_of_occ(edge);
    if (QX_OBJ_ask_owning_part(proto != 0 ? proto : edge, &part) == 0)
        kq_hr_mark_tool_threads(part, drawing, count, record);
    return 0;
}

bool HOLE_REPORT_has_same_faces(const KQ_DR_HR_hole_info_t* record, const QX_UDOBJ_all_data_t* hole_data) {
    const int k = hole_data->num_ints > 0 ? hole_data->ints[0] : 0;
    if (record->face_count != k) return false;
    for (int i = 0; i < record->face_count; ++i) {
        bool found = false;
        for (int j = 1; j <= k && j < hole_data->num_links && !found; ++j)
            found = hole_data->links[j].assoc_tag == record->faces[i];
        if (!found) return false;
    }
    return true;
}

bool HOLE_REPORT_is_edge_in_table(const QX_UDOBJ_all_data_t* table_data, tag_t edge, tag_t drawing,
                                  const KQ_HT_hole_prefs_t* prefs) {
    const int n = table_data->num_ints > kTableFaceCount ? table_data->ints[kTableFaceCount] : 0;
    const int c = table_data->num_ints > kTableCategoryCount ? table_data->ints[kTableCategoryCount] : 0;
    std::vector<tag_t> categories;
    for (int i = c - 1; i >= 0; --i) {
        const int at = TableLinks{n}.first_category() + i;
        if (at < table_data->num_links) categories.push_back(table_data->links[at].assoc_tag);
    }
    // A category or hole object the host would not read may list the edge: the hole is taken as
    // listed, so that no pass lists it twice (the next one reads it again).
    for (tag_t category : categories) {
        UdoData cat(category);
        if (!cat.ok()) return true;
        for (int j = cat.num_links() - 1; j >= 1; --j) {
            UdoData hole(cat.link(j));
            if (!hole.ok() || hole.link(kHoleEdgeLink) == edge) return true;
        }
    }
    Record record;
    if (HOLE_REPORT_get_hole_info(edge, drawing, prefs, &record.info) != 0) return false;
    for (tag_t category : categories) {
        UdoData cat(category);
        if (!cat.ok()) return true;
        for (int j = cat.num_links() - 1; j >= 1; --j) {
            UdoData hole(cat.link(j));
            if (!hole.ok() || HOLE_REPORT_has_same_faces(&record.info, hole.get())) return true;
        }
    }
    return false;
}

int HOLE_REPORT_ask_face_loops(tag_t face, int* n_loops, QX_MODL_loop_t** loops) {
    *n_loops = 0;
    *loops = nullptr;
    int rc = QX_MODL_ask_face_loops(face, n_loops, loops);
    if (rc != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Error code %d from QX_MODL_ask_face_loops", rc);
        QX_LOG_write_error(rc, kUpkeepModule, text);
        *n_loops = 0;
        *loops = nullptr;
    }
    return rc;
}

int HOLE_REPORT_get_new_hole_edges_in_face(const QX_UDOBJ_all_data_t* table_data, tag_t face,
                                           const KQ_HT_hole_prefs_t* prefs, int* count, tag_t** edges) {
    *count = 0;
    *edges = nullptr;
    const int n = table_data->num_ints > kTableFaceCount ? table_data->ints[kTableFaceCount] : 0;
    auto link = [table_data](int i) {
        return i < table_data->num_links ? table_data->links[i].assoc_tag : 0;
    };
    const tag_t view = link(TableLinks{n}.view()), drawing = link(TableLinks{n}.drawing());
    double view_dir[3] = {0, 0, 0};
    if (int rc = hole_report_ask_view_dir(view, view_dir)) return rc;
    if (KQ_HR_is_ringlike_face(face)) return -1;
    int n_loops = 0;
    QX_MODL_loop_t* raw = nullptr;
    if (int rc = HOLE_REPORT_ask_face_loops(face, &n_loops, &raw)) return rc;
    const std::vector<Loop> loops = take_loops(n_loops, raw);
    if (loops.size() <= 1) return -1;

    std::vector<tag_t> found, marked;
    for (const Loop& loop : loops) {
        if (loop.type != 2 || loop.edges.size() != 1) continue;
        const tag_t edge = loop.edges[0];
        int circle = 0;
        if (hole_report_check_is_circle(edge, &circle) != 0 || !circle) continue;
        tag_t across = 0;
        int used = 0, hollow = 0;
        hole_report_check_is_face_used(face, edge, &across, &used);
        if (across == 0 || used) continue;
        if (hole_report_check_is_hollow(across, &hollow) != 0 || !hollow) continue;
        double dir[3];
        if (hole_report_ask_face_dir(across, dir) != 0 || std::fabs(dot3(dir, view_dir)) <= kViewDirTol)
            continue;
        // Counterbored from the other face: found at its counterbore's mouth, as a new report finds it.
        const tag_t start = hole_start_edge(edge, face, across);
        if (start == 0) continue;
        if (!HOLE_REPORT_is_edge_in_table(table_data, start, drawing, prefs) &&
            std::find(found.begin(), found.end(), start) == found.end()) {
            found.push_back(start);
        }
        if (QX_ATTR_assign_integer(across, "HOLE_REPORT_IS_USED", 1) == 0) marked.push_back(across);
    }
    for (tag_t f : marked)
        QX_ATTR_delete(f, QX_ATTR_integer, "HOLE_REPORT_IS_USED");
    if (found.empty()) return 0;
    int error = 0;
    *edges =
        static_cast<tag_t*>(QX_allocate_memory(static_cast<unsigned>(found.size() * sizeof(tag_t)), &error));
    if (*edges == nullptr) return error != 0 ? error : QX_MODL_ERR_NO_MEMORY;
    std::copy(found.begin(), found.end(), *edges);
    *count = static_cast<int>(found.size());
    return 0;
}

int HOLE_REPORT_get_hole_category(const KQ_DR_HR_hole_info_t* record, const QX_UDOBJ_all_data_t* table_data,
                                  tag_t* category) {
    *category = 0;
    const int n = table_data->num_ints > kTableFaceCount ? table_data->ints[kTableFaceCount] : 0;
    const int c = table_data->num_ints > kTableCategoryCount ? table_data->ints[kTableCategoryCount] : 0;
    for (int i = c - 1; i >= 0; --i) {
        const int at = TableLinks{n}.first_category() + i;
        if (at >= table_data->num_links) continue;
        UdoData cat(table_data->links[at].assoc_tag);
        if (!cat.ok()) continue;
        if (near(cat.real(0), record->main_diameter) && near(cat.real(1), record->main_depth) &&
            near(cat.real(2), record->thread_length) && near(cat.real(3), record->sub_hole_diameter) &&
            near(cat.real(4), record->sub_hole_depth) && near(cat.real(5), record->tap_hole_diameter) &&
            same_hole_type(cat.string(0), record->type)) {
            *category = table_data->links[at].assoc_tag;
            return 0;
        }
    }
    return 0;
}

bool HOLE_REPORT_is_hole_type_changed(const QX_UDOBJ_all_data_t* category_data,
                                      const KQ_DR_HR_hole_info_t* record) {
    KQ_HT_hole_category_info_t info{};
    HOLE_REPORT_ask_category_info(category_data, &info);
    return !same_hole_type(info.type, record->type) || !near(info.main_diameter, record->main_diameter) ||
           !near(info.main_depth, record->main_depth) || !near(info.thread_length, record->thread_length) ||
           !near(info.sub_hole_diameter, record->sub_hole_diameter) ||
           !near(info.sub_hole_depth, record->sub_hole_depth) ||
           !near(info.tap_hole_diameter, record->tap_hole_diameter);
}

bool HOLE_REPORT_is_hole_position_changed(const QX_UDOBJ_all_data_t* hole_data,
                                          const KQ_DR_HR_hole_info_t* record) {
    auto real = [hole_data](int i) { return i < hole_data->num_doubles ? hole_data->doubles[i] : 0.0; };
    const double d[3] = {real(0) - record->position[0], real(1) - record->position[1],
                         real(2) - record->position[2]};
    return dot3(d, d) > kPointTol2;
}

int HOLE_REPORT_fill_hole_row(tag_t row, const double position[3], const char* fit, int hole_number,
                              int hole_count, const KQ_HT_hole_prefs_t* prefs) {
    const KQ_HR_text_functions_t* fn = HOLE_REPORT_ask_text_functions();
    if (fn->hole_id_text == nullptr || fn->double_text == nullptr) return QX_DRAFT_ERR_NO_LIBRARY;
    int cells = 0;
    if (int rc = QX_KQ_tabnote_ask_nm_cells(row, &cells)) return rc;
    for (int j = 0; j < cells; ++j) {
        char text[133] = "";
        int rc = 0;
        if (j == 0) {
            rc = fn->hole_id_text(0, hole_number, hole_count, prefs, text);
        } else if (j == 1 || j == 2) {
            rc = fn->double_text(position[j - 1], prefs->hole_decimal_places, text);
        } else if (j == 3) {
            ortz::copy_text(text, fit != nullptr ? fit : "");
        }
        if (rc == 0) rc = set_cell(row, j, text, j == 1 || j == 2);
        if (rc != 0) return rc;
    }
    return 0;
}

int HOLE_REPORT_create_hole_udo(tag_t row, const KQ_DR_HR_hole_info_t* record, tag_t* hole) {
    *hole = 0;
    unsigned int class_id = 0;
    HOLE_REPORT_ask_hole_udo_class_id(&class_id);
    if (class_id == 0) {
        if (int rc = HOLE_REPORT_init_hole_udo_class()) return rc;
        HOLE_REPORT_ask_hole_udo_class_id(&class_id);
    }
    tag_t made = 0;
    if (int rc = UDOBJ_create_udo(class_id, &made)) return rc;
    int rc = append_link(made, 1, record->start_edge);
    for (int i = 0; i < record->face_count && rc == 0; ++i)
        rc = append_link(made, 3, record->faces[i]);
    if (rc == 0) rc = append_link(made, 4, row);
    if (rc == 0) rc = UDOBJ_add_integers(made, 1, &record->face_count);
    if (rc == 0) rc = UDOBJ_add_doubles_legacy(made, KQ_HR_UDO_UNIT_CODE, 3, record->position);
    if (rc != 0) {
        QX_OBJ_delete_object(made);
        return rc;
    }
    *hole = made;
    return 0;
}

int HOLE_REPORT_create_category_udo(tag_t header_row, const KQ_HT_hole_category_info_t* info, int number,
                                    int number2, tag_t* category) {
    *category = 0;
    unsigned int class_id = 0;
    if (int rc = HOLE_REPORT_ask_category_udo_class_id(&class_id)) return rc;
    tag_t made = 0;
    if (int rc = UDOBJ_create_udo(class_id, &made)) return rc;
    const double sizes[6] = {info->main_diameter,     info->main_depth,     info->thread_length,
                             info->sub_hole_diameter, info->sub_hole_depth, info->tap_hole_diameter};
    const char* type = info->type;
    const int numbers[2] = {number, number2};
    int rc = append_link(made, 1, header_row);
    if (rc == 0) rc = UDOBJ_add_doubles_legacy(made, KQ_HR_UDO_UNIT_CODE, 6, sizes);
    if (rc == 0) rc = UDOBJ_add_strings(made, 1, &type);
    if (rc == 0) rc = UDOBJ_add_integers(made, 2, numbers);
    if (rc != 0) {
        QX_OBJ_delete_object(made);
        return rc;
    }
    *category = made;
    return 0;
}

int HOLE_REPORT_insert_hole_link(tag_t category, int position, tag_t hole) {
    return insert_link_at(category, position, hole);
}

int HOLE_REPORT_insert_category_link(tag_t table, int position, tag_t category) {
    UdoData t(table);
    if (!t.ok()) return t.status();
    return insert_link_at(table, t.integer(kTableFaceCount) + 4 + position, category);
}

int HOLE_REPORT_insert_category_item_to_table(const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                              const KQ_HT_hole_prefs_t* prefs, tag_t table, tag_t* category) {
    *category = 0;
    TextLibrary texts;
    if (texts.status() != 0) return texts.status();
    if (texts.fn().create_header_row == nullptr) return QX_DRAFT_ERR_NO_LIBRARY;
    UdoData t(table);
    if (!t.ok()) return t.status();
    const tag_t note = t.link(TableLinks::kNote);
    const int c = t.integer(kTableCategoryCount), last = t.integer(kTableLastCategory);
    int row_index = 0, slot = 0;
    if (c == 0) {
        int headings = 0;
        tag_t heading = 0, owner = 0;
        int heading_index = 0;
        if (int rc = QX_TABNOT_ask_nm_heading_rows(note, &headings)) return rc;
        if (headings > 0 && QX_TABNOT_ask_heading_row(note, 0, &heading) == 0)
            row_index_of(heading, &owner, &heading_index);
        row_index = heading_index + headings;
    } else {
        const std::vector<tag_t> categories = categories_of(t);
        slot = static_cast<int>(categories.size());
        const double g = info->main_diameter;
        for (size_t i = 0; i < categories.size(); ++i) {
            UdoData cat(categories[i]);
            const double d = cat.real(0);
            if (near(d, g) || (prefs->hole_sort == 0 && d > g + kSizeTol) ||
                (prefs->hole_sort != 0 && d < g - kSizeTol)) {
                tag_t owner = 0;
                if (int rc = row_index_of(cat.link(kCategoryHeaderLink), &owner, &row_index)) return rc;
                slot = static_cast<int>(i);
                break;
            }
        }
        if (slot == static_cast<int>(categories.size()) && !categories.empty()) {
            UdoData cat(categories.back());
            tag_t owner = 0;
            if (int rc = row_index_of(cat.link(kCategoryHeaderLink), &owner, &row_index)) return rc;
            row_index += cat.num_links() - 1 + 1;
        }
    }
    const int number = last + 1;
    tag_t header = 0;
    if (int rc =
            texts.fn().create_header_row(row_index, number, number, 1, info, drawing, prefs, note, &header))
        return rc;
    tag_t made = 0;
    if (int rc = HOLE_REPORT_create_category_udo(header, info, number, number, &made)) {
        drop_row(header);
        return rc;
    }
    std::vector<int> ints = integers_of(t);
    if (static_cast<int>(ints.size()) <= kTableLastCategory) ints.resize(kTableLastCategory + 1, 0);
    ints[kTableCategoryCount] = c + 1;
    ints[kTableLastCategory] = number;
    int rc = HOLE_REPORT_insert_category_link(table, slot, made);
    if (rc == 0) {
        rc = UDOBJ_set_integers(table, static_cast<int>(ints.size()), ints.data());
        if (rc != 0) {
            QX_UDOBJ_link_t link{4, made, 0};
            UDOBJ_delete_link(table, &link);
        }
    }
    if (rc != 0) {
        QX_OBJ_delete_object(made);
        drop_row(header);
        return rc;
    }
    // Letters follow the table's order: the new category takes its place's letter, those after
    // it move on one. The category stands whatever this answers; letters a failure left behind
    // are put right by the next change of the table.
    reletter_categories(table);
    QX_TABNOT_mark_changed(note);
    *category = made;
    return 0;
}

int HOLE_REPORT_insert_hole_item_to_category(const KQ_DR_HR_hole_info_t* record, tag_t drawing,
                                             const KQ_HT_hole_prefs_t* prefs, tag_t category) {
    TextLibrary texts;
    if (texts.status() != 0) return texts.status();
    if (texts.fn().create_row == nullptr) return QX_DRAFT_ERR_NO_LIBRARY;
    UdoData c(category);
    if (!c.ok()) return c.status();
    const std::vector<tag_t> holes = holes_of(c);
    const int m = static_cast<int>(holes.size());
    tag_t note = 0;
    int header_index = 0;
    if (int rc = row_index_of(c.link(kCategoryHeaderLink), &note, &header_index)) return rc;

    int row_index = header_index + 1, p = 1;
    if (m > 0) {
        p = m + 1;
        std::vector<tag_t> rows;
        for (int i = 0; i < m; ++i) {
            UdoData h(holes[static_cast<size_t>(i)]);
            const double x = h.real(0), y = h.real(1);
            const tag_t row = h.link(h.num_links() - 1);
            rows.push_back(row);
            const double dx = x - record->position[0], dy = y - record->position[1];
            const double rx = record->position[0], ry = record->position[1];
            bool before = dx * dx + dy * dy <= kPointTol2;
            if (prefs->hole_sort == 0)
                before = before || x > rx + kSizeTol || (near(x, rx) && y > ry + kSizeTol);
            else
                before = before || x < rx - kSizeTol || (near(x, rx) && y < ry - kSizeTol);
            if (before) {
                tag_t owner = 0;
                if (int rc = row_index_of(row, &owner, &row_index)) return rc;
                p = i + 1;
                break;
            }
        }
        if (p == m + 1) {
            tag_t owner = 0;
            if (int rc = row_index_of(rows.back(), &owner, &row_index)) return rc;
            row_index += 1;
        }
    }
    if (int rc = texts.fn().create_row(row_index, 1, note)) return rc;
    tag_t row = 0;
    if (int rc = QX_TABNOT_ask_nth_row(note, row_index, &row)) {
        if (QX_TABNOT_ask_nth_row(note, row_index, &row) == 0) drop_row(row);
        return rc;
    }
    tag_t hole = 0;
    int made = HOLE_REPORT_create_hole_udo(row, record, &hole);
    if (made == 0) {
        made = HOLE_REPORT_insert_hole_link(category, p, hole);
        if (made != 0) QX_OBJ_delete_object(hole);
    }
    if (made != 0) {
        drop_row(row);
        return made;
    }
    const int count = m + 1;
    if (m > 0) {
        KQ_HT_hole_category_info_t info{};
        HOLE_REPORT_ask_category_info(c.get(), &info);
        if (int rc = HOLE_REPORT_refresh_category_header(c.link(kCategoryHeaderLink), c.integer(0),
                                                         c.integer(1), count, &info, drawing, prefs))
            return rc;
    }
    if (int rc = HOLE_REPORT_fill_hole_row(row, record->position, record->fit, p, count, prefs)) return rc;
    // Every other row of the category takes the new count, and its number when it moved down.
    UdoData after(category);
    for (int q = 1; q <= count; ++q) {
        if (q == p) continue;
        UdoData h(after.link(q));
        if (int rc = HOLE_REPORT_set_hole_id_cell(h.link(h.num_links() - 1), q, count, prefs)) return rc;
    }
    return QX_TABNOT_mark_changed(note);
}

int HOLE_REPORT_update_with_origin_and_fit_string_change(tag_t table, tag_t origin, const char* fit_title) {
    TextLibrary texts;
    if (texts.status() != 0) return texts.status();
    UdoData t(table);
    if (!t.ok()) return t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    const TableLinks at{t.integer(kTableFaceCount)};
    double before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
    if (int rc = ANN_ask_origin(t.link(at.origin()), before)) return rc;
    if (int rc = ANN_ask_origin(origin, after)) return rc;
    // The origins lie on the sheet, the stored positions are lengths on the part (the sheet's
    // lengths divided by the view's scale): the shift goes into the positions' frame first.
    double scale = 1;
    if (QX_VIEW_ask_scale(t.link(at.view()), &scale) != 0 || !(std::fabs(scale) > kSizeTol)) scale = 1;
    const double shift[3] = {(after[0] - before[0]) / scale, (after[1] - before[1]) / scale,
                             (after[2] - before[2]) / scale};
    int status = 0;
    for (tag_t category : categories_of(t)) {
        UdoData c(category);
        const std::vector<tag_t> holes = holes_of(c);
        const int m = static_cast<int>(holes.size());
        for (int i = 0; i < m && status == 0; ++i) {
            UdoData h(holes[static_cast<size_t>(i)]);
            if (!h.ok()) continue;
            const int k = h.integer(0);
            double position[3] = {h.real(0) - shift[0], h.real(1) - shift[1], h.real(2) - shift[2]};
            std::vector<tag_t> faces;
            for (int f = 1; f <= k; ++f) {
                tag_t face = h.link(f);
                tag_t proto = QX_ASSEM_is_occurrence(face) ? QX_ASSEM_ask_prototype_of_occ(face) : 0;
                faces.push_back(proto != 0 ? proto : face);
            }
            char fit[KQ_HR_FIT_BUFSIZE] = "";
            KQ_HR_get_hole_fit_string(faces.data(), static_cast<int>(faces.size()),
                                      fit_title != nullptr ? fit_title : "", fit);
            status = HOLE_REPORT_fill_hole_row(h.link(h.num_links() - 1), position, fit, i + 1, m, &prefs);
            if (status == 0)
                status = UDOBJ_edit_doubles_legacy(holes[static_cast<size_t>(i)], KQ_HR_UDO_UNIT_CODE, 3,
                                                   position);
        }
    }
    if (status == 0) status = UDOBJ_edit_link(table, at.origin(), origin);
    return status;
}

} // extern "C"

namespace {

// An ordinate origin that a report left for another still serves when a report table measures from
// it or an ordinate dimension stands on it.
bool origin_in_use(tag_t origin) {
    tag_t part = 0;
    if (QX_OBJ_ask_owning_part(origin, &part) != 0 || part == 0) return true;
    unsigned int class_id = 0;
    HOLE_REPORT_ask_table_udo_class_id(&class_id);
    tag_t udo = 0;
    while (class_id != 0 && UDOBJ_cycle_udos_by_class(part, class_id, &udo) == 0 && udo != 0) {
        UdoData t(udo);
        if (!t.ok()) return true; // unreadable: better keep the origin
        if (t.link(t.integer(kTableFaceCount) + 2) == origin) return true;
    }
    constexpr int kDimensionObjectType = 26;
    tag_t dimension = 0;
    while (QX_OBJ_cycle_objs_in_part(part, kDimensionObjectType, &dimension) == 0 && dimension != 0) {
        tag_t from = 0;
        int kind = 0;
        double value = 0, text[3];
        if (QX_DRF_ask_orddim(dimension, &from, &kind, &value, text) == 0 && from == origin) return true;
    }
    return false;
}

} // namespace

extern "C" {

static int hole_report_update_rows(tag_t table, tag_t view, tag_t origin, int quadrant) {
    UdoData t(table);
    if (!t.ok()) return t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    int n = t.integer(kTableFaceCount);
    const tag_t note = t.link(TableLinks::kNote), own_view = t.link(TableLinks{n}.view()),
                own_origin = t.link(TableLinks{n}.origin());

    // The holes as listed, categories from the last backwards, each with its category.
    std::vector<std::pair<tag_t, tag_t>> holes;
    std::vector<tag_t> categories = categories_of(t);
    for (auto it = categories.rbegin(); it != categories.rend(); ++it) {
        UdoData c(*it);
        for (tag_t h : holes_of(c))
            holes.emplace_back(h, *it);
    }

    // A report none of whose faces and hole edges reads as alive lost nothing the host confirmed:
    // its part is not there to ask (not loaded, or not yet built). Its rows stay as they are.
    if (!any_link_alive(t, holes)) return 0;

    int status = 0;
    for (const auto& [hole, category] : holes) {
        if (!alive(hole) || !alive(category)) continue;
        UdoData h(hole);
        if (!h.ok()) continue;
        const int k = h.integer(0);
        bool gone = false;
        for (int i = 0; i <= k && !gone; ++i)
            gone = !alive(h.link(i));
        if (gone) {
            HOLE_REPORT_delete_hole_row(table, category, hole);
            continue;
        }
        UdoData current(table);
        Record record;
        if (record_in_table(h.link(kHoleEdgeLink), current, prefs, record) != 0) continue;
        UdoData c(category);
        if (HOLE_REPORT_is_hole_type_changed(c.get(), &record.info)) {
            const std::string left_text = c.string(0);
            // Listed again only once out: a row that would not go leaves the hole to a later pass
            // rather than listed twice.
            int rc = HOLE_REPORT_delete_hole_row(table, category, hole);
            if (rc == 0) {
                UdoData now(table);
                rc = add_to_table(table, now, prefs, record, category, left_text);
            }
            if (status == 0) status = rc;
        } else if (HOLE_REPORT_is_hole_position_changed(h.get(), &record.info)) {
            UdoData now(table);
            int rc = HOLE_REPORT_insert_hole_item_to_category(&record.info, now.link(TableLinks{n}.drawing()),
                                                              &prefs, category);
            if (status == 0) status = rc;
            HOLE_REPORT_delete_hole_row(table, category, hole);
        }
    }

    // Faces gone leave the table; the others may hold new holes.
    {
        UdoData now(table);
        n = now.integer(kTableFaceCount);
        std::vector<tag_t> faces;
        for (int i = 1; i <= n; ++i)
            faces.push_back(now.link(i));
        for (tag_t face : faces) {
            if (alive(face)) continue;
            UdoData before(table);
            std::vector<int> ints = integers_of(before);
            if (static_cast<int>(ints.size()) > kTableFaceCount) ints[kTableFaceCount] -= 1;
            UDOBJ_set_integers(table, static_cast<int>(ints.size()), ints.data());
            QX_UDOBJ_link_t link{3, face, 0};
            UDOBJ_delete_link(table, &link);
        }
        for (tag_t face : faces) {
            if (!alive(face)) continue;
            UdoData current(table);
            int count = 0;
            tag_t* edges = nullptr;
            if (HOLE_REPORT_get_new_hole_edges_in_face(current.get(), face, &prefs, &count, &edges) != 0)
                continue;
            std::vector<tag_t> found = take_tags(count, edges);
            for (tag_t edge : found) {
                UdoData fresh(table);
                Record record;
                if (record_in_table(edge, fresh, prefs, record) != 0) continue;
                int rc = add_to_table(table, fresh, prefs, record);
                if (status == 0) status = rc;
            }
        }
    }

    // The rows from the stored positions, moved when the dialog chose a new origin for this view.
    const char* fit_title = prefs.fit_attribute_title;
    tag_t used_origin = own_origin;
    if (origin != 0 && view == own_view && origin != own_origin) used_origin = origin;
    int rc = HOLE_REPORT_update_with_origin_and_fit_string_change(table, used_origin, fit_title);
    if (status == 0) status = rc;
    rc = KQ_HR_assign_hole_report_attributes(used_origin, note);
    if (status == 0) status = rc;
    if (used_origin != own_origin) {
        rc = ortz::hr::move_report_object(note, used_origin);
        if (status == 0) status = rc;
        // The origin the report measured from goes with the caller's update (its margins with it)
        // unless something else still measures from it: one origin marker where the report measures.
        if (status == 0 && alive(own_origin) && !origin_in_use(own_origin)) {
            rc = UPDATE_log_object_to_delete(own_origin);
            if (status == 0) status = rc;
        }
    }
    if (quadrant != 0) {
        rc = KQ_HR_edit_hole_report(quadrant, note);
        if (status == 0) status = rc;
    }
    UdoData last(table);
    std::vector<int> ints = integers_of(last);
    if (!ints.empty()) {
        ints[kTableQuadrant] = quadrant;
        rc = UDOBJ_set_integers(table, static_cast<int>(ints.size()), ints.data());
        if (status == 0) status = rc;
    }
    return status;
}

// A report hangs down from the origin the drafter gave it, and keeps that origin through every
// update: rows added run down from it, rows taken out leave it where it is (a category taken out and
// cut again brings the table back to where it stood). Only rows that would run past the sheet's
// border, or onto the title block the table stood clear of, move it: up (or across) as far as it
// takes to stand inside the border, growing away from it, and the drafter is told; a table the
// border cannot hold even so keeps its top inside it, and the drafter is told that too.
int HOLE_REPORT_update_table(tag_t table, tag_t view, tag_t origin, int quadrant) {
    UdoData t(table);
    if (!t.ok()) return t.status();
    const tag_t note = t.link(0);
    double before[4] = {0, 0, 0, 0};
    const bool placed = note != 0 && QX_TABNOT_ask_box(note, before) == 0;
    const std::string over = placed ? kq_dr_views_under_table(note) : std::string();
    const int status = hole_report_update_rows(table, view, origin, quadrant);
    if (!placed) return status;
    const int rc = ortz::hr::keep_grown_report_inside(note, before, over);
    return status != 0 ? status : rc;
}

} // extern "C"

namespace ortz::hr {

int keep_grown_report_inside(tag_t note, const double before[4], const std::string& over_before) {
    const int rc = move_grown_report_inside(note, before);
    // Grown (or moved) over a view or a label it stood clear of: the drafter is told which.
    const std::string over = alive(note) ? kq_dr_views_under_table(note) : std::string();
    if (rc == 0 && !over.empty() && over != over_before) {
        QX_TABNOT_params_t params{};
        char drawing[QX_NAME_BUFSIZE] = "";
        if (QX_TABNOT_ask_parameters(note, &params) == 0 && params.drawing != 0)
            QX_OBJ_ask_name(params.drawing, drawing);
        const std::string text =
            std::string(QX_MSG_translate("The hole report")) +
            (drawing[0] != '\0' ? std::string(" ") + QX_MSG_translate("on drawing") + " " + drawing
                                : std::string()) +
            " " + QX_MSG_translate("now stands over") + " " + over + ": " +
            QX_MSG_translate("move it clear of them, or the views");
        uc1601(text.c_str(), 1);
    }
    return rc;
}

int move_grown_report_inside(tag_t note, const double before[4]) {
    double after[4] = {0, 0, 0, 0};
    QX_TABNOT_params_t params{};
    if (!alive(note) || QX_TABNOT_ask_box(note, after) != 0 || QX_TABNOT_ask_parameters(note, &params) != 0 ||
        params.drawing == 0)
        return 0;
    // The border and title block of the report's own sheet, whichever part is displayed.
    double border[4] = {0, 0, 0, 0}, title[4] = {0, 0, 0, 0};
    bool has_title = false;
    if (kq_dr_sheet_border(params.drawing, border, title, &has_title) != 0) return 0;
    auto overlaps_title = [&](const double b[4]) {
        return has_title && std::min(b[2], title[2]) > std::max(b[0], title[0]) + kSizeTol &&
               std::min(b[3], title[3]) > std::max(b[1], title[1]) + kSizeTol;
    };
    // Where the table's foot may stand: on the border, or on the title block it was clear of.
    double floor = border[1];
    if (overlaps_title(after) && !overlaps_title(before)) floor = std::max(floor, title[3]);
    // Only what the update made run past moves it: a table the drafter placed over an edge stays.
    double shift[2] = {0, 0};
    if (after[2] > border[2] + kSizeTol && after[2] > before[2] + kSizeTol)
        shift[0] = std::max(border[2], before[2]) - after[2];
    if (after[1] < floor - kSizeTol && after[1] < before[1] - kSizeTol) shift[1] = floor - after[1];
    // Its top (its heading, where the drafter reads it from) stays inside the border.
    bool fits = true;
    if (shift[1] > 0 && after[3] + shift[1] > border[3] + kSizeTol) {
        fits = false;
        shift[1] = std::max(0.0, border[3] - after[3]);
    }
    const bool moves = std::fabs(shift[0]) > kSizeTol || std::fabs(shift[1]) > kSizeTol;
    if (!moves && fits) return 0;
    const double moved[3] = {params.origin[0] + shift[0], params.origin[1] + shift[1], params.origin[2]};
    const int rc = moves ? QX_TABNOT_set_origin(note, moved) : 0;
    if (rc == 0) {
        char drawing[QX_NAME_BUFSIZE] = "";
        QX_OBJ_ask_name(params.drawing, drawing);
        char by[96];
        std::snprintf(by, sizeof by, "(%.3f, %.3f)", shift[0], shift[1]);
        std::string text =
            std::string(QX_MSG_translate("The hole report")) +
            (drawing[0] != '\0' ? std::string(" ") + QX_MSG_translate("on drawing") + " " + drawing
                                : std::string()) +
            " " + QX_MSG_translate("grew past its sheet's border or onto its title block") + ": ";
        if (moves) text += std::string(QX_MSG_translate("moved by")) + " " + by;
        if (!fits)
            text += std::string(moves ? ", " : "") +
                    QX_MSG_translate("its rows still reach past the border's foot");
        // Told as every other drafting warning is: the drafter sees it whatever part is displayed.
        uc1601(text.c_str(), 1);
    }
    return rc;
}

namespace {

// The host's update runs with any part at work: a report's objects and rows are made in its own
// part, which is at work while the update's method runs.
struct WorkPartHeld {
    tag_t previous = 0;
    int status = 0;
    explicit WorkPartHeld(tag_t part) { status = QX_ASSEM_set_work_part_quietly(part, &previous); }
    ~WorkPartHeld() {
        if (status == 0 && previous != 0) QX_ASSEM_set_work_part_quietly(previous, &previous);
    }
    WorkPartHeld(const WorkPartHeld&) = delete;
    WorkPartHeld& operator=(const WorkPartHeld&) = delete;
};

std::string report_object_name(tag_t object) {
    char name[QX_NAME_BUFSIZE] = "";
    if (object == 0 || QX_OBJ_ask_name(object, name) != 0) return "";
    return name;
}

// The plate a report lists the holes of: the part of its faces' body ("" when none is left).
std::string plate_name_of(const UdoData& t) {
    const int n = t.integer(kTableFaceCount);
    for (int i = TableLinks::kFirstFace; i < TableLinks::kFirstFace + n; ++i) {
        tag_t face = t.link(i), part = 0;
        if (!alive(face)) continue;
        if (QX_ASSEM_is_occurrence(face)) face = QX_ASSEM_ask_prototype_of_occ(face);
        if (PART_ask_part_of_object(face, &part) == 0 && part != 0) return ortz::part_simple_stem(part);
    }
    return "";
}

} // namespace

int update_table_for_host(tag_t table) {
    if (!alive(table)) return 0;
    tag_t part = 0;
    int status = PART_ask_part_of_object(table, &part);
    if (status == 0) {
        WorkPartHeld held(part);
        status = held.status;
        UdoData t(table);
        if (status == 0) status = t.status();
        if (status == 0) {
            // The quadrant's signs are turned on the sheets of the report's part, shown while that
            // is done.
            const int quadrant = t.integer(kTableQuadrant);
            const tag_t shown = QX_PART_ask_display_part();
            if (quadrant != 0 && shown != part) status = PART_set_displayed_part(part);
            if (status == 0) status = HOLE_REPORT_update_table(table, 0, 0, quadrant);
            if (quadrant != 0 && shown != part && shown != 0) PART_set_displayed_part(shown);
        }
    }
    if (status == 0) return 0;
    // Rows the update could not bring to the plate stay as they were: the drafter is told which
    // report no longer matches which plate, and what brings it back.
    UdoData t(table);
    const std::string plate = t.ok() ? plate_name_of(t) : "";
    const std::string drawing =
        t.ok() ? report_object_name(t.link(TableLinks{t.integer(kTableFaceCount)}.drawing())) : "";
    const std::string text = "The hole report" + (drawing.empty() ? "" : " on drawing " + drawing) +
                             " no longer matches its plate" + (plate.empty() ? "" : " " + plate) +
                             ": its update failed (" + ortz::fail_text(status) +
                             "). UPDATE it in the Hole Report dialog.";
    QX_UI_set_status(text.c_str());
    QX_LOG_write_error(status, "ortzcom_dr_hole_report_maintenance", text.c_str());
    return status;
}

int remeasure_hole(tag_t hole) {
    tag_t category = 0, table = 0;
    HOLE_REPORT_get_category_udo_of_hole_udo(hole, &category);
    if (category != 0) HOLE_REPORT_get_table_udo_of_category_udo(category, &table);
    if (table == 0 || !alive(hole)) return 0;
    tag_t part = 0;
    if (int rc = PART_ask_part_of_object(table, &part)) return rc;
    WorkPartHeld held(part);
    if (held.status != 0) return held.status;
    UdoData h(hole);
    if (!h.ok()) return h.status();
    // A row already taken out (the hole went, or was measured again under a new object) is done.
    if (!alive(h.link(h.num_links() - 1))) return 0;
    UdoData t(table);
    if (!t.ok()) return t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    const int n = t.integer(kTableFaceCount);
    const int k = h.integer(0);
    for (int i = 0; i <= k; ++i)
        if (!alive(h.link(i))) return HOLE_REPORT_delete_hole_row(table, category, hole);
    Record record;
    if (record_in_table(h.link(kHoleEdgeLink), t, prefs, record) != 0) {
        // Left as listed; the drafter is told that the report's UPDATE is wanted.
        QX_UI_set_status("A hole of a hole report could not be measured again: UPDATE the report");
        return 0;
    }
    UdoData c(category);
    if (!HOLE_REPORT_is_hole_type_changed(c.get(), &record.info) &&
        !HOLE_REPORT_is_hole_position_changed(h.get(), &record.info))
        return 0;
    const std::string left_text = c.string(0);
    // Out first, then in where it now belongs: a failure between leaves the hole missing, which
    // the report's UPDATE finds again as a new hole, never listed twice.
    int status = HOLE_REPORT_delete_hole_row(table, category, hole);
    if (status != 0) return status;
    {
        UdoData now(table);
        status = add_to_table(table, now, prefs, record, category, left_text);
    }
    // The rows as the report's own update writes them: from the stored positions, in its quadrant
    // (whose signs are turned on the sheets of the report's part, shown while that is done).
    UdoData now(table);
    const tag_t note = now.link(TableLinks::kNote);
    double before[4] = {0, 0, 0, 0};
    const bool placed = note != 0 && QX_TABNOT_ask_box(note, before) == 0;
    const std::string over = placed ? kq_dr_views_under_table(note) : std::string();
    int rc = HOLE_REPORT_update_with_origin_and_fit_string_change(table, now.link(TableLinks{n}.origin()),
                                                                  prefs.fit_attribute_title);
    if (status == 0) status = rc;
    if (now.integer(kTableQuadrant) != 0) {
        const tag_t shown = QX_PART_ask_display_part();
        if (shown != part) rc = PART_set_displayed_part(part);
        if (rc == 0) rc = KQ_HR_edit_hole_report(now.integer(kTableQuadrant), note);
        if (shown != part && shown != 0) PART_set_displayed_part(shown);
        if (status == 0) status = rc;
    }
    // A hole moved into a category of its own adds a heading row: the table stays on its sheet.
    if (placed) {
        rc = keep_grown_report_inside(note, before, over);
        if (status == 0) status = rc;
    }
    return status;
}

namespace {

// The faces a drafter means by a pick: a hole wall itself, or the faces of one of its edges.
std::vector<tag_t> walls_of_picks(const std::vector<tag_t>& picked) {
    std::vector<tag_t> walls;
    for (tag_t object : picked) {
        int type = 0, subtype = 0;
        if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) != 0 || type != QX_MODL_BODY_TYPE) continue;
        if (subtype == 2) {
            walls.push_back(object);
        } else if (subtype == 3) {
            std::vector<tag_t> faces;
            if (edge_faces(object, faces) == 0) walls.insert(walls.end(), faces.begin(), faces.end());
        }
    }
    return walls;
}

// A face or its prototype among the walls.
bool among_walls(tag_t face, const std::vector<tag_t>& walls) {
    const tag_t proto = QX_ASSEM_is_occurrence(face) ? QX_ASSEM_ask_prototype_of_occ(face) : 0;
    for (tag_t wall : walls) {
        const tag_t wall_proto = QX_ASSEM_is_occurrence(wall) ? QX_ASSEM_ask_prototype_of_occ(wall) : 0;
        if (wall == face || (proto != 0 && wall == proto) || (wall_proto != 0 && wall_proto == face))
            return true;
    }
    return false;
}

} // namespace

int add_picked_holes(tag_t table, const std::vector<tag_t>& picked, int* added) {
    *added = 0;
    const std::vector<tag_t> walls = walls_of_picks(picked);
    if (walls.empty()) return 0;
    UdoData t(table);
    if (!t.ok()) return t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    const int n = t.integer(kTableFaceCount);
    const tag_t drawing = t.link(TableLinks{n}.drawing());
    // The report's plate: the body of its faces.
    tag_t body = 0;
    for (int i = TableLinks::kFirstFace; i < TableLinks::kFirstFace + n && body == 0; ++i)
        if (alive(t.link(i))) QX_MODL_ask_face_body(t.link(i), &body);
    if (body == 0) return 0;
    int count = 0;
    tag_t* tags = nullptr;
    if (int rc = QX_MODL_ask_body_faces(body, &count, &tags)) return rc;
    const std::vector<tag_t> faces = take_tags(count, tags);

    // Every hole of the plate the report does not list yet, seen from the end a new report would
    // take it from, whatever side of the plate it opens on; the picked ones join the report.
    int status = 0;
    for (tag_t face : faces) {
        UdoData current(table);
        int found = 0;
        tag_t* edges = nullptr;
        if (HOLE_REPORT_get_new_hole_edges_in_face(current.get(), face, &prefs, &found, &edges) != 0)
            continue;
        for (tag_t edge : take_tags(found, edges)) {
            UdoData fresh(table);
            if (HOLE_REPORT_is_edge_in_table(fresh.get(), edge, drawing, &prefs)) continue;
            Record record;
            if (record_in_table(edge, fresh, prefs, record) != 0) continue;
            bool wanted = false;
            for (int f = 0; f < record.info.face_count && !wanted; ++f)
                wanted = among_walls(record.info.faces[f], walls);
            if (!wanted) continue;
            int rc = add_to_table(table, fresh, prefs, record);
            if (rc == 0)
                ++*added;
            else if (status == 0)
                status = rc;
        }
    }
    // The rows and the quadrant's signs as an update leaves them.
    if (*added > 0) {
        int rc = HOLE_REPORT_update_table(table, 0, 0, t.integer(kTableQuadrant));
        if (status == 0) status = rc;
    }
    return status;
}

} // namespace ortz::hr

#endif
