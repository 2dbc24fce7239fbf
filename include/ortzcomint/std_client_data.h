/* Client data of the standard-part dialog: what the caller of the dialog decides and what the
   dialog and the add loop remember while it is open. Callers outside the library build this
   record themselves, so its layout and buffer widths are fixed. */
#ifndef ORTZCOMINT_STD_CLIENT_DATA_H
#define ORTZCOMINT_STD_CLIENT_DATA_H

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

struct kq_std_client_data;

/* Called by the add loop after each placed copy with the new occurrence and the record. */
typedef int (*kq_std_post_add_f)(tag_t occurrence, struct kq_std_client_data* client_data);
/* Filter for picking an existing standard part: 0 accepts, any other value rejects. */
typedef int (*kq_std_pick_filter_f)(tag_t object);

typedef struct kq_std_client_data {
    char title[80];            /* dialog title; shown when not empty */
    char** catalog_names;      /* string list: catalog names in display order */
    char** catalog_specs;      /* string list parallel to catalog_names: register specs */
    int current_catalog;       /* index into both lists; -1 none */
    char data_sheet_path[257]; /* data spreadsheet of the chosen part */
    char model_path[257];      /* model of the chosen part */
    kq_std_post_add_f post_add;
    kq_std_pick_filter_f pick_filter;
    tag_t edited_occurrence; /* occurrence being edited or last placed */
    tag_t edited_instance;   /* instance of the last placed part */
    void* component_info;    /* caller record: int type, int (unused), int parent part tag */
    char** bitmaps;          /* string list: images of the current record */
    int bitmap_index;
    char last_class[80];    /* last-settings StdClaItem */
    char last_catalog[133]; /* last-settings StdCatItem */
    char last_part[256];    /* last-settings StdPrtListItem */
    unsigned char mixed_unit_enabled;
    unsigned char remember_settings;
    int operation_enabled; /* non-zero: OPERATION is sensitive */
    int int_count;
    int* int_list; /* host memory */
    int preset_mode;
    double* preset_value;
    int reserved_int;
    void* reserved_ptr;
    char default_parent[133];  /* die application: PARENT entry to preselect */
    char default_position[35]; /* die application: POSITION entry to preselect */
    int dump_part_mode;
    int* added_occurrences; /* host memory; electrode application only */
    int added_count;
    int install_type; /* one of KQ_INSTALL_... below */
} kq_std_client_data;

/* How a standard part comes into the assembly (install_type), by the register's install keyword:
   a copy of the library model (no keyword), the library model itself ("REFER"), a clone or a
   reference of an item of the product-data manager ("RVM_CLONE", "RVM_REFER"), or a member of a
   part family ("PART_FAMILY"). */
enum {
    KQ_INSTALL_COPY = 1,
    KQ_INSTALL_REFER = 2,
    KQ_INSTALL_RVM_CLONE = 3,
    KQ_INSTALL_RVM_REFER = 4,
    KQ_INSTALL_PART_FAMILY = 5
};

/* Resets a record. -1 for a null record; without a work part "Please load a part file" goes to
   the host's message box and -1 is returned with the record untouched; else 0. Frees nothing. */
int kq_client_data_init(kq_std_client_data* record);

/* Makes int_list hold n entries, entry n (the last) being value and new entries between zero.
   -1 for a null record or n < 1; 0 and no change when int_count >= n; else the host's status of
   the reallocation (int_count unchanged on failure). */
int zb_std_add_int_client_data(kq_std_client_data* record, int n, int value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
