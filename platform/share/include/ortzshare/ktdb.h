/* The table writer: named tables (sheets) with a header row of column names, and records
   appended to them, in a workbook file.

   One connection at a time. A read-only connection (KTDB_Connect) lets the tables be listed; a
   read-write connection (KTDB_Connect_RW_Mode with 1) also lets tables be created or removed and
   records be added or deleted, and KTDB_Disconnect_RW_Mode writes them into the workbook, keeping every other
   sheet. A workbook that another program holds open (the host's file layer says so) is refused for writing.
   Table and column names are stored as data: no name can reach another table. */
#ifndef ORTZSHARE_KTDB_H
#define ORTZSHARE_KTDB_H

#ifdef __cplusplus
#include <vector>
extern "C" {
#endif

/* A column: name, type ("CHAR"), width and a flag (both kept for the caller; not used). */
typedef struct sKTDB_Field {
    char name[100];
    char type[100];
    int width;
    int flag;
} sKTDB_Field;

/* A cell value: type KTDB_TYPE_TEXT and its text. */
typedef struct sKTDB_Field_Value {
    int type;
    int reserved;
    char text[136];
} sKTDB_Field_Value;

#define KTDB_TYPE_TEXT 2

#define KTDB_ERR_CONNECT (-1) /* the workbook cannot be opened (missing for read-only, damaged) */
/* another program holds the workbook open, or another session keeps writing into its folder */
#define KTDB_ERR_LOCKED (-2)
#define KTDB_ERR_NOT_CONNECTED (-3)
#define KTDB_ERR_READ_ONLY (-4) /* a change through a read-only connection */
#define KTDB_ERR_EXISTS (-5)    /* a table of that name is in the workbook */
#define KTDB_ERR_NAME (-6)      /* a table name a sheet cannot carry, or an empty or repeated column name */
#define KTDB_ERR_NO_TABLE (-7)  /* a record before any table was created */
#define KTDB_ERR_WRITE (-8)     /* the workbook cannot be written */
#define KTDB_ERR_ARGUMENT (-9)

/* Connects read-only to a workbook path (".xs4" opens the ".xls" file, a "::sheet" suffix is
   ignored). An open connection is closed first, its changes dropped. 0 or a KTDB_ERR_ code. */
int KTDB_Connect(const char* workbook);

/* Connects to `workbook`, or to the workbook of the last connection when it is NULL; read-write
   when rw is 1. A read-write connection to a workbook that does not exist makes a new one when
   the connection is closed; one to a workbook of the older binary form, which the writer cannot
   write, is refused with KTDB_ERR_WRITE, the user told which workbook and why; so is one to a workbook of a
   binary form older still, which is not read either (a read-only connection to one is told the same way and
   answers KTDB_ERR_CONNECT). A read-write connection holds
   the host's write lock of the workbook's folder from its reading of the workbook to its end, so that no
   other session's writer changes the workbook in between. 0 or a KTDB_ERR_ code (KTDB_ERR_LOCKED for a
   workbook another program holds open, or whose folder another session keeps writing into). */
int KTDB_Connect_RW_Mode(const char* workbook, int rw);

/* Closes the connection. With `rw` 1, when it was read-write and tables or records were added,
   the workbook is written whole (every other sheet kept); with `rw` 0 nothing is written, so a
   caller that failed half-way leaves the workbook as it was. 0, or
   KTDB_ERR_WRITE when the workbook cannot be written, KTDB_ERR_NOT_CONNECTED without one. */
int KTDB_Disconnect_RW_Mode(int rw);

/* Creates table `name` with `count` columns (header row of the column names); it becomes the
   table records go to. 0 or a KTDB_ERR_ code. */
int KTDB_Create_Table_N(const char* name, int count, const sKTDB_Field* fields);

/* Appends a record of as many values as the current table has columns; texts of type
   KTDB_TYPE_TEXT are read up to their 135th character; an empty text is an empty cell. */
int KTDB_Add_Record(const sKTDB_Field_Value* values);
/* Appends an empty record. */
int KTDB_Add_Blank_Record(void);

/* Deletes the records of table `name` whose cells in every one of the `count` named columns
   hold the given values (blanks at both ends of a cell ignored, compared exactly); the header
   row is never deleted. The number of records deleted, or a KTDB_ERR_ code (KTDB_ERR_NO_TABLE
   for a table the workbook does not have, KTDB_ERR_NAME for a column it does not have). */
int KTDB_Delete_Records(const char* name, int count, const char* const* columns, const char* const* values);

/* Removes table `name` from the workbook; its last table cannot be removed (KTDB_ERR_NAME).
   0 or a KTDB_ERR_ code (KTDB_ERR_NO_TABLE when there is no such table). */
int KTDB_Drop_Table(const char* name);

/* The names of the workbook's tables appended to *names (a string list), in workbook order.
   Returns their number, or a KTDB_ERR_ code. */
int KTDB_Query_Table_Names(char*** names);

/* Shows an information message (printf-style format) to the user. */
void KTDB_Display_Infor(const char* format, ...);

/* Cell values for n cells (zeroed), and their release. Values a caller allocates with malloc or
   calloc may be released with KTDB_Free_Field_Value as well. */
sKTDB_Field_Value* KTDB_Alloc_Field_Value(int n);
void KTDB_Free_Field_Value(sKTDB_Field_Value* values);

#ifdef __cplusplus
}

/* Both forms the callers use: with a count and an array, and with a list of columns. */
int KTDB_Create_Table(const char* name, int count, const sKTDB_Field* fields);
int KTDB_Create_Table(const char* name, const std::vector<sKTDB_Field>& fields);
#endif

#endif
