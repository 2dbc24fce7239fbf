// The workpiece: placing one from the workpiece library, the workpiece part as work part, the box of
// the parting part's shrinkage body, and the relink of the workpiece's linked bodies.
#include "ortzcomint/workpiece.h"

#include "core/text_copy.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/assembly.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/pocket.h"
#include "ortzshare/services.h"
#include "ortzshare/strlist.h"
#include "placement/pocket_common.h"
#include "qx/command_class.h"
#include "qx/concept.h"
#include "qx/expressions.h"
#include "qx/libneeds_preferences.h"
#include "qx/libneeds_std_library.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <string>

namespace {

using namespace ortz::pocket;

// Title of the workpiece collection, shown in the classic entry record and set on the collection
// hooks while its libraries are prepared.
constexpr const char* kWorkpieceTitle = "Workpiece Insert Design";

// Shows the text as a single-line information dialog titled "Message".
void workpiece_message(const char* text) {
    const char* lines[] = {text};
    QX_UI_information_dialog("Message", 1, lines);
}

// The cycle starts from NULL_TAG, so the result is the first part it returns carrying the title;
// NULL_TAG when the cycle call fails.
tag_t part_carrying(const char* title) {
    tag_t part = NULL_TAG;
    if (QX_ATTR_cycle_parts_by_title(title, &part) != 0) return NULL_TAG;
    return part;
}

// Finds the first live body of the part carrying an attribute of that title with a nonzero type;
// later matches are passed over because found is already set, and NULL_TAG means none matched.
tag_t body_with_title(tag_t part, const char* title) {
    int n = 0;
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(part, &n, &bodies);
    tag_t found = NULL_TAG;
    for (tag_t body : take_tags(n, bodies)) {
        int type = 0;
        if (found == NULL_TAG && alive(body) &&
            QX_ATTR_find_attribute(body, QX_ATTR_any, title, &type) == 0 && type)
            found = body;
    }
    return found;
}

// The relink target named T in the work part: a linked body feature of that name, else the first
// feature of the first live solid body named T or carrying the title T.
tag_t relink_target(const char* name) {
    // Linked body features are tried first, by object name, by displayed name, or by the displayed
    // name up to its first '(', so a feature shown as "CAVITY_BODY(12)" matches "CAVITY_BODY";
    // without a '(' find gives npos and substr keeps the whole name.
    tag_t work = CONTEXT_ask_work_part();
    int n = 0;
    tag_t* features = nullptr;
    QX_MODL_ask_features_of_part(work, &n, &features);
    for (tag_t f : take_tags(n, features)) {
        if (feature_type(f) != "LINKED_BODY") continue;
        char object_name[QX_NAME_BUFSIZE] = "";
        QX_OBJ_ask_name(f, object_name);
        std::string shown = feature_name(f);
        if (std::strcmp(object_name, name) == 0 || shown == name || shown.substr(0, shown.find('(')) == name)
            return f;
    }
    // Falls back to bodies; n is reused for their count.
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(work, &n, &bodies);
    for (tag_t body : take_tags(n, bodies)) {
        if (!alive(body) || !is_solid_body(body)) continue;
        char object_name[QX_NAME_BUFSIZE] = "";
        QX_OBJ_ask_name(body, object_name);
        int type = 0;
        bool titled = QX_ATTR_find_attribute(body, QX_ATTR_any, name, &type) == 0 && type != 0;
        if (std::strcmp(object_name, name) != 0 && !titled) continue;
        tag_t feature = NULL_TAG;
        // The body's feature need not be a linked body; relink_one then returns 1 for it unless
        // its reorder branch applies.
        if (QX_MODL_ask_body_feature(body, &feature) == 0 && feature != NULL_TAG) return feature;
    }
    return NULL_TAG;
}

// Returns 1 when no target is found. Otherwise the result of either the reorder or the repoint,
// and only one of them runs.
int relink_one(const char* name, tag_t source, const double* transform) {
    tag_t target = relink_target(name);
    if (target == NULL_TAG) return 1;
    tag_t source_part = NULL_TAG;
    QX_MODL_ask_owning_part(source, &source_part);
    int shrinkage = 0;
    // Reorder applies only when the source body belongs to the work part and that part has a
    // nonzero ZB_SHRINKAGE attribute.
    if (int_attr(source_part, "ZB_SHRINKAGE", &shrinkage) && shrinkage != 0 &&
        source_part == CONTEXT_ask_work_part()) {
        tag_t first = NULL_TAG;
        QX_MODL_ask_body_feature(source, &first);
        int t_target = 0, t_first = 0;
        QX_MODL_ask_feat_timestamp(target, &t_target);
        QX_MODL_ask_feat_timestamp(first, &t_first);
        // A target older than the source body's feature is moved after it, and the reorder's
        // result is returned without repointing any link.
        if (first != NULL_TAG && t_target < t_first)
            return JAXI_FEATURE_reorder_feature(target, 1, &first, QX_FEATURE_REORDER_AFTER);
    }
    // Only a linked body feature can be repointed; any other target gives 1.
    if (feature_type(target) != "LINKED_BODY") return 1;
    return QX_MODL_repoint_link(target, source, NULL_TAG, transform, 0);
}

// The transform from the body's first occurrence in the root assembly to the work occurrence;
// none for a body of the work part (false).
bool body_transform(tag_t body, double out[16]) {
    tag_t part = NULL_TAG;
    QX_MODL_ask_owning_part(body, &part);
    if (part == CONTEXT_ask_work_part()) return false;
    // The occurrence is looked up under the display part, and the relative transform takes the
    // body's occurrence placement into the work occurrence's frame.
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), part);
    if (occ == NULL_TAG) return false;
    double from[16], to[16];
    transform_of_occ(occ, from);
    transform_of_occ(QX_ASSEM_ask_work_occurrence(), to);
    relative_transform(to, from, out);
    return true;
}

