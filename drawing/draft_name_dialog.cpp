// The part name dialog: saves the work part under a new file name, proposing the project's
// master-model drawing part name.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "drawing/draft_dialog_common.h"
#include "ortzcomint/drafting.h"

#include "ortzshare/datafile.h"
#include "ortzshare/project.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <cstdio>
#include <string>

namespace ortz::draft::name_dialog {

using Session = ortz::HostSession;

using ortz::application_code;

// Joins "<project name>-top_master_model" (mold application) or "<project
// name>-control_master_model" (any other) to the project folder as a part file spec. Example:
// project "P12" under the mold application gives the spec of "P12-top_master_model" in the project
// folder.
std::string default_name() {
    char folder[ORTZSHARE_PATH_SIZE] = "", name[ORTZSHARE_PATH_SIZE] = "";
    zb_ask_project_path(folder, name);
    const std::string file =
        std::string(name) + "-" +
        (application_code() == ortz::kMoldApp ? "top_master_model" : "control_master_model");
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    QX_FILE_join_spec(folder, file.c_str(), QX_FILE_TYPE_PART, spec);
    return spec;
}

// Overwriting another file needs the user's yes.
bool may_write(const char* spec) {
    // Asks only when a file of kind 1 exists at spec and it is not the work part's own file. A
    // failed existence check counts as free to write. Only the Yes button, response 1, permits the
    // overwrite.
    int kind = 0;
    if (QX_FILE_ask_exists(spec, &kind) != 0 || kind != 1) return true;
    char own[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_file_name(CONTEXT_ask_work_part(), own);
    if (std::string(own) == spec) return true;
    const std::string line = std::string(spec) + " exists. Overwrite it?";
    const char* lines[] = {line.c_str()};
    QX_UI_message_buttons_t buttons{{"Yes", "No", nullptr}, {1, 2, 0}};
    int response = 0;
    QX_UI_message_dialog("Save As", QX_UI_MESSAGE_QUESTION, 1, lines, &buttons, &response);
    return response == 1;
}

} // namespace ortz::draft::name_dialog

using namespace ortz::draft::name_dialog;

extern "C" {

// A failed session answers its status, or 1 when that status is 0. The callback table is static,
// and the part is handed to open_dialog as a one-element record.
int KQ_DR_UI_create_name_dialog(tag_t part, int* response) {
    Session session;
    if (!session.ok()) return session.status() != 0 ? session.status() : 1;
    constexpr int kCount = 6;
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_NAME_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_NAME_ok_cb},
        {"PART_LIST", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_NAME_part_list_act_cb},
        {"ACT_BROWSE", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_NAME_act_browse_cb},
        {"STR_PART_NAME", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_NAME_str_part_name_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    tag_t record[1] = {part};
    return ortz::draft::open_dialog("kq_dr_ui_name.dlg", table, kCount, record, response);
}

// Lists the work part's current file name in PART_LIST and proposes default_name in STR_PART_NAME.
// Any failure is noted to the user, but the callback still answers 0.
int KQ_DR_NAME_constructor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    char file[QX_FSPEC_BUFSIZE] = "";
    int rc = QX_PART_ask_file_name(CONTEXT_ask_work_part(), file);
    char* entries[1] = {file};
    if (rc == 0) rc = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "PART_LIST", 1, entries);
    if (rc == 0) rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_PART_NAME", default_name().c_str());
    if (rc != 0) KQ_DR_ERROR_note(rc);
    return 0;
}

// The file box is seeded with the name currently typed. The chosen file is written back to
// STR_PART_NAME only when the box answers 2.
int KQ_DR_NAME_act_browse_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    char name[KQ_DR_NAME_BUFSIZE] = "", chosen[257] = "";
    int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "STR_PART_NAME", name, sizeof name);
    int response = 0;
    if (rc == 0) rc = QX_UI_file_box("Open", "", "*.prt", name, chosen, &response);
    if (rc == 0 && response == 2) rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_PART_NAME", chosen);
    if (rc != 0) KQ_DR_ERROR_note(rc);
    return 0;
}

// Answers 1 only after save-as and the status change both succeed. A declined overwrite or any
// failure answers 0, so the user can give another name.
int KQ_DR_NAME_ok_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    char name[KQ_DR_NAME_BUFSIZE] = "";
    int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "STR_PART_NAME", name, sizeof name);
    // When reading the name failed, may_write is skipped and the error reaches the note below.
    if (rc == 0 && !may_write(name)) return 0;
    const tag_t work = CONTEXT_ask_work_part();
    if (rc == 0) rc = QX_PART_save_as(work, name);
    if (rc == 0) rc = QX_PART_set_status(work, 0);
    if (rc != 0) {
        KQ_DR_ERROR_note(rc);
        return 0;
    }
    return 1;
}

// Activating the name field does exactly what OK does.
int KQ_DR_NAME_str_part_name_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_DR_NAME_ok_cb(dialog_id, client_data, value);
}

} // extern "C"
