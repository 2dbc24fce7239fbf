// Creating a hole report: the plate's hole edges as seen in a member view, every hole recognised and
// numbered, the table the host builds from a template and the rows, the chosen quadrant, the report
// attributes, and the association objects made from the host's record of the new table. Also the
// plate's top planar face and positions in drawing units from an ordinate origin.
#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "drawing/drafting_internal.h"
#include "drawing/hole_report_topology.h"
#include "drawing/hole_report_udo.h"
#include "ortzcomint/drafting.h"
#include "ortzshare/datafile.h"
#include "ortzshare/services.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ortz::hr;

namespace {

// The object type KQ_HR_get_top_planar_face cycles through to find the part's reference sets, each
// of which it then reads with QX_ASSEM_ask_ref_set_data.
constexpr int kRefsetType = 64;

// Two records have the same size when each of the six size fields differs by at most kSizeTol.
// Type, fit and position are not compared, so holes at different places can still match.
// kq_hr_number_duplicate_type uses this to decide whether a later hole shares an earlier hole's
// label or gets a number of its own.
bool sizes_equal(const KQ_DR_HR_hole_info_t& a, const KQ_DR_HR_hole_info_t& b) {
    // Both arrays list the fields in the same order, so index i pairs a field of a with the same
    // field of b.
    const double x[6] = {a.main_diameter,     a.main_depth,        a.thread_length,
                         a.tap_hole_diameter, a.sub_hole_diameter, a.sub_hole_depth};
    const double y[6] = {b.main_diameter,     b.main_depth,        b.thread_length,
                         b.tap_hole_diameter, b.sub_hole_diameter, b.sub_hole_depth};
    for (int i = 0; i < 6; ++i) {
        // A difference of exactly kSizeTol still counts as equal. Only a larger one, on any field,
        // ends the comparison.
        if (std::fabs(x[i] - y[i]) > kSizeTol) return false;
    }
    return true;
}

// The drafting display state as it was, put back on every way out.
class DisplayStateGuard {
public:
    // known_ is set only when the read succeeds, so the destructor never writes back a value that
    // was never read.
    int ask() {
        int rc = QX_DRAW_ask_display_state(&saved_);
        known_ = rc == 0;
        return rc;
    }
    int saved() const { return saved_; }
    // changed_ is set only by a successful call to a state other than the saved one. Setting the
    // saved state again, or a failing call, clears it, and the destructor then leaves the display
    // alone.
    int set(int state) {
        int rc = QX_DRAW_set_display_state(state);
        changed_ = rc == 0 && state != saved_;
        return rc;
    }
    // Restores the saved state only when it was read and a different one was set. The restore's
    // own status is not looked at.
    ~DisplayStateGuard() {
        if (known_ && changed_) QX_DRAW_set_display_state(saved_);
    }

private:
    int saved_ = 0;
    bool known_ = false, changed_ = false;
};

// Records with their face arrays, freed on every way out.
struct Records {
    // Each record's faces array goes to QX_free when the records go, so every record in the list
    // must own its array and no array may be shared by two records.
    std::vector<KQ_DR_HR_hole_info_t> list;
    ~Records() {
        for (KQ_DR_HR_hole_info_t& r : list)
            QX_free(r.faces);
    }
};

// Adds one link of the given link type to the object, with the link's third field always 0, and
// returns the host's status.
int add_link(tag_t udo, int type, tag_t object) {
    QX_UDOBJ_link_t link{type, object, 0};
    return UDOBJ_add_links(udo, 1, &link);
}

// Declared here because the extern "C" entry kq_hr_collect_hole_edges, defined before the body,
// calls it.
int collect_hole_edges(int dialog_id, tag_t table_object, tag_t view, tag_t face, int* count, tag_t** edges);

} // namespace

extern "C" {

// Returns the number after the text's last '-' when the text ends in that '-' and a run of digits:
// "M6-12" gives 12. It gives 0 for null, for text with no trailing digits ("M6-"), for text that
// is all digits ("12") and for digits not preceded by '-' ("A_3").
int get_end_num_of_string(const char* text) {
    if (text == nullptr) return 0;
    size_t n = std::strlen(text), i = n;
    // i stops at the first digit of the trailing run, or stays at n when the text does not end in
    // a digit.
    while (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1])))
        --i;
    if (i == n || i == 0 || text[i - 1] != '-') return 0;
    // A number too large for an int (a thread callout can end in any digits) counts as the largest
    // that can still be raised by one.
    errno = 0;
    long long value = std::strtoll(text + i, nullptr, 10);
    // strtoll sets ERANGE past the long long range, and any value above INT_MAX - 1 comes back as
    // INT_MAX - 1, so the caller's highest + 1 still fits in an int. Example: "T-99999999999"
    // gives INT_MAX - 1.
    if (errno == ERANGE || value > INT_MAX - 1) return INT_MAX - 1;
    return static_cast<int>(value);
}

// Rewrites records[index].type in place and always returns 0; index must lie within records.
// Example: type "TAP" with count 3 builds "TAP-2" and hands it to the counter once. Count 1 builds
// "TAP-" and counts it once, and count 0 leaves "TAP-" as it is.
int kq_hr_append_type_number(int index, int count, KQ_DR_HR_hole_info_t* records) {
    // "<type>-" whose trailing number (none: 0) is counted up `count` times by the drawing names'
    // counter. Counting n + 1 times from none is counting once from n, so the text starts at n.
    std::string text = std::string(records[index].type) + "-";
    if (count > 1) text += std::to_string(count - 1);
    char name[KQ_DR_NAME_BUFSIZE];
    ortz::copy_text(name, sizeof name, text);
    if (count > 0) {
        char next[KQ_DR_NAME_BUFSIZE];
        // The counter writes into next, which is copied back over name and then into the record's
        // type buffer.
        KQ_DR_increment_number_in_drawing_name(name, next);
        ortz::copy_text(name, sizeof name, std::string(next));
    }
    ortz::copy_text(records[index].type, std::string(name));
    return 0;
}