// Box layout is min x,y,z in [0..2] and max x,y,z in [3..5]; e.g. into {0,0,0,10,10,10} grown by
// {-5,2,2,8,12,3} gives {-5,0,0,10,12,10}.
void grow(double into[6], const double box[6]) {
    for (int i = 0; i < 3; ++i) {
        into[i] = std::min(into[i], box[i]);
        into[i + 3] = std::max(into[i + 3], box[i + 3]);
    }
}

} // namespace

extern "C" {

// Returns -1 when the client record can't be initialised or the data sheet check fails, else
// kq_standard_entry's result after freeing both string lists. The other branch ends by creating
// the command class and returns 0.
int kq_workpiece_std(void) {
    int classic = 0;
    QX_PREF_ask_logical("TOOLING_StandardPartEntry", &classic);
    if (classic) {
        kq_std_client_data record{};
        if (kq_client_data_init(&record) != 0) return -1;
        // Project unit 2 selects the WORKPIECE_IN sheet and any other unit WORKPIECE_MM; the same
        // sheet is named in the catalog spec below.
        const char* sheet = zb_ask_proj_unit() == 2 ? "WORKPIECE_IN" : "WORKPIECE_MM";
        if (ORTZSHARE_check_database("/subinsert", "workpiece_reg.xs4", sheet) != 0) return -1;
        ortz::copy_text(record.title, kWorkpieceTitle);
        zb_add_str_list(&record.catalog_names, "WORKPIECE");
        zb_add_str_list(&record.catalog_specs,
                        (std::string("/subinsert/workpiece_reg.xs4::") + sheet).c_str());
        record.current_catalog = 0;
        record.post_add = kq_workpiece_post_add;
        record.pick_filter = kq_workpiece_filter;
        int response = 0;
        int rc = kq_standard_entry(&record, &response);
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        return rc;
    }
    int present = 0;
    if (QX_TOOLING_ask_std_collection(&present) == 0 && present) {
        int old_type = 0;
        QX_TOOLING_ask_std_library_type(&old_type);
        QX_TOOLING_set_std_hooks(KRUNAVStandardPartPostProcessFun, KRUNAVStandardPartPreFilterFun,
                                 kWorkpieceTitle);
        // Library type 5 is set before its libraries are counted.
        QX_TOOLING_set_std_library_type(5);
        int app = TOOLING_get_wizard_type();
        // The last library path is cleared only when switching from another library type, so a
        // path kept for this type survives.
        if (old_type != 5) QX_TOOLING_set_std_last_library_path(app, "");
        int count = 0;
        QX_TOOLING_ask_std_library_count(5, &count);
        for (int i = 0; i < count; ++i)
            QX_TOOLING_set_std_library_hooks(5, i, KRUNAVStandardPartPostProcessFun,
                                             KRUNAVStandardPartPreFilterFun, "");
        // The collection's title only while the libraries are prepared.
        QX_TOOLING_set_std_hooks(KRUNAVStandardPartPostProcessFun, KRUNAVStandardPartPreFilterFun, "");
    }
    UIFW_create_command("OKV::ToolingUI::UICompStandardPart", nullptr, nullptr);
    return 0;
}

// Marks the placed part with KQ_COMPONENT_TYPE "0", the value kq_workpiece_filter accepts, plus
// ZB_WORKPIECE "1". Returns -1 for a dead occurrence or one with no prototype.
int kq_workpiece_post_add(tag_t occurrence, kq_std_client_data*) {
    if (!alive(occurrence)) return -1;
    tag_t part = QX_ASSEM_is_occurrence(occurrence) ? QX_ASSEM_ask_prototype_of_occ(occurrence) : occurrence;
    if (part == NULL_TAG) return -1;
    TOOLING_attr_assign(part, "KQ_COMPONENT_TYPE", "0");
    TOOLING_attr_assign(part, "ZB_WORKPIECE", "1");
    return 0;
}

// Returns 0 to accept and -1 to reject. An occurrence is judged by the prototype of its part
// occurrence, and any other object by its owning part. When the object has no owning part it is
// judged as itself.
int kq_workpiece_filter(tag_t object) {
    tag_t part = NULL_TAG;
    if (QX_ASSEM_is_occurrence(object))
        part = QX_ASSEM_ask_prototype_of_occ(QX_ASSEM_ask_part_occurrence(object));
    else if (QX_MODL_ask_owning_part(object, &part) != 0 || part == NULL_TAG)
        part = object;
    int type = -1;
    return int_attr(part, "KQ_COMPONENT_TYPE", &type) && type == 0 ? 0 : -1;
}

// Picks the first part whose KQ_COMP_TYPE is "KQ_WORKPIECE" and that is a descendant of the given
// part, and makes it the work part. The cycle ends on a failing call or NULL_TAG, giving -1.
int ORTZCOM_WP_set_workpart(tag_t part) {
    tag_t candidate = NULL_TAG;
    while (QX_ATTR_cycle_parts_by_title("KQ_COMP_TYPE", &candidate) == 0 && candidate != NULL_TAG) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(candidate, "KQ_COMP_TYPE", value, &found) != 0 || !found) continue;
        if (std::strcmp(value, "KQ_WORKPIECE") != 0 || !QX_ASSEM_is_descendant(candidate, part)) continue;
        return ASSY_set_work_part(candidate) == 0 ? 0 : -1;
    }
    return -1;
}

