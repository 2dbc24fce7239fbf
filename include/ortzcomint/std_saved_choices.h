/* Saving the standard-part dialog's choices on a part and restoring them.

   Records written as string attributes on the standard part:
     "ZB_STD_DIM"                  catalog*classification*part-list* (each cut at its first "(")
     "ZB_STD_OPT_LAB"/"_OPT_DIM"   per main option: field name / chosen text, each followed by "*"
     "ZB_STD_SCALE_LAB"/"_DIM"     per main scale: field name / value (cut to 132 characters)
     "ZB_STD_OPT_EXTRA_LAB"/"_DIM", "ZB_STD_SCALE_EXTRA_LAB"/"_DIM"   the same for extra items
   An item without field or value contributes " ". Main option records longer than 132
   characters go to strings 1 (labels) and 2 (values) of the part's index-10 user object instead,
   and win over the attributes when read. The dimension-list rows replace the strings of the
   part's index-2 user object (only once the rows were read).

   Restoring fills saved-choice tables (15 options, 10 scales, main and extra; 80-byte slots),
   which zb_fill_all_cache copies into the live option and scale caches. */
#ifndef ORTZCOMINT_STD_SAVED_CHOICES_H
#define ORTZCOMINT_STD_SAVED_CHOICES_H

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the dialog's choices on the standard part of an occurrence (or on a part), switching
   the work part (or, for other units, the displayed part) meanwhile. -1 for no object, else 0. */
int zb_save_standard_ui(int dialog, tag_t object);
/* Writes the eight option and scale records on the work part. 0. */
int zb_save_option_cache(int dialog);
/* Appends title/record pairs of the groups whose label and value records are not empty. 0. */
int zb_save_option_string_list(int dialog, char*** list);
/* "ZB_STD_CACHE_INITIAL": forgets the remembered selection (0). A part file name alone: reads
   that loaded part's records (0). No name: with item "CAT", "CLASS" or "PARTLIST" and a choice
   list, the position of the choice matching the remembered text (-1 none); with neither, 0 when
   a catalog or part-list text is remembered, else -1. */
int zb_ask_standard_cache(const char* part_file, const char* item, char** choices);
/* Fill the saved-choice tables from a part / a concept-design object: 0 when all eight records
   were read, -1 at the first missing one (what was read stays). */
int zb_set_standard_option_cache(tag_t part);
int zb_set_concept_option_cache(tag_t object);
int zb_set_pierce_insert_option_cache(int option_count, char** option_labels, char** option_values,
                                      int scale_count, char** scale_labels, char** scale_values);
/* Copies the saved-choice tables into the live caches. 0. */
int zb_fill_all_cache(void);
/* Position in the choices of the value saved for option slot n when its saved label is the
   field; -1 otherwise. */
int zb_ask_option_cache(int slot, const char* field, char** choices);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
