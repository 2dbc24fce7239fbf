/* The host's dialog system: modal dialogs described by ".dlg" files, driven through a static
   callback table, their items read and changed through item value records.

   Dialog files are JSON, one dialog a file, found by name in the dialog folders (see
   QX_STYLER_add_dialog_folder). The format is described in platform/host/src/ui/dlg_reader.h.

   Nobody sits in front of the stand-in: what a person would do in an open dialog comes from the
   scripted user (qx/scripted_user.h). With nothing scripted the dialog is closed as with the
   window's close box: the cancel callback runs and the dialog ends with QX_STYLER_RESPONSE_CANCEL,
   whatever the callback answers. */
#ifndef QX_STYLER_H
#define QX_STYLER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Pseudo-items: the dialog itself (title, selection handle, page shown) and its navigation
   buttons (sub-items 0 OK, 1 Apply, 2 Back, 3 Cancel). */
#define QX_STYLER_DIALOG_INDEX "QX_STYLER_DIALOG_INDEX"
#define QX_STYLER_NAV_INDEX "QX_STYLER_NAV_INDEX"
/* End marker of a callback table: an entry with this item and the reason -1. An entry whose item
   is the text "QX_STYLER_NULL_OBJECT" ends the table as well. */
#define QX_STYLER_NULL_OBJECT ((const char*)0)

/* Callback reasons. */
enum QX_STYLER_reason_e {
    QX_STYLER_END_OF_TABLE = -1,
    QX_STYLER_ACTIVATE_REASON = 0,      /* Enter in a field, a button pressed, an entry chosen */
    QX_STYLER_VALUE_CHANGED_REASON = 1, /* toggles, scales, radio boxes */
    QX_STYLER_DRAG_REASON = 2,          /* a scale dragged */
    QX_STYLER_DOUBLE_CLICK_REASON = 3,  /* a list entry double clicked */
    QX_STYLER_OK_REASON = 4,
    QX_STYLER_APPLY_REASON = 5,
    QX_STYLER_BACK_REASON = 6,
    QX_STYLER_CANCEL_REASON = 7,
    QX_STYLER_CONSTRUCTOR_REASON = 8, /* before the dialog is shown */
    QX_STYLER_DESTRUCTOR_REASON = 9,  /* when the dialog ends, whatever ended it */
    QX_STYLER_SWITCH_REASON = 11      /* page switch; the new page is value.integer */
};

/* Responses with which a modal dialog ends (the one table of them):
     2  OK       the OK button; its callback (if any) answered 1, or there is none
     3  CANCEL   the Cancel or the Back button (callback answered 1, or none), the close box, and
                 the default when nothing is scripted
     4  APPLY    the Apply callback answered 1
     9  CLOSED   any other callback answered 1 (activate, value changed, double click, page
                 switch, selection callback, constructor)
   A callback answering 0 keeps the dialog open. */
enum QX_STYLER_response_e {
    QX_STYLER_RESPONSE_OK = 2,
    QX_STYLER_RESPONSE_CANCEL = 3,
    QX_STYLER_RESPONSE_BACK = 3,
    QX_STYLER_RESPONSE_APPLY = 4,
    QX_STYLER_RESPONSE_CLOSED = 9
};

