/* The die application's variants of the token lister and node replacement (application code 2).
   The data engine hands over to them at the start of its own operations. */
#ifndef ORTZCOMINT_DIE_VARIANTS_H
#define ORTZCOMINT_DIE_VARIANTS_H

#ifdef __cplusplus
#include <string>

/* Token list of a text for the die application; -1 for an empty text. */
int SVX_zb_ask_var_in_str(const char* text, char*** list);
/* Node tokens replaced; 0, or -1 with no result when a node has no part. */
int SVX_zb_replace_exp_name(const std::string& text, std::string& result);
/* Node tokens replaced by quoted names without unit factor; 0. */
int SVX_zb_replace_exp_name1(const std::string& text, std::string& result);

extern "C" {
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

/* The part found by the node part lookup for an attribute title; 0 when none. */
tag_t SVX_ask_attr_part_01(const char* title);

#ifdef __cplusplus
}
#endif

#endif
