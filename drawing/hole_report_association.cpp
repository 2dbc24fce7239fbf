// The user-defined objects that keep a hole report associative: the table, category, hole and note
// classes, their registration, the preferences a table keeps, the lookups between them, and the
// methods the host calls when something they link is deleted or changed.
#include "core/host_session.h"
#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"

#include "core/text_copy.h"
#include "drawing/hole_report_text_library.h"
#include "drawing/hole_report_udo.h"
#include "qx/assemblies.h"
#include "qx/drafting.h"
#include "qx/kq_hole.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tabnote.h"
#include "qx/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace ortz::hr;

namespace {

constexpr const char* kModule = "ortzcom_dr_hole_report_association_udo";
constexpr int kFaceCount = 1;
constexpr int kCategoryCount = 9;

struct ClassIds {
    unsigned int table = 0, hole = 0, note = 0;
};

ClassIds& class_ids() {
    static ClassIds ids;
    return ids;
}

int init_class(unsigned int& id, const char* name, UDOBJ_method_t update, UDOBJ_method_t remove) {
    // A kept id stands as long as the host's session knows the class under it.
    unsigned int known = 0;
    if (id != 0 && UDOBJ_ask_class_id_of_name(name, &known) == 0 && known == id) return 0;
    id = 0;
    unsigned int made = 0;
    if (int rc = UDOBJ_create_class(name, name, &made)) return rc;
    if (update != nullptr) {
        if (int rc = UDOBJ_register_method(made, UDOBJ_UPDATE_METHOD, update)) return rc;
    }
    if (int rc = UDOBJ_register_method(made, UDOBJ_DELETE_METHOD, remove)) return rc;
    id = made;
    return 0;
}

// Hands an object to the update for deletion; a refusal goes to the error log.
void log_delete(tag_t object) {
    if (object == 0) return;
    if (int rc = UPDATE_log_entity_to_delete(object))
        QX_LOG_write_error(rc, kModule, "object not handed for deletion");
}

// The category object and every hole it links go to the update.
void log_category_with_holes(tag_t category) {
    UdoData data(category);
    if (data.ok()) {
        for (int i = 1; i < data.num_links(); ++i)
            log_delete(data.link(i));
    }
    log_delete(category);
}

std::vector<int> ints_of(const UdoData& data) {
    std::vector<int> out;
    for (int i = 0; i < data.num_ints(); ++i)
        out.push_back(data.integer(i));
    return out;
}

// Every object of a class in the part that owns `object`, in creation order.
std::vector<tag_t> objects_of_class(tag_t object, unsigned int class_id) {
    std::vector<tag_t> out;
    tag_t part = 0;
    if (class_id == 0 || PART_ask_part_of_object(object, &part) != 0) return out;
    tag_t udo = 0;
    while (UDOBJ_cycle_udos_by_class(part, class_id, &udo) == 0 && udo != 0)
        out.push_back(udo);
    return out;
}

// A row still in its table.
bool row_alive(tag_t row) {
    return row != 0 && QX_OBJ_ask_status(row) == QX_OBJ_ALIVE;
}

using Session = ortz::HostSession;

#ifndef ORTZ_LEGACY_BUILD
// A method that writes rows in a session where no hole report command ran yet first prepares the
// host's report preferences and default hole descriptions as the command entry does, so that the
// headers it writes carry the same descriptions as the report's own.
void prepare_report_texts() {
    int has = 0, ints[7] = {};
    double tolerances[2] = {};
    char fit[133] = "";
    if (QX_KQ_ask_hole_report_prefs(&has, &ints[0], &ints[1], &ints[2], &tolerances[0], &tolerances[1],
                                    &ints[3], &ints[4], &ints[5], &ints[6], fit) != 0 ||
        has)
        return;
    kq_hr_init_hole_report_prefs();
    kq_hr_load_default_hole_descriptions();
}
#endif

#ifdef ORTZ_LEGACY_BUILD
// The notices of reports that do not follow their plates.
constexpr const char* kNoticeClass = "HOLE_REPORT_UNFOLLOWED_NOTICE_UDO";
unsigned int& notice_class() {
    static unsigned int id = 0;
    return id;
}

// The name of the part a face belongs to (its prototype's part for an occurrence).
std::string plate_name(tag_t face) {
    tag_t part = 0;
    const tag_t proto = QX_ASSEM_ask_prototype_of_occ(face);
    char name[QX_FSPEC_BUFSIZE] = "";
    if (QX_OBJ_ask_owning_part(proto != 0 ? proto : face, &part) == 0 && part != 0)
        QX_PART_ask_simple_name(part, name);
    return name;
}

// What a notice watches of the faces it links (the face the report was made from and the walls of
// the holes it lists), in a few sums that any hole cut, taken out, moved, resized or made deeper
// changes: the faces still there, their radii, their boxes, and their edges (count, and their
// points and radii). Squares, so that a box or a circle grown evenly on both sides changes them too;
// a face gone counts as nothing (the host takes the link to it out once it told of it).
constexpr int kShapeSums = 5;
std::array<double, kShapeSums> watched_shape(const UdoData& data) {
    std::array<double, kShapeSums> sums{};
    for (int i = 0; i < data.num_links(); ++i) {
        if (data.link_type(i) != 3) continue;
        const tag_t face = data.link(i);
        int type = 0, sense = 0;
        double point[3], direction[3], box[6], radius = 0, radius2 = 0;
        if (face == 0 || QX_OBJ_ask_status(face) != QX_OBJ_ALIVE ||
            QX_MODL_ask_face_data(face, &type, point, direction, box, &radius, &radius2, &sense) != 0)
            continue;
        sums[0] += 1;
        sums[1] += radius;
        for (double b : box)
            sums[2] += b * b;
        int n = 0;
        tag_t* edges = nullptr;
        if (QX_MODL_ask_face_edges(face, &n, &edges) != 0) continue;
        sums[3] += n;
        for (int k = 0; k < n; ++k) {
            double at[3], tangent[3], normal[3], r = 0;
            if (QX_MODL_ask_curve_props(edges[k], 0.0, at, tangent, normal, &r) == 0)
                sums[4] += at[0] * at[0] + at[1] * at[1] + at[2] * at[2] + r;
        }
        QX_free(edges);
    }
    return sums;
}

// Tells once for each change of the holes: the sums the notice keeps are those it last told of.
void tell_if_holes_changed(tag_t notice, tag_t face) {
    UdoData data(notice);
    if (!data.ok()) return;
    const std::array<double, kShapeSums> now = watched_shape(data);
    bool same = data.num_doubles() == kShapeSums;
    for (int i = 0; same && i < kShapeSums; ++i)
        same = std::fabs(data.real(i) - now[i]) <= 1e-9 * std::max(1.0, std::fabs(now[i]));
    if (same) return;
    if (data.num_doubles() == kShapeSums)
        UDOBJ_edit_doubles_legacy(notice, 0, kShapeSums, now.data());
    else
        UDOBJ_add_doubles_legacy(notice, 0, kShapeSums, now.data());
    std::string plate;
    for (int i = 0; plate.empty() && i < data.num_links(); ++i)
        if (data.link_type(i) == 3 && QX_OBJ_ask_status(data.link(i)) == QX_OBJ_ALIVE)
            plate = plate_name(data.link(i));
    if (plate.empty() && face != 0) plate = plate_name(face);
    const std::string text = std::string("The holes of ") + plate +
                             " changed: its hole report does not follow them in this build and still "
                             "lists them as they were when it was made. Make the report again to list "
                             "them as they are now.";
    uc1601(text.c_str(), 1);
}

// A face of a report changed in a model update: its rows are those of when it was made.
void notice_update_cb(tag_t notice, QX_UDOBJ_link_t* link) {
    if (link == nullptr || link->link_type != 3) return;
    tell_if_holes_changed(notice, link->assoc_tag);
}

// The report deleted: its notice goes with it. A hole taken out of the plate is a change of its holes.
void notice_delete_cb(tag_t notice, QX_UDOBJ_link_t* link) {
    if (link != nullptr && link->link_type == 1) log_delete(notice);
    if (link != nullptr && link->link_type == 3) tell_if_holes_changed(notice, 0);
}
#endif

} // namespace

