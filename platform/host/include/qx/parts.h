/* Parts and part files: create, open, close, save; name forms; units; work, displayed and root
   part; loaded parts; the product-data manager (PDM) mode.

   A part file is a JSON text (.prt). File specifications are kept as the caller gives them
   (Windows style); the host's file layer finds the file. Names compare case-insensitively with
   either separator. */
#ifndef QX_PARTS_H
#define QX_PARTS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_PART_UNITS_MM 1
#define QX_PART_UNITS_INCH 2

/* Load state of a part: 0 not loaded, 1 fully loaded, 2 partially loaded. */
#define QX_PART_NOT_LOADED 0
#define QX_PART_FULLY_LOADED 1
#define QX_PART_PARTIALLY_LOADED 2

/* What an open reports about the parts it tried to load: `failed` is nonzero when any part could
   not be loaded; for each such part its file name and host code. Free with
   QX_PART_free_load_status. */
typedef struct QX_PART_load_status_s {
    int failed;
    int n_parts;
    char** file_names;
    int* statuses;
} QX_PART_load_status_t;

void QX_PART_free_load_status(QX_PART_load_status_t* status);

/* Creates an empty part in memory (saved by QX_PART_save); it becomes the work and displayed
   part. Refused when a part of that name is loaded. */
int QX_PART_new(const char* file_spec, int units, tag_t* part);
/* Opens a part file; it becomes the displayed and work part. Components are loaded as the
   assembly options say (assemblies.h). A part already loaded is simply returned. */
int QX_PART_open(const char* file_spec, tag_t* part, QX_PART_load_status_t* status);
/* Opens a part file without changing the work or displayed part. */
int QX_PART_open_quiet(const char* file_spec, tag_t* part, QX_PART_load_status_t* status);
/* Closes a part; with `with_sub_parts` also the parts loaded for its components that no other
   loaded part uses. Work and displayed part fall back to none. */
int QX_PART_close(tag_t part, int with_sub_parts);
/* Closes every part of the session (the host's Close All); the undo marks go with them. */
int QX_PART_close_all(void);
/* Writes the part to its file. In PDM mode the file is kept in the PDM folder. */
int QX_PART_save(tag_t part);
/* Writes several parts to their files as one (the host's Save All): each part's new file is
   written beside its own first, then all of them are put in place together, folder by folder, so
   that a run stopped at any point leaves every file old or every file new. A part that cannot be
   written (its file read-only or changed on disk since it was read, a section that cannot be
   written) is left out and the others are still saved; codes[i] is part i's host code (0 when it
   was saved). From the check of the files on disk to the last rename no other session writes
   into their folders. Answers 0 when every part was saved, else the first part's failure. */
int QX_PART_save_together(int n_parts, const tag_t* parts, int* codes);
/* A function the host calls at the end of each save of parts (QX_PART_save, QX_PART_save_as,
   QX_PART_save_together), once the files stand on disk and the folders' locks are let go: the parts
   it was asked to save and their host codes (0: saved). A function added again is still called
   once; the host's reset forgets them. */
typedef void (*QX_PART_saved_f)(int n_parts, const tag_t* parts, const int* codes);
int QX_PART_add_saved_callback(QX_PART_saved_f fn);
int QX_PART_remove_saved_callback(QX_PART_saved_f fn);
/* Makes a new part from a template part file (loaded or not): a copy of the template written to
   `file_spec` under a part identity of its own, then opened as QX_PART_open does (it becomes the
   displayed and work part). Refused when a part of that name is loaded
   (QX_ERR_part_already_loaded) or its file exists (QX_ERR_refused: nothing is overwritten). */
int QX_PART_new_from_template(const char* template_spec, const char* file_spec, tag_t* part);
/* Copies the part file `from` onto `to` as a part of its own: QX_PART_copy_files_as_new_parts
   with one file. */
