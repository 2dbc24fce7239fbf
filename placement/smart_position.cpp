// Smart position of a standard part: placing it on a face or at a point, repositioning it,
// removing its smart-position data; the flip, the host's reposition dialog and the cooling
// re-check after a move.
#include "ortzcomint/smart_position.h"
#include "placement/dialog_hooks.h"
#include "placement/smart_position_internal.h"
#include "placement/std_added_parts_internal.h"

#include "placement_common.h"
#include "smart_common.h"

#include "ortzcomint/baffle_length.h"
#include "ortzcomint/cooling_checks.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/module.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/mating.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/positioning.h"
#include "qx/smart_objects.h"
#include "qx/ui.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace ortz::placement;

namespace {

// Attribute title that marks an occurrence as smart-positioned. Reposition and delete both return
// 1 at once when it is missing.
constexpr const char* kSmart = "ZB_SMART_POSITION";
// Handle attributes on the occurrence (face, face part and from point). The datum and mated
// handles are read from the from point, not from the occurrence.
constexpr const char* kFaceHandle = "KQ_SO_ASSOC_FACE_HANDLE";
constexpr const char* kFacePartHandle = "KQ_SO_FACE_PART_HANDLE";
constexpr const char* kFromHandle = "KQ_SO_FROM_POINT_HANDLE";
constexpr const char* kDatumHandle = "KQ_SO_DATUM_POINT_HANDLE";
constexpr const char* kMatedHandle = "KQ_SO_MATED_POINT_HANDLE";

// Deletes the titled attribute of any type, so callers need not know which type was stored.
void remove_attribute(tag_t object, const char* title) {
    QX_ATTR_delete(object, QX_ATTR_any, title);
}

// A failed query counts as zero constraints. The list is freed on both paths.
int direct_constraint_count(tag_t occurrence) {
    int n = 0;
    tag_t* list = nullptr;
    if (QX_POSN_ask_direct_constraints(occurrence, &n, &list) != 0) n = 0;
    QX_free(list);
    return n;
}

// The occurrence of the part's instance seen afresh under the work occurrence (or the parent's
// root occurrence).
tag_t fresh_occurrence(tag_t occurrence, tag_t parent) {
    // The work occurrence is used as the search base only when its prototype is the parent.
    // Otherwise the search starts from the parent's root occurrence.
    tag_t base = QX_ASSEM_ask_work_occurrence();
    if (base == NULL_TAG || QX_ASSEM_ask_prototype_of_occ(base) != parent)
        base = QX_ASSEM_ask_root_part_occ(parent);
    tag_t fresh = QX_ASSEM_find_occurrence(base, QX_ASSEM_ask_inst_of_part_occ(occurrence));
    // If the instance cannot be found under the base, the caller's occurrence is used as it
    // stands.
    return fresh != NULL_TAG ? fresh : occurrence;
}

// The part that holds the occurrence's instance, which reposition and delete make the work part.
tag_t parent_assembly(tag_t occurrence) {
    return QX_ASSEM_ask_parent_of_instance(QX_ASSEM_ask_inst_of_part_occ(occurrence));
}

// Translates the text and shows it as the dialog's only line.
void information(const char* title, const char* text) {
    const char* lines[1] = {QX_MSG_translate(text)};
    QX_UI_information_dialog(title, 1, lines);
}

// The mate of a part is deleted: its mating condition, or else its direct constraints (the points
// shown meanwhile, as the host's update needs them).
void delete_mate(const sKQ_SO_Position_t& record, tag_t occurrence) {
    int existed = 0;
    // `existed` is set only when a mating condition was actually removed. In that case the direct
    // constraints are left alone.
    QX_ASSEM_delete_mc_of_instance(QX_ASSEM_ask_inst_of_part_occ(occurrence), &existed);
    if (existed) return;
    int n = 0;
    // Each non-null point is set to status 0 before the constraints go and to 1 afterwards, so any
    // earlier status is not restored.
    for (tag_t p : {record.datum_point, record.mated_point, record.from_point})
        if (p != NULL_TAG) QX_OBJ_set_blank_status(p, 0);
    QX_POSN_delete_direct_constraints(occurrence, &n);
    for (tag_t p : {record.datum_point, record.mated_point, record.from_point})
        if (p != NULL_TAG) QX_OBJ_set_blank_status(p, 1);
}

// A baffle's length as it was last measured.
bool baffle_length(tag_t part, double* value) {
    // Gives false when the part has no expression named MAX_LENGTH or its value cannot be read.
    tag_t exp = NULL_TAG;
    return QX_EXP_ask_tag_of_name(part, "MAX_LENGTH", &exp) == 0 && exp != NULL_TAG &&
           QX_EXP_ask_value(exp, value) == 0;
}

// A feature counts as a link whenever the link-source query succeeds. The source, context,
// transform and broken flag it returns are discarded.
bool is_link_feature(tag_t feature) {
    tag_t source = NULL_TAG, context = NULL_TAG;
    double transform[16];
    int broken = 0;
    return feature != NULL_TAG &&
           QX_MODL_ask_link_source(feature, &source, &context, transform, &broken) == 0;
}

// Goes from face to body to the body's feature. Any failed step, or a feature that is not a link,
// gives NULL_TAG.
tag_t link_feature_of_face(tag_t face) {
    tag_t body = NULL_TAG, feature = NULL_TAG;
    if (face == NULL_TAG || QX_MODL_ask_face_body(face, &body) != 0 ||
        QX_MODL_ask_body_feature(body, &feature) != 0)
        return NULL_TAG;
    return is_link_feature(feature) ? feature : NULL_TAG;
}

// What the smart points of a placement are built on in its part: the linked faces and curves
// they reach through other smart points, and the construction lines (plain lines through which
// a datum of two edges that do not touch is found).
struct Footing {
    // Link features reached; delete removes those that no other placement or feature uses.
    std::set<tag_t> links;
    // Construction lines met on the way; delete removes those that no sibling placement shares.
    std::set<tag_t> lines;
    std::set<tag_t> features; // the smart points and lines on the way
};

// Walks smart-object parents recursively. Deeper than 32 levels the walk stops, which bounds
// cyclic or very long chains. Example: a datum whose parents are smart point P (ordinary feature
// F) and a plain line L puts F in features and L in lines, then walks P's parents at depth 1.
void gather_footing(tag_t point, Footing& out, int depth = 0) {
    if (point == NULL_TAG || depth > 32) return;
    int n = 0;
    tag_t* parents = nullptr;
    if (QX_SO_ask_parents(point, &n, &parents) != 0) {
        QX_free(parents);
        return;
    }
    // The parents are copied before the host array is freed, because the recursion below reuses
    // the query.
    std::vector<tag_t> list(parents, parents + (parents != nullptr ? n : 0));
    QX_free(parents);
    for (tag_t parent : list) {
        tag_t feature = NULL_TAG;
        // A parent whose feature cannot be asked is treated as a face or edge. Only its link
        // feature, if any, is kept.
        if (QX_SO_ask_feature(parent, &feature) != 0) {
            // A face (or an edge of the part itself).
            if (tag_t link = link_feature_of_face(parent)) out.links.insert(link);
            continue;
        }
        if (feature == NULL_TAG) {
            int type = 0, subtype = 0;
            if (QX_OBJ_ask_type_and_subtype(parent, &type, &subtype) == 0 && type == QX_MODL_LINE_TYPE)
                out.lines.insert(parent);
        } else if (is_link_feature(feature)) {
            // Link features are recorded but not descended into; the walk ends at them.
            out.links.insert(feature);
        } else {
            out.features.insert(feature);
            gather_footing(parent, out, depth + 1);
        }
    }
}

// The footing of the smart position of one occurrence: its datum and mated points and its face.
void footing_of_occurrence(tag_t occurrence, Footing& out) {
    // The from point carries the datum and mated handles, so without it only the face link can be
    // found.
    tag_t from = kq_so_ask_handle_tag(occurrence, kFromHandle);
    if (from != NULL_TAG) {
        for (const char* title : {kDatumHandle, kMatedHandle}) {
            tag_t point = kq_so_ask_handle_tag(from, title);
            if (point == NULL_TAG) continue;
            gather_footing(point, out);
            tag_t own = NULL_TAG;
            // A point made on a linked curve is itself that curve's child.
            if (QX_SO_ask_feature(point, &own) == 0 && is_link_feature(own)) out.links.insert(own);
        }
    }
    if (tag_t link = link_feature_of_face(kq_so_ask_handle_tag(occurrence, kFaceHandle)))
        out.links.insert(link);
}

} // namespace

