/* Test controls of the host stand-in: failure injection and a fresh session.
   Tests and ortzhost use these; the library never does. */
#ifndef QX_TESTING_H
#define QX_TESTING_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the host call named `call` (for example "QX_PART_set_work") fail with host code `code` on
   `count` calls after letting the next `skip` calls pass. A count of -1 fails every call. Calls of
   the journalled object layer throw the host error carrying `code` instead of returning it. */
void QX_TEST_fail_call(const char* call, int code, int count, int skip);

/* Fails the n-th (1-based) host call of any name from now on with `code`, once. The SQLite-style
   loop: fail the 1st, 2nd, 3rd ... call of an operation until it completes. 0 disarms. */
void QX_TEST_fail_nth_call(int n, int code);

/* Removes every armed failure. */
void QX_TEST_clear_failures(void);

/* Number of host calls that went through the failure check since the last clear. */
int QX_TEST_ask_call_count(void);

/* How often the part's model was built (its features evaluated again) since it was made or read:
   tests of work that should build a part once per change count its builds. */
int QX_TEST_ask_part_builds(tag_t part);

/* Forgets the product-data manager's items of this session (its folder's store file stays): a
   manager that holds nothing, as a fresh database. */
void QX_TEST_pdm_forget_items(void);

/* Resets the whole host to a fresh session: every part, object, setting and armed failure. */
void QX_TEST_reset_host(void);

#ifdef __cplusplus
}
#endif

#endif
