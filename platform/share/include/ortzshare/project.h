/* The project around the work: its folder and name, undo marks, and the product-data manager
   ("vork" mode) with its part numbers, encoded file names and revision prefix. */
#ifndef ORTZSHARE_PROJECT_H
#define ORTZSHARE_PROJECT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Folder and name of the project. The project part is the part carrying "ZB_TOP" (applications
   1 and 4) or "SVX_PROJECT" (2 and 3), else the displayed part. The folder is the folder of its
   file (library form, '\'-separated, no trailing separator); the name is the file name
   (without extension) of the part carrying "ZB_PROJECT" when one is loaded, else the project
   part's file name without extension. Both buffers hold 257 bytes (either may be NULL). 0, or -1 when there
   is neither project part nor displayed part. */
int zb_ask_project_path(char* folder, char* name);

/* Sets a visible undo mark of that name; answers the mark, 0 when none could be set. */
int zb_set_undo(const char* name);

/* 1 when the session runs under the product-data manager, else 0. */
int zb_is_in_vork(void);

/* The manager's folder (257 bytes). 0, or -1 outside managed mode (folder ""). */
int zb_get_vork_folder(char* folder);

/* 1 when the manager knows a part of that number (type "master" or ""), 0 when it does not or the
   session is not managed, -1 for a NULL or empty number. */
int KQ_TQMGR_ask_part_exists(const char* number, const char* type);

/* The part file name of a part name. Managed: the name is "number" or "number<prefix>revision"
   (prefix as zb_ask_revision_prefix); without a revision the part's last registered revision is
   taken ("A" when it has none); the answer is the manager's encoded name. Not managed: the name
   itself. `encoded` holds 257 bytes. 0, or -1 for a NULL or empty name or an encoding the manager
   refuses. */
int zb_encode_part_file_name(const char* name, char* encoded);

/* The text that separates part number and revision in managed names, as a new text freed with
   zb_free_revision_prefix ("" outside managed mode). 0, or -1 for a NULL output. */
int zb_ask_revision_prefix(char** prefix);
void zb_free_revision_prefix(char* prefix);

/* The project name proper of a qualified project text: the text after its last ":" ("" when the
   text ends with one); a text without ":" is its own name. `name` holds 257 bytes (cut to fit).
   0, or -1 for a NULL argument. */
int zb_ask_project_name_from_str(const char* text, char* name);

/* Whether the site names the project's parts by its own rule (customised part names), so that a
   part name is not typed in. The switch is the logical customer default "KQ_CustomizePartName"
   for the mold and electrode applications (1, 4) and "SVX_CUSTOMIZE_PART_NAME" for the die
   applications (2, 3). 1 when it is on; 0 when it is off, not set or unreadable, or for another
   application code. */
int ORTZSHARE_is_customize_part_name_enabled(int application);

#ifdef __cplusplus
}
#endif

#endif