int QX_PART_copy_file_as_new_part(const char* from, const char* to, int options);
/* Copies the part files from[i] onto to[i] (i < n, say the files of an assembly) as parts of their
   own: each copy gets a new part identity, and every handle and part reference of the copies that
   names a part of the set (its objects, occurrences, positioning and links) names the copy of that
   part instead, so that the copies and their sources can be loaded together and the copies hold
   together as their sources did. A target that already holds its source's content under another
   identity (QX_PART_ask_files_same_content: a copy made before and not changed since) is kept as
   it is and the other copies name it; a target onto its own source stays as it is. Otherwise the
   options and faults are QX_FILE_copy's (QX_FILE_COPY_REPLACE, QX_FILE_COPY_KEEP; a read-only
   target is not replaced); a source that is no part file is refused (QX_ERR_bad_part_file). Every
   target is checked before one is written, and on a fault no copy made is left; *failed (may be
   null) is then the index of the pair at fault, else -1. The copies are writable. */
int QX_PART_copy_files_as_new_parts(int n, const char* const* from, const char* const* to, int options,
                                    int* failed);
/* *same: 1 when the part files `a` and `b` hold the same part content, their part identities aside
   (a copy made by QX_PART_copy_file_as_new_part and not changed since), else 0. */
int QX_PART_ask_files_same_content(const char* a, const char* b, int* same);
/* Gives the part a new file name and writes it there. */
int QX_PART_save_as(tag_t part, const char* new_file_spec);

/* Name forms: full file specification; file name (no folder); simple name (no folder, no
   extension); display name (simple name, or "number/revision" in PDM mode). */
int QX_PART_ask_part_name(tag_t part, char name[QX_FSPEC_BUFSIZE]);
int QX_PART_ask_file_name(tag_t part, char name[QX_FSPEC_BUFSIZE]);
int QX_PART_ask_simple_name(tag_t part, char name[QX_FSPEC_BUFSIZE]);
int QX_PART_ask_display_name(tag_t part, char name[QX_FSPEC_BUFSIZE]);

/* The loaded part of a name: the full name, the file name, the simple name or the PDM-encoded
   name. *part is NULL_TAG when none is loaded (status 0). */
int PART_ask_part_of_filename(const char* name, tag_t* part);
/* Load state of the part of a name (QX_PART_NOT_LOADED ...). */
int QX_PART_is_loaded(const char* name);
int QX_PART_ask_load_state(tag_t part, int* state);
int QX_PART_load_fully(tag_t part);
/* Loads what a complete update of a part needs: the part and every component part below it,
   fully (components not loaded yet are loaded from the folders the assembly options name, even
   while the options leave components unloaded). `reserved`, `option` and `quiet` are kept for
   the caller's form. Parts that cannot be loaded are passed over; the answer is 0 unless the
   part itself is not loaded. */
int DUC_load_for_complete_update(tag_t part, void* reserved, int option, int quiet);

int QX_PART_ask_units(tag_t part, int* units);
/* Part status: a value the library sets and reads; kept in the part file (0 for a new part). */
int QX_PART_ask_status(tag_t part, int* status);
int QX_PART_set_status(tag_t part, int status);
/* Part description: a free text of the part ("" for a new part), kept in the part file.
   The answer is host memory (QX_free). */
int QX_PART_ask_description(tag_t part, char** description);
int QX_PART_set_description(tag_t part, const char* description);
/* Modified since the last save or open. */
int QX_PART_is_modified(tag_t part, int* modified);

/* Part-modification messages. While the host's part-modification messages are on
   (QX_SESSION_set_part_messages, session.h; on in a fresh session) every listener is called when
   a loaded part turns from unmodified to modified through the core model (attributes,
   components, reference sets, rules, user-defined objects, families). Saving or reopening makes
   the part unmodified again; a new part starts modified without a message. Listeners are
   session settings: an undo keeps them. */
typedef void (*QX_PART_modified_fn_t)(tag_t part, void* data);
int QX_PART_add_modified_listener(QX_PART_modified_fn_t fn, void* data, int* id);
int QX_PART_remove_modified_listener(int id);

/* Loaded parts in load order. */
int QX_PART_ask_num_parts(void);
tag_t QX_PART_ask_nth_part(int index);

/* Work, displayed and root part. The set calls can be refused (injected failures). Setting the
   work part also sets the work occurrence (its first occurrence under the displayed part). The
   root part is the displayed part unless one was set. */
tag_t CONTEXT_ask_work_part(void);
tag_t CONTEXT_ask_root_part(void);
tag_t QX_PART_ask_display_part(void);
int ASSY_set_work_part(tag_t part);
/* As ASSY_set_work_part, without refreshing anything (the "quiet" form). */
int QX_ASSEM_set_work_part_quietly(tag_t part, tag_t* previous);
int PART_set_displayed_part(tag_t part);
int QX_PART_set_root_part(tag_t part);

