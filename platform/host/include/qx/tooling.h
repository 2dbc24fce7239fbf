/* The host's tooling library (TOOLING_ calls): application code, attributes of assembly nodes,
   data-file paths, components with a packed transform, assembly options, thread information on
   faces, rule initialisation. Thin over the same model as the other calls. */
#ifndef QX_TOOLING_H
#define QX_TOOLING_H

#include "qx/assemblies.h"
#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Application code of the session: 1 mold, 2 die, 3, 4 ... (1 at start). */
int TOOLING_get_wizard_type(void);
int QX_TOOLING_set_wizard_type(int code);

/* The part carrying the title: the displayed part's assembly first (depth first), then the
   loaded parts in load order. NULL_TAG when none. */
int TOOLING_ask_attribute_part(const char* title, tag_t* part);
/* Loaded parts carrying the title with the value as text: next after *part (NULL_TAG starts and
   ends). */
int TOOLING_cycle_parts_by_attribute(const char* title, tag_t* part, char value[QX_NAME_BUFSIZE]);
/* Writes a string attribute on any object (the value at most 132 characters). */
int TOOLING_attr_assign(tag_t object, const char* title, const char* value);

/* A data file of the application tree: "<root><folder>/<file>" where the root is CAVORA_DIR for
   application 1 and STAMVEX_DIR for 2 (others: CAVORA_DIR); when that file does not exist the
   same under "<root>/templates/<file>". *found is 1 when the path names an existing file. */
int TOOLING_ask_data_file(int application, const char* folder, const char* file, char path[QX_FSPEC_BUFSIZE],
                          int* found);

/* A 4x4 transform from an origin and axes (X and Y, 6 doubles). */
int TOOLING_ASSY_pack_transform(const double origin[3], const double axes[6], double transform[4][4]);
/* Adds a component with a packed transform (its rotation rows made orthonormal). */
int TOOLING_add_component_to_assy(tag_t parent_part, const char* part_file, const char* refset_name,
                                  const char* component_name, double transform[4][4], tag_t* instance);
/* Switches to the application's assembly options (load from folder, components loaded fully)
   and hands back the ones before, for QX_ASSEM_set_assem_options to restore. */
int TOOLING_ASSY_set_kq_assem_options(QX_ASSEM_options_t* previous);

/* Thread information written on a face as string attributes "THREAD_CALLOUT", "THREAD_FORM",
   "THREAD_MAJOR_DIAMETER", "THREAD_MINOR_DIAMETER", "THREAD_TAPPED_DIAMETER", "THREAD_PITCH",
   "THREAD_ANGLE", "THREAD_LENGTH" (empty fields are not written). */
typedef struct QX_TOOLING_thread_info_s {
    char callout[QX_NAME_BUFSIZE];
    char form[QX_NAME_BUFSIZE];
    char major_diameter[QX_NAME_BUFSIZE];
    char minor_diameter[QX_NAME_BUFSIZE];
    char tapped_diameter[QX_NAME_BUFSIZE];
    char pitch[QX_NAME_BUFSIZE];
    char angle[QX_NAME_BUFSIZE];
    char length[QX_NAME_BUFSIZE];
} QX_TOOLING_thread_info_t;
int TOOLING_add_thread_information_to_face_attributes(tag_t face, const QX_TOOLING_thread_info_t* info);

/* Loads a part's inter-part data (recorded: the count can be read) and makes it fully loaded. */
int TOOLING_load_interpart_data(tag_t part);
int QX_TOOLING_ask_interpart_loads(tag_t part, int* count);

/* Replaces the node tokens of an expression text, seen from a part occurrence (NULL_TAG: the work
   part). A token is "<NAME>" or "{NAME}" (letters, digits and '_'; any other bracket is plain
   text, as in "a<b"). NAME is an attribute title of an assembly node: the part is the nearest one
   from the occurrence upwards that carries the title, else the occurrence's own part, else the
   attribute part of TOOLING_ask_attribute_part; "PARENT" (any case) is the part of the
   occurrence's parent. The token becomes the part's simple name (in PDM mode its display name
   "number/revision") in double quotes, preceded by "25.4*" for an inch part seen from a
   millimetre part or "(1/25.4)*" the other way round. "<SVX_DB>::H" gives "\"db\"::H".
   *replaced is a host text (QX_free); a token naming no part fails with QX_ERR_not_found and
   gives no text. */
int TOOLING_EXP_replace_expression_name(tag_t occurrence, const char* text, char** replaced);

/* A customer default read by the tooling library: as QX_DEFAULTS_ask_value (environment.h), but a
   key that is missing, or whose text does not read as the type, keeps the caller's preset and
   answers 0. */
int TOOLING_ask_customer_default(const char* name, int type, void* value, int size);

/* Status of a layer of the work part (layers.h codes), for the tooling library's save and
   restore of a layer. */
int TOOLING_LAYER_ask_status(int layer, int* status);
int TOOLING_LAYER_set_status(int layer, int status);

/* Part blanking: flag 0 blanks every occurrence of the part in the displayed assembly, 1 shows
   them again. A part without occurrences there is left alone. */
int TOOLING_blank_part(tag_t part, int flag);

/* The first solid or sheet body (type 70) carrying the attribute title: in the part, or with
   NULL_TAG in the loaded parts in load order. *body is NULL_TAG when there is none. */
int TOOLING_ask_body_of_title(tag_t part, const char* title, tag_t* body);

/* Simple name of the work part (QX_ERR_no_work_part without one). */
int TOOLING_ask_work_part_name(char name[QX_FSPEC_BUFSIZE]);

/* Initialises the rule language of a part (see rules.h). */
int TOOLING_QN_kbl_init_part(tag_t part);

#ifdef __cplusplus
}
#endif

#endif
