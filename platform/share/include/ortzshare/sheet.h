/* Spreadsheet services: a sheet of a workbook read into a table, its keyword sections, record
   search by condition, field types and value comparison.

   Sheet layout the services understand
   - A section starts at a row whose first cell is a section keyword (sheet_str_is_keyword) and
     runs to, not including, the next keyword row. Rows whose first cell is missing belong to the
     section and are passed over.
   - Field names: the row after the "PARAMETERS" keyword row when the sheet has one, otherwise
     the first row holding any cell. Records start on the row after the field names and end
     before the next keyword row (such as "END"); rows without a first cell among them are
     passed over.
   - Cells come back as texts: a number as stored (its shortest form, whatever number format
     shows it: 6.35 shown as "6.4" is "6.35", 1250 shown as "1,250" is "1250"), a formula as its
     stored result, an error value as its text ("#DIV/0!"); a cell that is empty is a null
     pointer.

   Conditions (sheet_search_record)
     term  := field op value        blanks around field, op and value are ignored
     cond  := term { "&&" term }    "&&" with or without blanks around it
     "FIND>=ZB_ALL_RECORD"          every record
   Operators and their codes (one table, SHEET_OP_...): ">=" 0, ">" 1, "==" and "=" 2, "<=" 3,
   "<" 4, "!=" and "<>" 5. Two-character operators are taken before one-character ones, so
   "D>=<L>" is D, ">=", "<L>". Values compare as numbers when both sides are numbers
   ("10" == "10.000000"), otherwise as texts, bytewise and case-sensitive.

   Field types (sheet_field_type), of a value after its outer blanks are removed
     12 range        holds "~" outside brackets: "5~20", "5~10~20+1*"
     11 number list  "," outside brackets and every element a number: "10,12,16"
     15 formula list "," outside brackets and an element holding a token or a quote: "<D>+1,<D>*2"
     14 text list    any other "," list: "A,B,C", "D==5:OPT1,D==10:OPT2"
     13 formula      not a number, and holds a token bracket "<" "{", a quote, or one of + - * / ^ ( )
     10 text         everything else (numbers, names, "Hide", "Hide=12", the empty text)        */
#ifndef ORTZSHARE_SHEET_H
#define ORTZSHARE_SHEET_H

