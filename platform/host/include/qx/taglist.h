/* The host's tag list: an ordered list of object tags that the host hands out and frees. It is
   made, filled, read and freed only through these calls. A list is host memory: a list not
   deleted shows as a live block, and freeing it with another family's call as a bad free. */
#ifndef QX_TAGLIST_H
#define QX_TAGLIST_H

#ifdef __cplusplus
extern "C" {
#endif

/* An object tag: 0 is no object. */
#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

typedef struct qx_list_s qx_list_t, *qx_list_p_t;

/* Host codes of the tag list calls. */
enum QX_LIST_error_e {
    QX_ERR_LIST_INVALID = 700401, /* not a list made by QX_LIST_create (or already deleted) */
    QX_ERR_LIST_INDEX = 700402,   /* index out of range */
    QX_ERR_LIST_NO_ITEM = 700403  /* the tag is not in the list */
};

/* A new empty list in *list (NULL when it cannot be made). */
int QX_LIST_create(qx_list_p_t* list);
/* Appends a tag at the end (tags may repeat). */
int QX_LIST_put_item(qx_list_p_t list, tag_t tag);
/* The number of tags. */
int QX_LIST_ask_count(qx_list_p_t list, int* count);
/* The tag at a 0-based index. */
int QX_LIST_ask_item(qx_list_p_t list, int index, tag_t* tag);
/* Removes the first occurrence of a tag (QX_ERR_LIST_NO_ITEM when absent). */
int QX_LIST_delete_item(qx_list_p_t list, tag_t tag);
/* Deletes the list and sets *list to NULL; a NULL list is fine. */
int QX_LIST_delete(qx_list_p_t* list);

/* Test side: lists made and not yet deleted. */
int QX_TEST_ask_live_lists(void);

#ifdef __cplusplus
}
#endif

#endif
