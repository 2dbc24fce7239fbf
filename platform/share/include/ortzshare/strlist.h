/* String lists and small text helpers.

   A string list is a NULL-terminated array of strings owned by the list (char**); the NULL
   pointer is the empty list. Build it with zb_add_str_list and free it with zb_free_str_list. */
#ifndef ORTZSHARE_STRLIST_H
#define ORTZSHARE_STRLIST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Appends a copy of text (NULL appends an empty text). 0, or -1 without a list pointer or memory. */
int zb_add_str_list(char*** list, const char* text);
/* Frees every string and the array; *list becomes NULL. A NULL list is fine. */
void zb_free_str_list(char*** list);
/* *copy receives a new list with copies of the entries of `list`. Returns the count, -1 on failure. */
int zb_copy_str_list(char** list, char*** copy);
/* Number of entries (0 for NULL). */
int zb_str_list_count(char** list);
/* Index of the first entry equal to text (bytewise), or -1 when none or NULL. */
int zb_str_list_find(char** list, const char* text);

/* Splits text at every occurrence of the separator text and appends the pieces to *list (empty
   pieces kept, blanks kept). An empty text gives no piece. Returns the number of pieces appended,
   -1 for a NULL argument or an empty separator. */
int zb_decompose_str_2(const char* text, const char* separator, char*** list);

/* Replaces `from` by `to` in the text held by buffer (size bytes): every occurrence when all is
   not 0, else the first. The result is cut to fit the buffer. Returns the number replaced, or -1
   for a NULL argument or an empty `from`. */
int zb_replace_sub_string(char* buffer, int size, const char* from, const char* to, int all);

/* Removes the leading blanks (blanks and tabs) of text, in place. */
void zb_remove_space_string(char* text);
/* Removes every blank and tab of text, in place. */
void zb_remove_all_space_string(char* text);
/* Removes the first character of text when it is ch; returns 1 when it did, else 0. */
int zb_remove_leading_char(char* text, char ch);

#ifdef __cplusplus
}
#endif

#endif
