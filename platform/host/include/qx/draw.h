/* Drawings (sheets), views on sheets, section views and their section lines. Calls that name no
   part work on the displayed part (the work part when none is displayed). Arrays handed out are
   host memory, freed with QX_free unless said otherwise. */
#ifndef QX_DRAW_H
#define QX_DRAW_H

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QX_DRAW_info_s {
    int size_state;        /* 0 metric sheet size, 1 English sheet size, 2 custom size */
    int size_code;         /* 0..4 metric A0..A4, 0..4 English A..E */
    double custom_size[2]; /* height, width (size state 2; handed back for every size) */
    double drawing_scale;
    int units;            /* 1 millimetres, 2 inches */
    int projection_angle; /* 1 first angle, 3 third angle */
} QX_DRAW_info_t;

/* Drawings of a part. A new drawing gets a sheet view and becomes the current drawing. */
int QX_DRAW_create_drawing(const char* name, const QX_DRAW_info_t* info, tag_t* drawing);
int QX_DRAW_ask_drawing_info(tag_t drawing, QX_DRAW_info_t* info);
int QX_DRAW_set_drawing_info(tag_t drawing, const QX_DRAW_info_t* info);
int QX_DRAW_open_drawing(tag_t drawing);
int QX_DRAW_rename_drawing(tag_t drawing, const char* name);
/* Deletes a drawing with its views and the annotation that lies on it. */
int QX_DRAW_delete_drawing(tag_t drawing);
/* The current drawing of the displayed part; 0 when it has none. */
int QX_DRAW_ask_current_drawing(tag_t* drawing);
/* Drawings of a part (0: the displayed part) in host order. */
int QX_DRAW_ask_drawings(tag_t part, int* count, tag_t** drawings);
/* Writes a picture of a drawing (0: the current drawing of the displayed part) as an SVG file, in
   sheet units: the sheet's edge with the border and title block lines of its template, each view's
   visible edges (and its hidden edges dashed when the view shows them) and centre lines, section
   curves with the cut faces crosshatched as the view says and a "SECTION A-A" label, the section
   lines each view shows (the cut, an arrow at each end, the letter), notes, ID symbols with their
   leaders, ordinate origins and dimensions, and the cells of placed tables and parts lists. Lines
   have a weight per kind (class "frame" 0.7 mm, "edge" and "section" 0.5, "title" 0.35, "hidden"
   0.25 dashed, "centre" 0.18 chain, "cutline" 0.7 chain; an inch sheet the same in inches); notes
   stand at the lettering size of the drawing's part, table texts at their cells' sizes. Cut faces
   are filled paths (class "hatch", even-odd) whose fill is a line pattern with the hatch's
   distance and angle (attributes data-distance, data-angle). QX_DRAFT_ERR_FILE when the file
   cannot be written. */
int QX_DRAW_write_svg(tag_t drawing, const char* file_spec);
/* The host's default drawing parameters: name (30 characters + end), sheet size (height, width),
   scale values (drawing scale, reserved 0), units (1 mm, 2 inch) and projection angle; the
   defaults follow the displayed part's units (A3 in millimetres, B in inches). Handed unchanged to
   QX_DRAW_create_drawing_with_params, which makes a custom-size drawing of them. */
int QX_DRAW_ask_default_params(char name[31], double size[2], double scale[2], int* units, int* projection);
/* The session's drafting preference for new drawings, which both default-parameter calls then
   answer. Without it each value comes from its customer default (Drafting_DefaultSheetName,
   Drafting_DefaultSheetHeight, Drafting_DefaultSheetWidth, Drafting_DefaultScale,
   Drafting_DefaultScaleDenominator, Drafting_DefaultUnits 1/2, Drafting_DefaultProjection 1/3),
   else is the call's own default. */
int QX_DRAW_set_default_params(const char* name, const double size[2], const double scale[2], int units,
                               int projection);
int QX_DRAW_create_drawing_with_params(const char* name, const double size[2], const double scale[2],
                                       int units, int projection, tag_t* drawing);
/* Opens the displayed part's current drawing (layout option 1: its last layout). Fails with
   QX_DRAFT_ERR_NO_DRAWING when the part has none. */
int QX_DRAW_open_current(int layout_option);
/* Cycles the objects lying on a drawing (mode 2: annotation, views and tables), in host order:
   start with 0; the next member comes back, 0 after the last. */