/* Attribute codes of an item value record. */
enum QX_STYLER_attribute_e {
    QX_STYLER_SENSITIVITY = 0,    /* integer 0/1; sub-item k = entry k, -1 = the item and all entries */
    QX_STYLER_VISIBILITY = 1,     /* integer 0/1; sub-items as for sensitivity */
    QX_STYLER_VALUE = 2,          /* by item kind, see below */
    QX_STYLER_LABEL = 3,          /* text; on the dialog item the dialog's title */
    QX_STYLER_BITMAP = 4,         /* text (file name); option menus: count texts, one per entry */
    QX_STYLER_FOCUS = 5,          /* set: the item gets the focus; ask: integer 1 when it has it */
    QX_STYLER_SUBITEM_VALUES = 6, /* all entries: count texts */
    QX_STYLER_MINIMUM = 7,        /* scales, integer and real fields: integer or double by kind */
    QX_STYLER_MAXIMUM = 8,
    QX_STYLER_INCREMENT = 9,
    QX_STYLER_PRECISION = 10, /* integer: decimal places of a real scale or field */
    QX_STYLER_TOP_ROW = 11,   /* set: scroll so that entry sub-item is shown; ask: integer */
    QX_STYLER_DESELECT = 12,  /* set: deselect entry sub-item (-1: every entry) */
    QX_STYLER_INSERT = 13,    /* set: insert value.string before entry sub-item (-1: at the end) */
    QX_STYLER_DELETE = 14,    /* set: delete entry sub-item (-1: every entry) */
    QX_STYLER_PROMPT = 15,    /* dialog item: the dialog's cue line (text) */
    QX_STYLER_SELECTION = 16, /* dialog item, ask: value.integer = the dialog's selection handle */
    QX_STYLER_ITEM_TYPE = 17  /* dialog item: page shown (ask/set); other items: QX_STYLER_kind_e */
};

/* Value-type indicators for asking the value of a list. */
enum QX_STYLER_indicator_e {
    QX_STYLER_SELECTED_TEXT = 0,   /* value.string, NULL when nothing is selected */
    QX_STYLER_SELECTED_TEXTS = 1,  /* value.strings, count */
    QX_STYLER_SELECTED_INDEX = 2,  /* value.integer, -1 when nothing is selected */
    QX_STYLER_SELECTED_INDICES = 3 /* value.integers, count (NULL when 0) */
};

/* What an answered record holds (value_type); QX_STYLER_free_value frees by it. */
enum QX_STYLER_value_type_e {
    QX_STYLER_NO_VALUE = 0,
    QX_STYLER_INTEGER_VALUE = 1,
    QX_STYLER_REAL_VALUE = 2,
    QX_STYLER_STRING_VALUE = 3,
    QX_STYLER_STRINGS_VALUE = 4,
    QX_STYLER_INTEGERS_VALUE = 5
};

/* Item kinds (the item-type property, attribute 17, of an item). */
enum QX_STYLER_kind_e {
    QX_STYLER_LABEL_ITEM = 1,
    QX_STYLER_TEXT_ITEM = 2,
    QX_STYLER_INTEGER_ITEM = 3,
    QX_STYLER_REAL_ITEM = 4,
    QX_STYLER_TOGGLE_ITEM = 5,
    QX_STYLER_OPTION_MENU_ITEM = 6,
    QX_STYLER_RADIO_BOX_ITEM = 7,
    QX_STYLER_SINGLE_LIST_ITEM = 8,
    QX_STYLER_MULTI_LIST_ITEM = 9,
    QX_STYLER_SCALE_REAL_ITEM = 10,
    QX_STYLER_SCALE_INTEGER_ITEM = 11,
    QX_STYLER_ACTION_BUTTON_ITEM = 12,
    QX_STYLER_BUTTON_ROW_ITEM = 13,
    QX_STYLER_BITMAP_ITEM = 14,
    QX_STYLER_SEPARATOR_ITEM = 15,
    QX_STYLER_PAGE_GROUP_ITEM = 16,
    QX_STYLER_SWITCH_GROUP_ITEM = 17,
    QX_STYLER_GROUP_END_ITEM = 18,
    QX_STYLER_MULTILINE_TEXT_ITEM = 19
};

/* The item value record.
   In: item_id, subitem_index, count, item_attr, indicator; for a set also the value.
   Out (ask): value_type and the value; texts and lists are copies in host memory, freed with
   QX_STYLER_free_value (or by the caller: a text with QX_free, a list of texts with
   QX_free_string_array and the count, a list of integers with QX_free).

   Value by item kind (attribute QX_STYLER_VALUE):
     text                   value.string
     integer, toggle,
     integer scale          value.integer (a toggle is 0 or 1)
     real, real scale       value.real
     label                  value.string (its text)
     bitmap                 value.string (the file shown)
     multi-line text        value.strings with count (set: count texts)
     option menu, radio
     box, button row        ask: value.integer = selected entry (-1 none);
                            set: selects entry subitem_index (-1 clears)
     single and multi list  ask: by indicator;
                            set: entry subitem_index is selected (single list: instead of the
                            selected one; multi list: besides them); -1 clears the selection;
                            with indicator QX_STYLER_SELECTED_INDICES the selection becomes the
                            count entries of value.integers
   In a callback the record describes the event: item_id, reason, the entry concerned in
   subitem_index, and the item's value (a list: its selected index). That record is the host's;
   the callback neither keeps nor frees it. */
