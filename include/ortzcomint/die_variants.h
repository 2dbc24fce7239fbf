/* The die application's variants of the expression operations (application code 2): the token
   lister and node replacement, setting one expression (locks, hidden names, suppressed parts,
   project variables and fall-backs when the host refuses a value), the batch updates that run
   hidden names first and edit refused pairs again at the end, and the expression section of a
   data sheet. The data engine hands over to them at the start of its own operations.

   Die nodes: "<SVX_DB>" (the die's data part) and "<SVX_VAR>" (its variable part). A value that
   still holds one of them after node replacement is resolved through the project variables.
   Name prefixes: leading "#" marks a hidden name (set first, then dropped), a leading "*" a name
   locked in the target part before it is set. A target "node::name" names an expression of the
   node's part; the node is an assembly-node title ("<SVX_DB>") or a part name, and an empty node
   stands for the part named by the customer default SVX_DefaultVariablePart.

   Failures of a single update go to the diagnostic output; the batches show only the failed
   retries in the message box. A suppressed target part is never edited and never an error. */
#ifndef ORTZCOMINT_DIE_VARIANTS_H
#define ORTZCOMINT_DIE_VARIANTS_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
#include <string>
#include <vector>

/* Token list of a text for the die application; -1 for an empty text. */
int SVX_zb_ask_var_in_str(const char* text, char*** list);
/* Node tokens replaced by the quoted names of their parts (unit factor in front when the units
   differ; a "<PARENT>" token names the parent assembly of the work part's first occurrence;
   managed parts as "number/revision"); the text is cut to 1023 characters. 0, or -1 with no
   result when a node has no part. */
int SVX_zb_replace_exp_name(const std::string& text, std::string& result);
/* Node tokens replaced by quoted names without unit factor; tokens without a part stay; 0. */
int SVX_zb_replace_exp_name1(const std::string& text, std::string& result);

/* Copies text into left; when the separator occurs, right gets the text after its first
   occurrence, left ends before it and the result is 1; otherwise 0 and right is untouched. */
int svx_split_at_separator(const std::string& text, const std::string& separator, std::string& left,
                           std::string& right);
/* The text without double quotes and "<", ended at the first ">"; 0. */
int SVX_remove_bracket(const std::string& text, std::string& name);

/* Batch updates over parallel lists (pairs up to the shorter list). */
int SVX_zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values);
int zb_update_expression_include_interpart(const std::vector<std::string>& names,
                                           const std::vector<std::string>& values);

extern "C" {
#endif

/* The part found by the node part lookup for an attribute title; 0 when none. */
tag_t SVX_ask_attr_part_01(const char* title);
/* True for a null tag; for an occurrence, when its instance is suppressed or its suppression
   expression is below 0.01 in absolute value; for a part, when one of its occurrences has a
   suppressed instance and none is unsuppressed or has a suppression expression above 0.01. */
int SVX_STD_is_part_suppressed(tag_t object);

/* Sets one expression in a part (0: the work part; an occurrence: its prototype). 0, or the
   failure code; -1 for a name holding "::" or when there is no part; 1050014 when the host
   refused it as circular. The work part is set back when it was switched. */
int SVX_update_exp(tag_t part, const char* name, const char* value);
/* "name=value" split at its first "=" (no "=": the whole text is the name, the value empty). */
int SVX_update_exp1(tag_t part, const char* assignment);
/* Sets one expression in the part or in the node target's part, and leaves the part it set as
   the work part. 0, or the failure code; -1 when the target has no part. */
int SVX_update_exp_include_interpart(tag_t part, const char* target, const char* value);
/* The batch update in the work part under the mark "Update expression": hidden names first,
   then every pair ("Hide" values skipped, "Hide..=v" setting v, lists reduced to their first
   element), then the pairs refused as circular again. The status of setting the remembered work
   part back; -1 without work part or without values. */
int SVX_zb_update_expression(char** names, char** values);
/* The same with "node::name" targets: names without a node go to the work part. */
int zb_update_expression_include_interpart(char** names, char** values);
/* The sheet's expression section applied to a part (pick rows and rounding rows left out); 0. */
int SVX_DGN_apply_expression_section(sheet_table* sheet, tag_t part);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