// Only std_occurrence survives the memset, so callers must set that field before calling. The rest
// becomes zero, except the reference method and update option 1.
extern "C" void kq_so_init_smart_position(sKQ_SO_Position_t* record) {
    if (record == nullptr) return;
    tag_t occurrence = record->std_occurrence;
    std::memset(record, 0, sizeof *record);
    record->std_occurrence = occurrence;
    record->reference_method = KQ_SO_REF_ON_CURVE;
    record->update_option = 1;
}

// Places a part on a face, returning -1 on failure or the dialog's response otherwise. The mated
// point is built on the linked face at the picked position. If the caller supplies a readable
// datum point, `position` is then overwritten with its coordinates and the datum is built there,
// so the caller's array changes.
extern "C" int kq_so_create_plane_position(tag_t face, tag_t point_object, double position[3],
                                           tag_t std_occurrence, tag_t* datum_point, int* top_view) {
    if (std_occurrence == NULL_TAG || position == nullptr) return -1;
    sKQ_SO_Position_t record{};
    tag_t linked = zb_create_linked_face_in_parent_part(face);
    kq_so_init_smart_position(&record);
    record.linked_face = linked;
    double given[3];
    bool datum_given = datum_point != nullptr && *datum_point != NULL_TAG && point_of(*datum_point, given);
    tag_t mated = NULL_TAG, datum = NULL_TAG;
    if (linked == NULL_TAG || kq_so_create_smart_pos_on_face(position, linked, &mated) != 0) {
        show_message("Failed to create a smart point at the selected position.");
        return -1;
    }
    if (datum_given) copy3(given, position);
    double object_at[3];
    if (point_object != NULL_TAG && point_of(point_object, object_at)) {
        // The offset runs from the point object to the position. Example: position (10,0,5) and
        // object at (4,0,5) give v = (6,0,0). The datum then uses update option 2 instead of the
        // default 1.
        double v[3] = {position[0] - object_at[0], position[1] - object_at[1], position[2] - object_at[2]};
        if (kq_so_create_point_offset_dir(CONTEXT_ask_work_part(), 2, point_object, v, &datum) != 0)
            datum = NULL_TAG;
        record.update_option = 2;
    } else if (kq_so_create_smart_pos_on_face(position, linked, &datum) != 0) {
        datum = NULL_TAG;
    }
    if (datum == NULL_TAG) {
        show_message("Failed to create a smart point at the selected position.");
        return -1;
    }
    tag_t from = NULL_TAG, mate_occ = NULL_TAG;
    if (kq_so_create_from_object(std_occurrence, &from, &mate_occ) != 0) {
        show_message("Failed to get the standard part.");
        return -1;
    }
    record.std_occurrence = std_occurrence;
    record.mate_occurrence = mate_occ;
    record.from_point = from;
    record.mated_point = mated;
    record.datum_point = datum;
    // The part occurrence that owns the face, or the root occurrence when the face is not an
    // occurrence. Reposition later checks this handle to see whether the face is still reachable.
    tag_t face_part = QX_ASSEM_is_occurrence(face) ? QX_ASSEM_ask_part_occurrence(face)
                                                   : QX_ASSEM_ask_root_part_occ(CONTEXT_ask_root_part());
    if (face_part != NULL_TAG) kq_so_save_one_handle(std_occurrence, face_part, kFacePartHandle);
    int response = 0;
    zb_position_ui(&record, &response, top_view);
    // Written even when the dialog fails, so callers get whatever datum the dialog left in the
    // record.
    if (datum_point != nullptr) *datum_point = record.datum_point;
    return response;
}

