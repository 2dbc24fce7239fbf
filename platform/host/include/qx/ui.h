/* The host's user interface outside dialog files: status and prompt lines, the listing window,
   help contexts, message boxes and questions, text prompts, choice boxes, file boxes, selections,
   screen positions and points, and a few dialogs of the host's own.

   Every interactive call takes its answer from the scripted user (qx/scripted_user.h): the call
   looks at the next queued answer and takes it when it is of its kind; otherwise it takes its
   default (below), leaves the queue as it is and records the default in the transcript.
   Everything shown goes to the transcript (qx/transcript.h).

   Responses (one table for all calls of this header):
     call                                   answers
     text prompt, choice box, class and     1 back, 2 cancel, 3 OK; a single selection answers
     single selection                       7 when an object was picked
     file boxes                             2 OK, 3 cancel or back (as dialogs, qx/styler.h)
     point constructor                      1 back, 2 OK (a point given), 3 cancel
     legacy point and position prompts      1 back, 2 cancel, 5 a point or position given
     screen position, drag, rectangle       1 picked, 2 entered, 3 back, 4 cancel
     question dialog                        1..n the button pressed, 0 dismissed
     message dialog with buttons            the response of the button pressed, 0 dismissed
     create-part-name dialog (manager)      2 OK, 3 cancel (as file boxes)
     simple mating dialog                   -2 OK, -3 Apply, -4 cancel (the script's answer)
   Defaults with nothing queued: cancel (2, 3 or 4 as the call's table has it), a question or a
   message dialog with buttons dismissed (0), a choice box left (-1), a one-button box
   acknowledged, an annotation editor cancelled (no lines). */
#ifndef QX_UI_H
#define QX_UI_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum QX_UI_response_e {
    QX_UI_BACK = 1,
    QX_UI_CANCEL = 2,
    QX_UI_OK = 3,
    QX_UI_OBJECT_SELECTED = 7,

    QX_UI_FILE_OK = 2,
    QX_UI_FILE_CANCEL = 3,

    QX_UI_POINT_BACK = 1,
    QX_UI_POINT_OK = 2,
    QX_UI_POINT_CANCEL = 3,

    QX_UI_LEGACY_BACK = 1,
    QX_UI_LEGACY_CANCEL = 2,
    QX_UI_LEGACY_GIVEN = 5,

    QX_UI_POS_PICKED = 1,
    QX_UI_POS_ENTERED = 2,
    QX_UI_POS_BACK = 3,
    QX_UI_POS_CANCEL = 4
};

enum QX_UI_error_e {
    QX_UI_ERR_BAD_ARGUMENT = 1470001,    /* a null output or a bad count */
    QX_UI_ERR_NO_SELECTION = 1470002,    /* no selection with that handle */
    QX_UI_ERR_SETUP = 1470003,           /* the selection's set-up procedure did not answer 1 */
    QX_UI_ERR_NO_HELP_CONTEXT = 1470004, /* pop without a pushed context */
    QX_UI_ERR_NOT_ENTERED = 1470005,     /* leaving a bracket that was not entered */
    QX_UI_ERR_NOT_MANAGED = 1470006      /* a call of the product-data manager outside managed mode */
};

/* ---- Lines and windows ---- */
int QX_UI_set_status(const char* text);
int QX_UI_set_prompt(const char* text);
int QX_UI_open_listing_window(void);
int QX_UI_write_listing_window(const char* text);
int QX_UI_close_listing_window(void);
int QX_UI_is_listing_window_open(int* is_open);
int HELP_push_context(const char* context);
int HELP_pop_context(void);
/* Opens the help browser on a URL or a file (recorded). */
int QX_UI_show_help_browser(const char* location);
/* Activates a button of the main menu bar by the application's button name (recorded). */
int QX_UI_activate_menu_button(const char* button_name);
/* The cursor view (QX_UI_set_cursor_view) is kept with the views, qx/view.h. */
/* Clears the preselection of the graphics window (recorded). */
int QX_UI_clear_preselection(void);