// Labels record index against records 0..index-1 only. The caller numbers records from 0 upward,
// so every earlier record already carries its final label when a later one is looked at.
int kq_hr_number_duplicate_type(int index, KQ_DR_HR_hole_info_t* records) {
    KQ_DR_HR_hole_info_t& a = records[index];
    // An earlier record of the same type and the same sizes lends its whole label, number
    // included, so same-sized holes share one label.
    for (int b = 0; b < index; ++b) {
        if (sizes_equal(records[b], a) && ortz::hr::same_hole_type(records[b].type, a.type)) {
            ortz::copy_text(a.type, std::string(records[b].type));
            return 0;
        }
    }
    // Otherwise the label goes one past the highest trailing number among earlier records of the
    // same type but other sizes. Example: earlier labels with no number (0) and ending in 2 give
    // highest 2, and kq_hr_append_type_number gets 3.
    bool any = false;
    int highest = 0;
    for (int b = 0; b < index; ++b) {
        if (!ortz::hr::same_hole_type(records[b].type, a.type) || sizes_equal(records[b], a)) continue;
        any = true;
        highest = std::max(highest, get_end_num_of_string(records[b].type));
    }
    // With no earlier record of the type, the label is left as it is, so the first hole of a type
    // carries no number.
    if (any) kq_hr_append_type_number(index, highest + 1, records);
    return 0;
}

// Example: an inch work part with display state 2 asks for "hole_report_dwg_in.prt", and any other
// units with another state ask for "hole_report_model_mm.prt". Every unit code other than inch
// picks the mm name.
int kq_hr_ask_template_path(tag_t work_part, char* path, int size) {
    int units = 0, state = 0;
    // Either failing host read ends the call with its status before any name is built.
    if (int rc = QX_PART_ask_units(work_part, &units)) return rc;
    if (int rc = QX_DRAW_ask_display_state(&state)) return rc;
    std::string name = std::string("hole_report_") + (state == 2 ? "dwg" : "model") + "_" +
                       (units == QX_PART_UNITS_INCH ? "in" : "mm") + ".prt";
    // The template file in the "hole_report" folder of the drafting tree: english first, then metric.
    char full[KQ_DR_FILE_BUFSIZE] = "";
    // The lookup's failure status is passed back unchanged; the caller's path is not touched on
    // that return.
    if (int rc = KQ_DR_get_full_path_name(name.c_str(), "hole_report", full)) return rc;
    // A path longer than the caller's buffer is refused with a message, never cut.
    if (size <= 0 || !ortz::copy_whole_path(path, static_cast<std::size_t>(size), full))
        return QX_ERR_FILE_SPEC_TOO_LONG;
    return 0;
}

// Finds, within object's owning part, the occurrence of entity's prototype, so a link made from
// object points into object's own part. Returns 0 when a part cannot be read, when entity already
// belongs to object's part, when the occurrences cannot be listed or when none holds the
// prototype. Callers then use entity as it is.
tag_t kq_hr_ask_occurrence_in_part(tag_t object, tag_t entity) {
    tag_t object_part = 0, entity_part = 0;
    if (QX_OBJ_ask_owning_part(object, &object_part) != 0) return 0;
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(entity);
    // An entity that is not an occurrence is its own prototype.
    if (proto == 0) proto = entity;
    if (QX_OBJ_ask_owning_part(proto, &entity_part) != 0 || entity_part == object_part) return 0;
    int n = 0;
    tag_t* occs = nullptr;
    // These are the occurrences of entity's part inside object's part. Each is asked in turn, and
    // the first match ends the search.
    if (QX_ASSEM_ask_occs_of_part(object_part, entity_part, &n, &occs) != 0) return 0;
    tag_t found = 0;
    for (int i = 0; i < n && found == 0; ++i)
        found = QX_ASSEM_find_occurrence(occs[i], proto);
    QX_free(occs);
    return found;
}

// Overwrites position (model coordinates) with its place relative to the ordinate origin, in
// drawing units at the view's scale. No host status is checked and it always returns 0. Example
// with no unit difference: mapped (120, 80), origin (20, 30), model z 10 and scale 2 give (50, 25,
// 5).
int KQ_HR_get_coords_in_draw_units_from_position(tag_t view, tag_t origin, tag_t drawing,
                                                 double position[3]) {
    double o[3] = {0, 0, 0}, mapped[2] = {0, 0};
    ANN_ask_origin(origin, o);
    QX_VIEW_map_model_to_drawing(view, position, mapped);
    // z stays the model's, since mapping gives only x and y. It is still converted and divided by
    // the scale with the others.
    double p[3] = {mapped[0], mapped[1], position[2]};
    int work_units = 0;
    QX_PART_ask_units(CONTEXT_ask_work_part(), &work_units);
    QX_DRAW_info_t info{};
    QX_DRAW_ask_drawing_info(drawing, &info);
    // differ is set when the drawing's unit code is not the one this line pairs with the work
    // part's units. Only then are values converted.
    const bool differ = (work_units == QX_PART_UNITS_INCH ? 2 : 1) != info.units;
    const bool metric = work_units != QX_PART_UNITS_INCH;
    // The host maps into drawing coordinates in the drawing's units, and the origin lies on the
    // drawing too: both go into the work part's units before one is taken from the other.
    if (differ) {
        for (double& v : p)
            v *= metric ? kInToMm : kMmToIn;
        for (double& v : o)
            v *= metric ? kInToMm : kMmToIn;
    }
    // Only x and y are measured from the origin. The origin's z is converted but never subtracted.
    p[0] -= o[0];
    p[1] -= o[1];
    double scale = 1;
    QX_VIEW_ask_scale(view, &scale);
    // A zero scale would divide by zero, so it is taken as 1.
    if (scale == 0) scale = 1;
    for (double& v : p)
        v /= scale;
    // This conversion is the inverse of the first, so a result moved into the work part's units
    // returns to the drawing's.
    if (differ) {
        for (double& v : p)
            v *= metric ? kMmToIn : kInToMm;
    }
    std::copy(p, p + 3, position);
    return 0;
}

