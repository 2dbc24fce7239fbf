// The component drawing command: prepares the tool assembly (its top part displayed, the root part
// the work part, every component loaded) under the undo mark "Create Component Drawing" and hands
// the interaction to the host's component drawing command class; the older build opens the classic
// component drawing dialog instead.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "drawing/drafting_internal.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/std_concept_design.h"

#include "qx/command_class.h"
#include "qx/libneeds_bom_draft.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/taglist.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cstring>

namespace ortz::draft::component_command {

// The same text is passed to set the mark, to undo to it and to delete it, so those three calls
// stay paired.
constexpr const char* kMarkName = "Create Component Drawing";

// The project's top part by its attribute; 0 when none.
tag_t top_part(int application) {
    // Starts at 0, the value returned unless a lookup stores a part.
    tag_t part = 0;
    // The mold application looks only at the ZB_TOP part.
    if (application == ortz::kMoldApp) {
        TOOLING_ask_attribute_part("ZB_TOP", &part);
        return part;
    }
    // Other applications use SVX_PROJECT; the newer build falls back to SVX_DIE when that gives no
    // part.
    TOOLING_ask_attribute_part("SVX_PROJECT", &part);
#ifndef ORTZ_LEGACY_BUILD
    if (part == 0) TOOLING_ask_attribute_part("SVX_DIE", &part);
#endif
    return part;
}

// Pushes a help context on construction and pops it on destruction, so every return from the entry
// pops it. It cannot be copied, so the pop happens only once.
struct HelpContext {
    explicit HelpContext(const char* context) { HELP_push_context(context); }
    ~HelpContext() { HELP_pop_context(); }
    HelpContext(const HelpContext&) = delete;
    HelpContext& operator=(const HelpContext&) = delete;
};

} // namespace ortz::draft::component_command

using namespace ortz::draft::component_command;