/* ---- Messages and questions ---- */
/* The host's message box. With option 1 it waits for OK. Answers 1 (OK) with option 1, else 0. */
int uc1601(const char* message, int option);
/* Error box of the host's own (a line of text). */
int QX_UI_error_box(const char* text);
/* The error box of the host's message object (recorded as an error, like QX_UI_error_box). */
int mtMessage(const char* text);
/* Information and warning dialogs with a title and lines, one OK button. */
int QX_UI_information_dialog(const char* title, int n_lines, const char* const* lines);
int QX_UI_warning_dialog(const char* title, int n_lines, const char* const* lines);

enum QX_UI_message_type_e {
    QX_UI_MESSAGE_ERROR = 1,
    QX_UI_MESSAGE_WARNING = 2,
    QX_UI_MESSAGE_INFORMATION = 3,
    QX_UI_MESSAGE_QUESTION = 4
};
/* Up to three buttons; a button with a null label is not shown. */
typedef struct QX_UI_message_buttons_s {
    const char* label[3];
    int response[3];
} QX_UI_message_buttons_t;
/* A message dialog: *response gets the response of the button pressed (scripted button N is
   the N-th shown button), 0 when dismissed. A box with one button is acknowledged by default. */
int QX_UI_message_dialog(const char* title, int type, int n_lines, const char* const* lines,
                         const QX_UI_message_buttons_t* buttons, int* response);
/* A message box that the user may have told not to show again; keyed by `key` (recorded). */
int QX_UI_keyed_message_box(const char* key, int type, const char* title, const char* text);
/* A question with n buttons, labels shown as given (a "##NN" prefix is the caller's business).
 *pressed = 1..n, 0 when dismissed. */
int QX_UI_question_dialog(const char* title, int type, int n_lines, const char* const* lines, int n_buttons,
                          const char* const* labels, int* pressed);
/* A choice box: the cue and n options, the option `preselected` (1-based) marked;
 *choice = 1..n, -1 when the box is left. */
int QX_UI_choice_box(const char* cue, int n_options, const char* const* options, int preselected,
                     int* choice);

/* ---- Text and files ---- */
/* A text prompt: `text` (capacity text_size, at least 1) holds the proposal and gets the answer
   (cut to fit). *response: 1 back, 2 cancel, 3 OK; the text changes only on OK. */
int QX_UI_ask_text(const char* cue, const char* label, char* text, int text_size, int* response);
/* File boxes. `file` (257 bytes) gets the chosen path on OK; a path of more than 256 bytes is
   refused by the box with a message, and the box answers as cancelled (`file` empty). The filter is shown and
   is the folder the box opens in together with the pattern; default_name is proposed. */
int QX_UI_file_box(const char* title, const char* subtitle, const char* filter, const char* default_name,
                   char file[257], int* response);
int QX_UI_open_part_box(const char* title, const char* filter, const char* default_name, char file[257],
                        int* response);
int QX_UI_create_part_box(const char* title, const char* filter, const char* default_name, char file[257],
                          int* response);

/* ---- Selection ----
   A selection (handle) holds a mask, a selection type, a filter, a selection callback and the list
   of selected objects in the order they were picked. Every dialog has one (attribute
   QX_STYLER_SELECTION of QX_STYLER_DIALOG_INDEX); the selection calls below make their own. */
typedef struct QX_UI_mask_s {
    int object_type;
    int object_subtype; /* -1: any subtype; 0 as well, except for bodies (type 70: 0 body, 2 face, 3 edge) */
    int detail;         /* 0: any detail; see below */
} QX_UI_mask_t;

/* Detail codes. An object's (type, subtype, detail) is what a filter gets and what a mask triple
   is matched with. Bodies and their faces and edges (type 70) have these details:
     face of a solid body     20      a mask detail of 20 or 21 admits faces of solid bodies only
                                      (a face of a sheet body is refused)
     edge                     1       a mask detail of 1 admits every edge
   Other objects, and faces whose body cannot be told, have detail 0. A mask detail not listed
   here admits every object of the triple's type and subtype. */
enum QX_UI_detail_e {
    QX_UI_DETAIL_ANY = 0,
    QX_UI_DETAIL_EDGE = 1,
    QX_UI_DETAIL_SOLID_FACE = 20,
    QX_UI_DETAIL_SOLID_FACE_2 = 21
};