int QX_DRAW_cycle_members(tag_t drawing, int mode, tag_t* member);
/* Drawing display state: 1 modelling display, 2 drawing display. Setting 2 needs a current drawing. */
int QX_DRAW_ask_display_state(int* state);
int QX_DRAW_set_display_state(int state);
/* The drawing an object lies on (drawings, views, notes, symbols, tables and their sections,
   ordinates, section lines, markers); 0 for an object on no drawing. */
int QX_KQ_ask_drawing_of_object(tag_t object, tag_t* drawing);
/* Legacy: the current drawing's name (30 characters + end) and opening a drawing by name. */
int uc6492(char name[31]);
int uc6494(const char* name);
/* Legacy: names of the current layout and work view (each 30 characters + end); showing a view. */
int uc6466(char layout[31], char view[31]);
int uc6468(const char* view, int mode, int option);
/* Legacy view query: 1 a plain view, 3 a view whose curves are not selectable, -1 no such view. */
int uc6442(const char* view);

/* Views on a sheet, in sheet order (the sheet's own view not included). */
int QX_DRAW_ask_views(tag_t drawing, int* count, tag_t** views);
int QX_DRAW_ask_drawing_of_view(tag_t view, tag_t* drawing);
/* Borders of a view on its sheet: x min, y min, x max, y max (drawing coordinates): around what
   the view shows; a view that shows nothing answers its frame, else its reference point. */
int QX_DRAW_ask_view_borders(tag_t view, double borders[4]);
/* The frame of a view (a drawing template's view): x min, y min, x max, y max on the sheet, which
   then moves with the view. NULL removes it. QX_DRAFT_ERR_BAD_ARGUMENT for an empty frame. */
int QX_DRAW_set_view_frame(tag_t view, const double frame[4]);
/* The rectangle the label a view carries under its border covers on the sheet (a section view's
   "SECTION A-A"): x low, y low, x high, y high. QX_DRAFT_ERR_NOT_FOUND for a view without one. */
int QX_DRAW_ask_view_label_box(tag_t view, double box[4]);
/* The drawing reference point of a view (its model reference point on the sheet). */
int QX_DRAW_ask_drawing_ref_pt(tag_t view, double point[3]);
/* Moves a view so that its reference point lies on the point. */
int QX_DRAW_move_view(tag_t view, const double point[3]);
/* Moves a view onto another drawing of the same part, keeping its place. */
int QX_DRAW_move_view_to_drawing(tag_t view, tag_t drawing);
/* Updates one view on a drawing (borders follow the model and the hidden components). */
int QX_DRAW_update_one_view(tag_t drawing, tag_t view);
int QX_DRAW_regenerate_view(tag_t view);
int QX_DRAW_regenerate_drawing(tag_t drawing);
/* View angle in degrees: the view turns about its direction. */
int QX_DRAW_set_view_angle(tag_t view, double angle);
int QX_DRAW_ask_view_angle(tag_t view, double* angle);

/* Import options of a model view: the first option 1 takes `scale`, 0 the drawing's scale. */
typedef struct QX_DRAW_view_options_s {
    int use_scale;
    double scale;
    int option3;
    int option4;
} QX_DRAW_view_options_t;

/* Imports a model view of the drawing's part onto the drawing (0: the current drawing) with its
   reference point at `position` (x, y). The view is named after the model view with "@n". */
int QX_DRAW_import_view(tag_t drawing, tag_t model_view, const double position[2],
                        const QX_DRAW_view_options_t* options, tag_t* view);

/* Section line records. A point names an object seen in a view (point kind 1, association 1) or a
   position on the sheet (point kind 5, x and y). */
typedef struct QX_DRAW_sxline_point_s {
    int point_kind;
    tag_t object;
    tag_t view;
    int association;
    double x;
    double y;
} QX_DRAW_sxline_point_t;

typedef struct QX_DRAW_sxline_sxsegs_s {
    int segment_kind;              /* 2 cut, 1 arrow, 3 bend */
    QX_DRAW_sxline_point_t* point; /* host memory, freed with QX_free */
    void* reserved;                /* null */
} QX_DRAW_sxline_sxsegs_t;

