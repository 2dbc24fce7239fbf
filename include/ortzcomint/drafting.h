/* The assembly drawing command and what its pages share: the dialog's state record, the drafting
   error codes and texts, the dialog-item access layer, and the drafting utilities. */
#ifndef ORTZCOMINT_DRAFTING_H
#define ORTZCOMINT_DRAFTING_H

#include "qx/core_types.h"
#include "qx/draw.h"
#include "qx/styler.h"
#include "qx/taglist.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* ------------------------------------------------------------------------------------------------
   State record of the assembly drawing dialog
   ------------------------------------------------------------------------------------------------ */

#define KQ_DR_FILE_BUFSIZE 386 /* master file and template path */
#define KQ_DR_VIEW_NAME_BUFSIZE 264

typedef enum KQ_DR_dialog_type_e {
    KQ_DR_ASSEMBLY_DRAWING = 0, /* template folder "assembly_drawing" */
    KQ_DR_COMPONENT_DRAWING = 1 /* template folder "component_drawing" */
} KQ_DR_dialog_type_e;

#define KQ_DR_NAME_BUFSIZE 257 /* a drawing or sheet name being edited, a template file name */

/* The views chosen for a component drawing; owned by its caller. */
typedef struct KQ_DR_view_sel_s {
    int sel_flags;                          /* not used by the library */
    int chosen_count;                       /* 0: no selection, every template view is taken */
    void* sel_data;                         /* not used by the library */
    char** chosen_names;                    /* host string array: template view names without "@n" */
    char template_file[KQ_DR_NAME_BUFSIZE]; /* the component drawing template offered */
} KQ_DR_view_sel_t;

/* One view of the retrieved template. */
typedef struct KQ_DR_template_view_s {
    char view_name[KQ_DR_VIEW_NAME_BUFSIZE]; /* lower case, without the "@n" suffix */
    double scale;
    double ref_point[3]; /* on the sheet; the third is 0 */
} KQ_DR_template_view_t;

typedef struct KQ_DR_draw_template_s {
    int english_count;
    int metric_count;
    int view_count;
    tag_t template_drawing;
    tag_t* view_tags; /* host array, view_count entries */
    char template_path[KQ_DR_FILE_BUFSIZE];
    char** english_names;         /* host string array, english_count entries */
    char** metric_names;          /* host string array, metric_count entries */
    KQ_DR_template_view_t* views; /* host array, view_count entries */
} KQ_DR_draw_template_t;

typedef struct KQ_DR_view_info_s {
    bool fixed_side;  /* "TGL_FIXED" */
    bool moving_side; /* "TGL_MOVE" */
    char* view_name;  /* host text: the view chosen in "LST_NAME" */
    int type_count;
    char** component_types; /* host string array, type_count entries */
    int vis_type_count;
    char** vis_types; /* host string array, vis_type_count entries */
    double scale;     /* "REAL_SCALE" */
} KQ_DR_view_info_t;

typedef struct KQ_DR_auto_symbols_s {
    char text[KQ_DR_VIEW_NAME_BUFSIZE];
    double position[3];
    struct KQ_DR_auto_symbols_s* next;
} KQ_DR_auto_symbols_t;

typedef struct KQ_DR_filt_comp_list_s {
    tag_t component;
    char* name; /* host text */
    struct KQ_DR_filt_comp_list_s* next;
} KQ_DR_filt_comp_list_t;

typedef struct KQ_DR_id_symbol_s {
    bool auto_place; /* "TGL_AUTO_PLACE" */
    int dialog_id;
    tag_t view;
    tag_t component;
    tag_t symbol;
    tag_t temp_objects[4];
    double margin; /* "REAL_MARGIN" */
    double origin[3];
    double attach_point[3];
    KQ_DR_auto_symbols_t* auto_symbols; /* owned list */
} KQ_DR_id_symbol_t;

typedef struct KQ_DR_draw_s {
    bool drawing_selected;
    int page; /* 0 drawing, 1 title, 2 components, 3 views, 4 ID symbols */
    int component_count;
    tag_t* component_tags; /* host array */
    tag_t primary_view;
    tag_t secondary_view;
    tag_t current_drawing;
    char master_file[KQ_DR_FILE_BUFSIZE];
    char** component_names; /* host string array, component_count entries */
    KQ_DR_dialog_type_e dialog_type;
    KQ_DR_draw_template_t template_info;
    KQ_DR_view_info_t view_info;
    KQ_DR_id_symbol_t id_symbol;
    KQ_DR_view_sel_t* view_selection;            /* not owned */
    KQ_DR_filt_comp_list_t* filtered_components; /* owned list */
} KQ_DR_draw_t, *KQ_DR_draw_p_t;