#ifdef __cplusplus
extern "C" {
#endif

#define SHEET_PATH_SIZE 257

/* A read table is one block of memory and is read-only: rows without a cell may share one array
   of empty slots. */
typedef struct sheet_table {
    char*** rows; /* rows[r][c]: cell text, NULL when the cell is empty */
    int row_count;
    int col_count;      /* every row has col_count cell slots */
    int current_record; /* row index of the current record; -1 when there is none */
    char path[SHEET_PATH_SIZE];
} sheet_table;

/* Section keyword ids. */
enum {
    SHEET_KEY_HEADER = 1100,        /* "PARAMETERS": the field-name row follows */
    SHEET_KEY_BITMAP = 1101,        /* "BITMAP" */
    SHEET_KEY_INTER_PARAM = 1102,   /* "INTER_PARAMETERS": parameter section of extra sheets */
    SHEET_KEY_EXPRESSION = 1103,    /* "EXPRESSIONS" */
    SHEET_KEY_POSITION = 1104,      /* "POSITION" */
    SHEET_KEY_ATTRIBUTE = 1105,     /* "ATTRIBUTES" */
    SHEET_KEY_PARENT = 1106,        /* "PARENT" */
    SHEET_KEY_INTER_PART = 1107,    /* "INTER_PART" */
    SHEET_KEY_INDEX_MODE = 1108,    /* "INDEX_MODE" */
    SHEET_KEY_COMMENT = 1109,       /* "COMMENT" */
    SHEET_KEY_EXTRA_SHEET = 1110,   /* "EXTRA_SHEETS" */
    SHEET_KEY_END = 1111,           /* "END" */
    SHEET_KEY_STANDARD_LIST = 1112, /* "STANDARD_LIST" */
    SHEET_KEY_MATING = 1113,        /* "MATING" */
    SHEET_KEY_INTER_TABLE = 1114,   /* "INTER_TABLE" */
    SHEET_KEY_RULE_ATTR = 1115,     /* "RULE_ATTRIBUTES" */
    SHEET_KEY_CHILD_RULE = 1116,    /* "CHILD_RULE" */
    SHEET_KEY_FALSE_ATTR = 1117,    /* "FALSE_ATTRIBUTES" */
    SHEET_KEY_OBJECT_ATTR = 1120,   /* "OBJECT_ATTRIBUTES" */
    SHEET_KEY_DESIGN_DOC = 1122     /* "DESIGN_DOCUMENT" */
};

/* Comparison operator codes (sheet_cond_split, sheet_value_compare). */
enum {
    SHEET_OP_GE = 0, /* ">=" */
    SHEET_OP_GT = 1, /* ">" */
    SHEET_OP_EQ = 2, /* "==" or "=" */
    SHEET_OP_LE = 3, /* "<=" */
    SHEET_OP_LT = 4, /* "<" */
    SHEET_OP_NE = 5  /* "!=" or "<>" */
};

/* Field types (sheet_field_type). */
enum {
    SHEET_TYPE_TEXT = 10,
    SHEET_TYPE_NUMBER_LIST = 11,
    SHEET_TYPE_RANGE = 12,
    SHEET_TYPE_FORMULA = 13,
    SHEET_TYPE_TEXT_LIST = 14,
    SHEET_TYPE_FORMULA_LIST = 15
};

/* Status codes of the reader. */
#define SHEET_ERR_ARGUMENT (-1)       /* a null table or spec */
#define SHEET_ERR_NO_FILE (-2)        /* the workbook does not exist or cannot be read */
#define SHEET_ERR_NO_SHEET (-3)       /* the workbook has no sheet of that name */
#define SHEET_ERR_DAMAGED (-4)        /* not a workbook, or a damaged or truncated one */
#define SHEET_ERR_EMPTY (-5)          /* the sheet holds no cell */
#define SHEET_ERR_MEMORY (-6)         /* memory ran out, or the sheet holds more than a table takes */
#define SHEET_ERR_REPEATED_SHEET (-7) /* two sheets of one name (case ignored): see sheet_repeated_name */
#define SHEET_ERR_OLDER_FORM (-8)     /* a workbook of a binary form older than the legacy one read here */
#define SHEET_ERR_TOO_SLOW (-9)       /* the read ran out of its time: see sheet_read_fault for the limit */

/* Reads a sheet into `table`. `spec` is a workbook path, optionally followed by "::" and a sheet
   name; without a sheet name the first sheet is read. A path ending in ".xs4" opens the ".xls"
   file of the same name. The path is kept in table->path (cut to 256 characters). On failure the
   table is empty (no rows) and a SHEET_ERR_ code is returned. `application` is accepted for the
   callers' sake and does not change what is read. Release the table with sheet_release_memo. */
int ORTZSHARE_read_spreadsheet(int application, const char* spec, sheet_table* table);

/* The sheet name the last read refused with SHEET_ERR_REPEATED_SHEET found twice in its workbook
   (as the first of the two is written); "" before any such read. */
const char* sheet_repeated_name(void);

/* What the last read refused with SHEET_ERR_DAMAGED, SHEET_ERR_TOO_SLOW or SHEET_ERR_MEMORY found:
   the record or cell found wrong, or the limit the read ran into, as a user is told it; "" when
   no more can be said than the code says. */
const char* sheet_read_fault(void);

/* Frees the rows of a table this library read, and leaves it empty: no rows, counts 0, current
   record -1, empty path. A table whose rows this library did not hand out is only emptied. */
void sheet_release_memo(sheet_table* table);

/* The keyword id of a cell text (outer blanks ignored, case kept), or 0 when it is none. */
int sheet_str_is_keyword(const char* cell);
/* The keyword text of an id, or NULL. Owned by the library. */
const char* sheet_keyword_text(int id);

/* Row index of the first row whose first cell is keyword `id`; -1 when there is none. */
int sheet_ask_keyword_row(const sheet_table* table, int id);

/* The rows of section `id`: their first cells appended to *names and second cells (empty text
   when missing) to *values (string lists; either may be NULL). Returns the number of rows, 0 for
   an empty section, -1 when the sheet has no such section. */
int sheet_get_keyword_list(const sheet_table* table, int id, char*** names, char*** values);

/* The second cell of the keyword row of `id`, copied into value (size bytes, cut to fit; empty
   when the cell is missing). 0, or -1 when the sheet has no such keyword row. */
int sheet_ask_keyword_value(const sheet_table* table, int id, char* value, int size);

/* The further cells of the keyword row of `id` (from the second one), appended to *list; missing
   cells inside become empty texts, trailing empty or blank cells are left out. Returns their
   number, or -1 when the sheet has no such keyword row. */
int sheet_ask_keyword_line(const sheet_table* table, int id, char*** list);

/* Row index of the field-name row, and of the first record; -1 for an empty table. */
int sheet_ask_field_name_no(const sheet_table* table);
int sheet_ask_field_start_no(const sheet_table* table);

/* Searches the records. Per match the cell of the column after the last field the condition
   names (the first column for "FIND>=ZB_ALL_RECORD"; an empty text when that cell is missing or
   past the last column) is appended to *list (may be NULL), in row order. The first match becomes
   the current record; without a match the current record is left as it was. *count (may be NULL)
   receives the number of matches. Returns that number, 0 when nothing matches or a field is not
   in the sheet, -1 for a condition that cannot be read. */
int sheet_search_record(sheet_table* table, const char* condition, char*** list, int* count);

/* The field names (field-name row, trailing empty or blank cells left out, missing cells inside
   as empty texts, each without its outer blanks) appended to *names. Returns their number (0 for an empty
   table). */
int sheet_get_field_name_list(const sheet_table* table, char*** names);

/* The current record's cell of field `field` (outer blanks of the names ignored), copied into
   value (size bytes; empty text for a missing cell). 0; -1 without a current record; -2 when the
   sheet has no such field. */
int sheet_get_field_value(const sheet_table* table, const char* field, char* value, int size);

/* The field type of a value, see the top of this file. NULL is a text (10). */
int sheet_field_type(const char* text);

/* Splits a condition term at its operator: left and right sides without their outer blanks,
   copied into the buffers (cut to fit; either may be NULL). Returns the operator code, or -1 when
   the text holds no operator (the buffers are then emptied). */
int sheet_cond_split(const char* condition, char* left, int left_size, char* right, int right_size);

/* Whether `value` <op> `right` holds: 0 when it does, 1 when it does not, -1 for an unknown code. */
int sheet_value_compare(const char* value, int code, const char* right);

#ifdef __cplusplus
}
#endif

#endif