namespace {

// A report's table section goes by a name of its own ("HOLE_REPORT_1", "HOLE_REPORT_2", ... in the
// order the part's reports were made), by which it is listed and picked; a section that has one
// keeps it.
int name_report_section(tag_t section) {
    char name[QX_NAME_BUFSIZE] = "";
    // A section that already has any non-empty name keeps it, and the numbering is skipped.
    if (QX_OBJ_ask_name(section, name) == 0 && name[0] != '\0') return 0;
    int taken = 0;
    tag_t object = 0;
    const tag_t part = QX_PART_ask_display_part();
    // Scans objects of type 165 in the display part, not the section's own part.
    while (QX_OBJ_cycle_objs_in_part(part, 165, &object) == 0 && object != 0) {
        int found = 0;
        char other[QX_NAME_BUFSIZE] = "";
        // Only objects with a "HOLE REPORT" attribute of any type and a name starting
        // "HOLE_REPORT_" count. atoi reads the rest: "HOLE_REPORT_7" counts 7 and "HOLE_REPORT_X"
        // counts 0.
        if (QX_ATTR_find_attribute(object, QX_ATTR_any, "HOLE REPORT", &found) == 0 && found != 0 &&
            QX_OBJ_ask_name(object, other) == 0 && std::strncmp(other, "HOLE_REPORT_", 12) == 0)
            taken = std::max(taken, std::atoi(other + 12));
    }
    // The name goes one past the highest found: with 7 taken the section becomes "HOLE_REPORT_8",
    // and with none it becomes "HOLE_REPORT_1".
    std::snprintf(name, sizeof name, "HOLE_REPORT_%d", taken + 1);
    return QX_OBJ_set_name(section, name);
}

} // namespace

// Names each section of the tabular note and gives it the "HOLE REPORT" marker, the note's handle
// and, when an origin is given, the origin's handle. Each section's steps stop at its first
// failure, and the status returned is the last section's. A note with no sections returns 0.
int KQ_HR_assign_hole_report_attributes(tag_t origin, tag_t tabular_note) {
    int sections = 0, status = 0;
    if (int rc = QX_TABNOT_ask_nm_sections(tabular_note, &sections)) return rc;
    char* note_handle = nullptr;
    char* origin_handle = nullptr;
    if (int rc = QX_OBJ_ask_handle(tabular_note, &note_handle)) return rc;
    if (origin != 0) {
        if (int rc = QX_OBJ_ask_handle(origin, &origin_handle)) {
            QX_free(note_handle);
            return rc;
        }
    }
    for (int i = 0; i < sections; ++i) {
        tag_t section = 0;
        status = QX_TABNOT_ask_nth_section(tabular_note, i, &section);
        if (status == 0) status = name_report_section(section);
        // This null attribute is the marker name_report_section requires before a name's number
        // counts as taken.
        if (status == 0) status = QX_ATTR_assign_null(section, "HOLE REPORT");
        if (status == 0) status = QX_ATTR_assign_string(section, "HOLE REPORT HANDLE", note_handle);
        if (status == 0 && origin_handle != nullptr)
            status = QX_ATTR_assign_string(section, "ORIGIN HANDLE", origin_handle);
    }
    QX_free(note_handle);
    QX_free(origin_handle);
    return status;
}

// Clears the outputs first, so any failure leaves count 0 and edges null. It passes the table
// object's TableLinks::kNote link on as the view whose direction the collection compares against.
int kq_hr_collect_hole_edges(int dialog_id, tag_t table_object, tag_t face, int* count, tag_t** edges) {
    *count = 0;
    *edges = nullptr;
    UdoData table(table_object);
    if (!table.ok()) return table.status();
    return collect_hole_edges(dialog_id, table_object, table.link(TableLinks::kNote), face, count, edges);
}

} // extern "C"

