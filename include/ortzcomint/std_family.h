/* Choosing the member of a part family for a standard part whose model is a family template: the
   member is picked from the dialog "zb_std_family.dlg" (or taken when it is the only one), made
   by the host in the family's save folder, and the part files of its components are copied there
   when they are missing. */
#ifndef ORTZCOMINT_STD_FAMILY_H
#define ORTZCOMINT_STD_FAMILY_H

#include "qx/core_types.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Picks and establishes a member of the template's first family. *member_file (host memory,
   QX_free) is set only when a member was established; *response gets the dialog's response (2 when
   the only member was taken without asking). Answers 0, or the dialog creation's code. */
int ZB_STD_choose_family_member(const char* template_file, char** member_file, int* response);
/* Member names of the template's first family in family order (a string list, zb_free_str_list);
 *family gets that family. 0 and no names for a part that is no family template. */
int ZB_STD_ask_family_members(const char* template_file, tag_t* family, char*** names);
/* The part of a file name, loaded first when it is not loaded; NULL_TAG when loading fails. */
tag_t ZB_ask_part_of_filename(const char* file_name);
/* Appends the part names of the member's components (the instance's own name when suppressed)
   not yet in the list, then the member's own name when the list is not empty. */
int zb_std_ask_member_children(tag_t member, char*** list);
/* The family save folder of a customer-default text: "X:..." taken as it stands, any other text
   looked up in the application data tree; created with its parents when missing. -1 for a missing
   or empty text, else 0 or the creation's code. `path` holds QX_FILE_SPEC_BUFSIZE bytes. */
int zb_std_prepare_family_save_dir(int application, const char* text, char* path);
/* Creates a folder, and its missing parents first. */
int zb_create_directory_path(const char* path);

int STD_FAM_constr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_FAM_destr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_FAM_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_FAM_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* The member list's activate and double-click callbacks: the destructor's and OK's behaviour under
   the names the dialog's table gives them. */
int STD_FAM_select_family_member_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_FAM_double_click_family_member_cb(int dialog_id, void* client_data,
                                          QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
