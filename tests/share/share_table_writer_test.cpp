// The table writer and the instruction-block executor, driven the way the registration wizard
// and the parts-list export drive them.
#include "ortzshare/files.h"
#include "ortzshare/ktdb.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/testing.h"
#include "qx/whole_files.h"
#include "support/temp_dir.h"
#include "support/workbook_fixture.h"
#include "util/share_store.h"
#include "workbook/workbook.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ortz::test::Table;
using ortz::test::TempDir;

std::vector<sKTDB_Field> columns(int n, int width = 133) {
    std::vector<sKTDB_Field> cols(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::snprintf(cols[size_t(i)].name, sizeof cols[0].name, "Field%d", i);
        std::strcpy(cols[size_t(i)].type, "CHAR");
        cols[size_t(i)].width = width;
        cols[size_t(i)].flag = 1;
    }
    return cols;
}

// One record as the wizard builds it: "^" and "" are empty cells, rows padded with " ".
int add(std::vector<std::string> cells, size_t width) {
    cells.resize(width, " ");
    sKTDB_Field_Value* values = KTDB_Alloc_Field_Value(int(width));
    for (size_t i = 0; i < width; ++i) {
        values[i].type = KTDB_TYPE_TEXT;
        if (cells[i] != "^") std::snprintf(values[i].text, sizeof values[i].text, "%s", cells[i].c_str());
    }
    int rc = KTDB_Add_Record(values);
    KTDB_Free_Field_Value(values);
    return rc;
}

Table read_sheet(const std::filesystem::path& file, const std::string& sheet) {
    sheet_table t{};
    std::string spec = file.string() + "::" + sheet;
    Table out;
    if (ORTZSHARE_read_spreadsheet(1, spec.c_str(), &t) != 0) return out;
    for (int r = 0; r < t.row_count; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < t.col_count; ++c)
            row.emplace_back(t.rows[r][c] ? t.rows[r][c] : "");
        while (!row.empty() && row.back().empty())
            row.pop_back();
        out.push_back(row);
    }
    sheet_release_memo(&t);
    return out;
}

std::vector<std::string> sheet_names(const std::filesystem::path& file) {
    std::vector<std::string> names;
    ortzshare::read_sheet_names(file.string(), names);
    return names;
}

const Table kRegister = {
    {"Name", "DataPath", "DataFile", "ModelPath", "ModelFile"},
    {"------ PINS ------", "/standard/metric/demo/data", "pin_a.xs4", "/standard/metric/demo/model",
     "pin_a.prt"},
    {"PIN_A", "/standard/metric/demo/data", "pin_a.xs4", "/standard/metric/demo/model", "pin_a.prt"},
    {"------ BUSHES ------", "/standard/metric/demo/data", "bush.xs4", "/standard/metric/demo/model",
     "bush.prt"},
    {"BUSH_A", "/standard/metric/demo/data", "bush.xs4", "/standard/metric/demo/model", "bush.prt"},
};

class RegisterBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        book_ = dir_ / "DEMO.xls";
        ortz::test::write_workbook(book_, {{"DEMO", kRegister}, {"Notes", {{"keep", "me"}}}});
    }

    // Writes a register block as the wizard does: read-only connect, switch to read-write, table.
    void write_block(const std::string& op, const std::vector<std::string>& dest_row, const Table& data) {
        ASSERT_EQ(KTDB_Connect(book_.c_str()), 0);
        ASSERT_EQ(KTDB_Disconnect_RW_Mode(0), 0);
        ASSERT_EQ(KTDB_Connect_RW_Mode(nullptr, 1), 0);
        ASSERT_EQ(KTDB_Create_Table("Temporary_Format", 5, columns(5).data()), 0);
        add({"Data_Type", "0"}, 5);
        add({"Operation_Type", op}, 5);
        add({"Dest_Sheet", book_.string(), "DEMO"}, 5);
        add({"Field_Number", "5"}, 5);
        add({"Record_Number", std::to_string(data.size())}, 5);
        std::vector<std::string> dr = {"Dest_Row"};
        dr.insert(dr.end(), dest_row.begin(), dest_row.end());
        add(dr, 5);
        add({"Data_Begin", "^"}, 5);
        for (const auto& row : data)
            add(row, 5);
        add({"Data_End", "^"}, 5);
        ASSERT_EQ(KTDB_Disconnect_RW_Mode(1), 0);
    }

    std::vector<std::string> first_cells() {
        std::vector<std::string> out;
        for (const auto& row : read_sheet(book_, "DEMO"))
            out.push_back(row.empty() ? "" : row[0]);
        return out;
    }

    TempDir dir_{"share-reg-block"};
    std::filesystem::path book_;
};

