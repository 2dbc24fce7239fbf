/* Annotation on drawings: notes, ID symbols, groups, temporary markers, ordinate origins, margins
   and dimensions; the drafting preferences; importing a part onto the current drawing; deleting
   drafting objects. New annotation lies on the current drawing of the displayed part. */
#ifndef QX_DRF_H
#define QX_DRF_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Notes (25/1). Lines are host strings (QX_free_string_array). */
int QX_DRF_create_note(int num_lines, const char* const* lines, const double origin[3], int orientation,
                       tag_t* note);
int QX_DRF_ask_note_text(tag_t note, int* num_lines, char*** lines);
int QX_DRF_replace_note_text(tag_t note, int num_lines, const char* const* lines);
int QX_DRF_ask_note_origin(tag_t note, double origin[3]);
/* The drawing a note stands on and the rectangle its lines cover there: x low, y low, x high,
   y high. QX_DRAFT_ERR_NOT_FOUND for a note on no drawing. */
int QX_DRF_ask_note_box(tag_t note, tag_t* drawing, double box[4]);
/* Legacy form of the replacement: answers 0 when done, 2 for an object that is not a note. */
int QX_DRF_legacy_replace_note_text(tag_t note, int num_lines, const char* const* lines);

/* An object as an annotation sees it: the object, the view it is seen in, and how the annotation
   holds on to it (association type and modifier). */
typedef struct QX_DRF_object_s {
    tag_t object_tag;
    tag_t object_view_tag;
    int object_assoc_type;
    int object_assoc_modifier;
} QX_DRF_object_t;

/* ID symbols (25/3): type 1..10, upper and lower text (up to 132 characters each), origin (drawing
   coordinates); with leader mode 2 a leader from the object to the leader point, else no leader.
   The leader point is a model point of the leader object's view (mapped onto the sheet through
   that view; taken as a drawing point when the object has no view). */
int QX_DRF_create_id_symbol(int type, const char* upper_text, const char* lower_text, const double origin[3],
                            int leader_mode, int attach_type, const QX_DRF_object_t* leader_object,
                            const double leader_point[3], tag_t* symbol);

typedef struct QX_DRF_leader_s {
    tag_t leader_view;
    tag_t leader_object;
    int num_points;
    double* points; /* num_points x 3 doubles, drawing coordinates */
} QX_DRF_leader_t;

typedef struct QX_DRF_id_symbol_info_s {
    int type;
    double origin[3];
    char upper_text[133];
    char lower_text[133];
    int num_leaders;
    QX_DRF_leader_t* leaders;
} QX_DRF_id_symbol_info_t;

/* Information of an ID symbol, freed with QX_DRF_free_idsymbol. */
int QX_DRF_ask_id_symbol_info(tag_t symbol, QX_DRF_id_symbol_info_t** info);
void QX_DRF_free_idsymbol(QX_DRF_id_symbol_info_t* info);
/* The object and view the first leader of an annotation holds on to. */
int QX_DRF__ask_assoc_info(tag_t annotation, QX_DRF_object_t* assoc);

/* Lines of the sheet itself (25/7): the border and title block of a drawing template, from start to
   end in drawing coordinates on the current drawing of the displayed part; weight 1 thin, 2 thick.
   Part import brings them onto the current drawing with the notes; the sheet picture draws them. */
int QX_DRF_create_sheet_line(const double start[3], const double end[3], int weight, tag_t* line);
/* A sheet line's ends, weight and the drawing it lies on. */
int QX_DRF_ask_sheet_line(tag_t line, double start[3], double end[3], int* weight, tag_t* drawing);

/* Groups (type 15): a named set of objects of a part. group_type 0 for plain groups. */
int QX_GROUP_create(tag_t part, const char* name, int count, const tag_t* members, tag_t* group);
int QX_GROUP_ask_members(tag_t group, int* count, tag_t** members);
int QX_GROUP_ask_group_type(tag_t group, int* group_type);
/* Groups of a part (0: the displayed part) in host order. */
int QX_GROUP_ask_groups(tag_t part, int* count, tag_t** groups);

/* Temporary marker line on the current drawing (colour 4), for the transcript and later deletion. */
int QX_DRF_create_temp_marker(tag_t view, const double start[3], const double end[3], tag_t* marker);

/* Deletes a drafting object (drawing, view, note, symbol, group, table, parts list, ordinate,
   marker); what hangs on it goes with it. */
int QX_DRF_delete_object(tag_t object);

/* Ordinate origins (26/18) of a view: on the point of object 1 that the association names (1 end
   point with modifier = point index 1 start / 2 end, 2 arc centre, 4 intersection of the two
   objects). The origin point is kept in drawing coordinates. */
int QX_DRF_create_ordorigin(tag_t object1, tag_t object2, tag_t view, int assoc_type, int assoc_modifier,
                            int fixed1, int fixed2, int fixed3, const char* name, tag_t* origin);
/* The origin point of an ordinate origin in drawing coordinates (the drawing's units, as the view maps
   it: qx/view.h). */
