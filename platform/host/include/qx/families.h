/* Part families: a template part keeps one or more families; a family is a table whose columns
   are attribute names and whose rows are the members. One column names the members (the name
   attribute). Establishing a member makes its part file in the family's save folder: a copy of
   the template in which every column that names an expression of the template sets that
   expression's right side and every other column is written as a string attribute of the member
   part; the member is no template itself. The established member stays loaded.

   Also here: the host-generated component name for a part file. */
#ifndef QX_FAMILIES_H
#define QX_FAMILIES_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_family_type 46

/* Host codes of part families. */
#define QX_FAM_ERR_not_template 1850001 /* "The part is not a part family template" */
#define QX_FAM_ERR_no_member 1850002    /* "Part family member not found" */
#define QX_FAM_ERR_bad_value 1850003    /* "A part family value cannot be applied to the member" */

/* What a family holds, without the member rows (free with QX_FAM_free_family_data). */
typedef struct QX_FAM_family_data_s {
    char name[QX_NAME_BUFSIZE];
    int n_attributes;
    char** attribute_names; /* host string array of n_attributes */
    int name_attribute;     /* column of the attribute that names the members */
    int n_members;
} QX_FAM_family_data_t;

/* Makes a family on a template part with its columns; `name_attribute` is the index of the
   column naming the members. Member names must be unique in a family. */
int QX_FAM_create_family(tag_t template_part, const char* name, int n_attributes,
                         const char** attribute_names, int name_attribute, tag_t* family);
/* Appends a member row: one value per column. Refused when its name is empty or already there. */
int QX_FAM_add_member(tag_t family, const char** values);

/* *is_template is 1 when the part keeps at least one family. */
int QX_PART_is_family_template(tag_t part, int* is_template);
/* Families of a template part in creation order (host memory, QX_free; NULL when none). */
int QX_PART_ask_families(tag_t part, int* n, tag_t** families);
int QX_FAM_ask_family_data(tag_t family, QX_FAM_family_data_t* data);
int QX_FAM_free_family_data(QX_FAM_family_data_t* data);
/* The values of one column, in member order (host string array, QX_free_string_array). */
int QX_FAM_ask_attribute_values(tag_t family, int attribute, int* n, char*** values);
/* Index of the member of that name (compared exactly); QX_FAM_ERR_no_member when none. */
int QX_PART_ask_member_index(tag_t family, const char* member_name, int* index);
/* Folder the members are made in ("" or never set: the template's folder). */
int QX_PART_set_family_save_dir(tag_t family, const char* folder);
int QX_PART_ask_family_save_dir(tag_t family, char folder[QX_FSPEC_BUFSIZE]);
/* Establishes the member of an index: "<save folder>\<member name>.prt". A member part already
   loaded, or a member file already in the folder, is taken as it is (never overwritten). Gives
   the member's file specification (host text, QX_free). A failure is also kept for the family
   error report. */
int QX_PART_establish_member(tag_t family, int index, char** member_file);
/* The family error report: writes the last failure of establishing a member to the host's error
   log (nothing when there was none) and forgets it. *code (may be NULL) gets its code, 0 when
   none. */
int QX_FAM_report_errors(int* code);

/* The component name the host gives a new component of a part file: the file's simple name (no
   folder, no extension), for a product-data-manager name its part number. */
int QX_ASSEM_ask_default_component_name(const char* part_file, char name[QX_NAME_BUFSIZE]);

#ifdef __cplusplus
}
#endif

#endif
