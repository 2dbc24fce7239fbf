// The library's own operations beside those of ortzcomint/hole_report.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/hole_report.h"

extern "C" {
/* Fills a thread record from a thread feature: its face and flags, the callout, and the length,
   major and tapped diameters as "%f" texts of their values; kq_hr_free_thread_data frees them. */
int kq_hr_ask_thread_data(tag_t feature, QX_MODL_symb_thread_data_t* data);

/* Marks the plain recognised holes of `part` that a pocket's tool tapped: a linked body of the part
   whose source carries a thread face (KQ_HOLE_THREAD = 1) coaxial with the hole's wall and of its
   radius. The thread is the tool's screw's, from the thread sheet (callout, major diameter, pitch,
   tap drill, length; the hole's depth when the sheet gives none). Answers how many were marked. */
int kq_hr_mark_tool_threads(tag_t part, tag_t drawing, int count, KQ_DR_HR_hole_info_t* records);

/* Balances a load; the last one unloads the library and empties the slots. */
int HOLE_REPORT_unload_text_functions(void* handle);
/* The slots as they stand (all null while nothing is loaded). */
const KQ_HR_text_functions_t* HOLE_REPORT_ask_text_functions(void);

/* The category class, found by name and created when the host does not know it. */
int HOLE_REPORT_ask_category_udo_class_id(unsigned int* class_id);

#ifdef ORTZ_LEGACY_BUILD
/* A report of this build keeps no link to its plate and does not follow its holes: the drafter is
   told so now, and a notice object linking the report, the face it was made from and the walls of
   the holes it lists (the faces of `edges`) tells again at each model update that changes them. */
int HOLE_REPORT_notice_unfollowed_report(tag_t note, tag_t face, int n_edges, const tag_t* edges);
/* Registers the notices' class with its methods: at the host's start, so that a report of a part
   opened later is told of too. */
int HOLE_REPORT_init_notice_class(void);
#endif

/* The variable text handed to the host with a default description of this name ("" for others). */
const char* kq_hr_description_variable(const char* name);
}

namespace ortz::hr {
// The edge a hole met at `edge` of `face`, through its wall `wall`, is recognised from: `edge` when
// the wall is valid for the face; when the wall is the inner hole of a counterbore drilled from the
// plate's other face, the circular edge where that counterbore opens, and `wall` becomes the
// counterbore's wall; 0 for neither, or for a counterbore already marked used.
tag_t hole_start_edge(tag_t edge, tag_t face, tag_t& wall);
} // namespace ortz::hr

#ifndef ORTZ_LEGACY_BUILD
extern "C" {
/* The update pass on every report table of the work part (nothing before the table class is
   registered in this session); the caller runs the host's update. */
int HOLE_REPORT_update_all_tables(tag_t view, tag_t origin, int quadrant);
}
#endif
