/* Parts lists (165/11). A parts list belongs to a part and lists the occurrences below it. An
   update takes as members every occurrence under the part, leaving out any occurrence that, or
   whose part, carries "PLIST_IGNORE_MEMBER", and everything under an occurrence that, or whose
   part, carries "PLIST_IGNORE_SUBASSEMBLY" (a value of "0" counts as not carried). Members whose
   key-field values are equal form one row; rows keep the order in which their first member was
   met. "$PART_NAME" is the part's file name without folder and extension, "$COMPONENT_NAME" the
   occurrence's component name, "$QTY" the number of members of the row; any other attribute is
   the string attribute of the occurrence, else of its part (first member of the row). Every parts
   list has a tabular note whose rows follow the list at each update (one heading row with the
   field labels, one row per parts-list row). */
#ifndef QX_PLIST_H
#define QX_PLIST_H

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Field kinds. */
#define QX_PLIST_FIELD_KEY 1
#define QX_PLIST_FIELD_READ_ONLY 2

/* Format record of a field (QX_PLIST_define_field). justification 1 left, 2 centre, 3 right;
   data type 1 text, 2 integer, 3 real. */
typedef struct QX_PLIST_field_format_s {
    int justification;
    char first_text[133];
    char second_text[135];
    int data_type;
    int width;
    int decimal_places;
} QX_PLIST_field_format_t;

/* Creates the default parts list of a part (0: the displayed part) with its note at the origin:
   fields "PC NO" ("CALLOUT", read-only), "PART NAME" ("$PART_NAME", key), "QTY" ("$QTY",
   read-only). A part has at most one parts list. */
int QX_PLIST_create(tag_t part, const double origin[3], tag_t* plist);
/* The parts list of a part (0: the displayed part); 0 when it has none. */
int QX_PLIST_ask_tag(tag_t part, tag_t* plist);
/* Mold application: the parts list of the work part; 0 when none. */
int KQDES_BOM_get_plist(tag_t* plist);
/* Recomputes members and rows. */
int QX_PLIST_update(tag_t plist);
/* The list's tabular note; creates one (origin 0) when the list has none. */
int QX_PLIST_ask_note(tag_t plist, tag_t* note);
/* Places a new note of the list at the origin (the old one, if any, is deleted). */
int QX_PLIST_create_note(tag_t plist, const double origin[3], tag_t* note);
/* Display modes of the list's symbols: the attribute shown, five mode ints, the symbol type and a
   size factor (recorded, read back with QX_PLIST_ask_display_modes). */
int QX_PLIST_set_display_modes(tag_t plist, const char* attribute, int mode1, int mode2, int mode3, int mode4,
                               int mode5, int symbol_type, double factor);
int QX_PLIST_ask_display_modes(tag_t plist, char attribute[133], int modes[6], double* factor);

/* Fields, 1-based. */
int QX_KQ_ask_field_count_of_plist(tag_t plist, int* count);
/* Label, alternate label, attribute (each up to 132 characters + end), kind. */
int QX_PLIST_ask_field(tag_t plist, int index, char label[133], char alt_label[133], char attribute[133],
                       int* kind);
/* Field texts and format text (each 256 characters + end) and the three ints given at definition
   (the first is the kind). The format text reads "J<nn><first>T<w>[.<d>].<mm><second>": the
   justification letter (L, C, R), the first text with its length in two digits, the data-type
   letter (A, I, F) and width, for reals the decimal places, then the second text with its length. */
int QX_KQ_ask_field_info_for_plist(tag_t plist, int index, char label[257], char alt_label[257],
                                   char attribute[257], char format[257], int* kind, int* int2, int* int3);
/* Defines field `index` (1-based): replaces it, or appends when index is count + 1. */
int QX_PLIST_define_field(tag_t plist, int index, const char* label, const char* alt_label,
                          const char* attribute, const QX_PLIST_field_format_t* format, int kind, int int2,
                          int int3);
/* Inserts a new field before `position` (1-based; count + 1 appends). */
int QX_PLIST_insert_field(tag_t plist, int position, const char* label, const char* attribute, int kind,
                          int int2, int int3, int width);

/* Members and rows (after the last update). */
int QX_KQ_ask_member_count_of_plist(tag_t plist, int* count);
int QX_PLIST_ask_members(tag_t plist, int* count, tag_t** members);
int QX_PLIST_ask_row_count(tag_t plist, int* count);
/* The value in a row (1-based) of the field whose attribute is `attribute`, into a host string. */
int QX_KQ_ask_record_info(tag_t plist, int row, const char* attribute, char** value);
/* A parts list laid out from a template part file (QX_TABNOT_create_from_template with its
   parts list): the fields of the template's parts list (when it has one) and, when its table has
   a column for each field, that table with its widths and heading rows, whose texts stay. A part
   that has a list keeps it (as QX_PLIST_create). QX_DRAFT_ERR_FILE when the template does not
   read or holds no table. */
int QX_PLIST_create_from_template(tag_t part, const char* template_spec, const double origin[3],
                                  tag_t* plist);
/* Part names of all rows with the number of members of each (host arrays). Members of a row share
   the values of the key fields (without key fields, their part) and their reference set. In row
   order, each part of a row's members once, with the number of its members in that row: a row
   whose members are all of one part gives one name and the row's quantity. */
int QX_PLIST_ask_part_names(tag_t plist, int* count, char*** part_names, int** quantities);
/* Fills cells[column][row] of a caller's table of n_columns x n_rows host strings: each existing
   string is freed (QX_free) and replaced by a host copy of the cell; cells beyond the list's are
   left alone. Option 0 takes all rows. */
int QX_PLIST_ask_records(tag_t plist, int option, int n_columns, int n_rows, char*** cells);

#ifdef __cplusplus
}

#include <memory>
#include <string>
#include <vector>

namespace OKV::Tooling {

/* The bill-of-materials table as the host hands it to the export: the field and record counts and
   the cell texts [field][record], laid out first, then labels and attributes per field. */
class BomData {
public:
    int fieldCount = 0;
    int recordCount = 0;
    char*** cells = nullptr; // [field][record]

    BomData() = default;
    BomData(const BomData&) = delete;
    BomData& operator=(const BomData&) = delete;
    ~BomData();

    /* The current table of a parts list (after an update); nullptr when the list is unknown. */
    static std::unique_ptr<BomData> FromPartsList(tag_t plist);

    std::wstring GetFieldLabel(int field) const;
    std::wstring GetFieldAttr(int field) const;

private:
    std::vector<std::wstring> labels_;
    std::vector<std::wstring> attributes_;
    std::vector<std::vector<std::string>> storage_;
    std::vector<std::vector<char*>> rows_;
    std::vector<char**> columns_;
};

} // namespace OKV::Tooling
#endif

#endif
