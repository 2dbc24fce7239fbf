/* Which build of the library is loaded. */
#ifndef ORTZCOMINT_BUILD_INFO_H
#define ORTZCOMINT_BUILD_INFO_H

#ifdef __cplusplus
extern "C" {
#endif

/* Command entry that reports the build on the host's listing; returns 0.
   Loaded by name like every command entry. */
int ORTZCOMINT_build_entry(void);

/* "current" or "legacy". */
const char* ORTZCOMINT_ask_build(void);

#ifdef __cplusplus
}
#endif

#endif
