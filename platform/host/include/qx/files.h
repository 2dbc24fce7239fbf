/* The host's file calls. Every file specification is in the library's form (see qx/path.h): either
   separator, a drive letter mapped through the drive table, names looked up case-insensitively
   and kept in the case found on disk. Results are 0, or one of the codes below (or an injected
   code). Output buffers are the library's: QX_FILE_SPEC_BUFSIZE bytes; an output that would not
   fit is refused with QX_ERR_FILE_SPEC_TOO_LONG and the buffer is left empty. */
#ifndef QX_FILES_H
#define QX_FILES_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a file specification buffer: 256 characters and the terminator. */
#define QX_FILE_SPEC_BUFSIZE 257

/* File types. A part file is named with ".prt"; the calls given QX_FILE_TYPE_PART add that
   extension to a name that lacks it (and the short-name call removes it). The directory scan
   reports folders with a type from QX_FILE_TYPE_FOLDER to QX_FILE_TYPE_FOLDER_LAST (this host
   uses QX_FILE_TYPE_FOLDER), part files with QX_FILE_TYPE_PART and other files with
   QX_FILE_TYPE_OTHER. */
enum QX_FILE_type_e {
    QX_FILE_TYPE_OTHER = 0,
    QX_FILE_TYPE_PART = 2,
    QX_FILE_TYPE_FOLDER = 100,
    QX_FILE_TYPE_FOLDER_LAST = 112
};

/* Copy options (bits). Without QX_FILE_COPY_REPLACE an existing target is never touched and the
   copy fails with QX_ERR_FILE_EXISTS; QX_FILE_COPY_KEEP says so explicitly and wins over
   REPLACE. QX_FILE_COPY_MOVE removes the source after the copy (34 = move, replacing). */
enum QX_FILE_copy_option_e { QX_FILE_COPY_KEEP = 1, QX_FILE_COPY_REPLACE = 2, QX_FILE_COPY_MOVE = 32 };

/* Scan options (bits): QX_FILE_SCAN_FOLDERS lists the sub-folders as well as the files. */
enum QX_FILE_scan_option_e { QX_FILE_SCAN_FOLDERS = 1024 };

/* Host codes of the file calls. */
enum QX_FILE_error_e {
    QX_ERR_FILE_NOT_FOUND = 700201,     /* no such file */
    QX_ERR_FILE_EXISTS = 700202,        /* the target exists and may not be replaced */
    QX_ERR_FOLDER_NOT_FOUND = 700203,   /* the folder (or a target's folder) does not exist */
    QX_ERR_FILE_ACCESS = 700204,        /* the system refused to read or write */
    QX_ERR_FILE_BAD_SPEC = 700205,      /* empty or malformed specification or name */
    QX_ERR_FILE_NO_DRIVE = 700206,      /* the drive letter is not mapped */
    QX_ERR_FILE_NOT_FOLDER = 700207,    /* a folder was expected */
    QX_ERR_FILE_IS_FOLDER = 700208,     /* a file was expected */
    QX_ERR_FILE_READ_ONLY = 700209,     /* the file is read-only (make it writable first) */
    QX_ERR_FILE_SPEC_TOO_LONG = 700210, /* the result does not fit QX_FILE_SPEC_BUFSIZE */
    QX_ERR_FILE_BAD_SCAN = 700211,      /* not an open directory scan */
    QX_ERR_FILE_IN_USE = 700212,        /* the file is held open by another program */
    QX_ERR_FOLDER_NOT_EMPTY = 700213,   /* the folder still holds something */
    QX_ERR_FILE_NOT_PLAIN = 700214,     /* a pipe, a device or a socket where a file was expected */
    QX_ERR_FILE_DISK_FULL = 700215,     /* no room left on the disk */
    QX_ERR_FILE_TOO_LARGE = 700216,     /* larger than the reader takes */
    QX_ERR_FILE_NOT_FLUSHED = 700217,   /* renamed into place, but the disk did not confirm the folder */
    QX_ERR_FOLDER_BUSY = 700218,        /* another session kept writing into the folder */
    QX_ERR_FOLDER_LOCK_FILE = 700219    /* the folder's lock file is something no session made */
};

/* *kind: 0 nothing there, 1 a file, 2 a folder. A specification on an unmapped drive gives 0. */
int QX_FILE_ask_exists(const char* spec, int* kind);

/* *link: 1 when the last name of the path is a link (a symbolic link or a junction) to
   somewhere else, whether or not its target exists; else 0. */
int QX_FILE_ask_link(const char* spec, int* link);