namespace {

// The collection itself; without a table object (the older build) nothing is linked or counted.
int collect_hole_edges(int dialog_id, tag_t table_object, tag_t view, tag_t face, int* count, tag_t** edges) {
    *count = 0;
    *edges = nullptr;
    double view_dir[3];
    // Every facing test below uses this direction, so failing to read it ends the call.
    if (int rc = hole_report_ask_view_dir(view, view_dir)) return rc;
    std::vector<tag_t> faces, kept;
    // The candidates are the faces body_faces_of gives for the picked face.
    if (int rc = body_faces_of(face, faces)) return rc;
    int face_links = 0;
    // Links a face with link type 3 and counts each link made, so the count stored later matches
    // the links added. The link goes to the face's occurrence in the table object's part when
    // there is one. It does nothing without a table object.
    auto link_face = [&](tag_t f) {
        if (table_object == 0) return;
        tag_t occurrence = kq_hr_ask_occurrence_in_part(table_object, f);
        if (add_link(table_object, 3, occurrence != 0 ? occurrence : f) == 0) ++face_links;
    };

    for (tag_t f : faces) {
#ifndef ORTZ_LEGACY_BUILD
        if (KQ_HR_is_ringlike_face(f)) continue;
#endif
        std::vector<Loop> loops;
        // A face whose loops cannot be read is dropped without a link.
        if (face_loops(f, loops) != 0) continue;
        // A face with at most one loop is linked to the table object but never searched for holes.
        if (loops.size() <= 1) {
            link_face(f);
            continue;
        }
        // Among two-loop faces, conical ones are dropped and planar ones are dropped when they are
        // steps. Other faces are dropped when either loop has type 3. Faces with three or more
        // loops are always kept.
        if (loops.size() == 2) {
            int type = 0;
            face_type(f, type);
            if (type == QX_MODL_CONICAL_FACE) continue;
            if (type == QX_MODL_PLANAR_FACE) {
                // A planar face is a step only when each of its loops is a single edge whose face
                // across is a hollow cylinder. A loop of more or fewer edges has no face across,
                // fails the test and keeps the face.
                bool step = true;
                for (const Loop& loop : loops) {
                    std::vector<tag_t> two;
                    int across_type = 0, hollow = 0;
                    tag_t across = loop.edges.size() == 1 ? face_across(loop.edges[0], f) : 0;
                    step = step && across != 0 && face_type(across, across_type) == 0 &&
                           across_type == QX_MODL_CYLINDRICAL_FACE &&
                           hole_report_check_is_hollow(across, &hollow) == 0 && hollow;
                }
                if (step) continue;
            } else if (loops[0].type == 3 || loops[1].type == 3) {
                continue;
            }
        }
        kept.push_back(f);
    }

    bool one_side = true;
    // ONE_SIDE counts as on when the toggle cannot be read.
    if (KQ_DR_UI_DLG_get_toggle_value(dialog_id, "ONE_SIDE", &one_side) != 0) one_side = true;

    std::vector<tag_t> found, marked;
    int status = 0;
    for (tag_t f : kept) {
        double dir[3];
        // With ONE_SIDE on, a face pointing away from the view (negative dot product) is skipped
        // and not linked. A face whose direction cannot be read is treated as facing the view.
        if (one_side && hole_report_ask_face_dir(f, dir) == 0 && dot3(view_dir, dir) < 0) continue;
        link_face(f);
        std::vector<Loop> loops;
        if (face_loops(f, loops) != 0) continue;
        for (const Loop& loop : loops) {
            // Only loops of type 2 made of one edge are followed.
            if (loop.type != 2 || loop.edges.size() != 1) continue;
            int circle = 0;
            if (hole_report_check_is_circle(loop.edges[0], &circle) != 0 || !circle) continue;
            tag_t across = 0;
            int used = 0, hollow = 0;
            // This call's status is not checked. No face across, or one reported used, skips the
            // edge. A cylinder taken below is marked HOLE_REPORT_IS_USED, and the marks stay until
            // every kept face has been searched.
            hole_report_check_is_face_used(f, loop.edges[0], &across, &used);
            if (across == 0 || used) continue;
            double across_dir[3];
            if (hole_report_check_is_hollow(across, &hollow) != 0 || !hollow) continue;
            // A cylinder whose direction is almost square to the view (|dot| ≤ 0.001, e.g. 0.0005)
            // is skipped.
            if (hole_report_ask_face_dir(across, across_dir) != 0 ||
                std::fabs(dot3(across_dir, view_dir)) <= 0.001)
                continue;
            // A hole counterbored from the other face is listed from its counterbore's mouth,
            // turned away from the view or not.
            const tag_t start = hole_start_edge(loop.edges[0], f, across);
            if (start == 0) continue;
            found.push_back(start);
            // Only faces whose mark was written go into marked, so only those marks are deleted
            // afterwards.
            if (QX_ATTR_assign_integer(across, "HOLE_REPORT_IS_USED", 1) == 0) marked.push_back(across);
        }
    }
    int links = face_links;
    // The face-link count becomes the table object's next integer, after the quadrant written at
    // creation. kq_hr_convert_internal_table reads it back as integer 1.
    if (table_object != 0) status = UDOBJ_add_integers(table_object, 1, &links);
    // The marks come off before any return, whether or not storing the count failed.
    for (tag_t f : marked)
        QX_ATTR_delete(f, QX_ATTR_integer, "HOLE_REPORT_IS_USED");
    if (status != 0) return status;
    if (!found.empty()) {
        int error = 0;
        *edges = static_cast<tag_t*>(
            QX_allocate_memory(static_cast<unsigned>(found.size() * sizeof(tag_t)), &error));
        // A failed allocation returns the host's error, or QX_MODL_ERR_NO_MEMORY when the host
        // gave none.
        if (*edges == nullptr) return error != 0 ? error : QX_MODL_ERR_NO_MEMORY;
        std::copy(found.begin(), found.end(), *edges);
        *count = static_cast<int>(found.size());
    }
    return 0;
}

} // namespace