extern "C" {

#ifdef ORTZ_LEGACY_BUILD
int HOLE_REPORT_notice_unfollowed_report(tag_t note, tag_t face, int n_edges, const tag_t* edges) {
    const std::string text = std::string("This hole report of ") + plate_name(face) +
                             " does not follow the model in this build: when its holes are cut, moved "
                             "or removed, its rows stay as they are now. Make it again then.";
    uc1601(text.c_str(), 1);
    if (int rc = HOLE_REPORT_init_notice_class()) return rc;
    tag_t notice = 0;
    if (int rc = UDOBJ_create_udo(notice_class(), &notice)) return rc;
    // The report, the face it was made from and the walls of the holes it lists.
    std::vector<QX_UDOBJ_link_t> links;
    if (note != 0) links.push_back({1, note, 0});
    std::vector<tag_t> faces{face};
    for (int i = 0; i < n_edges && edges != nullptr; ++i) {
        int n = 0;
        tag_t* walls = nullptr;
        if (QX_MODL_ask_edge_faces(edges[i], &n, &walls) != 0) continue;
        for (int k = 0; k < n; ++k)
            if (std::find(faces.begin(), faces.end(), walls[k]) == faces.end()) faces.push_back(walls[k]);
        QX_free(walls);
    }
    for (tag_t f : faces)
        if (f != 0) links.push_back({3, f, 0});
    if (int rc = UDOBJ_add_links(notice, static_cast<int>(links.size()), links.data())) return rc;
    // What it now watches: a change of it is told once.
    UdoData data(notice);
    if (!data.ok()) return data.status();
    const std::array<double, kShapeSums> now = watched_shape(data);
    return UDOBJ_add_doubles_legacy(notice, 0, kShapeSums, now.data());
}

int HOLE_REPORT_init_notice_class(void) {
    return init_class(notice_class(), kNoticeClass, notice_update_cb, notice_delete_cb);
}
#endif

int HOLE_REPORT_init_table_udo_class(void) {
#ifdef ORTZ_LEGACY_BUILD
    return init_class(class_ids().table, "HOLE_REPORT_TABLE_UDO", nullptr, HOLE_REPORT_table_udo_delete_cb);
#else
    // A table is brought up to its plate when the update makes one of its faces of another shape:
    // holes cut into the plate, taken out of it or cut again are found as the report's UPDATE finds
    // them.
    return init_class(class_ids().table, "HOLE_REPORT_TABLE_UDO", HOLE_REPORT_table_udo_update_cb,
                      HOLE_REPORT_table_udo_delete_cb);
#endif
}

int HOLE_REPORT_init_hole_udo_class(void) {
#ifdef ORTZ_LEGACY_BUILD
    return init_class(class_ids().hole, "HOLE_REPORT_HOLE_UDO", nullptr, HOLE_REPORT_hole_udo_delete_cb);
#else
    // A hole is measured again when the update makes its edge or a face of it elsewhere or anew.
    return init_class(class_ids().hole, "HOLE_REPORT_HOLE_UDO", HOLE_REPORT_hole_udo_update_cb,
                      HOLE_REPORT_hole_udo_delete_cb);
#endif
}

int HOLE_REPORT_init_note_udo_class(void) {
    return init_class(class_ids().note, "HOLE_REPORT_NOTE_UDO", HOLE_REPORT_note_udo_update_cb,
                      HOLE_REPORT_note_udo_delete_cb);
}

int HOLE_REPORT_ask_table_udo_class_id(unsigned int* class_id) {
    *class_id = class_ids().table;
    return 0;
}

int HOLE_REPORT_ask_hole_udo_class_id(unsigned int* class_id) {
    *class_id = class_ids().hole;
    return 0;
}

int HOLE_REPORT_ask_note_udo_class_id(unsigned int* class_id) {
    *class_id = class_ids().note;
    return 0;
}

int HOLE_REPORT_ask_category_udo_class_id(unsigned int* class_id) {
    *class_id = 0;
    const char* name = "HOLE_REPORT_INTERNAL_CATEGORY_UDO";
    if (int rc = UDOBJ_ask_class_id_of_name(name, class_id)) return rc;
    if (*class_id != 0) return 0;
    return UDOBJ_create_class(name, name, class_id);
}

void HOLE_REPORT_get_hole_prefs(const QX_UDOBJ_all_data_t* d, KQ_HT_hole_prefs_t* prefs) {
    *prefs = KQ_HT_hole_prefs_t{};
    auto integer = [d](int i) { return i < d->num_ints ? d->ints[i] : 0; };
    auto real = [d](int i) { return i < d->num_doubles ? d->doubles[i] : 0.0; };
    prefs->category_id_style = integer(2);
    prefs->category_decimal_places = integer(3);
    prefs->category_sort = integer(4);
    prefs->diameter_tolerance = real(0);
    prefs->depth_tolerance = real(1);
    prefs->hole_id_style = integer(5);
    prefs->enclosure = integer(6);
    prefs->hole_decimal_places = integer(7);
    prefs->hole_sort = integer(8);
    if (d->num_strings > 0 && d->strings[0] != nullptr)
        ortz::copy_text(prefs->fit_attribute_title, d->strings[0]);
}

int HOLE_REPORT_get_category_udo_of_hole_udo(tag_t hole, tag_t* category) {
    *category = 0;
    unsigned int class_id = 0;
    if (HOLE_REPORT_ask_category_udo_class_id(&class_id) != 0) return 0;
    for (tag_t candidate : objects_of_class(hole, class_id)) {
        UdoData data(candidate);
        for (int i = 1; i < data.num_links(); ++i) {
            if (data.link(i) == hole) {
                *category = candidate;
                return 0;
            }
        }
    }
    return 0;
}

int HOLE_REPORT_get_table_udo_of_category_udo(tag_t category, tag_t* table) {
    *table = 0;
    for (tag_t candidate : objects_of_class(category, class_ids().table)) {
        UdoData data(candidate);
        int c = data.integer(kCategoryCount);
        for (int i = data.num_links() - 1; i >= 0 && i >= data.num_links() - c; --i) {
            if (data.link(i) == category) {
                *table = candidate;
                return 0;
            }
        }
    }
    return 0;
}

void HOLE_REPORT_table_udo_delete_cb(tag_t table, QX_UDOBJ_link_t* link) {
    if (link == nullptr) return;
    UdoData t(table);
    if (!t.ok()) return;
    const tag_t dead = link->assoc_tag;
    const int n = t.integer(kFaceCount), c = t.integer(kCategoryCount);

    // The tabular note went: the report's objects go with it.
    const TableLinks at{n};
    if (t.link_type(TableLinks::kNote) == 1 && t.link(TableLinks::kNote) == dead) {
        for (int p = at.last_category(c); p >= at.first_category(); --p)
            log_category_with_holes(t.link(p));
        log_delete(table);
        return;
    }

    std::vector<int> ints = ints_of(t);
    int faces_gone = 0;
    for (int p = TableLinks::kFirstFace; p < TableLinks::kFirstFace + n; ++p)
        faces_gone += t.link(p) == dead ? 1 : 0;
    if (faces_gone > 0) {
        ints[kFaceCount] -= faces_gone;
        UDOBJ_edit_integers(table, static_cast<int>(ints.size()), ints.data());
        return;
    }

    // The host takes the dead link away after this method, so positions are counted as they stand.
    if (dead == t.link(at.view()) || dead == t.link(at.origin()) || dead == t.link(at.drawing())) {
        for (int p = at.last_category(c); p >= at.first_category(); --p)
            log_category_with_holes(t.link(p));
        log_delete(table);
        QX_UI_set_status(
            "The hole report lost its view, ordinate origin or drawing and is no longer associative");
        return;
    }

    bool changed = false;
    for (int p = at.first_category(); p <= at.last_category(c); ++p) {
        if (t.link(p) != dead) continue;
        ints[kCategoryCount] -= 1;
        changed = true;
        UdoData category(dead);
        for (int i = kCategoryFirstHoleLink; i < category.num_links(); ++i)
            log_delete(category.link(i));
    }
    if (changed) UDOBJ_edit_integers(table, static_cast<int>(ints.size()), ints.data());
}

void HOLE_REPORT_hole_udo_delete_cb(tag_t hole, QX_UDOBJ_link_t*) {
    tag_t category = 0, table = 0;
    HOLE_REPORT_get_category_udo_of_hole_udo(hole, &category);
    if (category == 0) return;
    HOLE_REPORT_get_table_udo_of_category_udo(category, &table);
    if (table == 0) return;
#ifndef ORTZ_LEGACY_BUILD
    prepare_report_texts();
#endif
    HOLE_REPORT_delete_hole_row(table, category, hole);
}

#ifndef ORTZ_LEGACY_BUILD
void HOLE_REPORT_hole_udo_update_cb(tag_t hole, QX_UDOBJ_link_t*) {
    Session session;
    if (session.status() != 0) return;
    prepare_report_texts();
    ortz::hr::remeasure_hole(hole);
}

void HOLE_REPORT_table_udo_update_cb(tag_t table, QX_UDOBJ_link_t*) {
    Session session;
    if (session.status() != 0) return;
    prepare_report_texts();
    ortz::hr::update_table_for_host(table);
}
#endif

void HOLE_REPORT_note_udo_update_cb(tag_t note_object, QX_UDOBJ_link_t*) {
    Session session;
    if (session.status() != 0) return;
    UdoData data(note_object);
    if (!data.ok()) return;
    KQ_HR_note_t record{};
    record.section = data.link(1);
    record.view = data.link(0);
    int part_units = data.integer(0), drawing_units = data.integer(1);
    for (int i = 2; i < data.num_links(); ++i)
        log_delete(data.link(i));
    log_delete(note_object);
#ifdef ORTZ_LEGACY_BUILD
    (void)part_units;
    (void)drawing_units;
    KQ_HR_ACN_create_notes(&record);
#else
    KQ_HR_ACN_create_notes(&record, part_units, drawing_units);
#endif
}

void HOLE_REPORT_note_udo_delete_cb(tag_t note_object, QX_UDOBJ_link_t* link) {
    Session session;
    if (session.status() != 0 || link == nullptr) return;
    UdoData data(note_object);
    if (!data.ok()) return;
    if (link->assoc_tag != data.link(0) && link->assoc_tag != data.link(1)) return;
    log_delete(note_object);
    for (int i = 2; i < data.num_links(); ++i)
        log_delete(data.link(i));
}

void HOLE_REPORT_ask_category_info(const QX_UDOBJ_all_data_t* d, KQ_HT_hole_category_info_t* info) {
    *info = KQ_HT_hole_category_info_t{};
    auto real = [d](int i) { return i < d->num_doubles ? d->doubles[i] : 0.0; };
    info->main_diameter = real(0);
    info->main_depth = real(1);
    info->thread_length = real(2);
    info->sub_hole_diameter = real(3);
    info->sub_hole_depth = real(4);
    info->tap_hole_diameter = real(5);
    if (d->num_strings > 0 && d->strings[0] != nullptr) ortz::copy_text(info->type, d->strings[0]);
}

int HOLE_REPORT_ask_hole_index_in_category(tag_t hole, const QX_UDOBJ_all_data_t* d) {
    if (d->num_links <= 1) return 1;
    for (int i = 1; i < d->num_links; ++i) {
        if (d->links[i].assoc_tag == hole) return i;
    }
    return d->num_links;
}

int HOLE_REPORT_set_hole_id_cell(tag_t row, int hole_number, int hole_count,
                                 const KQ_HT_hole_prefs_t* prefs) {
    const KQ_HR_text_functions_t* fn = HOLE_REPORT_ask_text_functions();
    if (fn->hole_id_text == nullptr) return QX_DRAFT_ERR_NO_LIBRARY;
    char text[133] = "";
    if (int rc = fn->hole_id_text(0, hole_number, hole_count, prefs, text)) return rc;
    tag_t cell = 0;
    if (int rc = QX_KQ_tabnote_ask_ith_cell(row, 0, &cell)) return rc;
    if (int rc = QX_TABNOT_set_cell_text(cell, text)) return rc;
    return QX_TABNOT_mark_changed(cell);
}

int HOLE_REPORT_refresh_category_header(tag_t header_row, int category, int category2, int hole_count,
                                        const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                        const KQ_HT_hole_prefs_t* prefs) {
    const KQ_HR_text_functions_t* fn = HOLE_REPORT_ask_text_functions();
    if (fn->cell_text == nullptr) return QX_DRAFT_ERR_NO_LIBRARY;
    tag_t cell = 0;
    if (int rc = QX_KQ_tabnote_ask_ith_cell(header_row, 0, &cell)) return rc;
    char* text = nullptr;
    if (int rc = fn->cell_text(cell, category, category2, hole_count, info, drawing, prefs, &text)) return rc;
    int rc = QX_TABNOT_set_cell_text(cell, text != nullptr ? text : "");
    QX_free(text);
    if (rc == 0) rc = QX_TABNOT_mark_changed(cell);
    return rc;
}

int HOLE_REPORT_delete_hole_row(tag_t table, tag_t category, tag_t hole) {
    // Each step is checked before the next, so that a failure leaves what a later pass needs to
    // finish the removal: the hole stays linked until its row is gone, the category until its
    // header row is gone.
    UdoData c(category);
    if (!c.ok() || c.link_type(kCategoryHeaderLink) != 1) return c.status();
    TextLibrary texts;
    if (texts.status() != 0) return texts.status();
    const tag_t header = c.link(kCategoryHeaderLink);
    const int m = c.num_links() - 1;
    const int p = HOLE_REPORT_ask_hole_index_in_category(hole, c.get());
    UdoData t(table);
    if (!t.ok()) return t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    tag_t note = 0;
    int header_index = 0;
    QX_TABNOT_ask_row_index(header, &note, &header_index);
    UdoData h(hole);
    if (!h.ok()) return h.status();
    const tag_t row = h.link(h.num_links() - 1);
    const bool last_hole = m <= 1;
    if (!last_hole) {
        KQ_HT_hole_category_info_t info{};
        HOLE_REPORT_ask_category_info(c.get(), &info);
        const TableLinks at{t.integer(kFaceCount)};
        if (int rc = HOLE_REPORT_refresh_category_header(header, c.integer(0), c.integer(1), m - 1, &info,
                                                         t.link(at.drawing()), &prefs))
            return rc;
        // The other holes take the new count; those after this one move up a number.
        for (int q = 1; q <= m; ++q) {
            if (q == p) continue;
            UdoData other(c.link(q));
            tag_t other_row = other.link(other.num_links() - 1);
            if (!row_alive(other_row)) continue;
            if (int rc = HOLE_REPORT_set_hole_id_cell(other_row, q < p ? q : q - 1, m - 1, &prefs)) return rc;
        }
    }
    if (row_alive(row)) {
        if (int rc = QX_TABNOT_remove_row(row)) return rc;
    }
    if (last_hole) {
        if (row_alive(header)) {
            if (int rc = QX_TABNOT_remove_row(header)) return rc;
        }
        QX_UDOBJ_link_t to_category{4, category, 0};
        bool linked = false;
        for (int i = 0; i < t.num_links() && !linked; ++i)
            linked = t.link(i) == category && t.link_type(i) == 4;
        if (linked) {
            if (int rc = UDOBJ_delete_link(table, &to_category)) return rc;
            std::vector<int> ints = ints_of(t);
            if (kCategoryCount < static_cast<int>(ints.size())) {
                ints[kCategoryCount] -= 1;
                if (int rc = UDOBJ_edit_integers(table, static_cast<int>(ints.size()), ints.data())) {
                    UDOBJ_add_links(table, 1, &to_category);
                    return rc;
                }
            }
        }
        log_delete(category);
    } else {
        QX_UDOBJ_link_t to_hole{4, hole, 0};
        if (int rc = UDOBJ_delete_link(category, &to_hole)) return rc;
    }
    log_delete(hole);
    if (last_hole) reletter_categories(table);
    if (note != 0) QX_TABNOT_mark_changed(note);
    return 0;
}

} // extern "C"

