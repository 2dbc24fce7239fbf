/* Stock size: the raw block or cylinder a part is machined from, written as a size text ("L X W
   X H" for a block along the X, Y and Z axes of the stock's orientation, "D X L" for a cylinder
   along Z). The command start StockSize runs the host's stock-size command class on a
   stock-size builder; the class calls back the operations below while the user picks bodies,
   turns the orientation, types sizes and changes the precision. The size-text check and split
   are shared with the bill-of-materials dialogs.

   Size texts handed back through char** are host strings (QX_free); the text they replace is
   freed. Numbers are written with the precision p: p > 0 fixed-point with p decimals, p = 0
   whole numbers rounded up (a fraction below 1e-4 is dropped). 'X' and 'x' both separate. */
#ifndef ORTZCOMINT_STOCK_SIZE_H
#define ORTZCOMINT_STOCK_SIZE_H

#include "qx/core_types.h"
#include "qx/stock_size.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Input record of the stock-size command, filled by the caller. */
typedef struct StockStru {
    int count;           /* number of bodies */
    tag_t* bodies;       /* the bodies (occurrences or prototypes) */
    char size_text[252]; /* current size text */
    tag_t temp_block;    /* temporary block shown, 0 when the command starts */
    tag_t temp_cylinder; /* temporary cylinder shown, 0 when the command starts */
} StockStru;

/* The attribute that marks the chosen bodies' prototypes ("1"). */
#define KQ_STOCK_BODY_MARK "KQ_ADD_IN_STOCK_SIZE"

/* Size-text check: 0 valid, 1 empty, -1 invalid. Type 0 (block) needs three numbers, type 1
   (cylinder) two; every number is a positive decimal number (digits with at most one '.').
   The current build hands back the decimals of the last number. */
#ifdef ORTZ_LEGACY_BUILD
int zb_str_is_valid(const char* size_text, int stock_type);
#else
int zb_str_is_valid(const char* size_text, int stock_type, int* decimals);
#endif
/* Splits a size text at its 'X'/'x' separators (runs count as one; pieces keep their blanks)
   into n host-allocated strings of 133 bytes (*tokens: a host array, free each string and the
   array with QX_free_string_array(n, ...)); missing pieces stay empty, extra pieces are ignored,
   a piece longer than 132 characters is cut. 0, or -1 when the text holds no piece (the strings
   are handed out all the same). */
int zb_token_disp_text(const char* text, int n, char*** tokens);

#ifndef ORTZ_LEGACY_BUILD
/* ---- the command (current build) ---- */
/* Runs the stock-size command class on a builder of the work part. *command_status gets the
   class's status (3 is reported as 2; -1 or a host code when the builder cannot be made). The
   fifth argument is not used. Answers 0. */
int StockSize(StockStru* stock, int stock_type, int cylinder_type, int precision, int* unused,
              int* command_status);
/* Runs the command class without a builder, inside the host's special user-interface bracket. */
int ORTZCOM_STOCK_mold_tool_stock_size(void);
/* The command's copy of the record (its body array is the current selection). */
void Stock_get_stock_data(StockStru** stock);
void Stock_set_UI_status(int status);
/* Absolute corners of the last block or cylinder box. */
void Stock_get_block_dim(OKV::Math::Point3* minimum, OKV::Math::Point3* maximum);
/* A new selection: moves the body marks to the new bodies and shows the initial block (stock type
   0) or cylinder (1) grown by `value` on every side. 0; -1 for an empty selection. */
int Stock_body_select_cb(int stock_type, int cylinder_type, int precision, double value, tag_t* bodies,
                         int count, MTX3_t orientation, OKV::Math::Point3* point, char** size_text);
/* Block from the typed sizes of *size_text; the text is rewritten. 0; -1 when the box cannot
   be had (text and display unchanged). *object is set to 0. */
int kq_stock_load_block(int precision, int count, tag_t* bodies, MTX3_t orientation, tag_t* object,
                        char** size_text);
/* Block recomputed from the bodies. 0; -1 when the box cannot be had. */
int kq_stock_update_block(int precision, int count, tag_t* bodies, MTX3_t orientation, tag_t* unused,
                          char** size_text);
/* Cylinder from the typed diameter and length of *size_text. 0; -1 when the box cannot be had. */
int kq_stock_load_cylinder(int cylinder_type, int precision, int count, tag_t* bodies, MTX3_t orientation,
                           tag_t* unused, char** size_text);
int kq_stock_update_cylinder(int cylinder_type, int precision, int count, tag_t* bodies, MTX3_t orientation,
                             tag_t* unused, char** size_text);
/* Precision change: the remembered sizes with p decimals (block form 0: three; other: the
   cylinder's diameter and length). The old *size_text is freed. */
void Stock_setting_change(int form, int precision, char** size_text);
/* Removes the body mark from the work part's bodies that are not in the current selection. */
void ORTZCOM_STOCK_remove_unselected_body_attr(void);
/* The work part's solid or sheet bodies (prototypes) that carry the string attribute `title`:
   a host array (QX_free). Answers 0. */
int zb_ask_attr_add_in_stock(const char* title, tag_t** bodies, int* count);
#endif

#ifdef __cplusplus
}

#include <array>
#include <string>

/* ---- the size rules ---- */
/* n = x truncated; n when x - n is below 1e-4, otherwise n + 1. */
double kq_stock_round_size(double x);
/* Fits a box (corners in the orientation's coordinates) to three sizes: an axis whose size
   differs from the box by less than 1e-4 stays, else both ends move by half the difference. */
void kq_stock_fit_box_to_size(std::array<double, 3>& minimum, std::array<double, 3>& maximum,
                              const std::array<double, 3>& sizes);
/* Diameter of a cylinder around a box across Z: the larger side, or the diagonal. */
double kq_stock_cylinder_by_side(double dx, double dy);
double kq_stock_cylinder_by_diagonal(double dx, double dy);
/* "%s X %s X %s" of the three extents of a box. */
std::string kq_stock_format_size(const std::array<double, 3>& extents, int precision);
#endif

#pragma GCC visibility pop

#endif
