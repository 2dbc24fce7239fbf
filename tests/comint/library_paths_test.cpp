// Library paths: logical and absolute forms, relative paths, positions, file names, the workbook
// copy with its overwrite question, the spreadsheet and paint programs, table-writer rows and
// the string-list helpers. The library lies on a mapped drive: C:\app\standard\standard_reg.xls.
#include "engine_fixture.h"

#include "ortzcomint/library_paths.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "support/workbook_fixture.h"

#include <cstring>
#include <fstream>

namespace {

// Tests the library path helpers against a fake library root. SetUp maps drive C: to the test's
// temporary directory, builds app\standard with its register workbook plus an app\templates
// folder, and sets CAVORA_DIR to C:\app, so the Windows paths in the tests resolve to real files
// created here. The static helpers wrap the buffer-based conversions and file reads so cases can
// be compared as strings, and messages counts matching transcript entries to check that a failure
// was reported exactly once. Answers queued through scripted_user must all be used by the end of a
// test, so a test that queues an answer must also call the code that asks it. The LibraryLists
// tests use no fixture and need no drive or environment.
class LibraryPaths : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Mapping C: onto the temporary directory lets the tests pass real drive paths such as
        // C:\app\standard and reach the folders and files made on the next lines.
        QX_TEST_map_drive("C:", dir.path().string().c_str());
        std::filesystem::create_directories(dir / "app" / "standard" / "metric" / "demo");
        std::filesystem::create_directories(dir / "app" / "templates");
        // The register workbook must exist for zb_ask_default_path to succeed;
        // RootAndRegisterFolder deletes it to get -1.
        write(dir / "app" / "standard" / "standard_reg.xls", "register");
        qx::set_environment_variable("CAVORA_DIR", "C:\\app");
        // Clears queued answers so that none left over from another test answers a question asked
        // in this one.
        qx::scripted_user().clear();
    }
    void TearDown() override {
        // Fails the test if code that should have asked a question never consumed the answer
        // queued for it.
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty());
        EngineFixture::TearDown();
    }
    static void write(const std::filesystem::path& file, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any later line reads or copies it.
        std::ofstream(file) << text;
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        // A file that cannot be opened reads back as an empty string, because the failed stream
        // yields no characters.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string absolute(const std::string& logical) {
        // The conversions take writable fixed-size buffers, so the text is copied in first; the
        // caller's text must be shorter than LIBRARY_PATH_BUFSIZE.
        char in[LIBRARY_PATH_BUFSIZE], out[LIBRARY_PATH_BUFSIZE];
        std::strcpy(in, logical.c_str());
        // This call can write into its input buffer as well as its output (see the "::" cases
        // below), so passing a copy keeps the caller's string intact.
        zb_ask_standard_path(in, out);
        return out;
    }
    static std::string logical(const std::string& absolute_path) {
        char in[LIBRARY_PATH_BUFSIZE], out[LIBRARY_PATH_BUFSIZE];
        std::strcpy(in, absolute_path.c_str());
        zb_set_standard_path(in, out);
        return out;
    }
    static int messages(const std::string& text) {
        // Counts entries rather than occurrences, so one entry that repeats the text still counts
        // once.
        int n = 0;
        for (const qx::TranscriptEntry& e : qx::transcript())
            n += e.text.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(LibraryPaths, RootAndRegisterFolder) {
    char folder[LIBRARY_PATH_BUFSIZE] = "unchanged";
    ASSERT_EQ(zb_ask_default_path(0, folder), 0);
    // Mode 0 gives the root lower-cased with a trailing backslash; mode 1 gives the register
    // folder in the case it was written.
    EXPECT_STREQ(folder, "c:\\app\\");
    ASSERT_EQ(zb_ask_default_path(1, folder), 0);
    EXPECT_STREQ(folder, "C:\\app\\standard");

    // Without the register workbook, mode 0 fails and leaves the caller's buffer as it was.
    std::filesystem::remove(dir / "app" / "standard" / "standard_reg.xls");
    std::strcpy(folder, "unchanged");
    EXPECT_EQ(zb_ask_default_path(0, folder), -1);
    EXPECT_STREQ(folder, "unchanged");
}

TEST_F(LibraryPaths, LogicalAndAbsoluteRoundTrip) {
    const std::string a = absolute("/standard/metric/demo/demo_reg.xs4::PINS");
    // The logical ".xs4" becomes ".xls" on disk and the "::PINS" sheet is carried across;
    // converting back restores ".xs4".
    EXPECT_EQ(a, "c:\\app\\standard\\metric\\demo\\demo_reg.xls::PINS");
    EXPECT_EQ(logical(a), "/standard/metric/demo/demo_reg.xs4::PINS");
    // The logical form is lower-cased as a whole, so paths differing only in case map to the same
    // logical text.
    EXPECT_EQ(logical("C:\\APP\\Standard\\Metric\\Demo\\Pin.prt"), "/standard/metric/demo/pin.prt");

    struct Case {
        const char* in;
        const char* out;
    } to_absolute[] = {
        {"standard/metric/a.xs4", "c:\\app\\standard\\metric\\a.xls"}, // no leading '/'
        {"D:/lib//x.xs4", "D:\\lib\\x.xls"},                           // a drive of its own
        {"D:", "D:\\"},
        {"\\\\server\\share\\x.xs4", "\\\\server\\share\\x.xs4"}, // copied unchanged
        {"/standard/a.xs4.xs4", "c:\\app\\standard\\a.xls.xs4"},  // the first only
    };
    for (const Case& c : to_absolute)
        EXPECT_EQ(absolute(c.in), c.out) << c.in;

    struct Case2 {
        const char* in;
        const char* out;
    } to_logical[] = {
        {"E:\\Other\\Place\\Book.XLS", "e:\\other\\place\\book.xs4"},       // outside the root: lower case
        {"D:\\app\\standard\\x.xls", "/standard/x.xs4"},                    // another drive: not compared
        {"C:\\tmp\\app\\standard\\x.xls", "c:\\tmp\\app\\standard\\x.xs4"}, // root only at the start
    };
    for (const Case2& c : to_logical)
        EXPECT_EQ(logical(c.in), c.out) << c.in;

    // The sheet form cuts the caller's logical text at its "::"; one buffer serves both ways.
    char same[LIBRARY_PATH_BUFSIZE] = "/standard/x.xs4::S";
    // Passing one buffer as both input and output works and keeps the sheet in the result.
    zb_ask_standard_path(same, same);
    EXPECT_STREQ(same, "c:\\app\\standard\\x.xls::S");
    char kept[LIBRARY_PATH_BUFSIZE] = "/standard/x.xs4::S";
    char out[LIBRARY_PATH_BUFSIZE];
    // With separate buffers the input loses its "::S" suffix, so a caller that still needs the
    // sheet name must keep its own copy.
    zb_ask_standard_path(kept, out);
    // The long case below is 254 characters logical but 16 + 240 + 4 = 260 absolute, which is over
    // 256 and so gives an empty result.
    EXPECT_STREQ(kept, "/standard/x.xs4");

    // A result over 256 characters is empty, never a shorter path.
    EXPECT_EQ(absolute("/standard/" + std::string(240, 'a') + ".xs4"), "");
}

TEST_F(LibraryPaths, ExtensionsAndSplits) {
    char path[LIBRARY_PATH_BUFSIZE] = "/standard/a.xs4.bak";
    // The dot is optional in both extensions and the first match is replaced, so ".xs4.bak"
    // becomes ".xls.bak".
    ASSERT_EQ(zb_change_extention_name(path, "xs4", ".xls"), 0);
    EXPECT_STREQ(path, "/standard/a.xls.bak");
    ASSERT_EQ(zb_change_extention_name(path, ".XLS", "xs4"), 0); // case matters: unchanged
    EXPECT_STREQ(path, "/standard/a.xls.bak");
    // This eleven-character replacement is refused with -1 and the path is not touched.
    EXPECT_EQ(zb_change_extention_name(path, ".xls", ".abcdefghij"), -1);
    EXPECT_STREQ(path, "/standard/a.xls.bak");

    char file[LIBRARY_PATH_BUFSIZE], sheet[LIBRARY_PATH_BUFSIZE];
    // The split is at the first "::" only, so any later "::" stays part of the sheet name.
    zb_split_excel_filename("a/b.xs4::SHEET::X", file, sheet);
    EXPECT_STREQ(file, "a/b.xs4");
    EXPECT_STREQ(sheet, "SHEET::X");
    // Without "::" the sheet output is emptied rather than left with the previous value.
    zb_split_excel_filename("a/b.xs4", file, sheet);
    EXPECT_STREQ(file, "a/b.xs4");
    EXPECT_STREQ(sheet, "");
}

TEST_F(LibraryPaths, RelativePaths) {
    char result[LIBRARY_PATH_BUFSIZE];
    const char* base = "/standard/metric/demo/demo_reg.xs4::PINS";
    // ".." climbs from the base file's folder /standard/metric/demo, ignoring its sheet, so one
    // step gives metric\bitmaps; the third argument 0 asks for the absolute form and 1 for the
    // logical one.
    ASSERT_EQ(zb_get_absolute_path("../bitmaps/pin.bmp", base, 0, result), 0);
    EXPECT_STREQ(result, "c:\\app\\standard\\metric\\bitmaps\\pin.bmp");
    ASSERT_EQ(zb_get_absolute_path("..\\bitmaps/pin.bmp", base, 1, result), 0); // either separator
    EXPECT_STREQ(result, "/standard/metric/bitmaps/pin.bmp");
    // Two steps reach /standard, and the logical form turns ".xls" back into ".xs4".
    ASSERT_EQ(zb_get_absolute_path("../../x.xls", base, 1, result), 0);
    EXPECT_STREQ(result, "/standard/x.xs4");
    ASSERT_EQ(zb_get_absolute_path("models/pin.prt", base, 0, result), 0); // no "..": unchanged
    EXPECT_STREQ(result, "models/pin.prt");

    // A "./" path is refused, empties the result and writes a message; an empty relative path or
    // base also gives -1.
    EXPECT_EQ(zb_get_absolute_path("./pin.prt", base, 0, result), -1);
    EXPECT_STREQ(result, "");
    EXPECT_EQ(messages("Please do not use ./ path format."), 1);
    EXPECT_EQ(zb_get_absolute_path("", base, 0, result), -1);
    EXPECT_EQ(zb_get_absolute_path("../a", "", 0, result), -1);
}

TEST_F(LibraryPaths, PositionsAndCatalogNames) {
    struct Case {
        const char* path;
        int logical;
        const char* catalog;
        int expected;
    } cases[] = {
        {"", 1, "demo", -1},
        {"/standard/metric/interchangeable/pin.prt", 1, "", 1},
        {"/standard/metric/demo/pin.prt", 1, "DEMO", 0},
        {"C:\\app\\standard\\metric\\demo\\pin.prt", 0, "demo", 0},
        {"/standard/metric/other/pin.prt", 1, "demo", 2},
        {"/standard/metric_old/demo/pin.prt", 1, "demo", 2}, // not the unit folder
        {"/standard/metric/demo/pin.prt", 1, "", 2},
        {"d:\\parts\\pin.prt", 0, "demo", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kq_check_file_directory_position(c.path, c.logical, c.catalog), c.expected) << c.path;
    }

    // Inch projects look in the english folder.
    tag_t part = make("inch.prt", QX_PART_UNITS_INCH);
    ASSERT_EQ(PART_set_displayed_part(part), 0);
    EXPECT_EQ(kq_check_file_directory_position("/standard/english/demo/pin.prt", 1, "demo"), 0);
    EXPECT_EQ(kq_check_file_directory_position("/standard/metric/demo/pin.prt", 1, "demo"), 2);

    const std::string items =
        R"([{"id":"STR_REG","kind":"text","value":"/standard/english/Demo/demo_reg.xs4::PINS"},
                                  {"id":"STR_OTHER","kind":"text","value":"/standard/metric/demo/demo_reg.xs4"}])";
    // The catalog is the folder after the unit folder, lower-cased ("Demo" gives "demo"); the
    // metric path fails while the displayed part is in inches.
    run_in_dialog(dir, items, [](int dialog) {
        char catalog[LIBRARY_PATH_BUFSIZE] = "kept";
        EXPECT_EQ(kq_decode_catalog_name(dialog, "STR_REG", catalog), 0);
        EXPECT_STREQ(catalog, "demo");
        EXPECT_EQ(kq_decode_catalog_name(dialog, "STR_OTHER", catalog), -1);
    });
}