// Like the face case but with no linked face. The mated point is always a plain point at
// `position`, and the datum is an offset from `point_object` or another plain point.
extern "C" int kq_so_create_point_position(tag_t point_object, const double position[3], tag_t std_occurrence,
                                           tag_t* datum_point, int* top_view) {
    if (std_occurrence == NULL_TAG || position == nullptr) return -1;
    sKQ_SO_Position_t record{};
    kq_so_init_smart_position(&record);
    tag_t from = NULL_TAG, mate_occ = NULL_TAG;
    if (kq_so_create_from_object(std_occurrence, &from, &mate_occ) != 0) {
        show_message("Failed to get the standard part.");
        return -1;
    }
    tag_t datum = NULL_TAG, mated = NULL_TAG;
    double object_at[3];
    if (point_object != NULL_TAG && point_of(point_object, object_at)) {
        double v[3] = {position[0] - object_at[0], position[1] - object_at[1], position[2] - object_at[2]};
        kq_so_create_point_offset_dir(CONTEXT_ask_work_part(), 2, point_object, v, &datum);
        record.update_option = 2;
    } else {
        point_of_scalars(position, &datum);
    }
    point_of_scalars(position, &mated);
    // A datum offset that failed leaves datum NULL, so this returns -1 with no message.
    if (datum == NULL_TAG || mated == NULL_TAG) return -1;
    record.std_occurrence = std_occurrence;
    record.mate_occurrence = mate_occ;
    record.from_point = from;
    record.mated_point = mated;
    record.datum_point = datum;
    int response = 0;
    zb_position_ui(&record, &response, top_view);
    if (datum_point != nullptr) *datum_point = record.datum_point;
    return response;
}