/* Zeroes the record; dialog_type 0 (the caller sets it afterwards). */
void kq_dr_draw_init(KQ_DR_draw_p_t draw);
/* Frees what the record owns, in a fixed order, and zeroes it; the view selection is not freed
   (the pointer is cleared with the rest). Freeing twice does nothing. */
void kq_dr_draw_free(KQ_DR_draw_p_t draw);

/* The owned lists: the automatic ID-symbol list starts with one empty node; the filtered component
   list holds unique tags in the order added. Delete calls free every node (and name). */
int KQ_DR_ID_create_auto_list(KQ_DR_auto_symbols_t** list);
void KQ_DR_ID_delete_auto_list(KQ_DR_auto_symbols_t** list);
void KQ_DR_delete_filtered_list(KQ_DR_filt_comp_list_t** list);
/* The filtered component list's operations: create gives one head node with tag 0; add does nothing
   for a tag already held, fills an empty last node, else appends; count counts the nodes (an
   empty head counts); tag_at leaves *tag alone for an index out of range. */
KQ_DR_filt_comp_list_t* kq_dr_filt_list_create(void);
void kq_dr_filt_list_add(tag_t component, const char* name, KQ_DR_filt_comp_list_t* list);
int kq_dr_filt_list_count(const KQ_DR_filt_comp_list_t* list);
void kq_dr_filt_list_tag_at(const KQ_DR_filt_comp_list_t* list, int index, tag_t* tag);

/* ------------------------------------------------------------------------------------------------
   Error codes
   ------------------------------------------------------------------------------------------------ */

#define KQ_DR_ERR_NO_ACTIVE_PART 3140001
#define KQ_DR_ERR_CANNOT_SET_MOLD_TOP 3140002
#define KQ_DR_ERR_NO_TEMPLATE 3140003
#define KQ_DR_ERR_NO_PARTS_LIST 3140004
#define KQ_DR_ERR_PARTS_LIST_NOT_CREATED 3140005
#define KQ_DR_ERR_NO_CORE_VIEW 3140006
#define KQ_DR_ERR_CHECKPOINT_FORMAT 3140007
#define KQ_DR_ERR_REVISION_CHECK 3140008
#define KQ_DR_ERR_NO_PATTERN_DATA 3140009
#define KQ_DR_ERR_INVALID_PATTERN_NAME 3140010
#define KQ_DR_ERR_PART_FILE_EXISTS 3140011
#define KQ_DR_ERR_PART_FILE_MISSING 3140012
#define KQ_DR_ERR_NOT_MASTER_MODEL 3140013
#define KQ_DR_ERR_NO_VISIBLE_OBJECTS 3140014
#define KQ_DR_ERR_NOT_SUPPORTED 3140015
#define KQ_DR_ERR_NOT_DRAFTING 3140016
#define KQ_DR_ERR_NO_HOLES 3140017
#define KQ_DR_ERR_CANNOT_SET_DIE_TOP 3140018
/* A page handler's result meaning "already reported; keep the dialog open". */
#define KQ_DR_ALREADY_REPORTED (-99)

#define KQ_DR_ERROR_TEXT_BUFSIZE 133    /* text of one code */
#define KQ_DR_ERROR_MESSAGE_BUFSIZE 512 /* a shown message */

/* The text of a code into `text` (KQ_DR_ERROR_TEXT_BUFSIZE bytes). */
void KQ_DR_ERROR_get_message(int code, char* text);
/* The text of a code, then a line feed and the pending extra line when there is one, into `text`
   (KQ_DR_ERROR_MESSAGE_BUFSIZE bytes); the pending line is emptied. */
void KQ_DR_ERROR_set_string(int code, char* text);
/* Queues an extra line (at most 132 characters) for the next message; NULL changes nothing. */
void KQ_DR_ERROR_set_buf(const char* text);
/* Shows the text of a code (and the pending line) in the host's message box. */
void KQ_DR_ERROR_note(int code);

/* ------------------------------------------------------------------------------------------------
   Dialog-item access layer. Every call takes the dialog identifier and (but for set_title) the item
   identifier, and answers the host's status of its ask or set call unless said otherwise. Texts
   read into a caller's buffer are cut to its size (`size` bytes, the terminator included). Texts
   and lists handed out are host memory (QX_free; lists QX_free_string_array with their count),
   except those of get_sel_all_list_values (SM_alloc: SM_free each text and the array). A list
   read that fails hands back a count of 0 and no list.
   ------------------------------------------------------------------------------------------------ */

