// Sheet services on read tables: keywords and sections, field rows, record search, conditions,
// field types.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "support/temp_dir.h"
#include "support/workbook_fixture.h"

#include <gtest/gtest.h>

namespace {

using ortz::test::Table;
using ortz::test::TempDir;

// Copies a null-terminated string list into a vector; a null list gives an empty vector.
std::vector<std::string> list_strings(char** list) {
    std::vector<std::string> out;
    for (int i = 0; list && list[i]; ++i)
        out.emplace_back(list[i]);
    return out;
}

// A data sheet laid out as the registration wizard writes it, plus a die section and a rule row.
const Table kDataSheet = {
    {},
    {"PARENT", "<ZB_OTHER>", " ", " ", " "},
    {},
    {"POSITION", "WCS", " ", " ", " "},
    {},
    {"ATTRIBUTES", " ", " ", " ", " "},
    {"MATERIAL=P20", " ", " ", " ", " "},
    {"CATALOG", "PIN D=<D> L=<L>"},
    {},
    {"EXPRESSIONS", " ", " ", " ", " "},
    {"DEPTH=ZB_PICK"},
    {"D>=<L>/4", "10,12,16,20"},
    {},
    {"STANDARD_LIST", "DEMO", "/standard/demo.xs4::DEMO", " ", " "},
    {"FALSE_ATTRIBUTES"},
    {"<NODE>::BODY", "CUT"},
    {"BITMAP", "/standard/metric/demo/bitmap/pin_a.bmp", " ", " ", " "},
    {},
    {"PARAMETERS", " ", " ", " ", " "},
    {"TYPE", "D", "L", "P", "CATALOG_LENGTH"},
    {"A", "5", "20", "1~10", "x"},
    {"A", "10", "30", "2~20", "y"},
    {"B", "10", "40", "", "z"},
    {"END", " ", " ", " ", " "},
    {"B", "99", "99", "", "after end"},
};

// Reads kDataSheet before each test; counting from 0, ATTRIBUTES is row 5, EXPRESSIONS row 9,
// FALSE_ATTRIBUTES row 14, PARAMETERS row 18, the field header row 19, the records rows 20 to 22,
// END row 23, and row 24 lies after END.
class SheetServices : public ::testing::Test {
protected:
    void SetUp() override {
        ortz::test::write_workbook(dir_ / "pin_a.xls", "Main_Sheet", kDataSheet);
        // The sheet is written as pin_a.xls but read through its .xs4 name followed by "::" and
        // the sheet name.
        std::string spec = (dir_ / "pin_a.xs4").string() + "::Main_Sheet";
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec.c_str(), &t_), 0);
    }
    // Releases the table together with what it remembers.
    void TearDown() override { sheet_release_memo(&t_); }

    TempDir dir_{"share-sheet"};
    sheet_table t_{};
};

TEST(SheetKeywords, TextsAndIds) {
    // Only the exact uppercase word counts: leading blanks and tabs and trailing white space, CR
    // and LF included, are dropped, but a leading newline, lower case, extra letters or a second
    // word give 0.
    struct {
        const char* text;
        int id;
    } cases[] = {{"PARAMETERS", 1100},
                 {"BITMAP", 1101},
                 {"EXPRESSIONS", 1103},
                 {"POSITION", 1104},
                 {"ATTRIBUTES", 1105},
                 {"PARENT", 1106},
                 {"INTER_PART", 1107},
                 {"END", 1111},
                 {"MATING", 1113},
                 {"FALSE_ATTRIBUTES", 1117},
                 {"  PARENT ", 1106},
                 {"parent", 0},
                 {"PARENTS", 0},
                 {"", 0},
                 {"<ZB_OTHER>", 0},
                 {"\tEND \r\n", 1111},
                 {"END X", 0},
                 {"END_", 0},
                 {"T05", 0},
                 {"\nEND", 0},
                 {"ENDe", 0},
                 {"COMMENT\t", 1109}};
    for (const auto& c : cases)
        EXPECT_EQ(sheet_str_is_keyword(c.text), c.id) << c.text;
    // A null text is no keyword.
    EXPECT_EQ(sheet_str_is_keyword(nullptr), 0);
    // Each id listed has a text, and that text maps back to the same id.
    for (int id : {1100, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1112, 1113, 1114, 1115, 1116,
                   1120, 1122}) {
        ASSERT_NE(sheet_keyword_text(id), nullptr) << id;
        EXPECT_EQ(sheet_str_is_keyword(sheet_keyword_text(id)), id);
    }
}