TEST_F(RegisterBlocks, TheBlockIsATableOfTheWorkbookUntilTheProgramRuns) {
    write_block(
        "0", {"DEMO", "PINS", "1"},
        {{"PIN_B", "/standard/metric/demo/data", "pin_b.xs4", "/standard/metric/demo/model", "pin_b.prt"}});
    EXPECT_EQ(sheet_names(book_), (std::vector<std::string>{"DEMO", "Notes", "Temporary_Format"}));
    Table block = read_sheet(book_, "Temporary_Format");
    ASSERT_EQ(block.size(), 10u);
    EXPECT_EQ(block[0], (std::vector<std::string>{"Field0", "Field1", "Field2", "Field3", "Field4"}));
    EXPECT_EQ(block[7], (std::vector<std::string>{"Data_Begin", "", " ", " ", " "}));
    EXPECT_EQ(block[8][0], "PIN_B");

    ASSERT_EQ(ORTZSHARE_sheet_edit(1, (book_.string() + "::DEMO").c_str()), 0);
    // It went through the host's program start, which handed the workbook to the executor.
    auto starts = qx::process_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].ran);
    EXPECT_EQ(starts[0].status, 0);
    EXPECT_EQ(sheet_names(book_), (std::vector<std::string>{"DEMO", "Notes"}));
    EXPECT_EQ(first_cells(), (std::vector<std::string>{"Name", "------ PINS ------", "PIN_A", "PIN_B",
                                                       "------ BUSHES ------", "BUSH_A"}));
    EXPECT_EQ(read_sheet(book_, "Notes"), (Table{{"keep", "me"}}));
    EXPECT_EQ(read_sheet(book_, "DEMO")[3],
              (std::vector<std::string>{"PIN_B", "/standard/metric/demo/data", "pin_b.xs4",
                                        "/standard/metric/demo/model", "pin_b.prt"}));
}

