/* The host stand-in as a whole: its name and version. */
#ifndef QX_HOST_H
#define QX_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Version text of the host stand-in, e.g. "qxhost 1.0". Owned by the host. */
const char* QX_HOST_ask_version(void);

#ifdef __cplusplus
}
#endif

#endif