// Returns 1 when the part has no smart data (or it was just cleared), 2 when the user answers 0 to
// the association question, -1 on failure, and 0 after the dialog.
extern "C" int kq_so_reposition_smart_position(int dialog_id, int keep_selection, tag_t std_occurrence,
                                               sKQ_SO_Position_t* record, int* top_view) {
    if (std_occurrence == NULL_TAG || record == nullptr) return -1;
    tag_t parent = parent_assembly(std_occurrence);
    WorkPart work;
    if (parent != NULL_TAG && parent != CONTEXT_ask_work_part()) work.set_work(parent);
    int selection = 0;
    // A selection exists only for a nonzero dialog id. Unless keep_selection is set, it is
    // replaced by the fresh occurrence.
    bool has_selection = dialog_id != 0 && ORTZSHARE_ask_dialog_selection_pointer(dialog_id, &selection) == 0;
    if (!keep_selection && has_selection) QX_UI_clear_sel_list(selection, 1);
    tag_t occurrence = fresh_occurrence(std_occurrence, parent);
    if (!keep_selection && has_selection) {
        unsigned int one = occurrence;
        QX_UI_add_to_sel_list(selection, 1, &one, 0);
    }
    if (!kq_so_has_attribute(occurrence, kSmart)) return 1;
    // With the marker present but no handle at all, the message is shown. The marker is removed
    // only when no direct constraints remain; otherwise -1 keeps it.
    if (!kq_so_has_attribute(occurrence, kFaceHandle) && !kq_so_has_attribute(occurrence, kFromHandle) &&
        !kq_so_has_attribute(occurrence, kFacePartHandle)) {
        information(
            "Standard Part Management",
            "Cannot modify the position.\nMake sure the display part is the same as the previous standard "
            "part installation.");
        work.restore();
        if (direct_constraint_count(occurrence) > 0) return -1;
        remove_attribute(occurrence, kSmart);
        return 1;
    }
    // Set before the init call, because init keeps only this field.
    record->std_occurrence = occurrence;
    kq_so_init_smart_position(record);
    record->linked_face = kq_so_ask_handle_tag(occurrence, kFaceHandle);
    record->from_point = kq_so_ask_handle_tag(occurrence, kFromHandle);
    // Without a from point there is nothing to reposition. The warning appears only if a face had
    // been recorded, and the marker is dropped.
    if (record->from_point == NULL_TAG) {
        if (record->linked_face != NULL_TAG) information("Association Warning", "QX_ASSEM_invalid_from_part");
        remove_attribute(occurrence, kSmart);
        return 1;
    }
    record->mated_point = kq_so_ask_handle_tag(record->from_point, kMatedHandle);
    record->datum_point = kq_so_ask_handle_tag(record->from_point, kDatumHandle);
    tag_t face_part = kq_so_ask_handle_tag(occurrence, kFacePartHandle);
    // The datum point's update option wins when it can be read; otherwise the init default of 1
    // stays.
    int option = 1;
    if (record->datum_point != NULL_TAG && QX_SO_ask_update_option(record->datum_point, &option) == 0)
        record->update_option = option;
    // A face whose owning part handle is gone. Pressing 1 breaks the mate and clears the marker,
    // pressing 0 returns 2, and any other answer continues with the repositioning.
    if (record->linked_face != NULL_TAG && face_part == NULL_TAG) {
        const char* lines[1] = {
            QX_MSG_translate("Cannot find the attached face.\nMaybe the moldbase has been changed.")};
        const char* labels[2] = {"##03Break ", "Return"};
        int pressed = ORTZSHARE_question_dialog("Association Warning", 1, 1, lines, 2, labels);
        if (pressed == 1) {
            delete_mate(*record, occurrence);
            remove_attribute(occurrence, kSmart);
            return 1;
        }
        if (pressed == 0) return 2;
    }
    QX_ASSEM_mating_condition_t mc;
    int mated = 0;
    QX_ASSEM_ask_mc_data_of_instance(QX_ASSEM_ask_inst_of_part_occ(occurrence), &mc, &mated);
    bool constrained = direct_constraint_count(occurrence) > 0;
    // The mate occurrence is the first constraint's from-part occurrence. Failing that it is the
    // occurrence itself when it is directly constrained, else the last occurrence of its prototype
    // in the work part. If none exists, -1 is returned.
    if (mated && mc.num_constraints > 0) {
        record->mate_occurrence = mc.constraints[0].from_part_occ;
    } else if (constrained) {
        record->mate_occurrence = occurrence;
    } else {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(CONTEXT_ask_work_part(), QX_ASSEM_ask_prototype_of_occ(occurrence), &n,
                                  &occs);
        record->mate_occurrence = n > 0 ? occs[n - 1] : NULL_TAG;
        QX_free(occs);
        if (record->mate_occurrence == NULL_TAG) return -1;
    }
    record->associated = (mated || constrained) ? 1 : 0;
    tag_t saved_wcs = NULL_TAG;
    // Point placements get an absolute WCS during the dialog, and the saved WCS is put back after
    // it. Face placements are left absolute.
    if (record->linked_face == NULL_TAG) {
        QX_CSYS_save_wcs(&saved_wcs);
        set_wcs_absolute();
    }
    int response = 0;
    // On a dialog failure this returns before the work part and WCS are restored below.
    if (zb_position_ui(record, &response, top_view) != 0) {
        show_message("Failed to reposition the standard part.");
        return -1;
    }
    work.restore();
    if (record->linked_face != NULL_TAG) {
        set_wcs_absolute();
    } else if (saved_wcs != NULL_TAG) {
        QX_CSYS_set_wcs(saved_wcs);
    }
    QX_DISP_refresh();
    return 0;
}

