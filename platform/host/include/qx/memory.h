/* Host memory: what the host hands out is freed with the host's free calls, each family with its
   own. The stand-in tracks every block so tests can find leaks and frees with the wrong family. */
#ifndef QX_MEMORY_H
#define QX_MEMORY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Allocation families. A block must be freed by the call of its family; single blocks and string
   arrays share one allocator, so either of their free calls may free the other's blocks. */
enum QX_MEM_family_e {
    QX_MEM_BLOCK = 1,        /* QX_allocate_memory / QX_free */
    QX_MEM_STRING_ARRAY = 2, /* arrays of strings: QX_free_string_array */
    QX_MEM_SM = 3,           /* SM_alloc / SM_free */
    QX_MEM_OTHER = 4         /* records with their own free call (tag lists, dialog values, ...) */
};

/* A block of nbytes (zeroed); *error is 0, or a host code when it cannot be had. */
void* QX_allocate_memory(unsigned int nbytes, int* error);
/* Grows or shrinks a block of QX_allocate_memory (NULL: a new block), keeping its contents; the
   bytes added are zeroed. On failure NULL is answered, *error set and the old block stays. */
void* QX_reallocate_memory(void* data, unsigned int nbytes, int* error);
/* Frees a block of QX_allocate_memory; NULL is ignored. */
void QX_free(void* data);
/* Frees an array of n strings, each and the array itself allocated by the host. */
void QX_free_string_array(int n, char** strings);

/* NULL when the memory runs out (a test makes it so through QX_TEST_fail_call("SM_alloc", ...)). */
void* SM_alloc(size_t nbytes);
void SM_free(void* data);

/* Test side: number of blocks alive, and of frees that named a block of another family or none. */
int QX_MEM_ask_live_blocks(void);
int QX_MEM_ask_bad_frees(void);
/* Forgets all tracking (a new session in a test). */
void QX_MEM_reset_tracking(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string_view>
namespace qx {
/* The one bounded copy into a fixed buffer of `size` bytes: copies at most size-1 bytes of text and
   always terminates (nothing is written when size is 0 or buffer is NULL). True when all of the
   text fitted. */
bool copy_to_buffer(char* buffer, size_t size, std::string_view text);
/* Host-side helpers: blocks of a family, and a host-owned copy of a string. */
void* host_alloc(size_t nbytes, int family);
void host_free(void* data, int family);
void* host_realloc(void* data, size_t nbytes, int family);
char* host_strdup(const char* text);
/* An array of n host strings, freed with QX_free_string_array. */
char** host_string_array(const char* const* texts, int n);
/* The one bounded copy into a fixed buffer of `capacity` bytes: copies at most capacity-1 bytes
   and always ends the text. Returns 0, or 1 when the text had to be cut. */
int bounded_copy(char* buffer, size_t capacity, const char* text);
} // namespace qx
#endif

#endif
