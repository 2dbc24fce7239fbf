/* The workpiece (the insert block of the mold from which core and cavity inserts are made): the
   command placing one from the workpiece library "/subinsert/workpiece_reg.xs4" (sheet
   "WORKPIECE_MM", or "WORKPIECE_IN" in an inch project; catalog "WORKPIECE"), the workpiece part
   as work part, the box of the parting part's shrinkage body, and the relink of the workpiece's
   linked bodies to a new source body.

   Marks: KQ_COMPONENT_TYPE = 0 and ZB_WORKPIECE = 1 on a placed workpiece part; KQ_COMP_TYPE =
   "KQ_WORKPIECE" on the workpiece part; ZB_INSERT_BOX on the workpiece body; ZB_SHRINKAGE on the
   parting part, whose body carrying ZB_PROD is the shrinkage body; ZB_PART_CAVITY and
   ZB_PART_CORE on the product's cavity and core parts. */
#ifndef ORTZCOMINT_WORKPIECE_H
#define ORTZCOMINT_WORKPIECE_H

#include "ortzcomint/std_client_data.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Places a workpiece: with the host preference "TOOLING_StandardPartEntry" through the classic
   standard-part dialog (its result; -1 when the record or the register cannot be had), else
   through the host's standard-part command class (0). */
int kq_workpiece_std(void);
/* After each placed copy: the part gets KQ_COMPONENT_TYPE 0 and ZB_WORKPIECE 1. -1 for a missing
   occurrence, else 0. */
int kq_workpiece_post_add(tag_t occurrence, kq_std_client_data* client_data);
/* 0 (accept) when the object's part carries KQ_COMPONENT_TYPE 0, else -1. */
int kq_workpiece_filter(tag_t object);
/* Makes the first part carrying KQ_COMP_TYPE = "KQ_WORKPIECE" below `part` the work part. 0, or
   -1 when there is none. */
int ORTZCOM_WP_set_workpart(tag_t part);
/* Box of the parting part's shrinkage body. 0, the box call's failure, or -1 with a message. */
int ORTZCOM_WP_ask_insert_info(double box[6]);
/* Points the workpiece's linked bodies at `body`: type 0 the work part's workpiece body for both
   sides, 1 both sides, 2 the cavity side, 3 the core side; above 3 nothing (0). 0 or the failure. */
int ORTZCOM_WP_relink_body(int type, tag_t body);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
