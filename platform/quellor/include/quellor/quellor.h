/* Run-time text library of the hole report, loaded by name. */
#ifndef QUELLOR_QUELLOR_H
#define QUELLOR_QUELLOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Version text of the library. */
const char* QUELLOR_ask_version(void);

#ifdef __cplusplus
}
#endif

#endif