TEST_F(LibraryPaths, FileNamesAndDisplayPart) {
    char path[LIBRARY_PATH_BUFSIZE] = "/standard/metric/demo/pin_a.xs4";
    char name[LIBRARY_PATH_BUFSIZE];
    // The stem goes to name and the path's extension is rewritten in place by mode: 2 .bmp, 0
    // .prt, 7 none, 1 .xs4; each call works on the path the previous one left.
    ASSERT_EQ(kq_get_file_name(path, name, 2), 0);
    EXPECT_STREQ(name, "pin_a");
    EXPECT_STREQ(path, "/standard/metric/demo/pin_a.bmp");
    ASSERT_EQ(kq_get_file_name(path, name, 0), 0);
    EXPECT_STREQ(path, "/standard/metric/demo/pin_a.prt");
    ASSERT_EQ(kq_get_file_name(path, name, 7), 0);
    EXPECT_STREQ(path, "/standard/metric/demo/pin_a");
    // A workbook's sheet stays with its path; a dot of a folder is no extension.
    char sheet[LIBRARY_PATH_BUFSIZE] = "/standard/metric/ejector/ejector_pin.xls::WASHER.X";
    ASSERT_EQ(kq_get_file_name(sheet, name, 1), 0);
    EXPECT_STREQ(name, "ejector_pin");
    EXPECT_STREQ(sheet, "/standard/metric/ejector/ejector_pin.xs4::WASHER.X");
    char folder_dot[LIBRARY_PATH_BUFSIZE] = "/standard/metric/v1.2/pin_b";
    ASSERT_EQ(kq_get_file_name(folder_dot, name, 1), 0);
    EXPECT_STREQ(folder_dot, "/standard/metric/v1.2/pin_b.xs4");

    // An empty stem is refused with -1 and the "invalid" message.
    char empty[LIBRARY_PATH_BUFSIZE] = "/standard/metric/.xs4";
    EXPECT_EQ(kq_get_file_name(empty, name, 1), -1);
    EXPECT_EQ(messages("The file name is invalid."), 1);

    // With no displayed part the name lookup fails.
    EXPECT_EQ(zb_ask_display_part_name(name), -1);
    tag_t part = make("shown.prt");
    ASSERT_EQ(PART_set_displayed_part(part), 0);
    ASSERT_EQ(zb_ask_display_part_name(name), 0);
    EXPECT_STREQ(name, "shown.prt");

    // The file box opens in the library file's folder with the pattern.
    qx::scripted_user().choose_file("C:\\app\\standard\\metric\\demo\\chosen.prt", 2);
    char logical_path[LIBRARY_PATH_BUFSIZE] = "/standard/metric/demo/demo_reg.xs4";
    char chosen[LIBRARY_PATH_BUFSIZE] = "";
    EXPECT_EQ(zb_select_path(logical_path, "*.prt", chosen), 2);
    EXPECT_STREQ(chosen, "C:\\app\\standard\\metric\\demo\\chosen.prt");
}