/* Copies the file `from` onto `to` (types as above; options as above). Copying a file onto
   itself changes nothing and succeeds. A read-only target is not replaced
   (QX_ERR_FILE_READ_ONLY); the copy keeps the source's permissions. */
int QX_FILE_copy(const char* from, const char* to, int options, int from_type, int to_type);

/* Moves (renames) a file: QX_FILE_copy with QX_FILE_COPY_MOVE added to the options. */
int QX_FILE_move(const char* from, const char* to, int options, int from_type, int to_type);

/* Deletes a file (not a folder). A read-only file is refused with QX_ERR_FILE_READ_ONLY. */
int QX_FILE_delete(const char* spec, int type);

/* Deletes an empty folder. A folder that holds anything is refused with QX_ERR_FOLDER_NOT_EMPTY,
   a file with QX_ERR_FILE_NOT_FOLDER; a link is never followed (refused as not a folder). */
int QX_FILE_delete_folder(const char* spec);

/* Makes a file writable for its owner. */
int QX_FILE_make_writable(const char* spec);

/* Creates a folder. An existing folder is success. With `parents` nonzero missing parent folders
   are created too, otherwise a missing parent is QX_ERR_FOLDER_NOT_FOUND. */
int QX_FILE_create_folder(const char* spec, int parents);

/* The file name of a specification without its folder (`name`: QX_FILE_SPEC_BUFSIZE bytes); with
   QX_FILE_TYPE_PART a ".prt" extension is removed. Fails with QX_ERR_FILE_BAD_SPEC when the name
   is empty or holds a character a file name may not hold (< > : " | ? * or a control
   character) or ends with a blank or a dot. */
int uc4574(const char* spec, int type, char* name);

/* Splits a specification at its last separator ("\" or "/") into folder and name, each
   QX_FILE_SPEC_BUFSIZE bytes; the folder keeps the text as given (no separator at its end, "C:\"
   for the root of a drive) and is "" for a bare name. The name keeps its extension. Type
   QX_FILE_TYPE_FOLDER splits a folder specification the same way (a separator at its end is
   dropped first). An empty specification is QX_ERR_FILE_BAD_SPEC. */
int QX_FILE_split_spec(const char* spec, int type, char* folder, char* name);

/* Joins folder and name with "\" (none added when the folder is empty or ends with a separator);
   with QX_FILE_TYPE_PART ".prt" is appended to a name that lacks it. `spec`:
   QX_FILE_SPEC_BUFSIZE bytes. */
int QX_FILE_join_spec(const char* folder, const char* name, int type, char* spec);

/* Directory scan. Begin lists the entries of `folder` whose names match `pattern` ("*" and "?",
   case ignored; "*.*" matches every name; NULL or "" means "*"), in the host's order (names
   compared case-insensitively). Folders are listed only with QX_FILE_SCAN_FOLDERS. Only a regular
   file (or a link to one) named ".prt" is reported as a part file; pipes, devices and sockets are
   QX_FILE_TYPE_OTHER whatever their name.
   Begin answers a positive scan identifier, or the negated host code when the folder cannot be
   listed. Next gives the next entry's name (QX_FILE_SPEC_BUFSIZE bytes, no folder) and type; at
   the end the name is "" and the type -1. End releases the scan. */
int QX_FILE_scan_begin(const char* folder, const char* pattern, int options);
int QX_FILE_scan_next(int scan, char* name, int* type);
int QX_FILE_scan_end(int scan);

/* The host's default folder of a kind (1: part files). Asking an unset kind gives "". */
int uc4566(int kind, const char* folder);
int QX_FILE_ask_default_folder(int kind, char* folder);

/* Opens a file for stdio through the path layer (fopen modes). NULL when it cannot be opened.
   For writing ("w", "a") a link in the file's place is replaced by a new file, never written
   through. */
FILE* QX_FILE_open_stream(const char* spec, const char* mode);

/* Checks that nobody else holds the file: 0 when it exists and is free, QX_ERR_FILE_IN_USE when
   another program holds it open (tests mark files so), QX_ERR_FILE_NOT_FOUND when missing. */
int QX_FILE_ask_exclusive(const char* spec);

/* Test side (and ortzhost): maps a drive letter ("C:") to a folder of this machine; a NULL or
   empty folder removes the mapping. */
void QX_TEST_map_drive(const char* drive, const char* folder);

/* Test side: the number of directory scans begun and not ended; marks a file as held open by
   another program (held nonzero) or frees it. */
int QX_TEST_ask_open_scans(void);
void QX_TEST_set_file_in_use(const char* spec, int held);

#ifdef __cplusplus
}
#endif

#endif
