/* The rule language of a part, recorded: rules and child rules with parameters, and the part's
   rule initialisation. Tests read the rules back. */
#ifndef QX_RULES_H
#define QX_RULES_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A rule `name` of `type` with `value` under `parent` (e.g. "root:") in the work part. */
int QX_QN_create_rule(const char* parent, const char* name, const char* type, const char* value);
/* A child rule of class `class_name` with n parameters (names and values) in `part`. An empty
   name or class is refused (QX_ERR_bad_argument). */
int QX_QN_create_child_rule(tag_t part, const char* parent, const char* name, const char* class_name, int n,
                            const char* const* names, const char* const* values);
/* Readback: rules of a part in creation order. `type` is the class of a child rule; `value` of a
   child rule lists its parameters as "name=value" joined by ";". */
int QX_QN_ask_num_rules(tag_t part, int* n);
int QX_QN_ask_rule(tag_t part, int index, char name[QX_NAME_BUFSIZE], char type[QX_NAME_BUFSIZE],
                   char value[QX_NAME_BUFSIZE], int* is_child);
/* Whether TOOLING_QN_kbl_init_part ran for the part. */
int QX_QN_is_part_initialised(tag_t part, int* initialised);

#ifdef __cplusplus
}
#endif

#endif