TEST_F(SheetServices, SectionsRunToTheNextKeywordAndSkipEmptyRows) {
    char** names = nullptr;
    char** values = nullptr;
    // ATTRIBUTES covers rows 6 and 7: the first cell of each row is a name and the second its
    // value, kept as " " where the cell holds a blank; the empty row 8 is skipped and the
    // EXPRESSIONS keyword ends the section.
    EXPECT_EQ(sheet_get_keyword_list(&t_, SHEET_KEY_ATTRIBUTE, &names, &values), 2);
    EXPECT_EQ(list_strings(names), (std::vector<std::string>{"MATERIAL=P20", "CATALOG"}));
    EXPECT_EQ(list_strings(values), (std::vector<std::string>{" ", "PIN D=<D> L=<L>"}));
    zb_free_str_list(&names);
    zb_free_str_list(&values);

    // In EXPRESSIONS the DEPTH row has a single cell, so its value is "".
    EXPECT_EQ(sheet_get_keyword_list(&t_, SHEET_KEY_EXPRESSION, &names, &values), 2);
    EXPECT_EQ(list_strings(names), (std::vector<std::string>{"DEPTH=ZB_PICK", "D>=<L>/4"}));
    EXPECT_EQ(list_strings(values), (std::vector<std::string>{"", "10,12,16,20"}));
    zb_free_str_list(&names);
    zb_free_str_list(&values);

    // The die section is a keyword of its own and ends at the next keyword row.
    EXPECT_EQ(sheet_get_keyword_list(&t_, SHEET_KEY_FALSE_ATTR, &names, nullptr), 1);
    EXPECT_EQ(list_strings(names), std::vector<std::string>{"<NODE>::BODY"});
    zb_free_str_list(&names);

    // POSITION's keyword row is followed only by an empty row and the next keyword, so it has no
    // entries: 0, and names stays null.
    EXPECT_EQ(sheet_get_keyword_list(&t_, SHEET_KEY_POSITION, &names, &values), 0);
    EXPECT_EQ(names, nullptr);
    // A keyword missing from the sheet gives -1.
    EXPECT_EQ(sheet_get_keyword_list(&t_, SHEET_KEY_MATING, &names, &values), -1);
}

TEST_F(SheetServices, KeywordValueAndLine) {
    char value[16];
    // The value is the second cell of the keyword row.
    EXPECT_EQ(sheet_ask_keyword_value(&t_, SHEET_KEY_PARENT, value, sizeof value), 0);
    EXPECT_STREQ(value, "<ZB_OTHER>");
    EXPECT_EQ(sheet_ask_keyword_value(&t_, SHEET_KEY_POSITION, value, sizeof value), 0);
    EXPECT_STREQ(value, "WCS");
    char small[8];
    // The value is cut to the buffer: seven characters and the terminator in 8 bytes.
    EXPECT_EQ(sheet_ask_keyword_value(&t_, SHEET_KEY_BITMAP, small, sizeof small), 0);
    EXPECT_STREQ(small, "/standa");
    // A missing keyword gives -1 and an empty value.
    EXPECT_EQ(sheet_ask_keyword_value(&t_, SHEET_KEY_DESIGN_DOC, value, sizeof value), -1);
    EXPECT_STREQ(value, "");

    char** line = nullptr;
    // The line is every cell after the keyword; the trailing " " cells are left out, so
    // STANDARD_LIST yields 2.
    EXPECT_EQ(sheet_ask_keyword_line(&t_, SHEET_KEY_STANDARD_LIST, &line), 2);
    EXPECT_EQ(list_strings(line), (std::vector<std::string>{"DEMO", "/standard/demo.xs4::DEMO"}));
    zb_free_str_list(&line);
    EXPECT_EQ(sheet_ask_keyword_line(&t_, SHEET_KEY_INDEX_MODE, &line), -1);
}