int KQ_DR_UI_DLG_set_label(int dialog_id, const char* item, const char* text);
int KQ_DR_UI_DLG_set_title(int dialog_id, const char* text);
/* The item's label (attribute 3). */
int KQ_DR_UI_DLG_get_label(int dialog_id, const char* item, char* buffer, int size);
int KQ_DR_UI_DLG_set_widgetstr(int dialog_id, const char* item, const char* text);
/* The text value; for an identifier holding "_LIST" the selected entry's text ("" for none). */
int KQ_DR_UI_DLG_get_widgetstr(int dialog_id, const char* item, char* buffer, int size);
int KQ_DR_UI_DLG_set_widgetint(int dialog_id, const char* item, int value);
int KQ_DR_UI_DLG_get_widgetint(int dialog_id, const char* item, int* value);
int KQ_DR_UI_DLG_get_option_index(int dialog_id, const char* item, int* value);
int KQ_DR_UI_DLG_get_scale_int(int dialog_id, const char* item, int* value);
int KQ_DR_UI_DLG_set_widgetreal(int dialog_id, const char* item, double value);
int KQ_DR_UI_DLG_get_widgetreal(int dialog_id, const char* item, double* value);
int KQ_DR_UI_DLG_set_scale_int(int dialog_id, const char* item, int value);
int KQ_DR_UI_DLG_set_toggle_value(int dialog_id, const char* item, bool value);
int KQ_DR_UI_DLG_get_toggle_value(int dialog_id, const char* item, bool* value);
/* The radio box's chosen entry (not a status); a failure goes to the status line and answers -1. */
int KQ_DR_UI_DLG_get_radiostr(int dialog_id, const char* item);
int KQ_DR_UI_DLG_get_list_index(int dialog_id, const char* item, int* index);
int KQ_DR_UI_DLG_set_list_value(int dialog_id, const char* item, int index);
int KQ_DR_UI_DLG_set_option_index(int dialog_id, const char* item, int index);
int KQ_DR_UI_DLG_set_focus(int dialog_id, const char* item);
int KQ_DR_UI_DLG_set_visibility(int dialog_id, const char* item, bool visible);
int KQ_DR_UI_DLG_set_visibility_nav(int dialog_id, const char* item, int subitem, bool visible);
bool KQ_DR_UI_DLG_get_visibility(int dialog_id, const char* item);
/* Identifiers holding "OPT" or "RAD" change every entry (sub-item -1), others sub-item 0. */
int KQ_DR_UI_DLG_set_sensitivity(int dialog_id, const char* item, bool sensitive);
int KQ_DR_UI_DLG_set_sensitivity_nav(int dialog_id, const char* item, int subitem, bool sensitive);
bool KQ_DR_UI_DLG_get_sensitivity(int dialog_id, const char* item);
int KQ_DR_UI_DLG_set_bitmap(int dialog_id, const char* item, const char* file);
int KQ_DR_UI_DLG_set_push_value(int dialog_id, const char* item, const char* file);
int KQ_DR_UI_DLG_set_toggle_file(int dialog_id, const char* item, const char* file);
int KQ_DR_UI_DLG_set_items_for_opt_menu(int dialog_id, const char* item, int count, char** texts);
int KQ_DR_UI_DLG_set_bitmaps_for_opt_menu(int dialog_id, const char* item, int count, char** files);
int KQ_DR_UI_DLG_set_sel_list_values(int dialog_id, const char* item, int count, char** texts);
/* The text of the chosen entry of an option menu ("" when none is chosen). */
int KQ_DR_UI_DLG_get_optionstr(int dialog_id, const char* item, char* buffer, int size);
int KQ_DR_UI_DLG_get_option_str(int dialog_id, const char* item, char* buffer, int size);
/* Chooses the first entry equal to the text; entry 0 when none is. */
int KQ_DR_UI_DLG_set_option_str(int dialog_id, const char* item, const char* text);
/* All entries; *texts is allocated, or grown when the caller hands one in (host memory). */
int KQ_DR_UI_DLG_get_list_values(int dialog_id, const char* item, int* count, char*** texts);
int KQ_DR_UI_DLG_get_sel_all_list_values(int dialog_id, const char* item, int* count, char*** texts);
int KQ_DR_UI_DLG_get_sel_list_values(int dialog_id, const char* item, int* count, char*** texts);
/* by_index: the selected entry's index (-1 none); else a host copy of its text, *text left as it
   was when nothing is selected. */
