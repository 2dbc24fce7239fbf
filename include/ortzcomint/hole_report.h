/* Hole reports: the geometric tests of hole faces and edges, the recognition of one hole from the
   circular edge where it opens onto a plate face, the user-defined objects that keep a report
   associative, the run-time text functions, ordinates and notes, and the creation of a report.

   Every call answers 0 or a host code unless said otherwise. Face type codes are the host's
   (16 cylinder, 17 cone, 22 plane), edge types 3001 line, 3002 circle, loop types 1 outer, 2 hole,
   3 other. Sizes compare with an absolute tolerance of 1e-10, positions by a squared distance of
   1e-20; millimetres and inches convert with 25.4 and its inverse. */
#ifndef ORTZCOMINT_HOLE_REPORT_H
#define ORTZCOMINT_HOLE_REPORT_H

#include "qx/core_types.h"
#include "qx/kq_hole.h"
#include "qx/modeling.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/udobj.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* ------------------------------------------------------------------------------------------------
   Hole face and edge tests
   ------------------------------------------------------------------------------------------------ */

/* *flag 1 when the edge is a circle: a circular edge is, a linear one is not; any other edge is
   when its radius of curvature at t = 0.0, 0.1 ... 0.9 stays within the modelling tolerance. */
int hole_report_check_is_circle(tag_t edge, int* flag);
/* The face across `edge` from `face`, and whether it carries a non-zero "HOLE_REPORT_IS_USED".
   1 when the edge does not have exactly two faces. */
int hole_report_check_is_face_used(tag_t face, tag_t edge, tag_t* other_face, int* used);
/* A point on the face near the middle of its longest outer (or other) edge. 1 when the face has no
   such edge, -1 when the fallback finds no edge. */
int hole_report_ask_keep_point(tag_t face, double point[3]);
/* The part, perpendicular to the face's axis, of the vector from `point` to the axis point. */
int hole_report_ask_pt_normal_of_cylindar(tag_t face, const double point[3], double vector[3]);
int hole_report_ask_dist_from_point_to_object(const double point[3], tag_t object, double* distance);
/* *flag 1 when the material lies outside the face: the wall of a hole, not of a boss. */
int hole_report_check_is_hollow(tag_t face, int* flag);
/* The third row of the view's orientation matrix; -1 for no view. */
int hole_report_ask_view_dir(tag_t view, double direction[3]);
/* The axis of a cylinder or cone, the normal of a plane. */
int hole_report_ask_face_dir(tag_t face, double direction[3]);
/* Faces: cylinders, spheres and type 23 their point and radius, tori their point and minor radius;
   edges: circles their centre and radius. -1 for other faces and edges; other objects leave the
   outputs alone and answer 0. */
int hole_report_ask_center_and_radius(tag_t object, double centre[3], double* radius);
/* False when the wall face belongs to a stepped hole that is reported from its other end. */
bool hole_report_is_valid_face(tag_t wall_face, tag_t start_face);
/* Exactly two edges, both circular, with coinciding centres. */
bool KQ_HR_is_ringlike_face(tag_t face);
/* Radius of the face's surface (a torus: its minor radius). */
int kq_hr_ask_face_radius(tag_t face, double* radius);
/* Larger radius of a cone's one or two circular edges; 1 when not a cone or an edge is no arc. */
int kq_hr_ask_cone_max_edge_radius(tag_t face, double* radius);

/* ------------------------------------------------------------------------------------------------
   Hole recognition
   ------------------------------------------------------------------------------------------------ */

#define KQ_HR_TYPE_BUFSIZE 257
#define KQ_HR_FIT_BUFSIZE 133

/* One recognised hole. The face array is host memory (QX_free), owned by whoever owns the record.
   After get_brep_hole_info the diameters and depths are in the drawing's units, the position in
   the work part's (its third coordinate unconverted). */
typedef struct KQ_DR_HR_hole_info_s {
    tag_t start_edge; /* the circular edge where the hole opens onto the face */
    int face_count;
    tag_t* faces;                  /* in chain order from the start edge */
    char type[KQ_HR_TYPE_BUFSIZE]; /* "THROUGH HOLE", "HOLE", "COUNTERBORE", "COUNTERSINK", "THREAD",
                                      a thread callout; "" when the edge starts no hole */
    double main_diameter;
    double main_depth;
    double thread_length;     /* threaded holes only */
    double tap_hole_diameter; /* threaded holes only */
    double sub_hole_diameter;
    double sub_hole_depth;
    double position[3];
    char fit[KQ_HR_FIT_BUFSIZE]; /* fit values of the faces, comma separated */
} KQ_DR_HR_hole_info_t;

