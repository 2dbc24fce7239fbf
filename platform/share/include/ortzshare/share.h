/* The sibling library stand-in as a whole. */
#ifndef ORTZSHARE_SHARE_H
#define ORTZSHARE_SHARE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Version text of the sibling library stand-in. Owned by the library. */
const char* ORTZSHARE_ask_version(void);

#ifdef __cplusplus
}
#endif

#endif