enum QX_UI_mask_action_e {
    QX_UI_MASK_CLEAR = 1,            /* nothing selectable */
    QX_UI_MASK_ENABLE_ALL = 2,       /* everything selectable */
    QX_UI_MASK_CLEAR_AND_ENABLE = 3, /* only the triples given */
    QX_UI_MASK_ENABLE = 4,           /* the triples given besides the present ones */
    QX_UI_MASK_REMOVE = 5            /* the triples given no longer */
};

/* Filter: 1 accepts the object, 0 rejects it. type = the object's (type, subtype, detail). */
typedef int (*QX_UI_sel_filter_f)(unsigned int object, int type[3], void* user_data, int selection);
/* Selection callback: the objects newly selected and deselected by one pick. Answers 0; an answer
   of 1 closes the dialog that owns the selection (response 9). */
typedef int (*QX_UI_sel_cb_f)(int n_selected, unsigned int* selected, int n_deselected,
                              unsigned int* deselected, void* user_data, int selection);
/* Set-up procedure of the selection calls: sets the mask; answers 1 when it could. */
typedef int (*QX_UI_sel_init_f)(int selection, void* user_data);

int QX_UI_set_sel_mask(int selection, int action, int n_triples, const QX_UI_mask_t* triples);
int QX_UI_set_sel_type(int selection, int type);
int QX_UI_ask_sel_type(int selection, int* type);
int QX_UI_set_sel_procs(int selection, QX_UI_sel_filter_f filter, QX_UI_sel_cb_f callback, void* user_data);
/* The selected objects in the order they were picked (host memory, QX_free; NULL when none). */
int QX_UI_ask_sel_object_list(int selection, int* count, unsigned int** objects);
int QX_UI_add_to_sel_list(int selection, int count, const unsigned int* objects, int highlight);
int QX_UI_remove_from_sel_list(int selection, int count, const unsigned int* objects, int unhighlight);
int QX_UI_clear_sel_list(int selection, int unhighlight);
/* The dialog that owns a selection (0 for a selection call's own). */
int QX_UI_ask_sel_dialog(int selection, int* dialog_id);
/* View under the cursor and cursor position of the last pick (0 and the origin before any). */
int QX_UI_ask_sel_cursor_pos(int selection, unsigned int* view, double position[3]);

/* Class selection: many objects. *objects (host memory, QX_free) and *count on OK; the objects
   stay highlighted. */
int QX_UI_select_with_class_dialog(const char* cue, const char* title, int scope, QX_UI_sel_init_f init_proc,
                                   void* user_data, int* response, int* count, unsigned int** objects);
/* Single selection: one object; *response 7 with the object, its cursor position and view. */
int QX_UI_select_with_single_dialog(const char* cue, const char* title, int scope, QX_UI_sel_init_f init_proc,
                                    void* user_data, int* response, unsigned int* object, double cursor[3],
                                    unsigned int* view);

/* ---- Points, positions, rectangles ---- */
/* Motion callback: called for each cursor position before the final one. */
typedef void (*QX_UI_motion_f)(double screen_pos[3], unsigned int view, void* motion_data);

int QX_UI_specify_screen_position(const char* cue, QX_UI_motion_f motion, void* motion_data,
                                  double screen_pos[3], unsigned int* view, int* response);
/* The same, starting at `start` (the first motion position when the script gives none). */
int QX_UI_drag_screen_position(const char* cue, const double start[3], QX_UI_motion_f motion,
                               void* motion_data, double screen_pos[3], unsigned int* view, int* response);
int QX_UI_specify_rectangle(const char* cue, double corner1[3], double corner2[3], unsigned int* view,
                            int* response);
/* Point constructor: *method is kept by the caller from call to call and may be changed by the
   scripted answer; *point_object is the point object picked or 0. Returns 0. */
int QX_UI_point_construct(const char* cue, int* method, unsigned int* point_object, double point[3],
                          int* response);
/* Legacy point prompt; answers the response (5 a point given). */
int QX_UI_point_subfunction(const char* cue, int* method, double point[3]);
/* Legacy screen-position prompt; answers the response (5 a position given). */
int uc1616(const char* cue, double position[3]);

