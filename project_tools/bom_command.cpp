// The bill-of-materials command: its entry starts the host's bill-of-materials command class
// between a pre-check (find or make the parts list) and an exit callback; the electrode
// application first brings the electrodes' attributes up to date, the mold and die applications
// the standard parts' catalog texts.
#include "core/host_helpers.h"
#include "ortzcomint/bom.h"
#include "project_tools/bom_internal.h"
#include "std_dialogs/catalog_follow.h"

#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/drafting.h"
#include "qx/expressions.h"
#include "qx/libneeds_bom_host.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <string>
#include <vector>

using namespace ortz::bom;

namespace {

constexpr const char* kBomClass = "OKV::ToolingUI::UICompBom";

// Whether the pre-check left a session open for the exit callback.
bool s_session_for_class = false;

bool in_drafting() {
    return APP_is_current_application(QX_APP_DRAFTING) != 0;
}

const char* project_top_title(int application) {
    switch (application) {
    case ortz::kMoldApp:
        return "ZB_TOP";
    case ortz::kDieApp:
        return "SVX_PROJECT";
    case ortz::kElectrodeApp:
        return "JQ_TOP";
    default:
        return nullptr;
    }
}

tag_t bom_plist() {
    tag_t plist = NULL_TAG;
    if (KQDES_BOM_get_plist(&plist) != 0) return NULL_TAG;
    return plist;
}

// Opens the current drawing, else the drawing of the default name, else makes one; then makes the
// default parts list on the work part. Under an undo mark: a failure leaves the part as it was.
tag_t make_parts_list() {
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_visible, "Create Parts List", &mark);
    char name[31] = "";
    double size[2] = {0, 0}, scales[2] = {0, 0};
    int units = 1, projection = 3;
    int rc = QX_KQ_ask_default_drawing_params(name, size, scales, &units, &projection);
    tag_t drawing = NULL_TAG;
    if (rc == 0) rc = QX_DRAW_ask_current_drawing(&drawing);
    if (rc == 0 && drawing != NULL_TAG) {
        rc = QX_DRAW_open_drawing(drawing);
    } else if (rc == 0) {
        tag_t work = CONTEXT_ask_work_part();
        QX_OBJ_cycle_by_name_and_type(work, name, QX_DRAFT_DRAWING_TYPE, &drawing);
        if (drawing != NULL_TAG) {
            rc = QX_DRAW_open_drawing(drawing);
        } else {
            rc = QX_KQ_create_drawing_with_params(name, size, scales, units, projection, &drawing);
            if (rc == 0) rc = QX_MODL_update();
        }
    }
    tag_t plist = NULL_TAG;
    const double origin[3] = {0.0, 0.0, 0.0};
    if (rc == 0) rc = QX_PLIST_create(CONTEXT_ask_work_part(), origin, &plist);
    if (rc != 0 || plist == NULL_TAG) {
        if (mark != 0) UNDO_TQ_undo_to_mark(mark, nullptr);
        if (mark != 0) UNDO_TQ_delete_mark(mark, nullptr);
        return NULL_TAG;
    }
    return plist;
}

#ifndef ORTZ_LEGACY_BUILD
// The catalog texts the list shows say the sizes the standard parts have now: a size the host moved
// since the part was last placed or edited (a plate it reads made thicker) is written into its text
// again, and told by name when it lies past its catalog; the parts whose text cannot follow are named.
void catalog_texts_follow_sizes() {
    std::vector<std::string> lines = ortz::driven_catalog_texts_follow();
    if (lines.empty()) return;
    lines.insert(lines.begin(), "These parts' catalog texts could not follow the sizes they now have:");
    std::vector<const char*> texts;
    for (const std::string& l : lines)
        texts.push_back(l.c_str());
    QX_UI_warning_dialog(kBomTitle, static_cast<int>(texts.size()), texts.data());
}
#endif

int precheck_answer(int answer) {
    if (answer == 0) {
        QX_SESSION_close();
    } else {
        s_session_for_class = true;
    }
    return answer;
}

} // namespace

