/* Data files of the application data trees.

   The tree of an application is the folder named by an environment variable: CAVORA_DIR for the
   mold and electrode applications (codes 1 and 4), STAMVEX_DIR for the die applications (codes 2
   and 3). A lookup joins the tree, the folder and the file of a logical specification
   ("/standard/standard_reg.xs4::METRIC": '/'-separated below the tree, optionally followed by "::"
   and a sheet name) and answers the path in the library's form: '\'-separated, with the drive
   letter when the tree lies on a mapped drive, ".xs4" turned into ".xls", "::sheet" kept as given.
   When no file lies at that place but a file of the same name lies in the tree's "templates"
   folder, that file is answered. Otherwise the path is answered all the same (the file may not
   exist; callers test it). Paths are written into buffers of ORTZSHARE_PATH_SIZE bytes.

   Results: 0; ORTZSHARE_ERR_NO_TREE when the application has no tree (unknown code, variable not
   set); ORTZSHARE_ERR_TOO_LONG when the path does not fit; ORTZSHARE_ERR_ARGUMENT for NULL;
   ORTZSHARE_ERR_OUTSIDE when the path leads out of the tree (".." above it, a drive
   letter or a root of its own): a library row never names a file elsewhere. */
#ifndef ORTZSHARE_DATAFILE_H
#define ORTZSHARE_DATAFILE_H

#ifdef __cplusplus
extern "C" {
#endif

#define ORTZSHARE_PATH_SIZE 257

#define ORTZSHARE_ERR_NO_TREE (-1)
#define ORTZSHARE_ERR_TOO_LONG (-2)
#define ORTZSHARE_ERR_ARGUMENT (-3)
#define ORTZSHARE_ERR_OUTSIDE (-4)

/* A logical specification below the tree ("/drafting" gives the folder itself). */
int ORTZSHARE_ask_mold_fspec(int application, const char* spec, char* path);
/* A file in a folder of the tree; a NULL or empty folder is the tree itself. */
int ORTZSHARE_ask_mold_fspec0(int application, const char* folder, const char* file, char* path);
int ORTZSHARE_ask_mold_fspec1(int application, const char* folder, const char* file, char* path);
int ORTZSHARE_ask_mold_data_fspec(int application, const char* folder, const char* file, char* path);

#ifdef __cplusplus
}
#endif

#endif
