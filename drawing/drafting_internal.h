// The library's own operations beside those of ortzcomint/drafting.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/drafting.h"

extern "C" {
/* The sheet of a tag in a file name (1 metric, 2 english); false when the name has none. */
bool kq_dr_template_size_of_name(int unit_system, const char* name, double* width, double* height);

void kq_dr_comp_draw_free(KQ_DR_comp_draw_t* comp);

int kq_dr_esl_find_segment(int kind, tag_t line, tag_t object, bool* found, int* segment);
int kq_dr_esl_add_segment(tag_t section_view, tag_t line, tag_t object, const double position[3]);
int kq_dr_esl_move_segment(int kind, tag_t line, int selection, const double position[3]);

/* Format text of a parts-list field ("J<nn><first>T<w>[.<d>].<mm><second>") read into the field's
   format record; a text too short to read leaves the record zero. */
struct QX_PLIST_field_format_s;
int kq_dr_id_parse_field_format(const char* text, struct QX_PLIST_field_format_s* format);

/* The border of a drawing (the box of its template's thick lines; the sheet's edges without them)
   and its title block (the box of the other frame lines; false in *has_title without one). */
int kq_dr_sheet_border(tag_t drawing, double border[4], double title[4], bool* has_title);

/* The size of a drawing's sheet (width, height in its units), whichever part is displayed. */
int kq_dr_ask_size_of_drawing(tag_t drawing, double* width, double* height);

/* The part a drawing belongs to (its border, tables and notes are objects of it); the displayed
   part when the host does not say. */
tag_t kq_dr_part_of_drawing(tag_t drawing);

/* The grid places of the four kinds of view (0 core-side, 1 cavity-side, 2 front, 3 right section)
   in an area of W x H with C columns and R rows. */
void kq_dr_layout_place(int kind, double width, double height, int columns, int rows, double position[3]);
}

#include <array>
#include <vector>

/* The rectangles a placed table's sections cover on its sheet, side by side (one for a table that
   is not split); none for a table not placed. */
std::vector<std::array<double, 4>> kq_dr_table_section_boxes(tag_t note);

#include <string>

/* The names of the views a placed table's sections stand over, apart by commas ("" none). */
std::string kq_dr_views_under_table(tag_t table);

/* How far a placed table reaches past its sheet's border, side by side ("its right side 12.000 past
   it, ..."); "" when it stands inside. */
std::string kq_dr_table_past_border(tag_t table);

/* A placed table whose rows changed (a parts list updated) stays inside its sheet's border, in
   sections beside each other as it needs, or the drafter is told it reaches past the border; the
   drafter is told too when its sections now stand over views other than `over_before` (as
   kq_dr_views_under_table named them before the change). */
int kq_dr_keep_changed_table_on_sheet(tag_t table, const std::string& over_before);