extern "C" {

// Moves onto the table object what the host's internal table for the note holds: its integers,
// reals and one string, its categories as links, and, for each category's hole, a new hole object.
// Each new hole is linked to the matching recognised hole's start edge and faces. Returns 0
// without changes when there is no note link, no internal class or no internal table for the note.
int kq_hr_convert_internal_table(tag_t table_object, int row_count, KQ_DR_HR_hole_info_t* records) {
    UdoData table(table_object);
    if (!table.ok()) return table.status();
    tag_t note = table.link(TableLinks::kNote);
    unsigned int internal_class = 0;
    UDOBJ_ask_class_id_of_name("HOLE_REPORT_INTERNAL_TABLE_UDO", &internal_class);
    tag_t part = 0;
    if (note == 0 || internal_class == 0 || PART_ask_part_of_object(table_object, &part) != 0) return 0;
    tag_t internal = 0, candidate = 0;
    // The internal table that belongs to the note is the first one whose link 0 is the note.
    while (UDOBJ_cycle_udos_by_class(part, internal_class, &candidate) == 0 && candidate != 0) {
        UdoData data(candidate);
        if (data.link(0) == note) {
            internal = candidate;
            break;
        }
    }
    if (internal == 0) return 0;
    UdoData host(internal);
    // The internal table is logged for deletion, but its data is still read through host below.
    UPDATE_log_entity_to_delete(internal);
    int status = 0;
    if (host.num_ints() > 0) status = UDOBJ_add_integers(table_object, host.num_ints(), host.raw().ints);
    if (status == 0 && host.num_doubles() > 0)
        status = UDOBJ_add_doubles_legacy(table_object, KQ_HR_UDO_UNIT_CODE, host.num_doubles(),
                                          host.raw().doubles);
    if (status == 0 && host.num_strings() > 0)
        status = UDOBJ_add_strings(table_object, 1, host.raw().strings);
    if (status != 0) return status;

    // Integer 1 is the face-link count written when the edges were collected. TableLinks uses it
    // to find the view, origin and drawing links.
    const int n = table.integer(1);
    // The category count is the internal table's integer 7, and category i is its link i + 1.
    const int categories = host.integer(7);
    unsigned int hole_class = 0;
    HOLE_REPORT_ask_hole_udo_class_id(&hole_class);
    for (int i = 0; i < categories && status == 0; ++i) {
        tag_t category = host.link(i + 1);
        if ((status = add_link(table_object, 4, category)) != 0) break;
        UdoData cat(category);
        KQ_HT_hole_category_info_t info{};
        HOLE_REPORT_ask_category_info(cat.get(), &info);
        // A category's link 0 is not rebuilt; its holes are links 1 onward.
        for (int j = 1; j < cat.num_links() && status == 0; ++j) {
            tag_t hole = 0;
            if ((status = UDOBJ_create_udo(hole_class, &hole)) != 0) break;
            UdoData host_hole(cat.link(j));
            double position[3] = {host_hole.real(0), host_hole.real(1), host_hole.real(2)};
            status = add_link(hole, 4, host_hole.link(0));
            if (status == 0) status = UDOBJ_add_doubles_legacy(hole, KQ_HR_UDO_UNIT_CODE, 3, position);
            // The category's link j now points at the new hole, and the host's hole it replaces is
            // logged for deletion.
            if (status == 0) status = UDOBJ_edit_link(category, j, hole);
            if (status == 0) UPDATE_log_entity_to_delete(cat.link(j));
            if (status != 0) break;
            // The recognised hole this row stands for.
            for (int r = 0; r < row_count; ++r) {
                KQ_DR_HR_hole_info_t& rec = records[r];
                // Matching uses main diameter, main depth, thread length, sub-hole depth and type.
                // Unlike sizes_equal, it ignores the tap and sub-hole diameters.
                if (std::fabs(rec.main_diameter - info.main_diameter) > kSizeTol ||
                    std::fabs(rec.main_depth - info.main_depth) > kSizeTol ||
                    std::fabs(rec.thread_length - info.thread_length) > kSizeTol ||
                    std::fabs(rec.sub_hole_depth - info.sub_hole_depth) > kSizeTol ||
                    !ortz::hr::same_hole_type(rec.type, info.type)) {
                    continue;
                }
                // The record's model position goes through the same conversion the rows took,
                // using the table's own view, origin and drawing, before it is compared with the
                // host's position.
                double at[3] = {rec.position[0], rec.position[1], rec.position[2]};
                const TableLinks links{n};
                KQ_HR_get_coords_in_draw_units_from_position(
                    table.link(links.view()), table.link(links.origin()), table.link(links.drawing()), at);
                double d[3] = {at[0] - position[0], at[1] - position[1], at[2] - position[2]};
                // The squared distance is compared with kPointTol2, so no square root is needed.
                if (dot3(d, d) > kPointTol2) continue;
                // The start edge and faces are linked as occurrences in the hole's part when one
                // exists, and as they are otherwise.
                tag_t edge = kq_hr_ask_occurrence_in_part(hole, rec.start_edge);
                status = add_link(hole, 1, edge != 0 ? edge : rec.start_edge);
                for (int k = 0; k < rec.face_count && status == 0; ++k) {
                    tag_t f = kq_hr_ask_occurrence_in_part(hole, rec.faces[k]);
                    status = add_link(hole, 3, f != 0 ? f : rec.faces[k]);
                }
                if (status == 0) status = UDOBJ_add_integers(hole, 1, &rec.face_count);
                // Only the first record matching in size, type and position is linked to the hole.
                break;
            }
        }
    }
    return status;
}

namespace {

// The report's association object; it goes again on every way out unless the report was made.
class ReportTableObject {
public:
    ReportTableObject() = default;
    // Copying is barred, so the object is deleted at most once.
    ReportTableObject(const ReportTableObject&) = delete;
    ReportTableObject& operator=(const ReportTableObject&) = delete;
    // Deletes an object that exists and was not kept when this owner goes out of scope.
    ~ReportTableObject() {
        if (tag != 0 && !kept) QX_OBJ_delete_object(tag);
    }
    tag_t tag = 0;
    bool kept = false;
};

// The association object of a new report with its view, origin, drawing and quadrant.
int create_report_table_object(ReportTableObject& table, tag_t view, tag_t origin, tag_t drawing,
                               int quadrant) {
    unsigned int table_class = 0;
    // Both classes are registered before the table class id is asked for.
    HOLE_REPORT_init_table_udo_class();
    HOLE_REPORT_init_hole_udo_class();
    HOLE_REPORT_ask_table_udo_class_id(&table_class);
#ifdef ORTZ_LEGACY_BUILD
    int status = 0;
#else
    int status = UDOBJ_create_udo(table_class, &table.tag);
#endif
    // With no object made (the legacy build leaves tag 0), this returns 0 with nothing linked.
    // Later steps then see no table object.
    if (status != 0 || table.tag == 0) return status;
    // Links go on as view, origin, drawing, then the quadrant as integer 0, ahead of the face-link
    // count added during edge collection.
    if (status == 0) status = add_link(table.tag, 4, view);
    if (status == 0) status = add_link(table.tag, 4, origin);
    if (status == 0) status = add_link(table.tag, 4, drawing);
    if (status == 0) status = UDOBJ_add_integers(table.tag, 1, &quadrant);
    return status;
}

// Every hole of the edges recognised into the records; the number recognised.
int recognise_report_holes(const std::vector<tag_t>& edges, tag_t drawing, Records& records,
                           int& recognised) {
    // There is one record slot per edge. Each pass initialises the next free slot (index
    // recognised), and get_brep_hole_info advances recognised when it finds a hole. Recognised
    // holes thus fill the list from the front, and an edge that yields none leaves its slot to be
    // reinitialised.
    records.list.assign(edges.size(), KQ_DR_HR_hole_info_t{});
    KQ_HT_hole_prefs_t prefs{};
    // Only a failed preferences read stops the loop. A failure on one edge is ignored, and the
    // next edge is tried.
    int status = KQ_HT_ask_prefs(&prefs);
    recognised = 0;
#ifdef ORTZ_LEGACY_BUILD
    (void)drawing;
#endif
    for (size_t i = 0; i < edges.size() && status == 0; ++i) {
        KQ_HR_hole_report_initialize_array(&records.list[static_cast<size_t>(recognised)]);
#ifdef ORTZ_LEGACY_BUILD
        int rc = get_brep_hole_info(edges[i], &recognised, records.list.data());
#else
        int rc = get_brep_hole_info(edges[i], drawing, &prefs, &recognised, records.list.data());
#endif
        (void)rc;
    }
    return status;
}

// The unsuppressed symbolic threads of the plate's part mark the recognised holes they sit in (and
// their instances' holes too when the thread includes instances).
void mark_report_threads(tag_t plate_edge, tag_t drawing, int recognised, Records& records) {
    // Threads are looked for in the part owning the plate edge's prototype, or the edge itself
    // when it is not an occurrence.
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(plate_edge);
    tag_t part = 0;
    QX_OBJ_ask_owning_part(proto != 0 ? proto : plate_edge, &part);
    tag_t feature = 0;
    std::vector<tag_t> threads;
    // Every feature is listed before any is used. Unsuppressed SYMBOLIC_THREAD features are kept,
    // and the type text is freed each time.
    while (QX_MODL_cycle_features(part, &feature) == 0 && feature != 0) {
        char* type = nullptr;
        int suppressed = 0;
        bool thread = QX_MODL_ask_feat_type(feature, &type) == 0 && type != nullptr &&
                      std::strcmp(type, "SYMBOLIC_THREAD") == 0;
        QX_free(type);
        if (thread && QX_MODL_ask_suppress_feature(feature, &suppressed) == 0 && !suppressed)
            threads.push_back(feature);
    }
#ifdef ORTZ_LEGACY_BUILD
    (void)drawing;
#endif
    for (tag_t thread : threads) {
        QX_MODL_symb_thread_data_t data{};
        if (kq_hr_ask_thread_data(thread, &data) != 0) continue;
        // The major diameter is read from its text. A missing text gives 0, as does text atof
        // cannot read.
        double major = data.major_dia != nullptr ? std::atof(data.major_dia) : 0;
#ifdef ORTZ_LEGACY_BUILD
        int took = KQ_HR_set_thread_type(recognised, records.list.data(), major, &data, data.cyl_face);
#else
        int took =
            KQ_HR_set_thread_type(recognised, records.list.data(), drawing, major, &data, data.cyl_face);
#endif
        // When the thread took and includes instances, each INSTANCE child's first face is marked
        // with the same thread data.
        if (took == 0 && data.include_instances == 1) {
            int n = 0;
            tag_t* children = nullptr;
            QX_MODL_ask_feat_children(thread, &n, &children);
            for (tag_t child : take_tags(n, children)) {
                char* type = nullptr;
                bool instance = QX_MODL_ask_feat_type(child, &type) == 0 && type != nullptr &&
                                std::strcmp(type, "INSTANCE") == 0;
                QX_free(type);
                tag_t first = 0;
                if (!instance || QX_MODL_ask_instance_first_face(child, &first) != 0) continue;
#ifdef ORTZ_LEGACY_BUILD
                KQ_HR_set_thread_type(recognised, records.list.data(), major, &data, first);
#else
                KQ_HR_set_thread_type(recognised, records.list.data(), drawing, major, &data, first);
#endif
            }
        }
        // The data is freed after each thread, whether or not it took.
        kq_hr_free_thread_data(&data);
    }
    // Holes a pocket's screw tapped without a symbolic thread: the thread of the screw's sheet.
    kq_hr_mark_tool_threads(part, drawing, recognised, records.list.data());
}

// The rows handed to the host's table: one per recognised hole with a diameter.
struct ReportRows {
    // These are parallel columns with one entry per row. positions holds three values per row, so
    // row i's point starts at 3 * i.
    std::vector<double> dia, depth, thread_len, tap, sub_dia, sub_depth, positions;
    std::vector<std::string> type_texts, fit_texts;
    int count() const { return static_cast<int>(dia.size()); }
};

// The rows of the recognised holes; positions in drawing units from the origin when the drafting
// display was on at the start.
int collect_report_rows(const Records& records, int recognised, bool in_drawing_units, tag_t view,
                        tag_t origin, tag_t drawing, ReportRows& rows) {
    int status = 0;
    for (int i = 0; i < recognised && status == 0; ++i) {
        const KQ_DR_HR_hole_info_t& r = records.list[static_cast<size_t>(i)];
        // A hole whose main diameter is below kSizeTol gives no row, so there can be fewer rows
        // than holes recognised, or none.
        if (r.main_diameter < kSizeTol) continue;
        double p[3] = {r.position[0], r.position[1], r.position[2]};
        // Positions are converted only when in_drawing_units. A failed conversion stops the
        // collection, keeping the rows gathered so far.
        if (in_drawing_units) status = KQ_HR_get_coords_in_draw_units_from_position(view, origin, drawing, p);
        if (status != 0) break;
        rows.dia.push_back(r.main_diameter);
        rows.depth.push_back(r.main_depth);
        rows.thread_len.push_back(r.thread_length);
        rows.tap.push_back(r.tap_hole_diameter);
        rows.sub_dia.push_back(r.sub_hole_diameter);
        rows.sub_depth.push_back(r.sub_hole_depth);
        rows.positions.insert(rows.positions.end(), p, p + 3);
        rows.type_texts.emplace_back(r.type);
        rows.fit_texts.emplace_back(r.fit);
    }
    return status;
}

// The host's table from the template and the rows; its status.
int create_report_table(const char* template_path, const ReportRows& rows, tag_t* note) {
    // The pointers point into rows' strings, so rows must outlive the call.
    std::vector<const char*> types, fits;
    for (int i = 0; i < rows.count(); ++i) {
        types.push_back(rows.type_texts[static_cast<size_t>(i)].c_str());
        fits.push_back(rows.fit_texts[static_cast<size_t>(i)].c_str());
    }
    return QX_KQ_ui_create_hole_report(template_path, rows.count(), rows.dia.data(), rows.depth.data(),
                                       rows.thread_len.data(), rows.tap.data(), rows.sub_dia.data(),
                                       rows.sub_depth.data(), rows.positions.data(), types.data(),
                                       fits.data(), note);
}

// The undo mark of the table's creation: a run that leaves no placed table goes back to it, so that
// it leaves no step behind; a placed table keeps what it made.
class ReportUndoMark {
public:
    // The mark is set when the object is built, and its status is kept. A mark that failed is
    // never undone or deleted.
    ReportUndoMark() : status_(UNDO_TQ_set_mark(1, "", &mark_)) {}
    ReportUndoMark(const ReportUndoMark&) = delete;
    ReportUndoMark& operator=(const ReportUndoMark&) = delete;
    // Without keep(), this undoes to the mark and removes it, taking back every change made after
    // it.
    ~ReportUndoMark() {
        if (status_ == 0 && !kept_) {
            UNDO_TQ_undo_to_mark(mark_, "");
            UNDO_TQ_delete_mark(mark_, "");
        }
    }
    int status() const { return status_; }
    void keep() { kept_ = true; }

private:
    int mark_ = 0;
    int status_;
    bool kept_ = false;
};

// A report placed where it reaches past its sheet's border, or over views, their labels or the title
// block, is left where the drafter put it, and the drafter is told how far past it reaches and what
// it stands over.
void tell_report_past_border(tag_t note, tag_t drawing) {
    const std::string past = kq_dr_table_past_border(note);
    const std::string over = kq_dr_views_under_table(note);
    // When neither text has anything to say, no message is shown.
    if (past.empty() && over.empty()) return;
    char name[QX_NAME_BUFSIZE] = "";
    if (drawing != 0) QX_OBJ_ask_name(drawing, name);
    // Example: drawing "SH1", past text P and no views under the table build "The hole report on
    // drawing SH1 was placed past its sheet's border (P): move it inside the border, clear of the
    // views". Each fixed piece is translated on its own.
    std::string text =
        std::string(QX_MSG_translate("The hole report")) +
        (name[0] != '\0' ? std::string(" ") + QX_MSG_translate("on drawing") + " " + name : std::string());
    if (!past.empty())
        text += " " + std::string(QX_MSG_translate("was placed past its sheet's border")) + " (" + past + ")";
    if (!over.empty())
        text += std::string(past.empty() ? " " : "; it ") + QX_MSG_translate("stands over") + " " + over;
    text += std::string(": ") + QX_MSG_translate("move it inside the border, clear of the views");
    uc1601(text.c_str(), 1);
}

} // namespace

// Works in this order: association object, edges, recognised and labelled holes, template, rows,
// table, quadrant, attributes, links, placement check. Returns 1 without a face,
// KQ_HR_PLACEMENT_CANCELLED for a table made but not placed, and KQ_DR_ERR_NO_HOLES when nothing
// was recognised or no hole had a diameter.
int KQ_HR_create_hole_report(int dialog_id, int quadrant, tag_t origin, tag_t view, int face_flag,
                             const tag_t* faces, tag_t* table) {
    if (table != nullptr) *table = 0;
    tag_t work_part = CONTEXT_ask_work_part();
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    if (face_flag == 0 || faces == nullptr || faces[0] == 0) return 1;

    // This object is created before the undo mark, so undoing to the mark does not remove it. Its
    // own destructor deletes it on any return before it is kept.
    ReportTableObject table_object;
    int status = create_report_table_object(table_object, view, origin, drawing, quadrant);
    if (status != 0) return status;
    int edge_count = 0;
    tag_t* edge_array = nullptr;
    status = collect_hole_edges(dialog_id, table_object.tag, view, faces[0], &edge_count, &edge_array);
    // take_tags receives the edge array before the status is checked.
    std::vector<tag_t> edges = take_tags(edge_count, edge_array);
    if (status != 0) return status;

    Records records;
    int recognised = 0;
    if (int rc = recognise_report_holes(edges, drawing, records, recognised)) return rc;
    // Threads mark records already filled, so this comes after recognition and uses the part of
    // the first edge.
    if (!edges.empty() && recognised > 0) mark_report_threads(edges[0], drawing, recognised, records);
    for (int i = 0; i < recognised; ++i)
        kq_hr_number_duplicate_type(i, records.list.data());

    char template_path[QX_FILE_SPEC_BUFSIZE] = "";
    // The template is asked for before the no-holes check, so a missing template is reported even
    // when no hole was recognised.
    if (int rc = kq_hr_ask_template_path(work_part, template_path, sizeof template_path)) return rc;
    if (recognised == 0) return KQ_DR_ERR_NO_HOLES;

    DisplayStateGuard display;
    if (int rc = display.ask()) return rc;
    const int state_before = display.saved();
    // Rows and the table are made with display state 2 set. The guard puts the earlier state back
    // on every return.
    if (state_before != 2) {
        if (int rc = display.set(2)) return rc;
    }
    ReportRows rows;
    // Positions go into drawing units only when state 2 was already on at the start.
    status = collect_report_rows(records, recognised, state_before == 2, view, origin, drawing, rows);

    ReportUndoMark mark;
    if (status == 0) status = mark.status();
    tag_t note = 0;
    // -1 marks a table never attempted. 0 is the host's success, and any other value is its
    // failure, which becomes the status.
    int created = -1;
    if (status == 0 && rows.count() > 0) {
        created = create_report_table(template_path, rows, &note);
        status = created;
    }

    // The display is off while the quadrant is applied, then turned back on and regenerated
    // whether or not a table was made.
    QX_DISP_set_display(0);
    if (created == 0 && quadrant != 0) KQ_HR_edit_hole_report(quadrant, note);
    QX_DISP_set_display(1);
    QX_DISP_regenerate_display();

    QX_TABNOT_params_t params{};
    bool have_params = false;
    if (created == 0) {
        have_params = QX_TABNOT_ask_parameters(note, &params) == 0;
        if (have_params) {
            int rc = KQ_HR_assign_hole_report_attributes(origin, note);
            // The attributes' failure becomes the status only when nothing failed before.
            if (status == 0) status = rc;
        }
    }
#ifndef ORTZ_LEGACY_BUILD
    if (status == 0 && note != 0) status = add_link(table_object.tag, 1, note);
    // The conversion runs even after an earlier failure, but its status counts only when there was
    // none.
    int converted = kq_hr_convert_internal_table(table_object.tag, recognised, records.list.data());
    if (status == 0) status = converted;
#endif

    // No table made, or the table not placed: the run goes back to its mark.
    bool placed = have_params && !(std::fabs(params.origin[0] - QX_TABNOT_NOT_PLACED) <= 0.01 &&
                                   std::fabs(params.origin[1] - QX_TABNOT_NOT_PLACED) <= 0.01);
    // A table that was made but not placed returns here without keep(). The undo mark then takes
    // the table back, and the association object is deleted.
    if (created == 0 && !placed) return KQ_HR_PLACEMENT_CANCELLED;
    if (created == 0) {
        // From here the changes stay: both the undo mark and the association object are kept.
        mark.keep();
#ifndef ORTZ_LEGACY_BUILD
        table_object.kept = true;
        if (status == 0) status = ortz::hr::keep_report_object(origin, view, note);
#else
        // Kept as the host made it, without a link to the plate: the drafter is told it does not
        // follow the holes, now and whenever an update changes the face or the holes it lists.
        if (status == 0)
            status = HOLE_REPORT_notice_unfollowed_report(note, faces[0], static_cast<int>(edges.size()),
                                                          edges.data());
#endif
        if (table != nullptr) *table = note;
        tell_report_past_border(note, drawing);
    }
    // When holes were recognised but none had a diameter, no table is made and the call returns
    // KQ_DR_ERR_NO_HOLES.
    if (rows.count() == 0 && status == 0) status = KQ_DR_ERR_NO_HOLES;
    return status;
}

// Picks a planar face with more than one loop from the part's bodies (the work part when part is
// 0) and returns it as a prototype. Returns 1 when two bodies belong to reference sets named
// "TRUE", -1 when no face qualifies, and a host status when bodies, the point or a true body's
// faces cannot be made or read.
int KQ_HR_get_top_planar_face(tag_t part, tag_t* face) {
    *face = 0;
    if (part == 0) part = CONTEXT_ask_work_part();
    int n = 0;
    tag_t* bodies = nullptr;
    if (int rc = QX_MODL_ask_bodies_of_part(part, &n, &bodies)) return rc;
    std::vector<tag_t> body_list = take_tags(n, bodies), true_sets;
    tag_t refset = 0;
    while (QX_OBJ_cycle_objs_in_part(part, kRefsetType, &refset) == 0 && refset != 0) {
        char name[QX_NAME_BUFSIZE] = "";
        double o[3], m[9];
        if (QX_ASSEM_ask_ref_set_data(refset, name, o, m) == 0 && std::strcmp(name, "TRUE") == 0)
            true_sets.push_back(refset);
    }
    tag_t true_body = 0;
    // A body in any "TRUE" set is the one searched, and a second such body ends the call with 1.
    for (tag_t body : body_list) {
        bool member = false;
        for (tag_t set : true_sets) {
            int in = 0;
            member = member || (QX_ASSEM_is_ref_set_member(set, body, &in) == 0 && in);
        }
        if (!member) continue;
        if (true_body != 0) return 1;
        true_body = body;
    }

    tag_t box_body = 0;
    double centre[3] = {0, 0, 0}, extent[3], axes[9];
    // The box's status is not checked; only its centre is used.
    KQ_DR_ask_box_of_mold_assy(part, false, &box_body, centre, extent, axes);
    tag_t point = 0;
    if (int rc = QX_CURVE_create_point(centre, &point)) return rc;
    // The temporary point at the box centre is deleted on every return after it is made.
    struct PointGuard {
        tag_t point;
        ~PointGuard() { QX_CURVE_delete(point); }
    } point_guard{point};

    std::vector<tag_t> candidates;
    // With a "TRUE" body, only its faces are candidates. Otherwise every body's faces are, except
    // for bodies whose faces cannot be read.
    if (true_body != 0) {
        int count = 0;
        tag_t* faces = nullptr;
        if (int rc = QX_MODL_ask_body_faces(true_body, &count, &faces)) return rc;
        candidates = take_tags(count, faces);
    } else {
        for (tag_t body : body_list) {
            int count = 0;
            tag_t* faces = nullptr;
            if (QX_MODL_ask_body_faces(body, &count, &faces) != 0) continue;
            for (tag_t f : take_tags(count, faces))
                candidates.push_back(f);
        }
    }
    int application = 0;
    QX_APP_ask_application_code(&application);
    tag_t best = 0;
    double best_distance = 0;
    for (tag_t f : candidates) {
        int type = 0, valid = 0;
        std::vector<Loop> loops;
        if (face_type(f, type) != 0 || type != QX_MODL_PLANAR_FACE) continue;
        if (QX_KQ_is_valid_solid_tag(f, &valid) != 0 || !valid) continue;
        if (face_loops(f, loops) != 0 || loops.size() <= 1) continue;
        double distance = 0;
        // The distance from the box centre is measured only in the mold and die applications.
        // Elsewhere every distance stays 0.
        if (application == ortz::kMoldApp || application == ortz::kDieApp) {
            if (QX_MODL_ask_minimum_dist(point, f, nullptr, nullptr, &distance, nullptr, nullptr) != 0)
                continue;
        }
        // A face wins only when it is nearer by more than kSizeTol, so ties go to the earlier
        // face. Outside mold and die, the first qualifying face is the answer. Example: distances
        // 5, then 3, then 3 less a fraction of kSizeTol pick the second face.
        if (best == 0 || distance < best_distance - kSizeTol) {
            best = f;
            best_distance = distance;
        }
    }
    if (best == 0) return -1;
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(best);
    *face = proto != 0 ? proto : best;
    return 0;
}

} // extern "C"

