/* Further sibling services: the callback session, the register check, the thread table lookup
   and the hole report's object class. */
#ifndef ORTZSHARE_SERVICES_H
#define ORTZSHARE_SERVICES_H

#include "qx/core_types.h"
#include "qx/modeling.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The session of a dialog callback: opens (closes) a host programming session. 0, or the host's
   code when it cannot be opened; match each successful open with a close. */
int ORTZSHARE_callback_session_open(void);
int ORTZSHARE_callback_session_close(void);

/* Whether a register sheet can be used: the workbook `file` in `folder` of the application data
   tree (ORTZSHARE_ask_mold_fspec0 of the session's application) holds a sheet `sheet` (NULL or
   "": its first sheet) with at least one cell. 0, or -1. */
int ORTZSHARE_check_database(const char* folder, const char* file, const char* sheet);

/* Looks the screw of `part` up in the thread table "thread_standard_dat.xls" (data tree, then its
   "templates" folder). The part's expressions SCREW_DIA and THREAD_PITCH give the size; the sheet
   is `form` when `given` is not 0, else "Metric" for millimetre units and "Unified" for inch.
   The record whose first two columns are diameter and pitch (else the first record of that
   diameter) fills the thread's form, callout, major, minor and tapped diameters (TAP_DRILL_DIA),
   pitch and, when the sheet has DEPTH, its length (none: full length). Sizes are converted when
   the project's unit differs from the form's: a millimetre project and the form "Unified" times
   25.4, an inch project and "Metric" divided by 25.4 (printed "%f"). Replaced texts of `thread`
   are freed; the new ones are host texts (QX_MODL_free_symb_thread_data). 0; -1 when the part has
   no such expressions, the table or sheet is missing, or no record fits (thread unchanged). */
int ORTZSHARE_get_thread_parameters(int units, tag_t part, int given, const char* form,
                                    QX_MODL_symb_thread_data_t* thread);

/* Class id of the hole report's user-defined objects (link 0: the origin; owned notes and
   tabular notes); the class is created on first use. 0 when the host refuses it. */
unsigned int HOLE_REPORT_UDO_ask_class_id(void);

#ifdef __cplusplus
}
#endif

#endif