namespace ortz::hr {

int reletter_categories(tag_t table) {
    UdoData t(table);
    if (!t.ok()) return t.status();
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(t.get(), &prefs);
    const int n = t.integer(kFaceCount), c = t.integer(kCategoryCount);
    int number = 0;
    const TableLinks at{n};
    for (int i = at.first_category(); i < t.num_links() && number < c; ++i) {
        if (t.link_type(i) != 4) continue;
        const tag_t category = t.link(i);
        UdoData cat(category);
        if (!cat.ok()) return cat.status(); // nothing written: the count stays whole
        ++number;
        if (cat.integer(0) == number && cat.integer(1) == number) continue;
        const int numbers[2] = {number, number};
        if (int rc = UDOBJ_set_integers(category, 2, numbers)) return rc;
        KQ_HT_hole_category_info_t info{};
        HOLE_REPORT_ask_category_info(cat.get(), &info);
        if (row_alive(cat.link(kCategoryHeaderLink))) {
            if (int rc = HOLE_REPORT_refresh_category_header(cat.link(kCategoryHeaderLink), number, number,
                                                             cat.num_links() - 1, &info, t.link(at.drawing()),
                                                             &prefs))
                return rc;
        }
    }
    std::vector<int> ints = ints_of(t);
    if (static_cast<int>(ints.size()) <= kCategoryCount + 1) ints.resize(kCategoryCount + 2, 0);
    ints[kCategoryCount + 1] = number;
    ints[kCategoryCount] = number;
    return UDOBJ_set_integers(table, static_cast<int>(ints.size()), ints.data());
}

} // namespace ortz::hr
