/* The sibling's dialog-item calls: an item of an open dialog named by the dialog identifier and
   the item's name. Each answers 0 on success, else the host's code (no such dialog or item, an
   attribute the item does not have, an entry out of range) or -1 for a bad argument. */
#ifndef ORTZSHARE_DIALOG_ITEMS_H
#define ORTZSHARE_DIALOG_ITEMS_H

#ifdef __cplusplus
extern "C" {
#endif

int ORTZSHARE_UI_set_item_visible(int dialog, const char* item, int visible);
/* subitem -1: the item and all its entries; k: entry k only. */
int ORTZSHARE_UI_set_item_sensitive(int dialog, const char* item, int subitem, int sensitive);
int ORTZSHARE_UI_set_item_label(int dialog, const char* item, const char* label);
/* Image shown by a bitmap item (or the bitmap of a button). */
int ORTZSHARE_UI_set_item_image(int dialog, const char* item, const char* image);

/* Entries of an option menu, radio box or list: the texts of a string list (ortzshare/strlist.h);
   an empty list empties the item. */
int ORTZSHARE_UI_put_item_entries(int dialog, const char* item, char** entries);
/* Selects entry `index` (-1 clears the selection). */
int ORTZSHARE_UI_select_item_index(int dialog, const char* item, int index);
/* Scrolls a list so that entry `index` is shown. */
int ORTZSHARE_UI_scroll_item_to(int dialog, const char* item, int index);
/* Selects the entry whose text is `text`. With `add` set, a text that is no entry is appended
   first and then selected; without it such a text is -1 and the selection stays. */
int ORTZSHARE_UI_select_item_text(int dialog, const char* item, const char* text, int add);

/* The text of an item (size bytes, cut to fit): a text field's text, the selected entry of an
   option menu, radio box or list ("" when none), a label's text. */
int ORTZSHARE_UI_ask_item_text(int dialog, const char* item, char* text, int size);
/* The value of a real scale or real field. */
int ORTZSHARE_UI_ask_item_double(int dialog, const char* item, double* value);
/* The value of a toggle (0 or 1) or an integer item. */
int ORTZSHARE_UI_ask_item_int(int dialog, const char* item, int* value);

/* The selection handle of a dialog (the host's selection of the dialog item). */
int ORTZSHARE_ask_dialog_selection_pointer(int dialog, int* selection);

#ifdef __cplusplus
}
#endif

#endif