int KQ_DR_UI_DLG_get_sel_singl_lst_value(int dialog_id, const char* item, bool by_index, int* index,
                                         char** text);
int KQ_DR_UI_DLG_get_sel_list_indices(int dialog_id, const char* item, int* count, int** indices);
/* Index of the first entry equal to the text; *index untouched when none is. */
int KQ_DR_UI_DLG_get_subitem_index(int dialog_id, const char* item, const char* text, int* index);
int KQ_DR_UI_DLG_select_list_entry(int dialog_id, const char* item, const char* text);
int KQ_DR_UI_DLG_deselect_list_entry(int dialog_id, const char* item, const char* text);
int KQ_DR_UI_DLG_deselect_list_item(int dialog_id, const char* item, int index);
int KQ_DR_UI_DLG_deselect_list_value(int dialog_id, const char* item, int index);
int KQ_DR_UI_DLG_delete_list_value(int dialog_id, const char* item, int index);
/* Deletes the first entry whose key (text before the first '>', one trailing '-' dropped) equals
   the text, and stores its index (untouched when none). */
int KQ_DR_UI_DLG_delete_list_entry(int dialog_id, const char* item, const char* text, int* index);
/* Inserts the text before entry `position` (-1: at the end); unique: nothing when present. */
int KQ_DR_UI_DLG_add_list_item(int dialog_id, const char* item, bool unique, int position, const char* text);
int KQ_DR_UI_DLG_add_list_items(int dialog_id, const char* item, bool unique, int count, char** texts);
int KQ_DR_UI_DLG_get_multiline_text(int dialog_id, const char* item, int* count, char*** lines);
int KQ_DR_UI_DLG_set_multiline_text(int dialog_id, const char* item, int count, char** lines);
/* Attribute 17: an item's kind; on the dialog item the page shown. */
int KQ_DR_UI_DLG_get_property_item_type(int dialog_id, const char* item, int* value);

/* ------------------------------------------------------------------------------------------------
   Drafting utilities
   ------------------------------------------------------------------------------------------------ */

#define KQ_DR_COMPONENT_NAME_BUFSIZE 257

/* The components of a part as the drawing lists them: unique by name (the text before any '>'),
   not suppressed, no mold base ("ZB_MOLDBASE" / "SVX_DB"). Tags: host array; names: host string
   array of 257-byte texts. */
int KQ_DR_ask_component_tags_and_names(tag_t part, int* count, tag_t** tags, char*** names);
/* Each component followed by its listed components; the arrays grow (start them null, count 0).
   Names of listed components are prefixed by three blanks. */
int KQ_DR_get_dependent_components(int count, const tag_t* components, int* n_names, tag_t** tags,
                                   char*** names);
/* Every occurrence in the work part of the parts of the given occurrences, appended. */
int KQ_DR_get_all_component_instances(int count, const tag_t* occurrences, int* n_tags, tag_t** tags);
/* Short file name of the component's part (name: 257 bytes). */
int KQ_DR_ask_component_name(tag_t component, char* name);
/* Whether the component's side ("KQ_SIDE") or type (the component-name title) equals the value
   (case ignored); *none when the component's value is "none". */
bool KQ_DR_find_if_comp_has_attribute(tag_t component, const char* filter_title, const char* filter_value,
                                      bool* none);
/* Trims white space at both ends, then one trailing '-'. */
void KQ_DR_strip_lead_and_trail_spaces(char* text);
bool kq_dr_name_in_list(const char* name, int count, char** names);
/* Component types from the customer defaults KQ_Drawing_ComponentTypes1/2, read once per record. */
int KQ_DR_UI_get_comp_types_from_def_file(KQ_DR_view_info_t* view_info);
/* Box of the assembly: centre, half extents and axes (9); in component mode the body with the
   largest maximum corner gives the extent (its maximum corner) and the centre. */
int KQ_DR_ask_box_of_mold_assy(tag_t part, bool component_mode, tag_t* body, double centre[3],
                               double extent[3], double axes[9]);
/* Sheet size the part needs: width a x 1.3 x W, height b x H. */
int KQ_DR_ask_size_of_mold_assy(tag_t part, double width_factor, double height_factor, double* width,
                                double* height);
/* 1 model display, 2 drawing display; opens the drawing / shows the view when given. */
int KQ_DR_set_display_state(int state, const char* view_name, tag_t drawing);
/* First and second cells of the data rows of a spreadsheet (host string arrays of 257-byte texts;
   a missing second cell is NULL). */