int ANN_ask_origin(tag_t origin, double point[3]);
/* Ordinate margins (26/19): kind 1 X (horizontal dimensions), 2 Y; association 5 to the origin. */
int QX_DRF_create_ordmargin(tag_t origin, int kind, int assoc_type, double offset, tag_t* margin);
/* Ordinate dimensions (26/1 horizontal, 26/2 vertical) from the margin's origin to a point
   (association 2: the object's point in the view), text at text_position. */
int QX_DRF_create_orddim(tag_t margin, int kind, const QX_DRF_object_t* object, const double point[3],
                         const double text_position[3], tag_t* dimension);
int QX_DRF_ask_orddim(tag_t dimension, tag_t* origin, int* kind, double* value, double text_position[3]);
/* All ordinate origins of a drawing with their names (host arrays: QX_free, QX_free_string_array). */
int QX_KQ_get_all_ord_origins_in_dwg(tag_t drawing, int* count, tag_t** origins, char*** names);

/* Drafting preferences of the displayed part (part 0) or of a part: nine sets of opaque int and
   double arrays (sizes below), as the library reads, changes and restores them. */
enum QX_DRF_pref_set_e {
    QX_DRF_PREF_LETTERING = 1,
    QX_DRF_PREF_SYMBOLS = 2,
    QX_DRF_PREF_UNITS_FORMAT = 3,
    QX_DRF_PREF_LINES_ARROWS = 4,
    QX_DRF_PREF_DIMENSIONS = 5,
    QX_DRF_PREF_DIAMETER_RADIUS = 6,
    QX_DRF_PREF_HATCH_FILL = 7,
    QX_DRF_PREF_STACKING = 8,
    QX_DRF_PREF_ORDINATE = 9
};
#define QX_DRF_PREF_INTS 64
#define QX_DRF_PREF_DOUBLES 32
/* The values of the sets that the host itself acts on (every other value is kept as set):
   - lines and arrows, int QX_DRF_LINES_HIDDEN_LINES: the hidden edges of views imported from then
     on, 0 not shown (a part's default), 1 shown dashed;
   - hatch and fill, ints: QX_DRF_HATCH_SHEET_BODIES, QX_DRF_HATCH_BACKGROUND, QX_DRF_HATCH_CROSSHATCH
     (cut faces hatched), QX_DRF_HATCH_ASSEMBLY (neighbouring bodies hatched at angles a right angle
     apart), each 0 or 1, and QX_DRF_HATCH_HIDDEN_LINES (hidden edges of section views made from then
     on, 0 or 1); doubles: QX_DRF_HATCH_TOLERANCE (adjacency tolerance), QX_DRF_HATCH_DISTANCE
     (distance of the hatch lines on the sheet, drawing units) and QX_DRF_HATCH_ANGLE (degrees,
     counter-clockwise from the sheet's X axis). A new section view takes these when it is made.
   A part's own defaults: crosshatch and assembly hatch on, background on, no sheet bodies, no hidden
   lines, tolerance 0, hatch lines 3 mm (0.12 in) apart at 45 degrees. */
#define QX_DRF_LINES_HIDDEN_LINES 20
#define QX_DRF_HATCH_SHEET_BODIES 0
#define QX_DRF_HATCH_BACKGROUND 1
#define QX_DRF_HATCH_CROSSHATCH 2
#define QX_DRF_HATCH_ASSEMBLY 3
#define QX_DRF_HATCH_HIDDEN_LINES 4
#define QX_DRF_HATCH_TOLERANCE 0
#define QX_DRF_HATCH_DISTANCE 1
#define QX_DRF_HATCH_ANGLE 2
int QX_DRF_ask_preferences(tag_t part, int set, int ints[QX_DRF_PREF_INTS],
                           double doubles[QX_DRF_PREF_DOUBLES]);
int QX_DRF_set_preferences(tag_t part, int set, const int ints[QX_DRF_PREF_INTS],
                           const double doubles[QX_DRF_PREF_DOUBLES]);
/* The older build's three sets: 1 lettering, 2 symbols, 3 dimensions (the same values as the sets
   of those names, in their first 32 ints and 16 doubles). */
#define QX_DRF_LEGACY_PREF_INTS 32
#define QX_DRF_LEGACY_PREF_DOUBLES 16
int QX_DRF_ask_legacy_preferences(int set, int ints[QX_DRF_LEGACY_PREF_INTS],
                                  double doubles[QX_DRF_LEGACY_PREF_DOUBLES]);
int QX_DRF_set_legacy_preferences(int set, const int ints[QX_DRF_LEGACY_PREF_INTS],
                                  const double doubles[QX_DRF_LEGACY_PREF_DOUBLES]);

/* Part import onto the current drawing of the work part. The annotation of the imported part's
   first drawing (notes, ID symbols) is copied onto the current drawing, moved by the origin and
   scaled, and gathered in a group named after the imported file's base name (no folder, no
   extension); the group is handed back. Answers 0, or the negated host code of the failure. */
typedef struct QX_PART_import_modes_s {
    int group_mode;
    int layer_mode;
    int view_mode;
    int cam_mode;
    bool use_work_layer;
} QX_PART_import_modes_t;
int QX_PART_import(const char* file_name, const QX_PART_import_modes_t* modes, const double origin[3],
                   const double matrix[9], double scale, tag_t* group);

#ifdef __cplusplus
}
#endif

#endif