/* ---- Dialogs of the host's own (mold application services) ---- */
/* Annotation editor: shows the lines; *lines_out (string array, QX_free_string_array with
 *n_lines_out) gets the edited lines; cancelled: 0 lines, NULL. */
int QX_KQ_ui_create_annotation_editor(const char* title, int mode, int n_lines, const char* const* lines,
                                      int* n_lines_out, char*** lines_out);
/* Properties dialog of objects; response as dialogs (2 OK, 3 cancel); response may be NULL. */
int QX_KQ_ui_create_properties_dialog(int count, const unsigned int* objects, int* response);
/* Component reposition dialog for occurrences; *response as dialogs. */
int QX_KQ_create_reposition_dialog(int* response, int count, const unsigned int* occurrences);
/* The host's general mating command (recorded). */
int QX_zb_assem_mate(int option);

/* ---- Positioning dialogs ---- */
/* Learned mating conditions a part carries (set by tests and the session script; kept with the
   model for the session, undone with it). */
int QX_ASSEM_ask_learned_mating(tag_t part, int* count);
int QX_ASSEM_set_learned_mating(tag_t part, int count);
/* The simple mating dialog for an instance: *answer -2 OK, -3 Apply, -4 cancelled (the default
   with nothing scripted); *flag is the dialog's "keep the conditions" switch (0 by default). */
int QX_ASSEM_simple_mating_dialog(tag_t instance, int* answer, int* flag);

/* What the redefine-constraints command class is set up with; it gets this record as its object. */
typedef struct QX_UI_redefine_constraints_s {
    tag_t component; /* the one component */
    int n_constraints;
    const tag_t* constraints; /* the constraints to show */
    int switches[2];          /* its two switches */
} QX_UI_redefine_constraints_t;
#define QX_UI_REDEFINE_CONSTRAINTS_CLASS "OKV::KzposUI::RedefineConstraintsDialog"
/* Runs the redefine-constraints command class with undo: an undo mark "Redefine Constraints" is
   set; when the class answers 0 the mark stays (the user's undo step), any other answer puts the
   model back to it and removes it. *result gets the class's answer. */
int QX_UI_run_redefine_constraints(const QX_UI_redefine_constraints_t* setup, int* result);

/* Starts one of the host's own commands by its name and returns when it ends; *result gets its
   answer. The host's commands are classes of the command table (qx/command_class.h): a behaviour
   installed for the name runs. Without one, the assembly-constraints command
   "UI_COMPOS_constraints" does what the host's does: each pick the user makes names two objects,
   the first of the component to move (an object seen through its part occurrence), the second
   where it goes (of another component, or of the work part); each pair becomes a MATE constraint
   of the work part, which is solved when the command ends. It ends at the first answer that is
   not a pick (a bare response is taken: the command's close). *result is the number of
   constraints made. Any other name without a behaviour ends at once (recorded, *result 0). */
#define QX_UI_CONSTRAINTS_COMMAND "UI_COMPOS_constraints"
int QX_UI_run_host_command(const char* name, int* result);

/* A small dialog of the host's own that only answers a response (the hole descriptions'
   choose-attribute dialog ...): shown and closed in the transcript under its name; *response is
   the scripted bare response, 3 (cancel) by default. */
int QX_UI_run_host_dialog(const char* name, int* response);

/* ---- Brackets ---- */
/* The special user-interface bracket a command class may run in without a builder. Enter and
   leave nest and must balance; leaving with none entered is QX_UI_ERR_NOT_ENTERED. Recorded. */
int QX_UI_enter_special_bracket(void);
int QX_UI_leave_special_bracket(void);
int QX_UI_ask_special_bracket_depth(int* depth);

/* ---- The product-data manager's own dialog ---- */
/* The create-part-name dialog: the user gives a part number, optionally followed by the revision
   separator and a revision (a scripted file answer carries the text); an empty answer takes a new
   number from the manager, a missing revision "A". On OK (*response 2) `file` (257 bytes) gets the
   encoded file name and the number is registered; cancel (3) is the default. `default_number` is
   proposed. QX_UI_ERR_NOT_MANAGED outside managed mode. */
int QX_PDM_create_part_name_dialog(const char* title, const char* default_number, char file[257],
                                   int* response);

#ifdef __cplusplus
}
#endif

#endif
