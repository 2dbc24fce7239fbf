/* Customer defaults: the site's settings, read by key. */
#ifndef ORTZSHARE_CUSTDEF_H
#define ORTZSHARE_CUSTDEF_H

#ifdef __cplusplus
extern "C" {
#endif

/* Value types of ORTZSHARE_get_customer_default and what `out` points at. */
enum {
    ORTZSHARE_CD_TEXT = 0,   /* char[ORTZSHARE_CD_TEXT_SIZE]: the text */
    ORTZSHARE_CD_INT = 1,    /* int */
    ORTZSHARE_CD_COLOUR = 3, /* int: a colour number */
    ORTZSHARE_CD_LOGICAL =
        5, /* int: 1 for "1", "TRUE", "YES", "ON" (any case), 0 for "0", "FALSE", "NO", "OFF" */
    ORTZSHARE_CD_DOUBLE = 6, /* double */
    ORTZSHARE_CD_LIST = 7    /* char[ORTZSHARE_CD_TEXT_SIZE]: a comma list as one text */
};

#define ORTZSHARE_CD_TEXT_SIZE 257

/* Reads customer default `key` of application `application` into *out as `type`. When the key
   is not set, or its value does not read as the type, *out keeps the value the caller preset.
   Returns 0 when the value was read, 1 when the key is not set, -2 when the value does not read as
   the type, -1 for a NULL key or out, or an unknown type. `reserved` is unused (pass 0). Texts are
   cut to 256 characters. */
int ORTZSHARE_get_customer_default(int application, const char* key, int reserved, int type, void* out);

#ifdef __cplusplus
}
#endif

#endif