#ifndef ORTZ_LEGACY_BUILD
namespace ortz::hr {

// Makes a report object that owns the note, linked to the origin (type 1) and the view (type 3).
// With origin 0 neither link is added. Returns 0 without doing anything when the class is not
// registered. On a failed link or attach, the object is deleted and the status returned.
int keep_report_object(tag_t origin, tag_t view, tag_t note) {
    const unsigned int class_id = HOLE_REPORT_UDO_ask_class_id();
    if (class_id == 0) return 0;
    tag_t report = 0;
    if (int rc = UDOBJ_create_udo(class_id, &report)) return rc;
    const QX_UDOBJ_link_t links[2] = {{1, origin, 0}, {3, view, 0}};
    int rc = UDOBJ_add_links(report, origin != 0 ? 2 : 0, links);
    if (rc == 0) rc = UDOBJ_attach_owned_objects(report, 1, &note);
    if (rc != 0) QX_OBJ_delete_object(report);
    return rc;
}

// Points the report object that owns note at a new origin, replacing its link 0 or adding a first
// link when it has none. Only the first owning report found in the work part changes. With none
// found, an unregistered class or origin 0, it returns 0.
int move_report_object(tag_t note, tag_t origin) {
    const unsigned int class_id = HOLE_REPORT_UDO_ask_class_id();
    if (class_id == 0 || origin == 0) return 0;
    tag_t report = 0;
    while (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), class_id, &report) == 0 && report != 0) {
        int n = 0;
        tag_t* owned = nullptr;
        // A report whose owned objects cannot be read is passed over.
        if (UDOBJ_ask_owned_objects(report, &n, &owned) != 0) continue;
        const bool owns = owned != nullptr && std::find(owned, owned + n, note) != owned + n;
        QX_free(owned);
        if (!owns) continue;
        UdoData data(report);
        if (data.num_links() > 0) return UDOBJ_edit_link(report, 0, origin);
        const QX_UDOBJ_link_t link{1, origin, 0};
        return UDOBJ_add_links(report, 1, &link);
    }
    return 0;
}

} // namespace ortz::hr
#endif