typedef struct QX_STYLER_item_value_type_s {
    const char* item_id;
    int subitem_index;
    int count;
    int item_attr;
    int indicator;
    int value_type;
    int reason;
    union {
        int integer;
        double real;
        char* string;
        char** strings;
        int* integers;
    } value;
} QX_STYLER_item_value_type_t, *QX_STYLER_item_value_type_p_t;

/* A dialog callback: 0 keeps the dialog open, 1 closes it. */
typedef int (*QX_STYLER_cb_f)(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

/* One entry of a callback table. The flag is kept with the entry; the stand-in gives it no
   meaning. */
typedef struct QX_STYLER_callback_info_s {
    const char* item_id;
    int reason;
    int flag;
    QX_STYLER_cb_f cb;
} QX_STYLER_callback_info_t, *QX_STYLER_callback_info_p_t;

/* Host codes of the dialog system. */
enum QX_STYLER_error_e {
    QX_STYLER_ERR_NO_FILE = 1460001,       /* no dialog file of that name in the dialog folders */
    QX_STYLER_ERR_BAD_FILE = 1460002,      /* the file is no valid dialog description */
    QX_STYLER_ERR_BAD_KIND = 1460003,      /* an item of an unknown kind */
    QX_STYLER_ERR_NO_DIALOG = 1460004,     /* no open dialog with that identifier */
    QX_STYLER_ERR_NO_ITEM = 1460005,       /* the dialog has no item of that identifier */
    QX_STYLER_ERR_BAD_ATTRIBUTE = 1460006, /* the item has no such attribute */
    QX_STYLER_ERR_BAD_SUBITEM = 1460007,   /* sub-item index out of range */
    QX_STYLER_ERR_BAD_VALUE = 1460008,     /* a missing or unusable value (null list, bad count) */
    QX_STYLER_ERR_BAD_TABLE = 1460009      /* a null callback table or a negative count */
};

/* Creates a modal dialog from a dialog file and runs it until it ends. The table has `count`
   entries, the end marker included; reading stops at the end marker. The constructor callback runs
   before the dialog is shown, the destructor when it ends. *response gets the response (table
   above). Returns 0, or a host code when the dialog cannot be made (the file is missing or not a
   valid description: a line naming the file and the fault goes to the error log). */
int QX_STYLER_create_dialog(const char* dialog_file, QX_STYLER_callback_info_p_t callbacks, int count,
                            void* client_data, int* response);

int QX_STYLER_ask_value(int dialog_id, QX_STYLER_item_value_type_p_t value);
/* Asks `count` records in one call; stops at the first failure and returns it. */
int QX_STYLER_ask_values(int dialog_id, int count, QX_STYLER_item_value_type_p_t values);
int QX_STYLER_set_value(int dialog_id, QX_STYLER_item_value_type_p_t value);
int QX_STYLER_set_values(int dialog_id, int count, QX_STYLER_item_value_type_p_t values);
/* Frees what an ask put into the record and sets value_type to QX_STYLER_NO_VALUE. */
int QX_STYLER_free_value(QX_STYLER_item_value_type_p_t value);

/* *active = 1 while the dialog is open. */
int QX_STYLER_is_dialog_active(int dialog_id, int* active);

/* The dialog folders, searched in order for a dialog file: the folders added by
   QX_STYLER_add_dialog_folder, then "<CAVORA_DIR>/application" and "<STAMVEX_DIR>/application".
   A name with a folder in it is taken as it stands. */
int QX_STYLER_add_dialog_folder(const char* folder);

#ifdef __cplusplus
}
#endif

#endif
