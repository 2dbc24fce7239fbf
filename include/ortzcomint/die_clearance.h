/* Clearance offsets of die pockets.

   Face attribute SVX_POCKET_CLEARANCE (string, at most 132 characters): entries separated by
   ";", each "plate key:expression name:value". An entry is split at its first ":" into the key
   and the rest, the rest at its first ":" into the expression name and the value; without a
   second ":" all of the rest is the expression name and the value is empty. Keys compare without
   regard to case. A value reads as the leading number of its text (0 when none); an empty value
   and a value below 1e-4 in magnitude mean no clearance. The clearance page writes entries as
   "%s:%s:%g" with an empty expression name ("DP::0.05").

   Face attribute SVX_CLEARANCE_OFFSETED (integer 1): the face's clearance offset was made; it is
   never offset again.

   Plate key of a part: its SVX_COMPONENT_NAME text, else the first of the titles "DP", "BBP",
   "BBP2", "DS", "SP", "BP", "PP", "TBP", "TBP2", "TP", "TCP", "BCP" that it carries. */
#ifndef ORTZCOMINT_DIE_CLEARANCE_H
#define ORTZCOMINT_DIE_CLEARANCE_H

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#define SVX_CLEARANCE_TEXT_MAX 132
#define SVX_CLEARANCE_EXP_SIZE 50

#ifdef __cplusplus
extern "C" {
#endif

/* The plate key of a part into key (133 bytes); the buffer keeps its contents when the part has
   neither a component name nor one of the titles. 0. */
int svx_ask_plate_key(tag_t part, char* key);
/* The clearance of a face for a plate part (0: the face's owning part; -1 when it has none): the
   value of the last entry keyed like the part (0 when none is), its expression name into exp
   (SVX_CLEARANCE_EXP_SIZE bytes) when it has one. -1 when the face has no clearance attribute. */
int svx_ask_face_clearance(tag_t part, tag_t face, char* exp, double* value);
/* Offsets the pocket faces of a cut by their clearances, at most five different values, one
   offset feature per value. A clearance is a length of the tool part that carries it (the part
   the pocket feature's linked copy comes from) and is converted to the target part's units.
   Faces of a sixth or further value are left without offset and told in a message box. -1 when
   the result feature is 0 or no faces are found; else 0. */
int svx_create_clearance_offsets(tag_t target_part, tag_t pocket_feature, tag_t result_feature);
/* Sets *value to null; a null value reads as 0. 0. */
int svx_clear_default_value(char** value);
/* Splits a clearance text into three parallel string lists (keys, expression names, values).
   The number of entries; -1 for a null text or no list. */
int svx_pocket_parse_clearance(const char* text, char*** keys, char*** exps, char*** values);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
