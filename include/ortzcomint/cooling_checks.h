/* Cooling checks of the mold application: when a cooling part (its prototype carries
   "ZB_COOLING_HOLE") is added, moved, flipped or repositioned, a clearance analysis against the
   standard parts whose boxes overlap it and a distance check against the product's core and
   cavity trim sheets warn the designer. They only report; a missing trim-sheet link may be
   rebuilt on the way.

   The bodies a standard part occupies are the solid bodies in its reference sets named "FALSE".
   Callers run both checks when the customer default KQ_CoolInterferenceCheck reads 1 and pass the
   prototype's file name without folder and extension as the name. */
#ifndef ORTZCOMINT_COOLING_CHECKS_H
#define ORTZCOMINT_COOLING_CHECKS_H

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
#include <vector>

/* Solid bodies of the part's "FALSE" reference sets: of every set of that name, or of the first. */
std::vector<tag_t> kq_std_ask_false_bodies(tag_t prototype, bool every_set);
/* Occurrences under the display part's root that are not blanked and whose boxes overlap the
   cooling occurrence's box (closed intervals), in walk order. */
std::vector<tag_t> kq_std_cl_overlapping_occs(tag_t cooling_occurrence);
/* Of those, the standard parts to analyse: ZB_STANDARD_PART 1 and KQ_COMPONENT_TYPE missing or not
   1, each prototype once (through its last occurrence in the list). */
std::vector<tag_t> kq_std_cl_candidates(const std::vector<tag_t>& overlapping, tag_t cooling_occurrence);

extern "C" {
#endif

/* Box (x, y, z min, x, y, z max, absolute) of an occurrence's solid bodies or of an object. */
int kq_std_ask_occ_box(tag_t object, double box[6]);
/* The clearance check: each interference shown as "The adding cooling part is interferenced with :
   %s.prt". 0; failures of the analysis go to the diagnostic output. */
int kq_std_cl_ask_intersect(tag_t cooling_prototype, tag_t cooling_occurrence, const char* name);
/* The distance check against the trim sheets: 0 after a completed check, -1 or a host status when
   the trim part or sheets cannot be had. The work part is restored on every way out. Given a part
   occurrence, that copy is measured; given the prototype, its first occurrence in the displayed
   part. */
int kq_std_judge_dist_with_moldface(tag_t cooling);
/* The core (side 0) or cavity (1) trim sheet and the trim part; 0 or a failure. */
int kq_std_ask_trim_sheets(tag_t* trim_part, tag_t* core_sheet, tag_t* cavity_sheet);
/* Rebuilds the link of a trim sheet through the linked region of the core or cavity part; the
   region feature in *sheet_feature when one was made. */
int kq_std_cool_link_mold_surf(tag_t mold_part, tag_t trim_part, int side, tag_t* sheet_feature);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