TEST_F(LibraryPaths, WorkbookCopyAsksBeforeReplacing) {
    write(dir / "app" / "templates" / "standard_template.xls", "template");
    const std::string target_logical = "C:\\app\\standard\\metric\\demo\\pin_a.xs4::PIN_A";
    const auto target = dir / "app" / "standard" / "metric" / "demo" / "pin_a.xls";

    // The template is found by its bare name in app\templates, and the logical ".xs4" target with
    // its sheet is written as the ".xls" file.
    ASSERT_EQ(zb_create_excel_file("standard_template.xls", target_logical.c_str()), 0); // absent: copied
    EXPECT_EQ(read(target), "template");

    struct Case {
        int answer; // 1 Yes, 2 No, 0 dismissed
        int result;
        const char* content;
    } cases[] = {{2, -1, "mine"}, {0, -1, "mine"}, {1, 0, "template"}};
    // No (2) and a dismissed box (0) both give -1 and keep the file; only Yes copies the template;
    // each of the three asks logs the question once.
    for (const Case& c : cases) {
        write(target, "mine");
        qx::scripted_user().answer_question(c.answer);
        EXPECT_EQ(zb_create_excel_file("standard_template.xls", target_logical.c_str()), c.result)
            << c.answer;
        EXPECT_EQ(read(target), c.content) << c.answer;
    }
    EXPECT_EQ(messages("pin_a.xls exists, overwrite or not?"), 3);

    // A workbook that holds other sheets than the one to be written is kept whole on Yes: only
    // that sheet is written over afterwards.
    ortz::test::write_workbook(target, {{"WASHER", {{"D"}, {"3"}}}, {"PIN_A", {{"D"}, {"4"}}}});
    const std::string kept = read(target);
    qx::scripted_user().answer_question(1);
    EXPECT_EQ(zb_create_excel_file("standard_template.xls", target_logical.c_str()), 0);
    EXPECT_EQ(read(target), kept);

    // A missing template fails with a message before any question is asked; none is queued, which
    // TearDown checks.
    EXPECT_EQ(zb_create_excel_file("no_such_template.xls", target_logical.c_str()), -1);
    EXPECT_EQ(messages("Cannot find the template file."), 1);

    int absent = 0;
    // The call succeeds for a file that is not there and writes 1 into the flag.
    EXPECT_EQ(kq_check_file_exist("C:\\app\\nothing.xls", &absent), 0);
    EXPECT_EQ(absent, 1);
}