// A register a keeper made by hand, written back after a part was added and another deleted: every
// cell read again as it was, and what the sheet stores beyond the texts kept: numbers as numbers in
// their formats, a formula, a hidden row and column, the other sheet untouched.
TEST_F(RegisterBlocks, AKeepersRegisterIsWrittenBackAsStored) {
    Table reg = kRegister;
    reg[0].push_back("Weight");
    reg[2].push_back("6.35|0.0");   // PIN_A
    reg[4].push_back("1250|#,##0"); // BUSH_A
    reg[1].push_back("=2*3|6");     // the PINS class row
    const std::vector<ortz::test::SheetSpec> sheets = {
        {"DEMO", reg, {4}, {6}}, {"Notes", {{"keep", "0.30000000000000004"}, {"=1/3|0.333333333333333"}}}};
    ortz::test::write_hand_workbook(book_, sheets);
    const std::string notes_before = ortz::test::workbook_part(book_, "xl/worksheets/sheet2.xml");
    const std::string styles_before = ortz::test::workbook_part(book_, "xl/styles.xml");

    write_block(
        "0", {"DEMO", "PINS", "1"},
        {{"PIN_B", "/standard/metric/demo/data", "pin_b.xs4", "/standard/metric/demo/model", "pin_b.prt"}});
    ASSERT_EQ(ORTZSHARE_sheet_edit(1, (book_.string() + "::DEMO").c_str()), 0);

    EXPECT_EQ(sheet_names(book_), (std::vector<std::string>{"DEMO", "Notes"}));
    Table want = read_sheet(book_, "DEMO");
    Table expected = {
        reg[0],
        reg[1],
        reg[2],
        {"PIN_B", "/standard/metric/demo/data", "pin_b.xs4", "/standard/metric/demo/model", "pin_b.prt"},
        reg[3],
        reg[4]};
    expected[1][5] = "6";
    expected[2][5] = "6.35";
    expected[5][5] = "1250";
    EXPECT_EQ(want, expected);
    // The other sheet and the formats are the bytes they were.
    EXPECT_EQ(ortz::test::workbook_part(book_, "xl/worksheets/sheet2.xml"), notes_before);
    EXPECT_EQ(ortz::test::workbook_part(book_, "xl/styles.xml"), styles_before);
    const std::string demo = ortz::test::workbook_part(book_, "xl/worksheets/sheet1.xml");
    EXPECT_NE(demo.find("<f>2*3</f>"), std::string::npos) << demo;
    EXPECT_NE(demo.find("<v>6.35</v>"), std::string::npos) << demo;
    EXPECT_NE(demo.find("<v>1250</v>"), std::string::npos) << demo;
    // BUSH_A's row moved down one and stays hidden; column G stays hidden.
    EXPECT_NE(demo.find("<row r=\"6\""), std::string::npos);
    EXPECT_NE(demo.substr(demo.find("<row r=\"6\"")).find("hidden=\"1\""), std::string::npos) << demo;
    EXPECT_NE(demo.find("<col min=\"7\" max=\"7\""), std::string::npos) << demo;
    EXPECT_EQ(read_sheet(book_, "Notes"), (Table{{"keep", "0.3"}, {"0.333333333333333"}}));

    // Deleting the part gives the register back as it was made.
    write_block("1", {"DEMO", "PINS", "PIN_B"}, {});
    ASSERT_EQ(ORTZSHARE_sheet_edit(1, (book_.string() + "::DEMO").c_str()), 0);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(read_sheet(book_, "DEMO"), expected);
    EXPECT_EQ(ortz::test::workbook_part(book_, "xl/worksheets/sheet2.xml"), notes_before);
}

