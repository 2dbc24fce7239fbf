// Hands placement the dialog's operations it calls (placement/dialog_hooks.h), when the library is
// loaded.
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_edit_part.h"
#include "ortzcomint/std_family.h"
#include "placement/dialog_hooks.h"
#include "std_dialogs/catalog_follow.h"
#include "std_dialogs/std_family_internal.h"

namespace {
// Runs during static initialization, so placement receives the hooks as soon as this library is
// loaded; the bool only forces the lambda to run. The placement-side hooks are set to the
// standard-part dialog's functions and to catalog_texts_follow.
const bool g_dialog_hooks_registered = [] {
    ortz::placement::DialogHooks hooks;
    hooks.put_name = zb_std_putname1;
    hooks.add_to_subcomponents = zb_std_add_to_subcomp_item;
    hooks.prefer_family_member = zb_std_prefer_family_member;
    hooks.choose_family_member = ZB_STD_choose_family_member;
    hooks.change_option = zb_std_change_option;
    hooks.catalog_texts_follow = ortz::catalog_texts_follow;
    ortz::placement::set_dialog_hooks(hooks);
    return true;
}();
} // namespace