TEST_F(SheetServices, FieldRowsComeAfterTheHeaderKeyword) {
    // Row numbers count from 0: the PARAMETERS keyword is row 18, so the header is row 19 and the
    // first record row 20.
    EXPECT_EQ(sheet_ask_field_name_no(&t_), 19);
    EXPECT_EQ(sheet_ask_field_start_no(&t_), 20);
    char** names = nullptr;
    // The header's five cells are the field names.
    EXPECT_EQ(sheet_get_field_name_list(&t_, &names), 5);
    EXPECT_EQ(list_strings(names), (std::vector<std::string>{"TYPE", "D", "L", "P", "CATALOG_LENGTH"}));
    zb_free_str_list(&names);
}

TEST_F(SheetServices, SearchListsTheColumnAfterTheLastNamedField) {
    // For each matching record the list holds the cell right after the last field named in the
    // condition, and current_record becomes the first match's row: "TYPE==A&&D==10" names D last,
    // so row 21 gives L's 30. A single "=" is equality, "D==10.000000" compares as a number, and
    // an empty cell or the missing column after CATALOG_LENGTH gives "". "FIND>=ZB_ALL_RECORD"
    // lists the first column of rows 20 to 22; row 24 after END never matches. A condition lacking
    // a field, operator or second term gives -1.
    struct Case {
        const char* condition;
        int count;
        std::vector<std::string> list;
        int current;
    } cases[] = {
        {"TYPE==A", 2, {"5", "10"}, 20},
        {"TYPE=B", 1, {"10"}, 22},
        {"TYPE==A&&D==10", 1, {"30"}, 21},
        {"TYPE == A && D == 10", 1, {"30"}, 21},
        {"D==10.000000", 2, {"30", "40"}, 21},
        {"D>=10&&L<35", 1, {"2~20"}, 21},
        {"L>20", 2, {"2~20", ""}, 21},
        {"L<=20", 1, {"1~10"}, 20},
        {"TYPE!=A", 1, {"10"}, 22},
        {"TYPE<>A", 1, {"10"}, 22},
        {"CATALOG_LENGTH==z", 1, {""}, 22},
        {"FIND>=ZB_ALL_RECORD", 3, {"A", "A", "B"}, 20},
        {" FIND>=ZB_ALL_RECORD ", 3, {"A", "A", "B"}, 20},
        {"TYPE==C", 0, {}, -1},
        {"NOFIELD==1", 0, {}, -1},
        {"TYPE", -1, {}, -1},
        {"==A", -1, {}, -1},
        {"TYPE==A&&", -1, {}, -1},
    };
    for (const Case& c : cases) {
        // The record is reset before each case, so a case without a match shows -1 rather than an
        // earlier match.
        t_.current_record = -1;
        char** list = nullptr;
        // count starts at 77 to show that every case writes it, with 0 on an error.
        int count = 77;
        EXPECT_EQ(sheet_search_record(&t_, c.condition, &list, &count), c.count) << c.condition;
        EXPECT_EQ(count, c.count < 0 ? 0 : c.count) << c.condition;
        EXPECT_EQ(list_strings(list), c.list) << c.condition;
        EXPECT_EQ(t_.current_record, c.current) << c.condition;
        zb_free_str_list(&list);
    }
}

TEST_F(SheetServices, FieldValuesOfTheCurrentRecord) {
    char value[32];
    // No search has set a current record yet, so field values give -1.
    EXPECT_EQ(sheet_get_field_value(&t_, "D", value, sizeof value), -1);
    // Null list and count pointers are accepted; the match is row 21.
    ASSERT_EQ(sheet_search_record(&t_, "TYPE==A&&L==30", nullptr, nullptr), 1);
    EXPECT_EQ(sheet_get_field_value(&t_, "P", value, sizeof value), 0);
    EXPECT_STREQ(value, "2~20");
    // The field name is trimmed before the lookup; an unknown field gives -2, apart from the -1 of
    // a missing current record.
    EXPECT_EQ(sheet_get_field_value(&t_, " CATALOG_LENGTH ", value, sizeof value), 0);
    EXPECT_STREQ(value, "y");
    EXPECT_EQ(sheet_get_field_value(&t_, "Q", value, sizeof value), -2);
    // A search without a match keeps the current record.
    EXPECT_EQ(sheet_search_record(&t_, "TYPE==Z", nullptr, nullptr), 0);
    EXPECT_EQ(sheet_get_field_value(&t_, "L", value, sizeof value), 0);
    EXPECT_STREQ(value, "30");
}