TEST_F(RegisterBlocks, EachKindOfRegisterBlock) {
    struct Case {
        const char* name;
        std::string op;
        std::vector<std::string> dest;
        Table data;
        std::vector<std::string> result;
        int status;
    } cases[] = {
        {"new class at the end",
         "0",
         {"DEMO", "SCREWS", " "},
         {{"------ SCREWS ------", "/d", "s.xs4", "/m", "s.prt"}, {"SCREW_A", "/d", "s.xs4", "/m", "s.prt"}},
         {"Name", "------ PINS ------", "PIN_A", "------ BUSHES ------", "BUSH_A", "------ SCREWS ------",
          "SCREW_A"},
         0},
        {"part into the last class",
         "0",
         {"DEMO", "BUSHES", "1"},
         {{"BUSH_B", "/d", "b.xs4", "/m", "b.prt"}},
         {"Name", "------ PINS ------", "PIN_A", "------ BUSHES ------", "BUSH_A", "BUSH_B"},
         0},
        {"part into a missing class",
         "0",
         {"DEMO", "NONE", "1"},
         {{"X", "/d", "x.xs4", "/m", "x.prt"}},
         {"Name", "------ PINS ------", "PIN_A", "------ BUSHES ------", "BUSH_A"},
         -3},
        {"delete a part",
         "1",
         {"DEMO", "PINS", "PIN_A"},
         {},
         {"Name", "------ PINS ------", "------ BUSHES ------", "BUSH_A"},
         0},
        {"delete a class", "1", {"DEMO", "PINS", " "}, {}, {"Name", "------ BUSHES ------", "BUSH_A"}, 0},
        // A part is deleted only from its own classification: a name that is not there fails
        // the block and deletes nothing, not the first row of that name elsewhere.
        {"delete a missing part",
         "1",
         {"DEMO", "PINS", "NONE"},
         {},
         {"Name", "------ PINS ------", "PIN_A", "------ BUSHES ------", "BUSH_A"},
         -3},
        {"delete a part of another class",
         "1",
         {"DEMO", "BUSHES", "PIN_A"},
         {},
         {"Name", "------ PINS ------", "PIN_A", "------ BUSHES ------", "BUSH_A"},
         -3},
        {"delete a missing class",
         "1",
         {"DEMO", "NONE", " "},
         {},
         {"Name", "------ PINS ------", "PIN_A", "------ BUSHES ------", "BUSH_A"},
         -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ortz::test::write_workbook(book_, {{"DEMO", kRegister}, {"Notes", {{"keep", "me"}}}});
        write_block(c.op, c.dest, c.data);
        EXPECT_EQ(ortzshare::run_instruction_blocks(book_.string()), c.status);
        EXPECT_EQ(first_cells(), c.result);
        std::vector<std::string> expected_sheets = {"DEMO", "Notes"};
        if (c.status != 0) expected_sheets.push_back("Temporary_Format"); // left for the user to see
        EXPECT_EQ(sheet_names(book_), expected_sheets);
    }
}

TEST_F(RegisterBlocks, AWorkbookWithoutABlockIsOnlyRecorded) {
    auto before = read_sheet(book_, "DEMO");
    EXPECT_EQ(ORTZSHARE_sheet_edit(1, book_.c_str()), 0);
    EXPECT_EQ(read_sheet(book_, "DEMO"), before);
    ASSERT_FALSE(ortzshare::share_store().edited_workbooks.empty());
    EXPECT_EQ(ortzshare::share_store().edited_workbooks.back(), book_.string());
    EXPECT_EQ(ORTZSHARE_sheet_edit(1, (dir_ / "none.xls").c_str()), -1);
}

TEST(DataSheetBlock, BuildsTheDataSheetFromTheBlock) {
    QX_TEST_reset_host();
    TempDir dir("share-data-block");
    auto book = dir / "pin_a.xls";
    ortz::test::write_workbook(book, {{"Main_Sheet", {{"template"}}}, {"Help", {{"how to"}}}});
    const size_t n = 7; // seven parameters: every row seven cells wide
    ASSERT_EQ(KTDB_Connect_RW_Mode((dir / "pin_a.xs4").c_str(), 1), 0);
    ASSERT_EQ(KTDB_Create_Table("Temporary_Format", columns(int(n))), 0);
    add({"Data_Type", "1"}, n);
    add({"Operation_Type", "4"}, n);
    add({"Dest_Sheet", book.string(), "Main_Sheet"}, n);
    add({"Field_Number", "7"}, n);
    add({"Record_Number"}, n);
    add({"Dest_Row", "^"}, n);
    add({"Data_Begin", "^"}, n);
    KTDB_Add_Blank_Record();
    add({"PARENT", "<ZB_OTHER>"}, n);
    KTDB_Add_Blank_Record();
    add({"POSITION", "WCS"}, n);
    KTDB_Add_Blank_Record();
    add({"ATTRIBUTES"}, n);
    add({"MATERIAL=P20"}, n);
    KTDB_Add_Blank_Record();
    add({"EXPRESSIONS"}, n);
    KTDB_Add_Blank_Record();
    add({"BITMAP", "/standard/metric/demo/bitmap/pin_a.bmp"}, n);
    KTDB_Add_Blank_Record();
    add({"INTER_PART"}, n);
    KTDB_Add_Blank_Record();
    add({"PARAMETERS"}, n);
    add({"D", "L", "A", "B", "C", "E", "F"}, n);
    add({"5", "20", "1", "2", "3", "4", "<D>*2"}, n);
    add({"END", "^"}, n);
    add({"Data_End", "^"}, n);
    ASSERT_EQ(KTDB_Disconnect_RW_Mode(1), 0);
    ASSERT_EQ(ORTZSHARE_sheet_edit(1, (dir / "pin_a.xs4::Main_Sheet").c_str()), 0);

    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Main_Sheet", "Help"}));
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "pin_a.xs4::Main_Sheet").c_str(), &t), 0);
    EXPECT_EQ(t.col_count, 7);
    char value[64];
    EXPECT_EQ(sheet_ask_keyword_value(&t, SHEET_KEY_PARENT, value, sizeof value), 0);
    EXPECT_STREQ(value, "<ZB_OTHER>");
    EXPECT_EQ(sheet_ask_keyword_value(&t, SHEET_KEY_BITMAP, value, sizeof value), 0);
    EXPECT_STREQ(value, "/standard/metric/demo/bitmap/pin_a.bmp");
    char** names = nullptr;
    EXPECT_EQ(sheet_get_keyword_list(&t, SHEET_KEY_ATTRIBUTE, &names, nullptr), 1);
    zb_free_str_list(&names);
    EXPECT_EQ(sheet_get_field_name_list(&t, &names), 7);
    EXPECT_STREQ(names[6], "F");
    zb_free_str_list(&names);
    ASSERT_EQ(sheet_search_record(&t, "D==5", nullptr, nullptr), 1);
    EXPECT_EQ(sheet_get_field_value(&t, "F", value, sizeof value), 0);
    EXPECT_STREQ(value, "<D>*2");
    EXPECT_EQ(t.rows[t.row_count - 1][1], nullptr); // "^" after END is an empty cell
    EXPECT_STREQ(t.rows[t.row_count - 1][2], " ");
    sheet_release_memo(&t);
}