/* Recognises the hole that starts at `edge` into records[*index]. 0 and *index advanced; -1 when
   the edge starts no hole; another value is a host code. On every failure *index stays and the
   record's face array is freed. The older build converts to the current drawing, reads the
   diameter tolerance from the host's preferences and makes no fit text. */
#ifdef ORTZ_LEGACY_BUILD
int get_brep_hole_info(tag_t edge, int* index, KQ_DR_HR_hole_info_t* records);
#else
int get_brep_hole_info(tag_t edge, tag_t drawing, const KQ_HT_hole_prefs_t* prefs, int* index,
                       KQ_DR_HR_hole_info_t* records);
#endif
/* The face chain and the type text of records[index]. -1 for no edge or a negative index; 1 when
   the chain is empty; else the status of the last face-type query. */
int identify_brep_hole_type(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
/* 0 when the chain goes on through *face (with *next_edge, 0 when the face ends it). */
int get_next_hole_face(tag_t edge, tag_t previous_face, tag_t* face, tag_t* next_edge);
/* The edge opposite `edge` on a cylinder split into several faces; 1 when none is found. */
int get_corresponding_cir_edge(tag_t edge, tag_t face, tag_t* other_edge);
int KQ_HR_hole_report_initialize_array(KQ_DR_HR_hole_info_t* record);
int save_list_to_array(qx_list_p_t list, int* count, tag_t** array);
/* Appends the values of the faces' string attribute `title`, comma separated, to `text`
   (KQ_HR_FIT_BUFSIZE bytes; what does not fit is left out). */
int KQ_HR_get_hole_fit_string(const tag_t* faces, int count, const char* title, char* text);
/* The unsuppressed "SYMBOLIC_THREAD" feature on the face (its prototype), 0 when none. */
int KQ_HR_ask_face_thread_feat(tag_t face, tag_t* feature);
void kq_hr_free_thread_data(QX_MODL_symb_thread_data_t* data);
/* Marks the first plain hole lying on the thread's face as threaded: 0 when one took it, 1 when
   none did. */
#ifdef ORTZ_LEGACY_BUILD
int KQ_HR_set_thread_type(int count, KQ_DR_HR_hole_info_t* records, double major_diameter,
                          const QX_MODL_symb_thread_data_t* thread, tag_t face);
#else
int KQ_HR_set_thread_type(int count, KQ_DR_HR_hole_info_t* records, tag_t drawing, double major_diameter,
                          const QX_MODL_symb_thread_data_t* thread, tag_t face);
#endif
int kq_hr_remove_characters(char* text, const char* characters);

/* Measuring steps of the recognition. */
int kq_hr_measure_main_diameter(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_measure_main_depth(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_measure_sub_hole(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_ask_cone_edge_arc(tag_t cone, double* radius, double centre[3]);
int kq_hr_ask_edge_centre_distance(tag_t edge1, tag_t edge2, double* distance);
bool kq_hr_edges_share_face(tag_t edge1, tag_t edge2);
bool kq_hr_edge_has_face(tag_t edge, tag_t face);

/* ------------------------------------------------------------------------------------------------
   Run-time text functions of the hole report (library "quellor", loaded by name)
   ------------------------------------------------------------------------------------------------ */

typedef int (*KQ_HR_hole_id_text_fn)(int reserved, int hole_number, int hole_count,
                                     const KQ_HT_hole_prefs_t* prefs, char text[133]);
typedef int (*KQ_HR_double_text_fn)(double value, int decimals, char text[133]);
typedef int (*KQ_HR_create_row_fn)(int row_index, int mode, tag_t table);
typedef int (*KQ_HR_cell_text_fn)(tag_t cell, int category, int category2, int hole_count,
                                  const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                  const KQ_HT_hole_prefs_t* prefs, char** text);
typedef int (*KQ_HR_create_header_row_fn)(int row_index, int category, int category2, int hole_count,
                                          const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                          const KQ_HT_hole_prefs_t* prefs, tag_t table, tag_t* row);

/* The five slots, filled by a load and cleared by the unload that balances it. */
typedef struct KQ_HR_text_functions_s {
    KQ_HR_hole_id_text_fn hole_id_text;           /* UI_KQ_HR_get_hole_id_text */
    KQ_HR_double_text_fn double_text;             /* UI_KQ_HR_convert_double_to_string */
    KQ_HR_create_row_fn create_row;               /* UI_KQ_HR_create_row_for_category */
    KQ_HR_cell_text_fn cell_text;                 /* UI_KQ_HR_get_cell_text */
    KQ_HR_create_header_row_fn create_header_row; /* UI_KQ_HR_create_header_row_for_category */
} KQ_HR_text_functions_t;

/* Loads the library by name and finds the five functions. Loads nest: an inner load reuses the
   library and slots of the outer one, and only the outermost unload releases them. A library that
   cannot be loaded or a missing function fails with the loader's code, a line in the error log and
   the status line, and leaves every slot empty. */
int HOLE_REPORT_load_text_functions(const char* library, void** handle);

/* ------------------------------------------------------------------------------------------------
   Association objects (user-defined objects of the work part)

   HOLE_REPORT_TABLE_UDO, n = integer 1 faces, c = integer 9 categories:
     links 0 tabular note (type 1); 1..n planar faces (type 3); n+1 view, n+2 ordinate origin,
     n+3 drawing, n+4..n+3+c category objects (type 4);
     integers 0 quadrant, 1 n, 2 category id style, 3 category decimals, 4 category sort,
     5 hole id style, 6 enclosure, 7 hole decimals, 8 hole sort, 9 c, 10 highest category number;
     doubles 0 diameter tolerance, 1 depth tolerance; string 0 fit attribute title.
   HOLE_REPORT_INTERNAL_CATEGORY_UDO: link 0 header row (type 1), 1..m hole objects (type 4);
     doubles main diameter, main depth, thread length, sub diameter, sub depth, tap diameter;
     string 0 type text; integers two category numbers.
   HOLE_REPORT_HOLE_UDO, k = integer 0: link 0 start edge (type 1), 1..k faces (type 3), k+1 row
     (type 4); doubles X, Y, Z in drawing units from the table's ordinate origin.
   HOLE_REPORT_NOTE_UDO: links 0 view, 1 table section (type 1), 2.. notes (type 4); integers part
     unit code, drawing unit code.
   ------------------------------------------------------------------------------------------------ */

#define KQ_HR_UDO_UNIT_CODE 201606048u

/* Create the class once per session and register its methods (table: delete; hole: update then
   delete, in the older build delete only; note: update then delete). */
int HOLE_REPORT_init_table_udo_class(void);
int HOLE_REPORT_init_hole_udo_class(void);
int HOLE_REPORT_init_note_udo_class(void);
/* The kept class id, 0 while not registered in this session. */
int HOLE_REPORT_ask_table_udo_class_id(unsigned int* class_id);
int HOLE_REPORT_ask_hole_udo_class_id(unsigned int* class_id);
int HOLE_REPORT_ask_note_udo_class_id(unsigned int* class_id);
/* The preferences a table object keeps. */
void HOLE_REPORT_get_hole_prefs(const QX_UDOBJ_all_data_t* table_data, KQ_HT_hole_prefs_t* prefs);
/* The category object linking the hole; the table object linking the category (0 when none). */
int HOLE_REPORT_get_category_udo_of_hole_udo(tag_t hole, tag_t* category);
int HOLE_REPORT_get_table_udo_of_category_udo(tag_t category, tag_t* table);

/* Methods the host calls from its update. */
void HOLE_REPORT_table_udo_delete_cb(tag_t table, QX_UDOBJ_link_t* link);
void HOLE_REPORT_hole_udo_delete_cb(tag_t hole, QX_UDOBJ_link_t* link);
#ifndef ORTZ_LEGACY_BUILD
/* A linked edge or face was made again elsewhere or of another shape: the hole is measured again
   (its row moved, recategorised, or taken out when its geometry is gone). */
void HOLE_REPORT_hole_udo_update_cb(tag_t hole, QX_UDOBJ_link_t* link);
/* A face the table was made for was made again of another shape: the table's update pass runs, so
   that the report lists the holes its plate now has (or the drafter is told by name that it does
   not). */
void HOLE_REPORT_table_udo_update_cb(tag_t table, QX_UDOBJ_link_t* link);
#endif
void HOLE_REPORT_note_udo_update_cb(tag_t note_object, QX_UDOBJ_link_t* link);
void HOLE_REPORT_note_udo_delete_cb(tag_t note_object, QX_UDOBJ_link_t* link);

/* Row upkeep the methods need: removes a hole's row (renumbering the rows after it and refreshing
   the category header, or removing the category with its last hole) and hands the hole object to
   the update. A row already gone is not removed again. */
int HOLE_REPORT_delete_hole_row(tag_t table, tag_t category, tag_t hole);
/* The category object's sizes and type back into a category record. */
void HOLE_REPORT_ask_category_info(const QX_UDOBJ_all_data_t* category_data,
                                   KQ_HT_hole_category_info_t* info);
/* Position (from 1) of the hole among the category's hole links; 1 without holes, m+1 when absent. */
int HOLE_REPORT_ask_hole_index_in_category(tag_t hole, const QX_UDOBJ_all_data_t* category_data);
int HOLE_REPORT_set_hole_id_cell(tag_t row, int hole_number, int hole_count, const KQ_HT_hole_prefs_t* prefs);
int HOLE_REPORT_refresh_category_header(tag_t header_row, int category, int category2, int hole_count,
                                        const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                        const KQ_HT_hole_prefs_t* prefs);

/* ------------------------------------------------------------------------------------------------
   Keeping a report in step with the plate (not in the older build, which keeps no association
   objects). The report's run-time text functions are loaded by the operations that make rows.
   ------------------------------------------------------------------------------------------------ */

#ifndef ORTZ_LEGACY_BUILD
/* The hole record of a start edge with its threads; the caller frees record->faces (QX_free). 0 or
   the recognition's result (-1 no hole). */
int HOLE_REPORT_get_hole_info(tag_t edge, tag_t drawing, const KQ_HT_hole_prefs_t* prefs,
                              KQ_DR_HR_hole_info_t* record);
/* The record's faces are exactly the hole object's faces. */
bool HOLE_REPORT_has_same_faces(const KQ_DR_HR_hole_info_t* record, const QX_UDOBJ_all_data_t* hole_data);
/* A hole of the table starts at the edge, or has the faces of the edge's hole. */
bool HOLE_REPORT_is_edge_in_table(const QX_UDOBJ_all_data_t* table_data, tag_t edge, tag_t drawing,
                                  const KQ_HT_hole_prefs_t* prefs);
/* QX_MODL_ask_face_loops, its failures logged; loops freed with QX_MODL_free_face_loops. */
int HOLE_REPORT_ask_face_loops(tag_t face, int* n_loops, QX_MODL_loop_t** loops);
/* Start edges of the face's holes that the table does not list (*edges: QX_free). -1 when the face
   holds no hole loop or is ring-like. */
int HOLE_REPORT_get_new_hole_edges_in_face(const QX_UDOBJ_all_data_t* table_data, tag_t face,
                                           const KQ_HT_hole_prefs_t* prefs, int* count, tag_t** edges);
/* The table's category of equal sizes and the record's type, by whole name (0 when none). */
int HOLE_REPORT_get_hole_category(const KQ_DR_HR_hole_info_t* record, const QX_UDOBJ_all_data_t* table_data,
                                  tag_t* category);
/* Type text or main diameter, main depth, thread length or sub depth differ. */
bool HOLE_REPORT_is_hole_type_changed(const QX_UDOBJ_all_data_t* category_data,
                                      const KQ_DR_HR_hole_info_t* record);
bool HOLE_REPORT_is_hole_position_changed(const QX_UDOBJ_all_data_t* hole_data,
                                          const KQ_DR_HR_hole_info_t* record);
/* Cells of a hole row: id, X, Y (hole decimals), fit text, empty. Uses the loaded text functions. */
int HOLE_REPORT_fill_hole_row(tag_t row, const double position[3], const char* fit, int hole_number,
                              int hole_count, const KQ_HT_hole_prefs_t* prefs);
int HOLE_REPORT_create_hole_udo(tag_t row, const KQ_DR_HR_hole_info_t* record, tag_t* hole);
int HOLE_REPORT_create_category_udo(tag_t header_row, const KQ_HT_hole_category_info_t* info, int number,
                                    int number2, tag_t* category);
/* Inserts a hole link at position p (from 1) of a category, a category link at slot p (from 0) of a
   table; the links after it move back. */
int HOLE_REPORT_insert_hole_link(tag_t category, int position, tag_t hole);
int HOLE_REPORT_insert_category_link(tag_t table, int position, tag_t category);
/* A new category header row in main-diameter order (hole sort) and its object. */
int HOLE_REPORT_insert_category_item_to_table(const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                              const KQ_HT_hole_prefs_t* prefs, tag_t table, tag_t* category);
/* A new hole row in X-then-Y order (hole sort), position in drawing units from the origin; the
   header and the numbers of the rows after it follow. */
int HOLE_REPORT_insert_hole_item_to_category(const KQ_DR_HR_hole_info_t* record, tag_t drawing,
                                             const KQ_HT_hole_prefs_t* prefs, tag_t category);
/* Every hole row rewritten from its stored position moved to a new origin, with fit texts for the
   title; the table then names the origin. */
int HOLE_REPORT_update_with_origin_and_fit_string_change(tag_t table, tag_t origin, const char* fit_title);
/* The update pass of one table: holes gone lose their rows, changed ones move, new ones in the
   table's faces are added, rows rewritten (at the dialog's origin when the view is the table's),
   then the quadrant. Deletions take effect at the caller's UPDATE_do_update. */
int HOLE_REPORT_update_table(tag_t table, tag_t view, tag_t origin, int quadrant);
#endif

/* ------------------------------------------------------------------------------------------------
   Ordinates and lookups
   ------------------------------------------------------------------------------------------------ */

/* An ordinate origin on the first object's point (the second object for intersections) in the
   view; the host's status. */
int KQ_HR_create_ordinate_origin(const tag_t objects[2], tag_t view, int assoc_type, int assoc_modifier,
                                 const char* name, tag_t* origin);
/* The origin's X margin (type 1) and then its Y margin (type 2), offset 0; the first failure. */
int KQ_HR_create_ordinate_margin(tag_t origin, tag_t view, tag_t* first_margin, tag_t* second_margin);
/* Horizontal then vertical ordinate dimension from the origin to the centre of a circular or
   elliptical edge in the view, text at the position; anything else makes nothing and answers 0. */
int KQ_HR_create_ordinate_dim(tag_t edge, tag_t view, tag_t origin, const double text_position[3],
                              tag_t* first_dimension, tag_t* second_dimension);
/* Colour 4 on the hollow cylinders and cones at the start edge of every record; then the view is
   updated. 1 for a count of 0 or less. */
int hole_report_set_hole_color(tag_t view, int count, const KQ_DR_HR_hole_info_t* records);
/* The tabular note named by the section's "HOLE REPORT HANDLE"; -1 when none is found. */
int get_tabnote_tag_from_section(tag_t section, tag_t* tabular_note);
/* The drawing position of the ordinate origin named by the object's "ORIGIN HANDLE". */
int kq_hr_ask_report_origin(tag_t object, double point[3], bool* found);
/* Moves a point in report coordinates to the sheet: from the report's origin (0, 0, 0 when none),
   at the view's scale, shifted by half the scaled size h. */
int get_note_origin(double h, tag_t object, tag_t view, double point[3], bool* found);
/* The identifier (up to 132 characters) and the diameter in a category header text, at the
   positions of "Hole ID" and "Main Diameter" among the host's hole descriptions. */
int get_hole_category_id_and_dia(const char* text, char identifier[133], double* diameter);
/* The object carries "HOLE REPORT" of the null type. */
bool is_valid_hole_report(tag_t object);

/* ------------------------------------------------------------------------------------------------
   Automatic notes and the quadrant edit
   ------------------------------------------------------------------------------------------------ */

typedef struct KQ_HR_note_s {
    tag_t section; /* a section of the report's tabular note (165) */
    tag_t view;    /* a member view (60) */
} KQ_HR_note_t;

void UI_KQ_HR_note(void);
int UI_KQ_HRN_create_note_dialog(int* response);
int KQ_HR_ACN_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ACN_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ACN_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ACN_lst_views_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ACN_opt_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ACN_filter_cb(tag_t object, int type[3], void* note_record, int selection);
int KQ_HR_ACN_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, void* note_record,
                     int selection);
/* Notes "<category id>-<hole id>" next to every hole row of the section's report in the view, tied
   to a new note object; the last host error or 0. The older build asks the unit codes itself and
   makes no note object. */
#ifdef ORTZ_LEGACY_BUILD
int KQ_HR_ACN_create_notes(const KQ_HR_note_t* record);
#else
int KQ_HR_ACN_create_notes(const KQ_HR_note_t* record, int part_units, int drawing_units);
#endif
int KQ_HR_ask_table_of_section(tag_t section, tag_t* tabular_note);
int KQ_HR_ACN_parse_category_header(tag_t cell, const char* text, char identifier[133], double* diameter);
/* Rewrites the signs of the X and Y cells for a quadrant (1..4) and records "POSITIVE" in each;
   1 for quadrant 0. */
int KQ_HR_edit_hole_report(int quadrant, tag_t tabular_note);

/* ------------------------------------------------------------------------------------------------
   Creating a hole report
   ------------------------------------------------------------------------------------------------ */

/* The user left the new table unplaced: everything the run made is undone. */
#define KQ_HR_PLACEMENT_CANCELLED (-2)

/* A hole report of the plate of faces[0] in the view, coordinates from the ordinate origin, signs
   for the quadrant (OPT_QUAD's index, 0 none); "ONE_SIDE" of the dialog leaves out faces turned
   away from the view. *table: the tabular note. 0; 1 without faces; 3140017 when no hole was
   recognised; KQ_HR_PLACEMENT_CANCELLED; else a host code. The undo mark of the new table stays. */
int KQ_HR_create_hole_report(int dialog_id, int quadrant, tag_t origin, tag_t view, int face_flag,
                             const tag_t* faces, tag_t* table);
/* The planar face with more than one loop nearest the assembly box's centre (of the body in a
   "TRUE" reference set when there is one). -1 when none qualifies, 1 for two "TRUE" bodies. */
int KQ_HR_get_top_planar_face(tag_t part, tag_t* face);
/* A model position mapped through the view, from the origin, at the view's scale, in the drawing's
   units. */
int KQ_HR_get_coords_in_draw_units_from_position(tag_t view, tag_t origin, tag_t drawing, double position[3]);
/* "HOLE REPORT", "HOLE REPORT HANDLE" and (with an origin) "ORIGIN HANDLE" on every section. */
int KQ_HR_assign_hole_report_attributes(tag_t origin, tag_t tabular_note);

int kq_hr_collect_hole_edges(int dialog_id, tag_t table_object, tag_t face, int* count, tag_t** edges);
/* Like holes share a type text; holes of the same type but other sizes get "-1", "-2" ... */
int kq_hr_number_duplicate_type(int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_append_type_number(int index, int count, KQ_DR_HR_hole_info_t* records);
/* The number after the last "-" when the text ends in digits preceded by "-", else 0. */
int get_end_num_of_string(const char* text);
/* The template of the work part's units and the display state (path: `size` bytes). */
int kq_hr_ask_template_path(tag_t work_part, char* path, int size);
int kq_hr_convert_internal_table(tag_t table_object, int row_count, KQ_DR_HR_hole_info_t* records);
/* The first occurrence of the entity in the object's part, 0 when there is none. */
tag_t kq_hr_ask_occurrence_in_part(tag_t object, tag_t entity);

/* ------------------------------------------------------------------------------------------------
   Commands: the entry, the origin dialog of the create command, preferences, descriptions and the
   add/delete hole dialog
   ------------------------------------------------------------------------------------------------ */

/* Client data of the origin dialog (all zero when it opens). */
typedef struct KQ_HR_ORG_state_s {
    int origin_kind;    /* 1 end point of a curve, 2 arc centre, 4 intersection */
    int point_index;    /* end point: 1 start, 2 end; 1 otherwise */
    tag_t first_object; /* the picked curve or edge (the first of two for an intersection) */
    tag_t second_object;
    tag_t view;   /* the chosen member view */
    tag_t origin; /* the chosen or new ordinate origin */
} KQ_HR_ORG_state_t;

/* Runs "KQ_DR_HR_CREATE", "KQ_DR_HR_AUTO_NOTE", "KQ_DR_HR_EDIT_DESC", "KQ_DR_HR_PREFS" (mold) or the
   "SVX_" names (die), after storing default preferences when the host holds none and loading the
   default descriptions from "hole_description.xls". Another name runs nothing. */
void KQ_HOLE_REPORT_entry(const char* command);
/* The host calls this once when it loads the library at the start of its session: the report's
   object classes are registered with their methods, so that the host's update keeps every report
   of a part opened in this session to its holes, whether or not a hole report command runs (the
   older build: the class of the notices that tell the drafter its reports do not follow). */
void KQ_HOLE_REPORT_startup(void);
int kq_hr_init_hole_report_prefs(void);
int kq_hr_load_default_hole_descriptions(void);
void UI_KQ_HR_edit_desc_l(void);
void UI_KQ_HR_edit_desc_2(void);
void UI_KQ_HR_prefs_l(void);
void UI_KQ_HR_add_delete_hole(void);
int UI_KQ_HRN_create_add_delete_hole_dialog(int* response);
int kq_hr_set_parameter_labels(int dialog_id, int hole_type);
/* Deletes the notes, report tables and ordinate origins the user selects from the sibling's report
   objects; a cancel or a failure puts everything back. */
int kq_hr_delete_hole_report_objects(void);
bool hole_table_check_in_udo_data(tag_t object, const QX_UDOBJ_all_data_t* data);
bool hole_table_check_in_array(tag_t object, int count, const tag_t* array);
int KQ_HR_AD_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_destructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_feature_type_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_delete_holes_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* Apply of the add/delete hole dialog: the hole walls or hole edges picked in a view join every report of
   that view that does not list them yet (the older build keeps no reports to add to). */
int KQ_HR_AD_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_AD_select_step_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

/* The create command: drafting, a current drawing and the drawing display, then the origin dialog. */
void UI_KQ_HR_create(void);
int UI_KQ_HR_create_org_view_dlg(void);
int KQ_HR_ORG_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_destructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_rad_sel_steps_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_opt_pt_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_lst_ords_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_opt_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_lst_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_ORG_show_step(int dialog_id, int step);
/* Names of the drawing's ordinate origins; WIDE_ORD_NAME proposes the next ("ORDINATE1" first). */
int KQ_HR_ORG_fill_origins(int dialog_id);
int KQ_HR_fill_drawing_option(int dialog_id);
int KQ_HR_fill_view_list(int dialog_id);
int KQ_HR_open_chosen_drawing(int dialog_id);
/* A new origin (with its margins) from the picks, or margins for a chosen origin. */
int KQ_HR_ORG_make_origin(int dialog_id, KQ_HR_ORG_state_t* state);
int KQ_HR_ORG_set_selection(int dialog_id, KQ_HR_ORG_state_t* state);
int KQ_HR_ORG_filter_cb(tag_t object, int type[3], void* state, int selection);
int KQ_HR_ORG_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, void* state,
                     int selection);
int KQ_HR_ORG_pick_origin_object(int dialog_id, int selection, KQ_HR_ORG_state_t* state, tag_t object);
int KQ_HR_ORG_unpick_origin_object(int dialog_id, int selection, KQ_HR_ORG_state_t* state, tag_t object);
int KQ_HR_ORG_pick_view(int dialog_id, KQ_HR_ORG_state_t* state, tag_t view);
int KQ_HR_ORG_unpick_view(int dialog_id, KQ_HR_ORG_state_t* state);
#ifndef ORTZ_LEGACY_BUILD
int KQ_HR_ORG_update_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
#endif

void UI_KQ_HR_prefs(void);
int UI_KQ_HRP_create_prefs_dialog(int* response);
int KQ_HR_PREF_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_opt_cat_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_opt_hole_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int KQ_HR_PREF_act_ed_desc_def_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* Reads the dialog's items and hands them to the host; the category decimals follow the hole's. */
int KQ_HR_PREF_store(int dialog_id);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <vector>
/* Faces of the same body coaxial with `face` (itself included): same type, equal radius, axes on
   one line. */
int kq_hr_ask_coaxial_faces(tag_t face, std::vector<tag_t>& faces);
/* The first of `edges` (other than `edge`) whose distance from `edge` is the largest; 1 when no
   other edge is given. */
int kq_hr_ask_farthest_edge(tag_t edge, const std::vector<tag_t>& edges, tag_t* farthest);
#endif

#pragma GCC visibility pop

#endif