extern "C" int kq_bom_precheck_cb(void) {
    if (QX_SESSION_open() != 0) return 0;
    if (CONTEXT_ask_work_part() == NULL_TAG) {
        information(kBomTitle, "No Work Part.");
        return precheck_answer(0);
    }
    ASSY_set_work_part(CONTEXT_ask_root_part());
    tag_t plist = bom_plist();
    if (plist == NULL_TAG) {
        int application = 1;
        QX_APP_ask_application_code(&application);
        tag_t top = NULL_TAG;
        const char* title = project_top_title(application);
        if (title != nullptr && TOOLING_ask_attribute_part(title, &top) == 0 && top != NULL_TAG) {
            PART_set_displayed_part(top);
            ASSY_set_work_part(top);
            plist = bom_plist();
        }
    }
    if (plist == NULL_TAG) {
        if (!in_drafting()) {
            information("BOM Record Edit",
                        "There is no defined drawing with Part List under the displayed part.\n"
                        "To use this command, change application to Drafting.");
            return precheck_answer(0);
        }
        plist = make_parts_list();
        if (plist == NULL_TAG) return precheck_answer(0);
    }
    int fields = 0;
    if (QX_KQ_ask_field_count_of_plist(plist, &fields) != 0 || fields < 1) return precheck_answer(0);
    return precheck_answer(1);
}

extern "C" int kq_command_exit_cb(void) {
    if (s_session_for_class) {
        s_session_for_class = false;
        QX_SESSION_close();
    }
    return 1;
}

extern "C" void kq_bom_update_electrode_attributes(void) {
    std::vector<tag_t> electrodes;
    tag_t part = NULL_TAG;
    while (QX_ATTR_cycle_parts_by_title("JQ_ELECTRODE", &part) == 0 && part != NULL_TAG) {
        if (string_attribute(part, "JQ_ELECTRODE")) electrodes.push_back(part);
    }
    bool updated = false;
    bool stopped = false;
    bool told_move_component = false;
    for (tag_t electrode : electrodes) {
        int created = 0;
        QX_JQ_ask_created_by_move_component(electrode, &created);
        if (created == 0) continue;
        if (!told_move_component) {
            information(kBomTitle, "Some electrodes have been created by Move Component, Ignelo will update "
                                   "electrode attributes automatically.");
            told_move_component = true;
        }
        if (in_drafting()) {
            information(kBomTitle, "To update electrode attirbutes, change application to Modeling.");
            stopped = true;
            break;
        }
        if (QX_JQ_repair_position_attributes(electrode) == 0 &&
            QX_ATTR_assign_string(electrode, "JQ_COPY_TYPE", "ELE_MOVE") == 0) {
            updated = true;
        }
    }
    std::vector<tag_t> moved;
    std::vector<int> reasons;
    for (tag_t electrode : electrodes) {
        int is_moved = 0, reason = 0;
        if (QX_JQ_validate_moved_electrode(electrode, &is_moved, &reason) == 0 && is_moved != 0) {
            moved.push_back(electrode);
            reasons.push_back(reason);
        }
    }
    if (!moved.empty() && !stopped) {
        information(kBomTitle,
                    "Some electrodes have been moved manually. Ignelo will update electrode attributes "
                    "automatically.");
        if (in_drafting()) {
            information(kBomTitle, "To update electrode attirbutes, change application to Modeling.");
        } else if (QX_JQ_update_moved_electrodes(static_cast<int>(moved.size()), moved.data(),
                                                 reasons.data()) == 0) {
            updated = true;
        }
    }
    if (updated) information(kBomTitle, "Completed to update electrode attributes.");
}

#ifndef ORTZ_LEGACY_BUILD
// The older build opens its classic record editor instead (legacy/).
extern "C" void KQ_BOM_entry(void) {
    int environment = 0;
    RTENV_ask_env(&environment);
    RTENV_set_env(5);
    HELP_push_context("MOLD_bom");
    {
        SessionGuard session;
        int application = 1;
        QX_APP_ask_application_code(&application);
        if (session.ok() && application == ortz::kElectrodeApp) kq_bom_update_electrode_attributes();
        if (session.ok() && (application == ortz::kMoldApp || application == ortz::kDieApp))
            catalog_texts_follow_sizes();
    }
    UIFW_set_command_class(kBomClass);
    s_session_for_class = false;
    TQUI_enter_global_da2(nullptr, nullptr, kq_bom_precheck_cb, kq_command_exit_cb);
    HELP_pop_context();
    RTENV_set_env(environment);
}
#endif