TEST_F(LibraryPaths, SpreadsheetAndPaintPrograms) {
    qx::clear_process_starts();
    // The doubled backslash is collapsed in the caller's buffer before the program is started.
    char book[LIBRARY_PATH_BUFSIZE] = "C:\\\\app\\standard\\x.xls";
    int status = -1;
    // Queues the exit status for the next process the code starts.
    QX_TEST_push_process_status(0);
    ASSERT_EQ(KQ_sheet_edit1(book, true, &status), 0);
    EXPECT_STREQ(book, "C:\\app\\standard\\x.xls");
    std::vector<qx::ProcessStart> starts = qx::process_starts();
    ASSERT_EQ(starts.size(), 1u);
    // The workbook path is quoted after excel.exe, and passing true makes the start wait for the
    // program.
    EXPECT_NE(starts[0].command_line.find("excel.exe \"C:\\app\\standard\\x.xls\""), std::string::npos);
    EXPECT_TRUE(starts[0].wait);

    // A command line over 255 characters is refused rather than cut.
    char longer[LIBRARY_PATH_BUFSIZE];
    // A 252-character book plus the program path and quotes passes 255, so nothing is started and
    // the count stays 1.
    std::string long_book = "C:\\" + std::string(245, 'b') + ".xls";
    std::strcpy(longer, long_book.c_str());
    EXPECT_EQ(KQ_sheet_edit1(longer, true, &status), -1);
    EXPECT_EQ(qx::process_starts().size(), 1u);

    // Not registered: -1 and no message.
    QX_REG_set_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath", nullptr);
    EXPECT_EQ(KQ_sheet_edit1(book, true, &status), -1);
    // With only the Wow6432Node install root present, the program is taken from there, so the
    // command line begins with D:\Office\excel.exe.
    QX_REG_set_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Office",
                     "Excel\\InstallRoot\\path", "D:\\Office\\");
    QX_TEST_push_process_status(0);
    EXPECT_EQ(KQ_sheet_edit1(book, false, &status), 0);
    EXPECT_EQ(qx::process_starts().back().command_line.rfind("D:\\Office\\excel.exe", 0), 0u);

    // Paint is started from System32 under the SystemRoot registry value, with the bitmap as its
    // only argument.
    ASSERT_EQ(KQ_edit_bitmap("C:\\app\\pin.bmp"), 0);
    EXPECT_NE(qx::process_starts().back().program.find("System32\\mspaint.exe"), std::string::npos);
    EXPECT_EQ(qx::process_starts().back().arguments, (std::vector<std::string>{"C:\\app\\pin.bmp"}));
    QX_REG_set_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT", "SystemRoot", nullptr);
    EXPECT_EQ(KQ_edit_bitmap("C:\\app\\pin.bmp"), -1);
    EXPECT_EQ(messages("Cannot find system root key"), 1);
}