// Returns 1 when there is no marker. Returns -1 when there is neither mate nor constraint, when
// from, mated or datum is missing, or when deleting the mating condition fails. Otherwise it
// returns the result of deleting the from point.
extern "C" int kq_so_delete_smart_position_data(tag_t std_occurrence) {
    if (std_occurrence == NULL_TAG) return -1;
    tag_t parent = parent_assembly(std_occurrence);
    tag_t occurrence = std_occurrence;
    {
        // The block limits the WorkPart object to the occurrence lookup.
        WorkPart work;
        if (parent != NULL_TAG && parent != CONTEXT_ask_work_part()) work.set_work(parent);
        occurrence = fresh_occurrence(std_occurrence, parent);
    }
    if (!kq_so_has_attribute(occurrence, kSmart)) return 1;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    QX_ASSEM_mating_condition_t mc;
    int mated = 0;
    QX_ASSEM_ask_mc_data_of_instance(instance, &mc, &mated);
    if (!mated && direct_constraint_count(occurrence) == 0) return -1;
    tag_t from = kq_so_ask_handle_tag(occurrence, kFromHandle);
    tag_t mated_point = from != NULL_TAG ? kq_so_ask_handle_tag(from, kMatedHandle) : NULL_TAG;
    tag_t datum = from != NULL_TAG ? kq_so_ask_handle_tag(from, kDatumHandle) : NULL_TAG;
    if (from == NULL_TAG || mated_point == NULL_TAG || datum == NULL_TAG) return -1;
    // What the points stand on, and what the other smart positions of the assembly stand on.
    Footing mine, others;
    footing_of_occurrence(occurrence, mine);
    // Sibling occurrences under the same parent component that carry a from handle. Their footing
    // keeps any shared lines and links from being deleted.
    if (tag_t above = QX_ASSEM_ask_parent_component(occurrence); above != NULL_TAG) {
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(above, &children);
        for (int i = 0; i < n; ++i)
            if (children[i] != occurrence && kq_so_has_attribute(children[i], kFromHandle))
                footing_of_occurrence(children[i], others);
        QX_free(children);
    }
    int existed = 0;
    if (QX_ASSEM_delete_mc_of_instance(instance, &existed) != 0) return -1;
    // Direct constraints are deleted only when no mating condition was there to remove.
    if (!existed) {
        int n = 0;
        QX_POSN_delete_direct_constraints(occurrence, &n);
    }
    // The handles are removed before the points they name are deleted.
    remove_attribute(from, kDatumHandle);
    remove_attribute(from, kMatedHandle);
    remove_attribute(occurrence, kFromHandle);
    remove_attribute(occurrence, kSmart);
    remove_attribute(occurrence, kFaceHandle);
    // The mated point goes with the part, then the datum point; nothing the placement made stays
    // behind: its construction lines, and the linked faces and curves no other placement uses.
    if (mated_point != datum) QX_CURVE_delete(mated_point);
    if (kq_so_delete_so_point(datum) != 0) show_message("Cannot delete mated point.");
    int rc = QX_CURVE_delete(from);
    if (rc != 0) show_message("Cannot delete datum point in standard part.");
    // A line goes only if no sibling uses it and its status is 3.
    for (tag_t line : mine.lines)
        if (others.lines.count(line) == 0 && QX_OBJ_ask_status(line) == 3) QX_CURVE_delete(line);
    // A link something else is built on (another placement's points, a feature of the user's)
    // stays.
    auto used_elsewhere = [&](tag_t link) {
        int n = 0;
        tag_t* children = nullptr;
        if (QX_MODL_ask_feat_children(link, &n, &children) != 0) return true;
        bool used = false;
        for (int i = 0; i < n && !used; ++i)
            used = QX_OBJ_ask_status(children[i]) == 3 && mine.features.count(children[i]) == 0;
        QX_free(children);
        return used;
    };
    std::vector<tag_t> unused;
    for (tag_t link : mine.links)
        if (others.links.count(link) == 0 && QX_OBJ_ask_status(link) == 3 && !used_elsewhere(link))
            unused.push_back(link);
    // All unused links are deleted in one call.
    if (!unused.empty()) QX_MODL_delete_features(static_cast<int>(unused.size()), unused.data());
    return rc;
}

