/* Expressions of parts and the model update.

   An expression belongs to one part and has a name and a right side ("name=rhs"). The right side
   is a formula over numbers, the names of other expressions of the same part and expressions of
   other loaded parts ("part"::name or part::name), or a quoted text (a text expression, which has
   no number value). The grammar:
     operators  + - * / ^ (power, right associative), unary + - !, comparisons < <= > >= == !=
                (1 or 0), && ||, parentheses
     numbers    12  0.5  .5  1.5e-3  2E+4
     functions  abs sqrt sin cos tan asin acos atan atan2 (degrees), min max (1 or more
                arguments), floor ceil round trunc exp ln log log10 mod pi()
     condition  if (c) (a) else (b)      only the branch taken is evaluated
     comment    // up to the end of the text
   Unit factors in front of inter-part references are plain products: 25.4*"p"::x, (1/25.4)*"p"::x.
   A part in a reference is the loaded part whose file name, without folder and extension, matches
   the written name without regard to case.

   Creating or editing an expression checks the new right side: it must parse, every name it refers
   to must exist (in its part, which must be loaded) and it must not refer back to itself through
   any chain of references. Evaluating takes the formulas as they are now (no model update needed).

   Every call returns 0 or one of the codes below (or a code armed by a test: every call begins
   with the failure check under its own name). Texts and arrays handed out are host memory:
   strings and tag arrays are freed with QX_free, string arrays with QX_free_string_array. */
#ifndef QX_EXPRESSIONS_H
#define QX_EXPRESSIONS_H

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

/* Host codes of the expression module. */
#define QX_EXP_ERR_SYNTAX 1050001          /* the right side is not a formula */
#define QX_EXP_ERR_NOT_EXPRESSION 1050002  /* the tag is not an alive expression */
#define QX_EXP_ERR_UNDEFINED_NAME 1050003  /* a name the formula uses is not an expression */
#define QX_EXP_ERR_PART_NOT_LOADED 1050004 /* a part the formula refers to is not loaded */
#define QX_EXP_ERR_TOKEN 1050005           /* a "<...>" or "{...}" token is left in the formula */
#define QX_EXP_ERR_TEXT_VALUE 1050006      /* a text expression has no number value */
#define QX_EXP_ERR_MATH 1050007            /* division by zero, root of a negative number, ... */
#define QX_EXP_ERR_BAD_NAME 1050008        /* not a valid expression name */
#define QX_EXP_ERR_DUPLICATE_NAME 1050009  /* the part already has an expression of that name */
#define QX_EXP_ERR_IN_USE 1050010          /* delete refused: another formula or a feature uses it */
#define QX_EXP_ERR_NO_PART 1050011         /* no such loaded part, or no work part */
#define QX_EXP_ERR_BAD_ARGUMENT 1050012    /* a null pointer where a value is needed */
#define QX_EXP_ERR_UPDATE_LOCKED 1050013   /* reserved: the update is locked (see QX_MODL_update) */
/* The formula would refer back to itself (edits, creation), or the part holds a cycle (update).
   The library keeps a pair refused with this code and edits it again after all others. */
#define QX_EXP_ERR_CIRCULAR 1050014

/* Kinds of expression. */
#define QX_EXP_NUMBER 1
#define QX_EXP_TEXT 2

/* The expression of that name in a part; *exp is 0 when there is none (the call still gives 0). */
int QX_EXP_ask_tag_of_name(tag_t part, const char* name, tag_t* exp);
/* "name=rhs" as stored (a comment of the right side included). Nameless expressions give "=rhs". */
int QX_EXP_ask_definition(tag_t exp, char** text);
int QX_EXP_ask_name(tag_t exp, char** name);
int QX_EXP_ask_right_side(tag_t exp, char** rhs);
int QX_EXP_ask_kind(tag_t exp, int* kind);
int QX_EXP_ask_owning_part(tag_t exp, tag_t* part);
/* The host's assignment splitter: name = the text before the first "=" without surrounding
   blanks, right side = everything after it without leading and trailing blanks (so "a=b==c" gives
   "a" and "b==c"). QX_EXP_ERR_SYNTAX when there is no "=". */