extern "C" {

// Frees each array and the list the record holds, skipping null ones, then value-initialises the
// record so that freeing it again or reusing it finds nothing left. Both name arrays are freed
// with component_count entries. A null record is ignored.
void kq_dr_comp_draw_free(KQ_DR_comp_draw_t* comp) {
    if (comp == nullptr) return;
    QX_free(comp->component_tags);
    QX_free(comp->shown_tags);
    if (comp->chosen != nullptr) QX_LIST_delete(&comp->chosen);
    if (comp->component_names != nullptr) QX_free_string_array(comp->component_count, comp->component_names);
    if (comp->shown_names != nullptr) QX_free_string_array(comp->component_count, comp->shown_names);
    if (comp->view_selection.chosen_names != nullptr)
        QX_free_string_array(comp->view_selection.chosen_count, comp->view_selection.chosen_names);
    if (comp->view_info.component_types != nullptr)
        QX_free_string_array(comp->view_info.type_count, comp->view_info.component_types);
    if (comp->view_info.vis_types != nullptr)
        QX_free_string_array(comp->view_info.vis_type_count, comp->view_info.vis_types);
    QX_free(comp->view_info.view_name);
    *comp = KQ_DR_comp_draw_t{};
}

// Creates the host command class by name; the newer entry passes this function to the dialog loop
// as its launcher.
int kq_component_launch(void) {
    return UIFW_create_command("OKV::ToolingUI::UICompCompDrawing", nullptr, nullptr);
}

void KQ_COMPONENT_entry(void) {
    // The wizard type chooses both the help context and the attribute that finds the top part.
    const int application = TOOLING_get_wizard_type();
#ifdef ORTZ_LEGACY_BUILD
    // Legacy build: outside the drafting module the user is told and nothing else runs, not even a
    // session.
    int module = 0;
    QX_APP_ask_current_module(&module);
    if (module != QX_APP_DRAFTING) {
        uc1601("Please set to TQ Drafting (Ctrl+Shift+D) before using this module.", 1);
        return;
    }
    // Only the mold and die applications have a help context; any other application ends silently
    // at the null check.
    const char* help = application == ortz::kMoldApp  ? "MOLD_detail_draw"
                       : application == ortz::kDieApp ? "SVXKZ_comp_draw"
                                                      : nullptr;
#else
    if (APP_is_current_application(QX_APP_DRAFTING) != 1) {
        mtMessage("To use this command, change application to Drafting.");
        return;
    }
    const char* help = application == ortz::kMoldApp  ? "MOLD_comp_draw"
                       : application == ortz::kDieApp ? "SVXKZ_comp_draw"
                                                      : nullptr;
#endif
    if (help == nullptr) return;
    // The session lives until the entry returns; without one nothing is done.
    ortz::HostSession session;
    if (!session.ok()) return;
    HelpContext context(help);
    // No work part means no assembly to draw from.
    if (CONTEXT_ask_work_part() == 0) return;
    const tag_t top = top_part(application);
    // A missing top part is reported only for the mold application; the die application returns
    // without a message.
    if (top == 0) {
#ifdef ORTZ_LEGACY_BUILD
        if (application == ortz::kMoldApp) uc1601("Cannot set to mold assembly top part\n", 1);
#else
        if (application == ortz::kMoldApp) mtMessage("Cannot set to mold assembly top part\n");
#endif
        return;
    }
    char file[QX_FSPEC_BUFSIZE] = "";
    tag_t loaded = 0;
    // The top part's file is looked up as a loaded part and displayed. If any step fails the
    // command goes on with the current display.
    if (QX_PART_ask_file_name(top, file) == 0 && PART_ask_part_of_filename(file, &loaded) == 0 && loaded != 0)
        PART_set_displayed_part(loaded);

    int mark = 0;
    // A nonzero result means no mark was set; the rollback at the end is then skipped.
    const int marked = UNDO_TQ_set_mark(QX_UNDO_visible, kMarkName, &mark);
    int status = 0;
#ifdef ORTZ_LEGACY_BUILD
    if (marked == 0) {
        // Legacy build: the displayed part becomes the work part, then its parents are loaded.
        const tag_t displayed = QX_PART_ask_display_part();
        if (CONTEXT_ask_work_part() != displayed) status = ASSY_set_work_part(displayed);
        int n = 0;
        tag_t* parents = nullptr;
        int* statuses = nullptr;
        if (status == 0) status = QX_ZELK_load_parents(CONTEXT_ask_work_part(), 2, &n, &parents, &statuses);
        // The first per-part status of the load counts as the load's result.
        if (status == 0 && n > 0 && statuses != nullptr) status = statuses[0];
        // Both arrays are freed whether the load succeeded or not.
        QX_free(parents);
        QX_free(statuses);
    } else {
        status = marked;
    }
    if (status == 0) {
        // The classic dialog on a fresh record whose chosen list exists, empty.
        KQ_DR_comp_draw_t comp{};
        int response = 2;
        // The chosen list exists, empty, before the dialog opens. The record is freed after the
        // dialog on every path, whatever the dialog returned.
        status = QX_LIST_create(&comp.chosen);
        if (status == 0) status = KQ_DR_UI_create_comp_draw_dlg(&response, &comp);
        kq_dr_comp_draw_free(&comp);
    }
    // Any failure of the legacy run is shown through the shared error note.
    if (status != 0) KQ_DR_ERROR_note(status);
#else
    if (marked == 0) {
        // Newer build: the root part becomes the work part when it is not already. A successful
        // switch is followed by a load for complete update, whose result does not change status.
        const tag_t root = CONTEXT_ask_root_part();
        if (root != 0 && CONTEXT_ask_work_part() != root) status = ASSY_set_work_part(root);
        if (status == 0) DUC_load_for_complete_update(CONTEXT_ask_work_part(), nullptr, 2, 1);
    }
    if (marked != 0) {
        // The mark is what makes the run one undo step: without it the command does not start.
        const std::string message = ortz::fail_text(marked);
        mtMessage(message.c_str());
        status = marked;
    } else if (status == 0) {
        // The run-time environment is saved, set to 5 for the dialog's event loop and set back
        // afterwards.
        int environment = 0;
        RTENV_ask_env(&environment);
        RTENV_set_env(5);
        // kq_accept_cb is given for both callback slots of the dialog loop.
        status = TQUI_enter_global_da2(UI_APP_event_loop, kq_component_launch, kq_accept_cb, kq_accept_cb);
        RTENV_set_env(environment);
    } else {
        // The assembly's root could not be made the work part: the command does not start, and
        // the user is told why rather than left with nothing.
        const std::string message = std::string(QX_MSG_translate("Component Drawing")) + ": " +
                                    QX_MSG_translate("the root part cannot be made the work part") + ": " +
                                    ortz::fail_text(status);
        mtMessage(message.c_str());
    }
#endif
    // A failed run with a mark set is undone to the mark and the mark is deleted, so it leaves
    // neither changes nor a stray undo step.
    if (status != 0 && marked == 0) {
        UNDO_TQ_undo_to_mark(mark, kMarkName);
        UNDO_TQ_delete_mark(mark, kMarkName);
    }
}

} // extern "C"