TEST(LibraryLists, TableWriterRows) {
    const char* texts[] = {"PIN", "^", "", "D=10"};
    sKTDB_Field_Value* row = nullptr;
    // A "^" cell becomes empty text; every cell is typed as text, and the row is freed with
    // KTDB_Free_Field_Value.
    ASSERT_EQ(KTDB_group_record(4, const_cast<char**>(texts), &row), 0);
    const char* expected[] = {"PIN", "", "", "D=10"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row[i].type, KTDB_TYPE_TEXT);
        EXPECT_STREQ(row[i].text, expected[i]);
    }
    KTDB_Free_Field_Value(row);

    // 135 characters fit in a cell; 136 fail with LIBRARY_ERR_CELL_TOO_LONG and leave row null.
    std::string exact(135, 'x'), over(136, 'x');
    const char* fits[] = {exact.c_str()};
    ASSERT_EQ(KTDB_group_record(1, const_cast<char**>(fits), &row), 0);
    EXPECT_EQ(std::strlen(row[0].text), 135u);
    KTDB_Free_Field_Value(row);
    const char* too_long[] = {over.c_str()};
    EXPECT_EQ(KTDB_group_record(1, const_cast<char**>(too_long), &row), LIBRARY_ERR_CELL_TOO_LONG);
    EXPECT_EQ(row, nullptr);
}