extern "C" void kq_std_recheck_cooling(tag_t occurrence, int with_baffle) {
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (proto == NULL_TAG) return;
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (with_baffle && QX_ATTR_ask_string(proto, "KQ_COMPONENT_NAME", name, &found) == 0 && found &&
        std::strcmp(name, "COOL_BAFFLE") == 0) {
        // A length that moved with the baffle is what its catalog text says from now on.
        double before = 0, after = 0;
        // `had` separates a first measurement from an unchanged one. Catalog texts follow when
        // there was no earlier length or the new one differs by more than 1e-9.
        const bool had = baffle_length(proto, &before);
        if (zb_adjust_baffle_length(QX_ASSEM_ask_parent_component(occurrence), occurrence) == 0 &&
            baffle_length(proto, &after) && (!had || std::fabs(after - before) > 1e-9))
            for (const std::string& why : ortz::placement::catalog_texts_follow({proto}))
                uc1601(("The catalog text of " + why.substr(0, why.find(": ")) +
                        " could not follow its length: " + why.substr(why.find(": ") + 2))
                           .c_str(),
                       1);
    }
    int check = 0, type = 0;
    ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_CoolInterferenceCheck", 0,
                                   ORTZSHARE_CD_LOGICAL, &check);
    // The check runs only when the customer default equals 1 and the prototype has a
    // ZB_COOLING_HOLE attribute of nonzero type.
    if (check != 1 || QX_ATTR_find_attribute(proto, QX_ATTR_any, "ZB_COOLING_HOLE", &type) != 0 || type == 0)
        return;
    char file[QX_FSPEC_BUFSIZE] = "", stem[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(proto, file);
    // The text uc4574 writes into `stem` from the part file name is what the intersection check
    // receives.
    uc4574(file, 2, stem);
    kq_std_cl_ask_intersect(proto, occurrence, stem);
    kq_std_judge_dist_with_moldface(occurrence);
}