/* Section views: the cut runs through the segment points of the parent view; the section view
   looks along `direction` (model, the arrows' direction, away from the viewer), with
   `perpendicular` as its X axis (to the right on the sheet). Its Y axis (up on the sheet) is the
   cross product of the side the viewer stands on (-direction) and `perpendicular`:
   Y = (-direction) x perpendicular. So a caller that wants the model's up direction U up on the
   sheet passes perpendicular = direction x U (direction (0, 1, 0) with up (0, 0, 1) takes (1, 0, 0);
   direction (-1, 0, 0) takes (0, 1, 0)). A perpendicular that is not square to the direction is made
   square to it. Stepped views take two or more segments. The view is placed with its reference
   point at ref_point (x, y). */
int QX_DRAW_create_simple_section_view(tag_t drawing, double scale, const double perpendicular[3],
                                       const double direction[3], tag_t parent,
                                       const QX_DRAW_sxline_point_t* point, const double ref_point[2],
                                       tag_t* view);
int QX_DRAW_create_stepped_section_view(tag_t drawing, double scale, const double perpendicular[3],
                                        const double direction[3], tag_t parent, int count,
                                        const QX_DRAW_sxline_sxsegs_t* segments, const double ref_point[2],
                                        tag_t* view);
/* Section display: sheet bodies, background, crosshatch, assembly hatch (0/1), adjacency tolerance. */
int QX_DRAW_set_section_display(tag_t view, int sheet_bodies, int background, int crosshatch,
                                int assembly_hatch, double tolerance);
int QX_DRAW_ask_section_display(tag_t view, int values[4], double* tolerance);
/* The crosshatch of a section view's cut faces: on or off (the crosshatch of its section display),
   the distance of its lines on the sheet (drawing units, above 0) and their angle (degrees,
   counter-clockwise from the sheet's X axis). A new section view takes them, its section display
   and whether it shows hidden edges from the part's hatch preferences (qx/drf.h); the part file
   keeps them. With assembly hatching on, the cut faces of neighbouring bodies alternate between
   the angle and the angle plus 90 degrees. */
int QX_DRAW_set_section_hatch(tag_t view, double distance, double angle);
int QX_DRAW_ask_section_hatch(tag_t view, int* crosshatch, double* distance, double* angle);
/* The letter a section line carries at its arrows and in its view's label ("A", "B" ... in the
   order the part's section lines were made) and whether its parent view shows it (1 after
   QX_DISP_add_item_to_display of the line, 0 before). A shown line is drawn in its parent view: the
   cut through its points, with an arrow at each end pointing along its direction and the letter. */
int QX_DRAW_ask_section_line_letter(tag_t line, char letter[8], int* displayed);
/* Adds an object to the display: a section line becomes shown in its parent view; any other alive
   object is displayed already. */
int QX_DISP_add_item_to_display(tag_t object);
/* The section line of a section view and its kind (1 simple, 2 stepped). */
int QX_DRAW_ask_section_line_of_view(tag_t view, tag_t* line, int* kind);
/* The line's parent view, direction and segments; the segments are a host array freed with
   QX_DRAW_free_sxsegs (each point record, then the array). */
int QX_DRAW_ask_section_line(tag_t line, tag_t* parent, double direction[3], int* count,
                             QX_DRAW_sxline_sxsegs_t** segments);
void QX_DRAW_free_sxsegs(int count, QX_DRAW_sxline_sxsegs_t* segments);
/* Adds a segment at the end; deletes or moves the segment at a 0-based index. The last segment
   of a line cannot be deleted. */
int QX_DRAW_add_sxseg(tag_t line, int segment_kind, const QX_DRAW_sxline_point_t* point);
int QX_DRAW_delete_sxseg(tag_t line, int index);
int QX_DRAW_move_sxseg(tag_t line, int index, const QX_DRAW_sxline_point_t* point);
/* Section curves. A section view has, for each body its cuts go through, a group of group type
   198 holding the body and the lines (type 3) where the cutting plane meets the body; the first
   cut segment that meets a body gives its lines. The lines are curves of the view's part, listed
   among the section view's visible objects (hidden with the body's component), and made again
   when the view is updated or its line's segments change. The group of a curve (0 when it has
   none), and the solid of a section-curve group. */
int QX_DRAW_ask_group_of_curve(tag_t curve, tag_t* group, int* group_type, int* group_subtype);
int QX_DRAW_ask_solid_of_section(tag_t group, tag_t* solid);

#ifdef __cplusplus
}
#endif

#endif