TEST(LibraryLists, StringHelpers) {
    EXPECT_EQ(zb_is_nullstr(nullptr), 1);
    EXPECT_EQ(zb_is_nullstr(""), 1);
    EXPECT_EQ(zb_is_nullstr(" "), 0);
    char text[] = " \t a b \t";
    zb_alltrim_space_string(text);
    EXPECT_STREQ(text, "a b");

    char** list = nullptr;
    for (const char* s : {" A ", "B", "A", "C", "A"})
        zb_add_str_list(&list, s);
    EXPECT_EQ(zb_ask_str_in_list(list, "A"), 0); // entries trimmed, the text not
    EXPECT_EQ(zb_ask_str_in_list(list, " A "), -1);
    EXPECT_EQ(zb_ask_str_in_list(nullptr, "A"), -1);

    // Removal matches exactly, so both plain "A" entries (indices 2 and 4) go and 4 is returned
    // while the padded " A " stays.
    EXPECT_EQ(zb_remove_str_in_list2(&list, "A"), 4);
    EXPECT_EQ(zb_str_list_count(list), 3); // " A ", "B", "C"
    EXPECT_EQ(zb_remove_str_in_list2(&list, "Z"), -1);
    // Removes index 1 ("B"); an index past the end, as 7, returns 0 and removes nothing.
    EXPECT_EQ(zb_remove_str_in_list1(&list, 1), 0);
    EXPECT_STREQ(list[1], "C");
    EXPECT_EQ(zb_remove_str_in_list1(&list, 7), 0);
    EXPECT_EQ(zb_str_list_count(list), 2);
    zb_add_str_list(&list, "C");
    // Both "C" entries go and the last removed index, 2, is returned; a text not found gives -1,
    // while a null list gives 0.
    EXPECT_EQ(zb_remove_str_in_list(list, "C"), 2);
    EXPECT_EQ(zb_str_list_count(list), 1);
    EXPECT_EQ(zb_remove_str_in_list(list, "Q"), -1);
    EXPECT_EQ(zb_remove_str_in_list(nullptr, "Q"), 0);
    char** none = nullptr;
    EXPECT_EQ(zb_remove_str_in_list2(&none, "Q"), 0);
    zb_free_str_list(&list);

    struct Case {
        const char* entry;
        int rc;
        const char* first;
        const char* second;
        const char* rest;
    } cases[] = {
        {"T S A==1 B==2", 0, "T", "S", "A==1,B==2"},
        {"T  S", 0, "T", "S", ""},
        {"TS", -1, "", "", ""},
    };
    // Whitespace splits the first two words, and the remaining words are joined with commas; a run
    // of spaces counts as one, and text with no space gives -1 and leaves the outputs empty.
    for (const Case& c : cases) {
        char entry[LIBRARY_PATH_BUFSIZE], a[LIBRARY_PATH_BUFSIZE] = "", b[LIBRARY_PATH_BUFSIZE] = "",
                                          r[LIBRARY_PATH_BUFSIZE] = "";
        std::strcpy(entry, c.entry);
        EXPECT_EQ(zb_ask_parts_of_interpart_exp(entry, a, b, r), c.rc) << c.entry;
        EXPECT_STREQ(a, c.first);
        EXPECT_STREQ(b, c.second);
        EXPECT_STREQ(r, c.rest);
    }
}

} // namespace