int KQ_DR_ask_spreadsheet_info(const char* path, int* count, char*** first, char*** second);
/* The drawings of a part (an occurrence: of its part); host array. */
int KQ_DR_ask_drawings_in_part(tag_t part, int* count, tag_t** tags);
/* The part of a name in the project folder: loaded, opened quietly when its file exists, else 0. */
int KQ_DR_open_part_in_project(const char* part_name, tag_t* part);

/* ------------------------------------------------------------------------------------------------
   Drawing templates and sheet sizes. Templates are the part files of
   <drafting>\<kind>\<units>, kind "assembly_drawing" (dialog type 0) or "component_drawing" (1),
   units "english" or "metric"; a size tag in the file name gives the sheet ("_a0_".."_a4_" metric,
   "_a_".."_j_" english).
   ------------------------------------------------------------------------------------------------ */

/* A template with the sheet its size tag stands for. */
typedef struct KQ_DR_sheet_size_s {
    double width;
    double height;
    char template_name[KQ_DR_NAME_BUFSIZE];
} KQ_DR_sheet_size_t;

#define KQ_DR_MAX_TEMPLATE_SHEETS 100

/* File names of the templates of one folder, in the listing's order: *names (host string array of
   257-byte texts, QX_free_string_array) and *count (start it at 0). NULL arguments: 0, nothing. */
int KQ_DR_get_template_part_names(const char* units, const char* kind, int* count, char*** names);
/* Full path of a template (path: KQ_DR_FILE_BUFSIZE bytes), the english folder first; 3140003
   when it is in neither folder. */
int KQ_DR_get_full_path_name(const char* name, const char* kind, char* path);
/* Size records of the templates of one unit system (1 metric, 2 english; other: none, 0). *sizes is
   host memory (QX_free); fallback (KQ_DR_NAME_BUFSIZE) gets the last "_a0_" / "_e_" name. */
int kq_dr_template_sizes(int unit_system, const KQ_DR_draw_template_t* templates, int* count, char* fallback,
                         KQ_DR_sheet_size_t** sizes);
/* The first template, in list order, whose sheet holds the part's needed size, else the fallback. */
int kq_dr_choose_default_template(int unit_system, tag_t part, const KQ_DR_draw_template_t* templates,
                                  char* name);
/* Fills "TEMP_LIST" and "RAD_TEMP_UNITS" from the work part's units and proposes a template. */
int kq_dr_draw_fill_templates(int dialog_id, KQ_DR_draw_p_t draw);
/* Reads the template part of template_path: sheet information (host array, QX_free; at most
   KQ_DR_MAX_TEMPLATE_SHEETS), drafting preferences onto the displayed part, and with copy_attributes
   its plain attributes. The template part stays loaded (*template_part). */
int kq_dr_read_template_sheets(bool copy_attributes, KQ_DR_draw_p_t draw, tag_t* template_part,
                               int* sheet_count, QX_DRAW_info_t** sheets);
/* New sheets: one drawing per template sheet named from sheet_name (KQ_DR_NAME_BUFSIZE; it ends as
   the next free name), each with the template retrieved. Otherwise the current drawing gets the
   template's first sheet and the template. */
int KQ_DR_create_dwg_of_template_size(bool new_sheets, int dialog_id, char* sheet_name, KQ_DR_draw_p_t draw);
/* Replaces the template of the current drawing under an invisible undo mark; on failure the drawing
   is put back and the failure answered. */
int KQ_DR_edit_template(int dialog_id, tag_t part, const char* template_name, KQ_DR_draw_p_t draw);
/* SHEET -> SHEET1, SHEET1 -> SHEET2, Sheet09 -> Sheet10; A5, 12, "9" and "" stay. next:
   KQ_DR_NAME_BUFSIZE bytes. */
int KQ_DR_increment_number_in_drawing_name(const char* name, char* next);
/* Names of the views of the template's first sheet without "@n" (host string array). */
int KQ_DR_ask_view_names_in_template(const char* template_path, int* count, char*** names);
/* The template view records of view_tags: lower-case name (cut at "@" unless keep_suffix), scale,
   reference point. */
int KQ_DR_get_view_info(bool keep_suffix, KQ_DR_draw_template_t* templates);
/* A component drawing in a part: drawing attributes, the master-model part when named, the sheets
   of the template. */
int KQ_DR_create_drawing(tag_t part, const char* master_file, char* sheet_name, const char* template_path,
                         KQ_DR_view_sel_t* view_selection);

/* The master-model drawing part: opened when it exists (or is loaded), else made around the work
   part. */