// The parting part is the one carrying ZB_SHRINKAGE, and its ZB_PROD body gives the box. The
// parting part is work part only while the body is searched and measured, and the earlier work
// part is restored whether a body was found or not.
int ORTZCOM_WP_ask_insert_info(double box[6]) {
    tag_t parting = part_carrying("ZB_SHRINKAGE");
    if (parting == NULL_TAG) {
        workpiece_message("Cannot find the parting part");
        return -1;
    }
    tag_t work = CONTEXT_ask_work_part();
    if (ASSY_set_work_part(parting) != 0) {
        workpiece_message("Cannot set the parting part as a work part");
        return -1;
    }
    int rc = -1;
    tag_t body = body_with_title(parting, "ZB_PROD");
    if (body == NULL_TAG)
        workpiece_message("Cannot set the finding shrinkage linked body");
    else
        rc = zb_ask_bounding_box(body, box);
    restore_work_part(work);
    return rc;
}

int ORTZCOM_WP_relink_body(int type, tag_t body) {
    // Types above 3 do nothing and report success.
    if (type > 3) return 0;
    tag_t work = CONTEXT_ask_work_part();
    // Type 0 uses a body found in the work part: a live solid titled ZB_INSERT_BOX that is neither
    // a cavity nor a core block. The body passed in is ignored.
    if (type == 0) {
        body = NULL_TAG;
        int n = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(work, &n, &bodies);
        for (tag_t b : take_tags(n, bodies)) {
            int t = 0;
            auto has = [&](const char* title) {
                return QX_ATTR_find_attribute(b, QX_ATTR_any, title, &t) == 0 && t;
            };
            if (body == NULL_TAG && alive(b) && is_solid_body(b) && has("ZB_INSERT_BOX") &&
                !has("ZB_CAVITY_BLOCK") && !has("ZB_CORE_BLOCK"))
                body = b;
        }
        if (body == NULL_TAG) return -1;
    }
    if (!alive(body)) return -1;
    double transform[16];
    bool moved = false;
    if (type != 0) {
        // The workpiece box grows to hold the parting body, the new body and the box kept before.
        double kept[6], grown[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30}, b[6];
        bool any = false;
        if (ORTZCOM_WP_ask_insert_info(b) == 0) grow(grown, b), any = true;
        if (zb_ask_bounding_box(body, b) == 0) grow(grown, b), any = true;
        if (zb_wp_udo_get_points(kept) == 0) grow(grown, kept), any = true;
        if (any) zb_wp_udo_edit(grown);
        // The transform is taken from the body as given, before it is replaced by its prototype
        // below.
        moved = body_transform(body, transform);
    }
    if (QX_ASSEM_is_occurrence(body)) body = QX_ASSEM_ask_prototype_of_occ(body);
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_visible, "Create Linked Body", &mark);
    int delayed = 0;
    QX_MODL_ask_session_update_delay(&delayed);
    // Update delay is switched on only when it was off, and switched back off only then, so a
    // delay the caller set stays.
    if (!delayed) QX_MODL_set_session_update_delay(1);
    int new_style = 0;
    TOOLING_is_new_style_template(&new_style);
    const double* x = moved ? transform : nullptr;
    // rc holds the result of the last relink that ran. Type 1 relinks cavity and core, 2 only the
    // cavity and 3 only the core, and new-style templates also relink the insert box first.
    int rc = 1;
    if (new_style) rc = relink_one("ZB_INSERT_BOX", body, x);
    if (type == 0 || type == 1 || type == 2)
        rc = relink_one(new_style ? "CAVITY_BODY" : "ZB_CAVITY_BLOCK", body, x);
    if (type == 0 || type == 1 || type == 3)
        rc = relink_one(new_style ? "CORE_BODY" : "ZB_CORE_BLOCK", body, x);
    if (!delayed) QX_MODL_set_session_update_delay(0);
    // A failing relink rolls back to the mark. Otherwise the work part is updated and
    // ZB_MODL_update judges the result against the same mark. The mark is dropped in both cases.
    if (rc != 0) {
        back_to_mark(mark);
    } else {
        QX_MODL_log_part_for_update(work);
        QX_MODL_do_session_update();
        rc = ZB_MODL_update(mark, "Failure linking workpiece");
    }
    drop_mark(mark);
    return rc;
}

} // extern "C"