TEST(TableWriter, RefusalsAndNames) {
    QX_TEST_reset_host();
    TempDir dir("share-ktdb");
    auto book = dir / "BOM.xls";
    ortz::test::write_workbook(book, "Sheet1", {{"x"}});

    // Held open by another program: refused for writing, fine for reading.
    QX_TEST_set_file_in_use(book.c_str(), 1);
    EXPECT_EQ(KTDB_Connect_RW_Mode(book.c_str(), 1), KTDB_ERR_LOCKED);
    EXPECT_EQ(KTDB_Connect(book.c_str()), 0);
    EXPECT_EQ(KTDB_Create_Table("T", 5, columns(5).data()), KTDB_ERR_READ_ONLY);
    EXPECT_EQ(KTDB_Disconnect_RW_Mode(0), 0);
    QX_TEST_set_file_in_use(book.c_str(), 0);

    EXPECT_EQ(KTDB_Connect(nullptr), KTDB_ERR_ARGUMENT);
    EXPECT_EQ(KTDB_Connect((dir / "missing.xls").c_str()), KTDB_ERR_CONNECT);
    EXPECT_EQ(KTDB_Add_Blank_Record(), KTDB_ERR_NOT_CONNECTED);
    EXPECT_EQ(KTDB_Disconnect_RW_Mode(1), KTDB_ERR_NOT_CONNECTED);

    ASSERT_EQ(KTDB_Connect_RW_Mode(book.c_str(), 1), 0);
    EXPECT_EQ(KTDB_Add_Blank_Record(), KTDB_ERR_NO_TABLE);
    EXPECT_EQ(KTDB_Create_Table("sheet1", 5, columns(5).data()), KTDB_ERR_EXISTS);
    EXPECT_EQ(KTDB_Create_Table("a]b", 5, columns(5).data()), KTDB_ERR_NAME);
    EXPECT_EQ(KTDB_Create_Table("", 5, columns(5).data()), KTDB_ERR_NAME);
    std::vector<sKTDB_Field> dup = columns(2);
    std::strcpy(dup[1].name, "field0");
    EXPECT_EQ(KTDB_Create_Table("Dup", dup), KTDB_ERR_NAME);
    // A name that reads like a command is just a name: the other sheets stay as they are.
    const char* odd = "x'; DROP TABLE Sheet1;--";
    std::vector<sKTDB_Field> cols = columns(2);
    std::strcpy(cols[0].name, "a\"b; DELETE *");
    ASSERT_EQ(KTDB_Create_Table(odd, cols), 0);
    EXPECT_EQ(add({"1", "2"}, 2), 0);
    char** names = nullptr;
    EXPECT_EQ(KTDB_Query_Table_Names(&names), 2);
    EXPECT_STREQ(names[1], odd);
    zb_free_str_list(&names);
    ASSERT_EQ(KTDB_Disconnect_RW_Mode(1), 0);
    EXPECT_EQ(read_sheet(book, "Sheet1"), (Table{{"x"}}));
    EXPECT_EQ(read_sheet(book, odd), (Table{{"a\"b; DELETE *", "Field1"}, {"1", "2"}}));

    // A workbook that does not exist is made by a read-write connection.
    auto fresh = dir / "new.xls";
    ASSERT_EQ(KTDB_Connect_RW_Mode(fresh.c_str(), 1), 0);
    ASSERT_EQ(KTDB_Create_Table("BOM_of_demo", columns(3)), 0);
    sKTDB_Field_Value v[3] = {};
    v[0].type = KTDB_TYPE_TEXT;
    std::memset(v[0].text, 'y', sizeof v[0].text); // not terminated: read up to 135 characters
    EXPECT_EQ(KTDB_Add_Record(v), 0);
    ASSERT_EQ(KTDB_Disconnect_RW_Mode(1), 0);
    Table t = read_sheet(fresh, "BOM_of_demo");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1][0], std::string(135, 'y'));

    KTDB_Display_Infor("\nRegister file: %s is already opened. Close it and try again.", "C:\\lib\\DEMO.xls");
    EXPECT_EQ(ortzshare::share_store().shown.back(),
              "\nRegister file: C:\\lib\\DEMO.xls is already opened. Close it and try again.");
}

