/* Views: saved model views of a part ("TOP", "FRONT", ... exist in every part), the work view,
   and the mapping between the model and a drawing through a view on a sheet. */
#ifndef QX_VIEW_H
#define QX_VIEW_H

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* View kinds of QX_VIEW_ask_type. */
enum QX_VIEW_type_e {
    QX_VIEW_MODEL = 1,    /* saved model view */
    QX_VIEW_SHEET = 2,    /* the sheet's own view */
    QX_VIEW_IMPORTED = 3, /* view imported onto a sheet */
    QX_VIEW_SECTION = 4   /* section view */
};

/* A view by name: a view of the current drawing ("CORE@2") or, without one, a saved model view
   of the displayed part. Names are compared without case. */
int QX_VIEW_ask_tag_of_name(const char* name, tag_t* view);
/* Name of a view (up to 132 characters + end); rename refuses a name that another view of the
   same drawing or part has. */
int QX_VIEW_ask_name(tag_t view, char name[133]);
int QX_VIEW_rename(tag_t view, const char* name);
int QX_VIEW_ask_type(tag_t view, int* type, int* subtype);
int QX_VIEW_ask_scale(tag_t view, double* scale);
int QX_VIEW_set_scale(tag_t view, double scale);
/* Orientation: rows X axis, Y axis, view direction (towards the viewer), in model coordinates. */
int QX_VIEW_ask_matrix(tag_t view, double matrix[9]);

/* Orthographic projection through the view times its scale, placed at its reference point, at true
   size in the drawing's units: drawing = ref + scale * f * (X.(p - c), Y.(p - c)), c the view's model
   reference point, p in the units of the view's part, and f the factor from those units to the
   drawing's (1 for like units, 1/25.4 for a millimetre part on an inch drawing, 25.4 for an inch
   part on a millimetre drawing), as a real host draws a part on a sheet of other units. So a hole
   30 mm from the origin of a millimetre part lies 1.181 in from it on an inch drawing at scale 1,
   2.362 in at scale 2. The reverse gives the model point (in the part's units) in the plane through
   c. View borders, view edges, section curves and ordinate origins on the sheet follow the same
   mapping. */
int QX_VIEW_map_model_to_drawing(tag_t view, const double model[3], double drawing[2]);
int QX_VIEW_map_drawing_to_model(tag_t view, const double drawing[2], double model[3]);

/* Visible objects of a view on a sheet: the bodies not in a hidden component, then (second list)
   the bodies of hidden components; bodies its reference set leaves out are in neither. Both host
   arrays (QX_free); counts may be 0. */
int QX_VIEW_ask_visible_objects(tag_t view, int* n_visible, tag_t** visible, int* n_hidden, tag_t** hidden);
/* The strokes a view on a sheet draws as visible, as the sheet shows them: its visible edges from the
   hidden-line pass (a section view's after its cuts) and a section view's section curves of the
   bodies it shows, each a polyline in drawing coordinates. `count` strokes, stroke i of sizes[i]
   points whose x, y pairs follow those of the strokes before it in `xy`; bodies[i] the body stroke
   i draws (as QX_VIEW_ask_visible_objects lists it: an edge's or outline's body, a section curve's
   solid), as a drafting curve knows its model object. Host arrays (QX_free), null when the view
   draws nothing. */
int QX_VIEW_ask_visible_strokes(tag_t view, int* count, int** sizes, double** xy, tag_t** bodies);
/* Hidden edges of a view on a sheet: 0 not shown (the default), 1 shown dashed. */
int QX_VIEW_set_hidden_line_display(tag_t view, int mode);
int QX_VIEW_ask_hidden_line_display(tag_t view, int* mode);
/* Hides or shows an occurrence (and everything below it) in a view on a sheet. */
int QX_VIEW_hide_component(tag_t view, tag_t occurrence);
int QX_VIEW_show_component(tag_t view, tag_t occurrence);
int QX_VIEW_is_component_hidden(tag_t view, tag_t occurrence, int* hidden);
/* The reference set a view on a sheet shows its part through: "" (the default) every body; else
   each body that its part's reference sets of that name hold, seen through components that the
   reference sets of that name of the parts above hold (a part without a set of that name holds
   all of its own), as a component drawing shows a part as it is made (its "TRUE" bodies, not the
   pocket bodies of "FALSE"). Kept with the view in the part file. */
int QX_VIEW_set_reference_set(tag_t view, const char* name);
int QX_VIEW_ask_reference_set(tag_t view, char name[133]);
/* The occurrences hidden in a view on a sheet (host array, QX_free; count may be 0). */
int QX_VIEW_ask_hidden_components(tag_t view, int* count, tag_t** occurrences);
/* The session's suppress-view-update setting (0 views update themselves, 1 the caller updates). */
int QX_DRAW_ask_suppress_view_update(int* suppress);
int QX_DRAW_set_suppress_view_update(int suppress);

/* Saved model views of a part (0: the displayed part), in host order. */
int QX_VIEW_ask_model_views(tag_t part, int* count, tag_t** views);
/* The work view and making a saved view the work view. */
int QX_VIEW_ask_work_view(tag_t* view);
int QX_VIEW_make_work_view(tag_t view);
/* Saves the work view's orientation under a name: a new saved view, or the one of that name. */
int QX_VIEW_save_work_view(const char* name, tag_t* view);
/* Turns a saved view about an axis (model) by an angle in degrees. */
int QX_VIEW_rotate(tag_t view, const double axis[3], double angle);
/* Deletes a saved model view or a view on a sheet. The work view cannot be deleted. */
int QX_VIEW_delete(tag_t view);

/* Which view a pick is taken in: 0 any view, 1 the work view. */
int QX_UI_set_cursor_view(int setting);
int QX_UI_ask_cursor_view(int* setting);

/* Mold application: centre lines in the given views (recorded per view). */
int QX_KQ_create_cline_in_view(int count, const tag_t* views);
/* Number of centre lines made in a view. */
int QX_VIEW_ask_centreline_count(tag_t view, int* count);

#ifdef __cplusplus
}
#endif

#endif
