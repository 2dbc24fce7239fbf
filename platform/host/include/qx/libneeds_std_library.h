/* The host's standard-part library collection (reuse library): the libraries of standard parts
   that the host's own standard-part command class offers, per application, with the hooks the
   host calls after placing a part and before listing one, the entry name the command reports,
   the collection's library type and the last library path used per application.

   A session has one collection (present at the start; tests may take it away). The hooks are
   the host's own functions KRUNAVStandardPartPostProcessFun and KRUNAVStandardPartPreFilterFun,
   or any function of the same type. */
#ifndef QX_LIBNEEDS_STD_LIBRARY_H
#define QX_LIBNEEDS_STD_LIBRARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* A hook: the host passes its placement or listing record; 0 goes on. */
typedef int (*QX_TOOLING_std_hook_f)(void* data);

/* The host's own hooks (they do nothing here and answer 0). */
int KRUNAVStandardPartPostProcessFun(void* data);
int KRUNAVStandardPartPreFilterFun(void* data);

/* *present is 1 when the session has the collection. */
int QX_TOOLING_ask_std_collection(int* present);

/* Library type of the collection (1 at the start). */
int QX_TOOLING_ask_std_library_type(int* type);
int QX_TOOLING_set_std_library_type(int type);

/* The collection's hooks and entry name (entry: up to 132 characters; ask: 133 bytes). */
int QX_TOOLING_set_std_hooks(QX_TOOLING_std_hook_f post_process, QX_TOOLING_std_hook_f pre_filter,
                             const char* entry);
int QX_TOOLING_ask_std_hooks(QX_TOOLING_std_hook_f* post_process, QX_TOOLING_std_hook_f* pre_filter,
                             char* entry);

/* Last library path used for an application ("" at the start; ask: 257 bytes). */
int QX_TOOLING_set_std_last_library_path(int application, const char* path);
int QX_TOOLING_ask_std_last_library_path(int application, char* path);

/* The libraries of an application: their number, and the hooks and entry name of library index. */
int QX_TOOLING_ask_std_library_count(int application, int* count);
int QX_TOOLING_set_std_library_hooks(int application, int index, QX_TOOLING_std_hook_f post_process,
                                     QX_TOOLING_std_hook_f pre_filter, const char* entry);
int QX_TOOLING_ask_std_library_hooks(int application, int index, QX_TOOLING_std_hook_f* post_process,
                                     QX_TOOLING_std_hook_f* pre_filter, char* entry);

/* Test side: adds a library to an application (no hooks, empty entry); takes the collection away
   or gives it back. */
int QX_TEST_add_std_library(int application, const char* name);
void QX_TEST_set_std_collection_present(int present);

#ifdef __cplusplus
}
#endif

#endif
