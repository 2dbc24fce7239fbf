/* Host preferences: named session settings of the host (not of a part) that the library reads,
   such as "TOOLING_StandardPartEntry" (classic standard-part dialog rather than the host's own
   command class). This host keeps them in the customer-default store of the session
   (qx/environment.h), so tests and session scripts set them like a customer default. */
#ifndef QX_LIBNEEDS_PREFERENCES_H
#define QX_LIBNEEDS_PREFERENCES_H

#ifdef __cplusplus
extern "C" {
#endif

/* A logical preference: *value 1 or 0. A preference that is not set reads 0 (answer 0); a text
   that does not read as logical gives QX_ERR_DEFAULT_BAD_VALUE and *value 0. */
int QX_PREF_ask_logical(const char* name, int* value);

#ifdef __cplusplus
}
#endif

#endif