// With no header keyword, row 0 names the fields and records start at row 1, so the search for all
// records also lists the "------ PINS ------" title row.
TEST(SheetRegister, WithoutHeaderKeywordTheFirstRowNamesTheFields) {
    TempDir dir("share-reg");
    ortz::test::write_workbook(dir / "demo.xls", "DEMO",
                               {{"Name", "DataPath", "DataFile", "ModelPath", "ModelFile"},
                                {"------ PINS ------", "/s/data", "a.xs4", "/s/model", "a.prt"},
                                {"PIN_A", "/s/data", "pin_a.xs4", "/s/model", "pin_a.prt"},
                                {"PIN_B", "/s/data", "pin_b.xs4", "/s/model", "pin_b.prt"}});
    sheet_table t{};
    // Read by the .xls name with no sheet part.
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "demo.xls").c_str(), &t), 0);
    EXPECT_EQ(sheet_ask_field_start_no(&t), 1);
    char** list = nullptr;
    EXPECT_EQ(sheet_search_record(&t, "FIND>=ZB_ALL_RECORD", &list, nullptr), 3);
    EXPECT_EQ(list_strings(list), (std::vector<std::string>{"------ PINS ------", "PIN_A", "PIN_B"}));
    zb_free_str_list(&list);
    // Name is the last field named, so the next column, DataPath, is listed.
    EXPECT_EQ(sheet_search_record(&t, "Name==PIN_B", &list, nullptr), 1);
    EXPECT_EQ(list_strings(list), std::vector<std::string>{"/s/data"});
    zb_free_str_list(&list);
    sheet_release_memo(&t);
    sheet_release_memo(&t); // a second release is harmless
    // A zero-initialised table has no records and no field start.
    sheet_table empty{};
    EXPECT_EQ(sheet_search_record(&empty, "FIND>=ZB_ALL_RECORD", &list, nullptr), 0);
    EXPECT_EQ(sheet_ask_field_start_no(&empty), -1);
}

TEST(SheetConditions, SplitAtTheOperator) {
    // "D>=<L>+2" gives GE with "<L>+2" on the right, while "L<<D>" splits at the first "<", so the
    // right side keeps "<D>"; blanks around both sides are dropped, "<>" is NE like "!=", and text
    // without an operator returns -1 and clears both buffers.
    struct Case {
        const char* text;
        int code;
        const char* left;
        const char* right;
    } cases[] = {
        {"D>=<L>+2", SHEET_OP_GE, "D", "<L>+2"},
        {"D > 5", SHEET_OP_GT, "D", "5"},
        {"TYPE==A", SHEET_OP_EQ, "TYPE", "A"},
        {"DEPTH=ZB_PICK", SHEET_OP_EQ, "DEPTH", "ZB_PICK"},
        {"L<=20", SHEET_OP_LE, "L", "20"},
        {"L<<D>", SHEET_OP_LT, "L", "<D>"},
        {"A!=B", SHEET_OP_NE, "A", "B"},
        {"A<>B", SHEET_OP_NE, "A", "B"},
        {"NOOP", -1, "", ""},
        {"", -1, "", ""},
    };
    for (const Case& c : cases) {
        char left[16] = "junk", right[16] = "junk";
        EXPECT_EQ(sheet_cond_split(c.text, left, sizeof left, right, sizeof right), c.code) << c.text;
        EXPECT_STREQ(left, c.left) << c.text;
        EXPECT_STREQ(right, c.right) << c.text;
    }
    // The left side is cut to the buffer, "LO" in 3 bytes, and a null right buffer of size 0 is
    // accepted.
    char tiny[3];
    EXPECT_EQ(sheet_cond_split("LONGNAME>=1", tiny, sizeof tiny, nullptr, 0), SHEET_OP_GE);
    EXPECT_STREQ(tiny, "LO");
}

