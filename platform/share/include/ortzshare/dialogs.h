/* The sibling's question dialog and the project lookups built on the host's assembly attributes. */
#ifndef ORTZSHARE_DIALOGS_H
#define ORTZSHARE_DIALOGS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Shows a question with n_lines lines of text and n_buttons buttons (at most 3) and answers the
   button pressed: 1 for the first, 2 for the second ..., 0 when the dialog is dismissed or cannot
   be shown. A label may start with "##" and two digits (the number of its translated text): the
   prefix is not shown. Trailing blanks of labels are kept. `type` is the host's message type. */
int ORTZSHARE_question_dialog(const char* title, int type, int n_lines, const char* const* lines,
                              int n_buttons, const char* const* labels);

/* The label a "##NN" prefixed button shows. */
const char* ORTZSHARE_button_label(const char* label);

/* The part of the project carrying the assembly-node attribute `title` (the displayed assembly
   first, then the loaded parts): its file name into part (257 bytes; may be NULL) and the
   attribute's value as text into value (257 bytes; may be NULL). 0, or -1 when no part carries it. */
/* zb_ask_attr_part: see ortzshare/libneeds_engine.h. */
int zb_ask_attr_part(const char* title, char* part, char* value);

#ifdef __cplusplus
}
#endif

#endif
