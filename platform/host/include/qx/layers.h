/* Layers, display properties, blanking, highlighting and the display switch, kept as state the
   tests can read. Layer statuses are per part (the work part): 1 work, 2 selectable, 3 visible
   only, 4 invisible; layers 1..256, layer 1 the work layer of a new part. New objects go on the
   work layer of their part. */
#ifndef QX_LAYERS_H
#define QX_LAYERS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_LAYER_WORK 1
#define QX_LAYER_SELECTABLE 2
#define QX_LAYER_VISIBLE_ONLY 3
#define QX_LAYER_INVISIBLE 4
#define QX_LAYER_MAX 256

/* Setting status 1 makes the layer the work layer (the old one becomes selectable); the work
   layer itself cannot be given another status. */
int QX_LAYER_set_status(int layer, int status);
int QX_LAYER_ask_status(int layer, int* status);
int QX_LAYER_ask_work_layer(int* layer);
int QX_LAYER_set_work_layer(int layer);

typedef struct QX_OBJ_disp_props_s {
    int layer;
    int color;
    int blank_status; /* 1 blanked, 0 shown */
    int highlight_status;
} QX_OBJ_disp_props_t;

int QX_OBJ_ask_display_properties(tag_t object, QX_OBJ_disp_props_t* props);
int QX_OBJ_set_layer(tag_t object, int layer);
int QX_OBJ_set_color(tag_t object, int color);
int QX_OBJ_set_blank_status(tag_t object, int blanked);
/* Line font of an object's edges (a body's, a curve's): 1 solid, 2 dashed, up to 7. */
int QX_OBJ_set_font(tag_t object, int font);
int QX_OBJ_ask_font(tag_t object, int* font);

int QX_DISP_set_highlight(tag_t object, int on);
int QX_DISP_ask_highlight(tag_t object, int* on);
/* Unhighlights everything (part clean-up). */
int QX_DISP_clear_highlights(void);
int QX_DISP_ask_num_highlighted(void);
/* The display switch (off while the library changes many things). */
int QX_DISP_set_display(int on);
int QX_DISP_ask_display(int* on);
/* Refresh and regenerate are recorded: their counts can be read. */
int QX_DISP_refresh(void);
int QX_DISP_regenerate_display(void);
int QX_DISP_ask_refresh_counts(int* refreshes, int* regenerations);
/* Fits the work view (view 0) to what it shows, `factor` of the view filled (0 < factor <= 1).
   Fits are counted; the count and the last factor can be read. */
int QX_VIEW_fit_view(tag_t view, double factor);
int QX_DISP_ask_fit(int* count, double* factor);

#ifdef __cplusplus
}
#endif

#endif
