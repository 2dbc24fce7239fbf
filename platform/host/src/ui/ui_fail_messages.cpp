// Texts of the host codes of the dialog system and the user interface.
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include "model/hooks.h"

namespace {

// Each host code is tied to its text by one register_fail_message call, all made inside the lambda
// handed to this file-scope Registrar. Adding a code means adding a call here; the styler codes
// come first, then the user-interface codes.
qx::Registrar ui_fail_messages_registrar([] {
    qx::register_fail_message(QX_STYLER_ERR_NO_FILE, "Dialog file not found");
    qx::register_fail_message(QX_STYLER_ERR_BAD_FILE, "Invalid dialog file");
    qx::register_fail_message(QX_STYLER_ERR_BAD_KIND, "Unknown dialog item type");
    qx::register_fail_message(QX_STYLER_ERR_NO_DIALOG, "Dialog is not active");
    qx::register_fail_message(QX_STYLER_ERR_NO_ITEM, "Dialog item not found");
    qx::register_fail_message(QX_STYLER_ERR_BAD_ATTRIBUTE, "Invalid attribute for this dialog item");
    qx::register_fail_message(QX_STYLER_ERR_BAD_SUBITEM, "Invalid sub-item index");
    qx::register_fail_message(QX_STYLER_ERR_BAD_VALUE, "Invalid dialog item value");
    qx::register_fail_message(QX_STYLER_ERR_BAD_TABLE, "Invalid dialog callback table");
    qx::register_fail_message(QX_UI_ERR_BAD_ARGUMENT, "Invalid argument to a user interface call");
    qx::register_fail_message(QX_UI_ERR_NO_SELECTION, "Selection not found");
    qx::register_fail_message(QX_UI_ERR_SETUP, "Selection could not be set up");
    qx::register_fail_message(QX_UI_ERR_NO_HELP_CONTEXT, "No help context to pop");
    qx::register_fail_message(QX_UI_ERR_NOT_ENTERED, "Leaving a bracket that was not entered");
    // The create-part-name dialog returns this code when the product-data manager is not active,
    // or when asking whether it is active fails.
    qx::register_fail_message(QX_UI_ERR_NOT_MANAGED,
                              "The call needs the product-data manager's managed mode");
});

} // namespace