/* Read a part file without loading it: its attributes are in attributes.h; these are the file
   names its components reference, in component order (host string array). */
int QX_PART_ask_file_child_names(const char* file_spec, int* n, char*** names);
/* Read a part file without loading it: the file names of the other parts its features link to
   (linked bodies, the tool bodies of pockets, the assemblies whose context a link was made in),
   each once, in the order first met (host string array). */
int QX_PART_ask_file_linked_names(const char* file_spec, int* n, char*** names);
/* Rewrites a part file that is not loaded so that its components referencing the file name
   `old_child` (compared by file name, without case) reference `new_child` instead (a copy of an
   assembly whose component got another name). 0 also when no component references it. */
int QX_PART_rename_file_child(const char* file_spec, const char* old_child, const char* new_child);

/* Product-data manager. Off by default. In PDM mode a part is named by an encoded file name
   "@DB/<number>/<revision>" ('/' and '%' inside number and revision are written %2F and %25);
   its file lives in the PDM folder as "<number>_<revision>.prt".

   The manager's items (part numbers and their revisions) are kept in the file "pdm_items.json"
   of the folder set with QX_PDM_set_folder: setting a folder adds the items stored there to the
   session's, and every registration writes the store again, so a later session that sets the
   same folder knows them. Without a folder set the items live in the session only.
   Names are checked where an item is made (registration, new part, import): a part number holds
   1 to 128 characters and a revision 1 to 32 (registration also takes an empty revision), without
   control characters or any of \ : * ? " < > | and without blanks at either end
   (QX_ERR_bad_argument). */
int QX_PDM_set_active(int active);
int QX_PDM_is_active(int* active);
int QX_PDM_set_folder(const char* folder);
int QX_PDM_encode_part_filename(const char* number, const char* revision, char encoded[QX_FSPEC_BUFSIZE]);
/* Splits an encoded name; *decoded is 0 outside PDM mode or for a name that is not encoded. */
int QX_PDM_decode_part_filename(const char* encoded, char number[QX_NAME_BUFSIZE],
                                char revision[QX_NAME_BUFSIZE], int* decoded);
/* Separator between number and revision in display names ("/"). */
int QX_PDM_ask_revision_separator(char separator[8]);
/* Whether a part number is known to the manager (any revision); `type` is "master" or "". */
int QX_PDM_ask_part_exists(const char* number, const char* type, int* exists);
/* The folder the manager keeps its part files in. */
int QX_PDM_ask_folder(char folder[QX_FSPEC_BUFSIZE]);
/* A new part number ("QX000001", "QX000002" ...) with its first revision "A", registered. */
int QX_PDM_ask_new_part_number(char number[QX_NAME_BUFSIZE], char revision[QX_NAME_BUFSIZE]);
/* Registers a part number and revision with the manager (tests; creating a part registers it). */
int QX_PDM_register_part(const char* number, const char* revision);
/* The last registered revision of a part number ("" when none). */
int QX_PDM_ask_last_revision(const char* number, char revision[QX_NAME_BUFSIZE]);
/* Brings a part file into the manager as the item `number`, revision `revision`: the source (a
   part file, or an encoded name of an item whose file the manager holds) is copied into the PDM
   folder as the file of a new part (its own part identity) and the item registered.
   Components of the copy name items: a reference that is an encoded name stays; any other names
   the item whose part number is the referenced file's simple name, in its last revision, which
   the manager must already hold (bring the component files in first). *encoded gets the item's
   encoded name. QX_ERR_not_managed outside PDM mode; QX_ERR_bad_argument for a name the manager
   refuses; QX_ERR_file_not_found when the source or a component's item has no file;
   QX_ERR_refused when the manager already holds a file of that number and revision (nothing is
   overwritten); QX_ERR_write_failed. On any failure nothing is registered or left behind. */
int QX_PDM_import_part(const char* source_spec, const char* number, const char* revision,
                       char encoded[QX_FSPEC_BUFSIZE]);
/* Whether the manager holds the file of an item revision (an empty revision: its last one). */
int QX_PDM_ask_item_file_exists(const char* number, const char* revision, int* exists);

#ifdef __cplusplus
}
#endif

#endif