int KQ_DR_create_master_model_drawing(const char* part_file);
/* Opens a part (quietly when not loaded) and checks that it holds the top part (0: the work part);
   3140013 when it does not (a part opened here is closed again). */
int KQ_DR_verify_and_open_mm_part(bool make_display, const char* part_file, tag_t top_part);

/* ------------------------------------------------------------------------------------------------
   The section line dialog ("kq_dr_ui_sect_line.dlg", "kq_dr_ui_sect_line_svx.dlg"): the parent
   view, a hinge line for the direction, and the segments of a new section line.
   ------------------------------------------------------------------------------------------------ */

#define KQ_DR_SECT_MAX_SEGMENTS 100
#define KQ_DR_SECT_CALLBACK_COUNT 13

/* The dialog's client data, zeroed when it opens. */
typedef struct kq_dr_sect_line_rec_s {
    int segment_count;
    tag_t parent_view;
    double direction[3];
    double points[KQ_DR_SECT_MAX_SEGMENTS][3];  /* screen positions (not for object segments) */
    int segment_kinds[KQ_DR_SECT_MAX_SEGMENTS]; /* 2 cut, 1 arrow, 3 bend */
    tag_t drawing;
    tag_t segment_objects[KQ_DR_SECT_MAX_SEGMENTS]; /* 0 for a screen position */
    tag_t markers[KQ_DR_SECT_MAX_SEGMENTS];
} kq_dr_sect_line_rec;

/* Runs the section line dialog. Answers 0, -1 (no parent view to be found; nothing opened), 1 (no
   session) or a host failure; *response is the dialog's (act on 2 only); *segments is a host array
   of *count records whose point records are host memory too (QX_DRAW_free_sxsegs). */
int KQ_DR_create_sect_line_dlg(tag_t* parent_view, double direction[3], int* response, tag_t* drawing,
                               int* count, QX_DRAW_sxline_sxsegs_t** segments);
/* Drawing units per part unit of a view: 1, 25 or 1/25 (25 on purpose, not 25.4); 1 without a view. */
double KQ_DR_UI_part_to_drawing_factor(tag_t view);
/* The first view of the current drawing whose name holds the pattern; *view untouched when none. */
int KQ_DR_get_view_tag_from_view_name(const char* pattern, tag_t* view);
/* Opens the first drawing showing a core-side view when the current drawing shows none. */
void set_to_core_view(void);

int KQ_DR_SECT_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_sect_choices_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_lst_views_in_dwg_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_tgl_dmy_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_dwg_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_rad_sect_seg_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_pt_sub_func_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_rev_vec_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_rem_last_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_rem_all_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

/* ------------------------------------------------------------------------------------------------
   Template views on the sheet. Core and cavity views are "CORE"/"CAVITY" in the mold application
   and "BOTTOMHALF"/"TOPHALF" in the others; section views are those that the customer default
   KQ_Drawing_SectionViewNames lists. Model views are found by their exact name.
   ------------------------------------------------------------------------------------------------ */

/* Every template view of the record on the current sheet, with centre lines. */
int KQ_DR_UI_create_views(KQ_DR_draw_p_t draw);
/* The sheet view of one template view (upper-case name), its visibility, scale and update. */
int kq_dr_view_create_one(const char* name, KQ_DR_draw_p_t draw, tag_t* view);
/* The model view of a name (cut at "@"): found, or made from "TOP" (the cavity view turned 180
   degrees about Y, "RIGHTSECTION" -90 about Z). drawing 0: the current drawing. */
int KQ_DR_VIEW_create_in_modeling_space(tag_t drawing, const char* name, tag_t* view);
/* Imports a model view onto a drawing (0: the current one) at a position and scale. */
int kq_dr_import_model_view(tag_t model_view, tag_t drawing, double scale, const double position[3],
                            tag_t* view);
/* Side and type visibility, scale and update of an existing view. */
int kq_dr_view_update_one(tag_t view, KQ_DR_draw_p_t draw);
/* Whether an upper-case view name is one of the section view names. */
bool kq_dr_is_section_view_name(const char* name);

/* ------------------------------------------------------------------------------------------------
   Small dialogs: the recommended scale, component types, template views, edit section line
   ------------------------------------------------------------------------------------------------ */

/* Client data of the scale dialog; owned by the caller. */
typedef struct KQ_DR_scale_s {
    const char* message;      /* status line text when the dialog opens (may be NULL) */
    double current_scale;     /* not used by the dialog */
    double recommended_scale; /* in: shown in "REAL_RECOM"; out: the value confirmed */
} KQ_DR_scale_t;