extern "C" int zb_reposition_std(int* response, int count, const tag_t* occurrences) {
    // Hands the occurrences to the host's dialog; the result comes back through `response`, and
    // the function always returns 0.
    QX_KQ_create_reposition_dialog(response, count, occurrences);
    return 0;
}

extern "C" int zb_flip_std_direction(tag_t occurrence) {
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    tag_t parent_part = QX_ASSEM_ask_parent_of_instance(instance);
    if (parent_part == NULL_TAG) return -1;
    int n = 0;
    tag_t* occs = nullptr;
    // Searches every occurrence of the parent part for the one whose children include this
    // occurrence. If there are none, the parent's root occurrence is tried.
    QX_ASSEM_ask_occs_of_part(NULL_TAG, parent_part, &n, &occs);
    std::vector<tag_t> candidates(occs, occs + (occs != nullptr ? n : 0));
    QX_free(occs);
    if (candidates.empty()) candidates.push_back(QX_ASSEM_ask_root_part_occ(parent_part));
    tag_t parent_occ = NULL_TAG;
    for (tag_t c : candidates) {
        if (c == NULL_TAG) continue;
        tag_t* children = nullptr;
        int k = QX_ASSEM_ask_part_occ_children(c, &children);
        for (int i = 0; i < k && parent_occ == NULL_TAG; ++i)
            if (children[i] == occurrence) parent_occ = c;
        QX_free(children);
        if (parent_occ != NULL_TAG) break;
    }
    // The parent occurrence must become the work occurrence before the instance can be
    // repositioned in it.
    if (parent_occ == NULL_TAG || QX_ASSEM_set_work_occurrence(parent_occ) != 0) return -1;
    double origin[3], axes[9];
    if (QX_ASSEM_ask_instance_position(instance, origin, axes) != 0) return -1;
    // The X axis is negated and Y kept, so Z, taken as X×Y, reverses too. Example: X=(1,0,0),
    // Y=(0,1,0) become X=(-1,0,0) with Y unchanged, giving Z=(0,0,-1). The origin stays put.
    const double flipped[6] = {-axes[0], -axes[1], -axes[2], axes[3], axes[4], axes[5]};
    if (QX_ASSEM_reposition_instance(instance, origin, flipped) != 0) return -1;
    // A screw turned over clamps another part: its clearance hole follows, as when it was added.
    double clamped = 0;
    // The clamped value is not used; the function returns 0 whatever the clearance call does.
    ortz::fit_screw_clearance(occurrence, &clamped);
    QX_DISP_refresh();
    // Passing 0 skips the baffle length step and runs only the cooling checks.
    kq_std_recheck_cooling(occurrence, 0);
    return 0;
}