int QX_EXP_dissect_string(const char* assignment, char** name, char** rhs);

/* The number value of an expression, evaluated now. */
int QX_EXP_ask_value(tag_t exp, double* value);
/* The text of a text expression (QX_EXP_ERR_TEXT_VALUE for a number expression). */
int QX_EXP_ask_string_value(tag_t exp, char** text);
/* Evaluates a right side in the context of a part without creating anything. */
int QX_EXP_evaluate_text(tag_t part, const char* rhs, double* value);

/* Creates "name=rhs" in the work part, or in a given part. */
int QX_EXP_create(const char* assignment, tag_t* exp);
int QX_EXP_create_in_part(tag_t part, const char* assignment, tag_t* exp);
/* Creates a nameless expression from a right side: the trial of a value that refers to other
   parts. The caller deletes it again. */
int QX_EXP_create_nameless(tag_t part, const char* rhs, tag_t* exp);
/* Replaces the right side; refused (nothing changes) when the new one fails the checks. */
int QX_EXP_edit_right_side(tag_t exp, const char* rhs);
/* The plain edit: "name=rhs" of an existing expression of the work part. */
int QX_EXP_edit_with_text(const char* assignment);
/* Renames an expression; every formula that refers to it (in any loaded part) is rewritten. */
int QX_EXP_rename(tag_t exp, const char* new_name);
/* Deletes an expression; QX_EXP_ERR_IN_USE while another formula refers to it or while it
   belongs to an alive feature. */
int QX_EXP_delete(tag_t exp);

/* The expressions of a part in creation order (*exps is NULL when there are none). */
int QX_EXP_ask_part_expressions(tag_t part, int* count, tag_t** exps);
/* Expressions of a feature or other owner object: attach one, ask the owner (0: none), list. */
int QX_EXP_set_owner(tag_t exp, tag_t owner);
int QX_EXP_ask_owner(tag_t exp, tag_t* owner);
int QX_EXP_ask_owner_expressions(tag_t owner, int* count, tag_t** exps);
/* The descriptor of an expression: a short text an owner gives it ("Diameter"); empty when none. */
int QX_EXP_set_descriptor(tag_t exp, const char* descriptor);
int QX_EXP_ask_descriptor(tag_t exp, char** descriptor);
/* The names of the parts an expression refers to ("p" of "p"::x), each once, in order. */
int QX_EXP_ask_referenced_parts(tag_t exp, int* count, char*** parts);

/* Model update of the work part (the displayed part when there is no work part): re-evaluates
   every expression of the part in dependency order (QX_EXP_ERR_CIRCULAR for a cycle; other
   evaluation failures give their code), then runs the other update steps (features, drafting),
   then updates the loaded parts whose expressions refer to the updated part (directly or through
   others), each after the parts it refers to. A failed step ends the update of its part; the
   other parts are still updated and the first failure is returned. While the update is locked or the session
   update is delayed the part is only marked as waiting and 0 is returned. */
int QX_MODL_update(void);
int QX_MODL_update_part(tag_t part);
/* Update lock: while set, model updates wait. Unlocking does not run them. */
int QX_MODL_set_update_lock(int locked);
int QX_MODL_ask_update_lock(int* locked);
/* What the update does on a failure (the library passes 4); kept and reported, no other effect. */
int QX_MODL_set_update_fail_option(int option);
int QX_MODL_ask_update_fail_option(int* option);
/* Session-update delay: while delayed, updates wait; lifting it does not run them. */
int QX_MODL_set_session_update_delay(int delayed);
int QX_MODL_ask_session_update_delay(int* delayed);
/* Marks a part as waiting for the update. */
int QX_MODL_log_part_for_update(tag_t part);
/* Updates every waiting part (creation order), then their dependent parts. */
int QX_MODL_do_session_update(void);
/* The inter-part update for an undo mark: updates every waiting part and every loaded part whose
   expressions refer to another part, referenced parts first. */
int JAXI_UPDATE_do_interpart_update(int mark);

#ifdef __cplusplus
}
#endif

#endif