/* Client data of the component drawing dialog; the caller zeroes it and frees what it holds
   afterwards (kq_dr_comp_draw_free). */
typedef struct KQ_DR_comp_draw_s {
    int component_count;
    int shown_count;
    int step_counters[2];
    tag_t* component_tags;  /* host array */
    tag_t* shown_tags;      /* host array, component_count slots */
    qx_list_p_t chosen;     /* host tag list, absent while nothing is chosen */
    char** component_names; /* host string array */
    char** shown_names;     /* host string array, 257-byte entries */
    KQ_DR_view_sel_t view_selection;
    KQ_DR_view_info_t view_info;
} KQ_DR_comp_draw_t;

/* The component drawing dialog ("kq_dr_ui_comp_draw.dlg", the die application's "_svx" twin; other
   application codes open nothing and answer 0). Step 0 chooses components of the work part, step 1
   makes, re-templates or opens their drawings. Answers the creation status of the dialog. */
int KQ_DR_UI_create_comp_draw_dlg(int* response, KQ_DR_comp_draw_t* comp);
/* Its callbacks: each runs the operation below, shows a failure and keeps the dialog open; OK
   answers what its operation answers, cancel ends the dialog. */
int KQ_DR_COMP_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_sel_steps_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_act_type_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_act_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_ctol_color_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_act_reset_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_mlt_comp_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_act_sel_all_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_act_all_but_sel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_opt_cnames_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_opt_dfile_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_opt_dname_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_blo_actions_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* The operations of the dialog's items; each opens and closes the host session itself and answers
   0 or the first failure's code (OK: 0 stay, 1 end). The colour is the value of the colour item,
   the button the pressed entry of "BLO_ACTIONS" (0 create for the current component, 1 for all
   chosen components, 2 apply the template again, 3 open the drawing). */