// A register of the older binary form is never written back as another form: the read-write
// connection is refused naming it, the block executor and the workbook writer refuse it too, and the
// file keeps its bytes and reads as before.
TEST(TableWriter, AWorkbookOfTheOlderBinaryFormIsRefusedAndKept) {
    QX_TEST_reset_host();
    TempDir dir("share-ktdb-legacy");
    auto book = dir / "DEMO.xls";
    ortz::test::write_legacy_workbook(
        book, {{"DEMO", {{"Name", "Size"}, {"PIN_A", "6.35"}}}, {"Notes", {{"keep"}}}});
    auto bytes = [&] {
        std::ifstream in(book, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();

    EXPECT_EQ(KTDB_Connect(book.c_str()), 0); // read as it is
    EXPECT_EQ(KTDB_Query_Table_Names(nullptr), 2);
    EXPECT_EQ(KTDB_Disconnect_RW_Mode(0), 0);
    EXPECT_EQ(KTDB_Connect_RW_Mode(book.c_str(), 1), KTDB_ERR_WRITE);
    ASSERT_FALSE(ortzshare::share_store().shown.empty());
    const std::string told = ortzshare::share_store().shown.back();
    EXPECT_NE(told.find("DEMO.xls is a workbook of the older binary form"), std::string::npos) << told;
    EXPECT_EQ(KTDB_Create_Table("T", 2, columns(2).data()), KTDB_ERR_NOT_CONNECTED);

    ortzshare::Workbook loaded;
    ASSERT_EQ(ortzshare::load_workbook(book.string(), loaded), ortzshare::ReadStatus::ok);
    EXPECT_TRUE(loaded.legacy_form);
    std::string why;
    EXPECT_FALSE(ortzshare::save_workbook(book.string(), loaded, &why));
    EXPECT_NE(why.find("older binary form"), std::string::npos) << why;
    // A new book is not written over a file of that form either.
    ortzshare::Workbook fresh;
    fresh.sheets.push_back({"DEMO", {{std::string("x")}}});
    EXPECT_FALSE(ortzshare::save_workbook(book.string(), fresh, &why));

    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(read_sheet(book, "DEMO"), (Table{{"Name", "Size"}, {"PIN_A", "6.35"}}));
}

TEST(TableWriter, RecordsAndTablesAreDeletedByNameOnlyWhenSaved) {
    QX_TEST_reset_host();
    TempDir dir("share-ktdb-delete");
    auto book = dir / "reg.xls";
    const Table index = {{"CATALOG", "SHEET"}, {"A", "A_MM"}, {" B ", "B_MM"}, {"B", "B_OLD"}, {"A", "A_MM"}};
    ortz::test::write_workbook(book, {{"METRIC", index}, {"A_MM", Table{{"x"}}}, {"B_MM", Table{{"y"}}}});
    const std::string before = ortz::test::read_file(book);
    const char* columns[] = {"catalog", "SHEET"};
    const char* a[] = {"A", "A_MM"};
    const char* b[] = {"B", "B_MM"};

    EXPECT_EQ(KTDB_Delete_Records("METRIC", 2, columns, a), KTDB_ERR_NOT_CONNECTED);
    ASSERT_EQ(KTDB_Connect(book.c_str()), 0);
    EXPECT_EQ(KTDB_Drop_Table("A_MM"), KTDB_ERR_READ_ONLY);
    ASSERT_EQ(KTDB_Connect_RW_Mode(book.c_str(), 1), 0);
    const char* missing[] = {"PART"};
    EXPECT_EQ(KTDB_Delete_Records("METRIC", 1, missing, a), KTDB_ERR_NAME);
    EXPECT_EQ(KTDB_Delete_Records("ENGLISH", 2, columns, a), KTDB_ERR_NO_TABLE);
    EXPECT_EQ(KTDB_Drop_Table("ENGLISH"), KTDB_ERR_NO_TABLE);
    // Every record that matches in all named columns goes (blanks around a cell ignored).
    EXPECT_EQ(KTDB_Delete_Records("metric", 2, columns, a), 2);
    EXPECT_EQ(KTDB_Delete_Records("METRIC", 2, columns, b), 1);
    EXPECT_EQ(KTDB_Delete_Records("METRIC", 2, columns, b), 0);
    EXPECT_EQ(KTDB_Drop_Table("a_mm"), 0);
    // Not saved: the workbook stays as it was.
    ASSERT_EQ(KTDB_Disconnect_RW_Mode(0), 0);
    EXPECT_EQ(ortz::test::read_file(book), before);

    ASSERT_EQ(KTDB_Connect_RW_Mode(book.c_str(), 1), 0);
    EXPECT_EQ(KTDB_Delete_Records("METRIC", 2, columns, a), 2);
    EXPECT_EQ(KTDB_Drop_Table("A_MM"), 0);
    EXPECT_EQ(KTDB_Drop_Table("B_MM"), 0);
    EXPECT_EQ(KTDB_Drop_Table("METRIC"), KTDB_ERR_NAME); // a workbook keeps one table
    ASSERT_EQ(KTDB_Disconnect_RW_Mode(1), 0);
    EXPECT_EQ(read_sheet(book, "METRIC"), (Table{{"CATALOG", "SHEET"}, {" B ", "B_MM"}, {"B", "B_OLD"}}));
    ASSERT_EQ(KTDB_Connect(book.c_str()), 0);
    char** names = nullptr;
    EXPECT_EQ(KTDB_Query_Table_Names(&names), 1);
    zb_free_str_list(&names);
    KTDB_Disconnect_RW_Mode(0);
}

TEST(TableWriter, TextLinesShowEmptyCellsAsCarets) {
    TempDir dir("share-lines");
    FILE* f = std::fopen((dir / "m.txt").c_str(), "w");
    char** row = nullptr;
    zb_add_str_list(&row, "Data_Begin");
    zb_add_str_list(&row, "");
    zb_add_str_list(&row, " ");
    ORTZSHARE_write_strings_to_text_file(f, row);
    ORTZSHARE_write_strings_to_text_file(f, nullptr);
    std::fclose(f);
    zb_free_str_list(&row);
    EXPECT_EQ(ortz::test::read_file(dir / "m.txt"), "Data_Begin\t^\t \n\n");
    EXPECT_EQ(ORTZSHARE_write_strings_to_text_file(nullptr, row), -1);
}

} // namespace

// Text a workbook's XML cannot hold as it is (bytes that are no UTF-8) refuses the write with the
// reason and keeps the old file; the file written otherwise is read back whole. A workbook that
// is a link stays a link.
TEST(TableWriter, TextThatIsNoUtf8IsRefusedAndTheOldFileKept) {
    QX_TEST_reset_host();
    TempDir dir("share-ktdb-utf8");
    const auto book = dir / "reg.xls";
    ortz::test::write_workbook(book, "METRIC", {{"NAME"}, {"old"}});
    const std::string before = ortz::test::read_file(book);
    struct Case {
        const char* why;
        std::string sheet;
        std::string cell;
    } cases[] = {
        {"Latin-1 byte", "METRIC", "W\xe9"},
        {"cut sequence", "METRIC", "\xc3"},
        {"overlong slash", "METRIC", "\xc0\xaf"},
        {"surrogate", "METRIC", "\xed\xa0\x80"},
        {"sheet name", "B\xe9", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ortzshare::Workbook wb;
        ortzshare::Sheet sheet;
        sheet.name = c.sheet;
        sheet.set(0, 0, std::string("NAME"));
        sheet.set(1, 0, c.cell);
        wb.sheets.push_back(sheet);
        std::string error;
        EXPECT_FALSE(ortzshare::save_workbook(book.string(), wb, &error));
        EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
        EXPECT_TRUE(ortz::test::read_file(book) == before);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(qx::working_file_owner(e.path().filename().string()), 0) << e.path();
    // Well-formed text of every length of sequence goes through; a link in the workbook's place
    // is replaced by the new workbook, the file it led to kept.
    const auto link = dir / "link.xls";
    std::filesystem::create_symlink(book, link);
    ortzshare::Workbook wb;
    ortzshare::Sheet sheet;
    sheet.name = "METRIC";
    sheet.set(0, 0, std::string("W\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa9"));
    wb.sheets.push_back(sheet);
    ASSERT_TRUE(ortzshare::save_workbook(link.string(), wb));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_sheet(link, "METRIC"), (Table{{"W\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa9"}}));
    EXPECT_TRUE(ortz::test::read_file(book) == before);
}

// The writer's part files live in a scratch folder of the write: none is left in the temporary
// folder afterwards, and the folder a killed run left (its lock gone) is removed by the next
// write, while a running run's folder and a folder of another name are kept.
TEST(TableWriter, TheWritersScratchFilesLeaveNothingInTheTemporaryFolder) {
    TempDir dir("share-scratch");
    const auto temp = dir / "temp";
    std::filesystem::create_directories(temp);
    const char* was = std::getenv("TMPDIR");
    const std::string saved = was != nullptr ? was : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const auto stale = temp / ("ortzshare-xlsx-" + std::to_string(child) + "-abcdef");
    // A folder whose run still goes (it holds the folder's lock), whatever process id its name
    // carries; one of a run gone, though its id is taken again (the init process runs).
    const auto living = temp / ("ortzshare-xlsx-" + std::to_string(child) + "-ghijkl");
    const auto reused = temp / "ortzshare-xlsx-1-abcdef";
    const auto other = temp / "ortzshare-xlsx-x-abcdef";
    for (const auto& folder : {stale, living, reused, other}) {
        std::filesystem::create_directories(folder);
        dir.write(folder.lexically_relative(dir.path()).string() + "/part", "x");
    }
    const int held = ::open(living.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ortzshare::Workbook wb;
    ortzshare::Sheet sheet;
    sheet.name = "METRIC";
    sheet.set(0, 0, std::string("NAME"));
    wb.sheets.push_back(sheet);
    const bool saved_book = ortzshare::save_workbook((dir / "book.xls").string(), wb);
    if (was != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_TRUE(saved_book);
    EXPECT_EQ(read_sheet(dir / "book.xls", "METRIC"), (Table{{"NAME"}}));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(temp))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    ::close(held);
    EXPECT_EQ(left, (std::vector<std::string>{living.filename().string(), "ortzshare-xlsx-x-abcdef"}));
}