TEST(SheetConditions, CompareNumbersAsNumbersAndTextsAsTexts) {
    // 0 means the condition holds and 1 that it does not: "16>=13" gives 0 and "12>=13" gives 1.
    // Two numbers compare as numbers, so 9<10 holds and "1e1"==10 holds; other texts compare as
    // text with case counting ("abc"=="ABC" gives 1); blanks are trimmed; two empty texts are
    // equal; and an unknown code gives -1.
    struct Case {
        const char* value;
        int code;
        const char* right;
        int result;
    } cases[] = {
        {"16", SHEET_OP_GE, "13", 0},
        {"12", SHEET_OP_GE, "13", 1},
        {"13", SHEET_OP_GE, "13.000", 0},
        {"9", SHEET_OP_GT, "10", 1},
        {"10", SHEET_OP_EQ, "10.0", 0},
        {" 10 ", SHEET_OP_EQ, "10", 0},
        {"9", SHEET_OP_LE, "10", 0},
        {"10", SHEET_OP_LT, "10", 1},
        {"A", SHEET_OP_NE, "B", 0},
        {"abc", SHEET_OP_EQ, "ABC", 1},
        {"B", SHEET_OP_GT, "A", 0},
        {"9", SHEET_OP_LT, "10", 0},
        {"1e1", SHEET_OP_EQ, "10", 0},
        {"", SHEET_OP_EQ, "", 0},
        {"5", 6, "5", -1},
        {"5", -1, "5", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheet_value_compare(c.value, c.code, c.right), c.result)
            << c.value << " " << c.code << " " << c.right;
}

TEST(SheetFieldTypes, Table) {
    // Single values of any kind, empty included, give 10; comma lists of plain numbers, even with
    // blanks and empty items, give 11; texts with "~" give 12; a single expression with operators,
    // braces, functions or quotes gives 13, including "max(<D>,10)", whose comma sits inside
    // parentheses; comma lists of texts or conditions give 14; and comma lists holding expressions
    // or quoted texts give 15.
    struct Case {
        const char* text;
        int type;
    } cases[] = {
        {"10", 10},
        {"-2.5", 10},
        {"P20", 10},
        {"Hide", 10},
        {"Hide=12", 10},
        {"Hide 12", 10},
        {"", 10},
        {"ZB_OTHER", 10},
        {"10,12,16", 11},
        {" 10, 12 ,16 ", 11},
        {",10,,12,", 11},
        {"5~20", 12},
        {"5~10~20+1*", 12},
        {"<D>~<D>*2", 12},
        {"<D>+2", 13},
        {"{D}*2", 13},
        {"2*5", 13},
        {"sqrt(16)", 13},
        {"\"pin\"", 13},
        {"max(<D>,10)", 13},
        {"A,B,C", 14},
        {"D==5:OPT1,D==10:OPT2", 14},
        {"<D>+1,<D>*2", 15},
        {"1,\"a\"", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheet_field_type(c.text), c.type) << c.text;
    // A null text is typed like the empty text.
    EXPECT_EQ(sheet_field_type(nullptr), 10);
}

// A read table keeps where its records and sections stop; a table a caller assembles from the same
// rows is walked row by row. Both give the same answers, also with a gap in the records (read past,
// as a spreadsheet shows the rows under it) and a second keyword row of the same section.
TEST(SheetStops, ReadTablesAnswerAsTheSameRowsWalkedOneByOne) {
    TempDir dir{"share-sheet-stops"};
    // Counting from 0: COMMENT sits at rows 0 and 8, PARAMETERS at 1, the header at 2, records at
    // 3, 4 and 6 with the empty row 5 between them, END at 7, and ATTRIBUTES, written with blanks
    // and a tab, at 9.
    const Table sheet = {
        {"COMMENT", "first"}, {"PARAMETERS"}, {"TYPE", "D"},         {"A", "5"},         {" B ", "6"},     {},
        {"C", "7"},           {"END"},        {"COMMENT", "second"}, {"  ATTRIBUTES\t"}, {"CATALOG", "X"},
    };
    ortz::test::write_workbook(dir / "stops.xls", "S", sheet);
    sheet_table read{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, ((dir / "stops.xls").string() + "::S").c_str(), &read), 0);
    // walked gets its own array holding the same row pointers, so it shares every cell with read,
    // but its rows array is not the one that was read.
    std::vector<char**> rows(read.rows, read.rows + read.row_count);
    sheet_table walked = read;
    walked.rows = rows.data();
    for (sheet_table* t : {&read, &walked}) {
        SCOPED_TRACE(t == &read ? "read" : "walked");
        int count = 0;
        char** list = nullptr;
        EXPECT_EQ(sheet_search_record(t, "FIND>=ZB_ALL_RECORD", &list, &count), 3);
        // The empty row 5 is passed over, and " B " is listed untrimmed.
        EXPECT_EQ(list_strings(list), (std::vector<std::string>{"A", " B ", "C"}));
        zb_free_str_list(&list);
        EXPECT_EQ(sheet_search_record(t, "TYPE==C", nullptr, nullptr), 1);
        // A keyword appearing twice reports its first row, and ATTRIBUTES is found at row 9
        // despite the blanks around it.
        EXPECT_EQ(sheet_ask_keyword_row(t, SHEET_KEY_COMMENT), 0);
        EXPECT_EQ(sheet_ask_keyword_row(t, SHEET_KEY_END), 7);
        EXPECT_EQ(sheet_ask_keyword_row(t, SHEET_KEY_ATTRIBUTE), 9);
        EXPECT_EQ(sheet_ask_keyword_row(t, SHEET_KEY_POSITION), -1);
        EXPECT_EQ(sheet_ask_field_start_no(t), 3);
    }
    // A copy that claims fewer rows is no longer the table that was read.
    sheet_table shorter = read;
    // Five rows end before END, so END is not found and only A and " B " are records.
    shorter.row_count = 5;
    EXPECT_EQ(sheet_ask_keyword_row(&shorter, SHEET_KEY_END), -1);
    EXPECT_EQ(sheet_search_record(&shorter, "FIND>=ZB_ALL_RECORD", nullptr, nullptr), 2);
    // Only read is released, since walked shares its cells.
    sheet_release_memo(&read);
}

// Searches of a read table are remembered with it; a table read into the memory of a released one
// answers from its own rows, and a repeated search gives the same list and record as the first.
TEST(SheetStops, RememberedSearchesBelongToTheirTable) {
    TempDir dir{"share-sheet-remembered"};
    ortz::test::write_workbook(dir / "a.xls", "S",
                               {{"PARAMETERS"}, {"D", "L"}, {"5", "10"}, {"6", "20"}, {"5", "30"}});
    ortz::test::write_workbook(dir / "b.xls", "S",
                               {{"PARAMETERS"}, {"D", "L"}, {"7", "40"}, {"5", "50"}, {"8", "60"}});
    // Runs a search and returns the list followed by "count@current_record".
    auto search = [](sheet_table* t, const char* condition) {
        char** list = nullptr;
        int count = 0;
        sheet_search_record(t, condition, &list, &count);
        std::vector<std::string> out = list_strings(list);
        out.push_back(std::to_string(count) + "@" + std::to_string(t->current_record));
        zb_free_str_list(&list);
        return out;
    };
    using V = std::vector<std::string>;
    sheet_table a{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, ((dir / "a.xls").string() + "::S").c_str(), &a), 0);
    // D==5 matches rows 2 and 4, giving L's 10 and 30 with row 2 current.
    EXPECT_EQ(search(&a, "D==5"), (V{"10", "30", "2@2"}));
    // Reset so that the repeated search, written with blanks around it, has to set the row again;
    // it gives the same list and row.
    a.current_record = -1;
    EXPECT_EQ(search(&a, " D==5 "), (V{"10", "30", "2@2"}));
    EXPECT_EQ(search(&a, "D==6"), (V{"20", "1@3"}));
    sheet_release_memo(&a);
    sheet_table b{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, ((dir / "b.xls").string() + "::S").c_str(), &b), 0);
    // b's own rows answer: only row 3 has D==5, giving 50 and none of a's values.
    EXPECT_EQ(search(&b, "D==5"), (V{"50", "1@3"}));
    // With no match the count is 0 and the row stays at 3 from the search before.
    EXPECT_EQ(search(&b, "D==6"), (V{"0@3"}));
    sheet_release_memo(&b);
}

} // namespace