int KQ_DR_UI_COMP_constructor_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_ok_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_cancel_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_sel_steps_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_act_type_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_act_draw_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_ctol_color_cb(int dialog_id, KQ_DR_comp_draw_t* comp, int colour);
int KQ_DR_UI_COMP_act_reset_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_mlt_comp_list_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_act_sel_all_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_mlt_comp_list_cb1(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_act_all_but_sel_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_opt_cnames_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_opt_dfile_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_opt_dname_cb(int dialog_id, KQ_DR_comp_draw_t* comp);
int KQ_DR_UI_COMP_blo_actions_cb(int dialog_id, KQ_DR_comp_draw_t* comp, int button);

/* Client data of the edit section line dialog. */
typedef struct kq_dr_ed_sect_line_rec_s {
    int line_kind;   /* 1 simple, 2 stepped */
    int query_value; /* from the line query; not used further */
    tag_t section_view;
    tag_t section_line;
    tag_t parent_view;
    void* query_pointer; /* not used */
} kq_dr_ed_sect_line_rec;

/* The part name dialog ("kq_dr_ui_name.dlg"): saves the work part under a new name, proposing the
   project's master-model drawing part; an existing other file is overwritten only on the user's
   yes. A session that cannot be opened answers its failure. */
int KQ_DR_UI_create_name_dialog(tag_t part, int* response);
int KQ_DR_NAME_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_NAME_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_NAME_act_browse_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_NAME_str_part_name_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

/* Response 9 (ended from "REAL_RECOM") is handed back as 2. Other application codes than 1 and 2
   open nothing and answer 0. */
int KQ_DR_UI_create_scale_dlg(KQ_DR_scale_t* scale, int* response);
int KQ_DR_SCALE_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SCALE_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SCALE_recommend_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* Chooses vis_types of the record's view information among the customer-default types. */
int KQ_DR_UI_create_type_sel_dlg(int* response, KQ_DR_comp_draw_t* comp);
int KQ_DR_TYPE_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_TYPE_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* Chooses the views of the component drawing template selection->template_file. */
int KQ_DR_UI_create_view_sel_dlg(int* response, KQ_DR_view_sel_t* selection);
int KQ_DR_VW_SEL_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_VW_SEL_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* Edits the line of a section view; 0 and no dialog for another view. With the host's automatic
   view update off, the parent and section views are updated afterwards. */
int KQ_DR_create_ed_sect_line_dlg(tag_t section_view, int* response);
int KQ_DR_ESL_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_ESL_segment_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_ESL_pt_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int kq_dr_esl_filter(unsigned int object, int type[3], void* user_data, int selection);
int kq_dr_esl_select(int n_selected, unsigned int* selected, int n_deselected, unsigned int* deselected,
                     void* user_data, int selection);

/* ------------------------------------------------------------------------------------------------
   View arrangement
   ------------------------------------------------------------------------------------------------ */

/* One view's place in an arrangement. */
typedef struct KQ_DR_layout_s {
    char view_name[KQ_DR_VIEW_NAME_BUFSIZE];
    double scale;
    double position[3];
} KQ_DR_layout_t;

/* The area of a manual arrangement (also the rubber band's data). */
typedef struct KQ_DR_layout_area_s {
    bool rubber_band;
    double width;
    double height;
    double first[3];
    double second[3];
} KQ_DR_layout_area_t;

/* Size of the current sheet from its size code; an unknown code leaves the outputs alone. */
int KQ_DR_ask_size_of_current_drawing(double* width, double* height);
int KQ_DR_VIEW_auto_arrange_views(void);
/* Positions (from the area's lower-left corner) and the common scale of the views; sets every
   view's scale when the scale dialog answers 2 (*response). */
int kq_dr_view_layout(int count, const tag_t* views, const KQ_DR_layout_area_t* area, KQ_DR_layout_t* layout,
                      int* response);
int kq_dr_layout_fit_scale(int columns, int rows, double width, double height, double* scale);
/* The scale dialog on the recommended scale; its status line says whether the views had to be made
   smaller (`too_large`) or fit as they are. */
int kq_dr_layout_confirm_scale(double* scale, int* response, bool too_large);
void kq_dr_layout_rectangle(double sheet_width, double sheet_height, const double first[3],
                            const double second[3], double lo[3], double hi[3]);
int kq_dr_layout_rubber_band(const double cursor[3], tag_t cursor_view, void* area);

/* ------------------------------------------------------------------------------------------------
   Template retrieval and the title text page
   ------------------------------------------------------------------------------------------------ */

/* Appends to *objects (a host array, grown; start it null and *count 0) the pattern objects of
   the part on the current drawing, else its named groups holding a note there. */
int KQ_DR_UI_get_patt_in_drawing(tag_t part, int* count, tag_t** objects);

/* ------------------------------------------------------------------------------------------------
   The assembly drawing command and its five-page dialog ("kq_dr_ui_main.dlg" for the mold
   application, "kq_dr_ui_main_svx.dlg" for the progressive die application)
   ------------------------------------------------------------------------------------------------ */

#define KQ_DR_MAIN_CALLBACK_COUNT 39

void KQ_DRAFT_entry(void);
/* The component drawing command: under the undo mark "Create Component Drawing" (kept on success)
   the host's command class OKV::ToolingUI::UICompCompDrawing runs on the prepared assembly. */
void KQ_COMPONENT_entry(void);
int kq_component_launch(void);
/* Runs the dialog under the visible undo mark "Create Mold Drawing"; the mark stays on success and
   is undone and deleted on failure. */
int KQ_DR_perform_mold_draw_action(KQ_DR_dialog_type_e dialog_type);
int KQ_DR_UI_create_main_dialog(int* response, KQ_DR_draw_p_t draw);

/* Dialog callbacks: the main dialog's, the shared stay-open callback KQ_HR_AD_select_step_cb and its
   other names, and the shared close callback KQ_HR_AD_ok_cb and its other names. */
int KQ_DR_MAIN_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_switch_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_rad_draw_type_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_new_file_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_open_file_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_name_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_rad_temp_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_temp_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_del_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_avail_str_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_select_str_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_edit_part_attr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_ann_editor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_filt_comp_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_mlt_all_comp_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_dependent_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_opt_filt_name_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_opt_filt_value_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_sel_comp_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_assign_attrib_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_lst_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_lst_double_click_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_scale_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_vis_type_dbl_click_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_mov_view_layout_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_update_views_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_rem_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_part_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_rad_item_no_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_symbol_type_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_auto_create_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_auto_place_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_create_sym_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_MAIN_act_delete_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_select_step_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_destr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int INTERPART_dest_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int INTERPART_feature_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_mlst_views_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_COMP_str_ndname_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_NAME_part_list_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_TYPE_mlst_types_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_TYPE_mlst_types_double_click_cb(int dialog_id, void* client_data,
                                          QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_opt_cat_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_opt_hole_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_CLEAR_enter_file_name_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_CLEAR_value_changed_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_REG_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int ZB_COOL_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CHANGE_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int GEO_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int INTERPART_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_ESL_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_ESL_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_SECT_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_TYPE_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_TYPE_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_DR_VW_SEL_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STD_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
