// Catalog index files, file names from data sheets, class headers and sections.
#include "engine_fixture.h"

#include "core/std_catalog_internal.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_client_data.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/transcript.h"
#include "registration/wizard.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

// Writes text through a temporary stream that closes at the end of the statement, so the file is
// complete before the next call, such as resize_file, touches it.
void dir_write(const std::filesystem::path& f, const std::string& text) {
    std::ofstream(f) << text;
}

// True when any transcript entry contains text as a substring; callers clear the transcript first
// so only messages of the call under test can match.
bool shown(const std::string& text) {
    for (const qx::TranscriptEntry& e : qx::transcript())
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

// Each test starts with work.prt made and the client record initialised; the two lists the index
// reads fill are freed in TearDown.
class Catalog : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        make("work.prt");
        // The record must be initialised before any read appends to it; a fatal failure here keeps
        // the test body from running.
        ASSERT_EQ(kq_client_data_init(&record), 0);
    }
    void TearDown() override {
        // Freed even when a test left them empty; tests that read several times into one record
        // free them between reads themselves.
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        EngineFixture::TearDown();
    }
    std::vector<std::string> names() const { return list(record.catalog_names); }
    std::vector<std::string> specs() const { return list(record.catalog_specs); }
    // Copies a null-terminated array of C strings into a vector; a null array gives an empty
    // vector because p is tested before *p.
    static std::vector<std::string> list(char** l) {
        std::vector<std::string> v;
        for (char** p = l; p && *p; ++p)
            v.emplace_back(*p);
        return v;
    }
    kq_std_client_data record{};
};

// Traced from the cases: after "=" the text is kept as it stands, leading blank included, up to a
// further "="; blanks inside the name are dropped ("MY PINS" gives "MYPINS"); without "=" the spec
// ends at the next blank; "!" lines, one-character lines and empty lines add nothing; a trailing
// carriage return is not part of the spec.
TEST_F(Catalog, IndexFileLines) {
    struct Case {
        std::string line;
        std::vector<std::string> names, specs; // what the line adds
    } cases[] = {
        {"PINS = /standard/metric/pins.xs4::PIN", {"PINS"}, {" /standard/metric/pins.xs4::PIN"}},
        {" MY PINS=a.xs4=rest", {"MYPINS"}, {"a.xs4"}},
        {"SCREWS\t/standard/screws.xs4::S  extra", {"SCREWS"}, {"/standard/screws.xs4::S"}},
        {"ALONE", {"ALONE"}, {""}},
        {"NOSPEC=", {"NOSPEC"}, {""}},
        {"! a comment", {}, {}},
        {"x", {}, {}},
        {"", {}, {}},
        {"CRLF\t/crlf.xs4\r", {"CRLF"}, {"/crlf.xs4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The lists are emptied before each case so the expectations compare only what that single
        // line adds.
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        // The file is overwritten for every case, so each read sees one line.
        dir.write("idx/cavora_catalog.txt", c.line + "\n");
        EXPECT_EQ(zb_read_catalog_index_file(spec("idx").c_str(), &record), 0);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(specs(), c.specs);
    }
}

// Reading order of names: "A = one" and "A = two" both add A, "B first" adds B, while "B second"
// and "A third" add nothing because B and A are already in the list.
TEST_F(Catalog, DuplicatesAndLongLines) {
    std::string long_spec(300, 'y');
    dir.write("idx/cavora_catalog.txt",
              "A = one\nA = two\nB first\nB second\nA third\nLONG " + long_spec + "\nAFTER last\n");
    ASSERT_EQ(zb_read_catalog_index_file(spec("idx").c_str(), &record), 0);
    // "=" lines always add; blank-separated lines only new names. A long line is read whole and
    // cut to 249 characters; it never splits into further lines.
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "A", "B", "LONG", "AFTER"}));
    // "LONG" and its blank take 5 of the 249 characters, leaving 244 y's as the spec.
    EXPECT_EQ(specs()[3], std::string(249 - 5, 'y'));
    // AFTER and its spec are the fifth entry, so the rest of the 305-character line did not turn
    // into a line of its own.
    EXPECT_EQ(specs()[4], "last");
}

// An index that is a pipe, a link to a device, or larger than any list is refused at once with a
// message naming it; the read never waits on it or grows without bound.
TEST_F(Catalog, HostileIndexFilesAreRefusedAndTold) {
    // what names the case in the trace, make creates the refused file at the given path, and told
    // is the text the message must contain.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* told;
    } cases[] = {
        {"named pipe", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         "not a plain file"},
        {"link to a device",
         [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a plain file"},
        {"sparse giant",
         [](const std::filesystem::path& f) {
             // The content is a valid index line; only the size, 300 shifted left by 20 bytes, is
             // what gets it refused.
             dir_write(f, "A a.xs4\n");
             std::filesystem::resize_file(f, std::uintmax_t(300) << 20);
         },
         "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "bad/cavora_catalog.txt";
        // A fresh folder for every case: a pipe or link left from the previous case would make
        // mkfifo or create_symlink fail on the existing name.
        std::filesystem::remove_all(dir / "bad");
        std::filesystem::create_directories(dir / "bad");
        c.make(file);
        // Cleared so shown() can only find the message of this read.
        qx::clear_transcript();
        // -1 is the refusal, apart from 1, which a folder without an index gives in the next test.
        EXPECT_EQ(zb_read_catalog_index_file(spec("bad").c_str(), &record), -1);
        EXPECT_TRUE(names().empty());
        EXPECT_TRUE(shown(c.told)) << "no message";
    }
    // Removes the last pipe or link so it does not stay in the test folder.
    std::filesystem::remove_all(dir / "bad");
}

TEST_F(Catalog, ApplicationTypesAndMissingFiles) {
    dir.write("idx/svx_catalog.txt", "DIE_CAT die.xs4\n");
    dir.write("idx/cavora_catalog.txt", "MOLD_CAT mold.xs4\n");
    // The folder has no index file of any name, so the read returns 1.
    EXPECT_EQ(zb_read_catalog_index_file(spec("nothing").c_str(), &record), 1);
    set_app(4);
    // With application 4 the read returns 1 although both index files exist, so neither name is
    // the one it looks for.
    EXPECT_EQ(zb_read_catalog_index_file(spec("idx").c_str(), &record), 1);
    set_app(2);
    // Application 2 reads svx_catalog.txt only; MOLD_CAT from cavora_catalog.txt is not added.
    EXPECT_EQ(zb_read_catalog_index_file(spec("idx").c_str(), &record), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"DIE_CAT"}));
    EXPECT_STREQ(zb_catalog_index_file_name(3), "die_catalog.txt");

    // The registration writes the list the engine reads, for every application; one without a list
    // gets none (the mold application's list is not written for it).
    for (int app : {1, 2, 3, 4}) {
        set_app(app);
        // A fresh folder per application so the count below sees only this application's write.
        std::filesystem::remove_all(dir / "reg");
        std::filesystem::create_directories(dir / "reg");
        ASSERT_EQ(ortz::reg::zb_reg_write_catalog_file(spec("reg"), "NEW_CAT", "new.xls"), 0) << app;
        int files = 0;
        // Counts entries of any name; for application 4 the write returns 0 yet creates nothing.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "reg"))
            ++files;
        EXPECT_EQ(files, app == 4 ? 0 : 1) << app;
        if (app == 4) continue;
        // Reading back under the same application shows the written file has the name and line
        // form the engine reads.
        EXPECT_EQ(zb_read_catalog_index_file(spec("reg").c_str(), &record), 0) << app;
        ASSERT_FALSE(names().empty()) << app;
        // back() is used because the record is not freed inside the loop and the names of earlier
        // applications stay in front.
        EXPECT_EQ(names().back(), "NEW_CAT") << app;
    }
}

// Expected order: the folder's own index first, then sub-folders in name order (a_sub before
// b_sub, though b_sub was written first); the second TOP in a_sub adds nothing because TOP exists,
// c_empty has no index, and a_sub/deeper is not read, so only one level below is searched.
TEST_F(Catalog, FolderThenSubFolders) {
    dir.write("lib/cavora_catalog.txt", "TOP top.xs4\n");
    dir.write("lib/b_sub/cavora_catalog.txt", "BSUB b.xs4\n");
    dir.write("lib/a_sub/cavora_catalog.txt", "ASUB a.xs4\nTOP again.xs4\n");
    dir.write("lib/c_empty/readme.txt", "no index here");
    dir.write("lib/a_sub/deeper/cavora_catalog.txt", "DEEP d.xs4\n");
    EXPECT_EQ(zb_search_subdirectory_catalog(spec("lib").c_str(), &record), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"TOP", "ASUB", "BSUB"}));
    EXPECT_EQ(specs(), (std::vector<std::string>{"top.xs4", "a.xs4", "b.xs4"}));
    // The host's count of open folder scans is expected back at zero once the search returns.
    EXPECT_EQ(QX_TEST_ask_open_scans(), 0);
}

TEST_F(Catalog, PathFromRelativePath) {
    // Room for 256 characters and the terminating zero.
    char result[257];
    // The folder of the sheet is kept, the "::PIN" part and the sheet's file name are dropped, the
    // new name is joined on, and every "/" becomes "\".
    ASSERT_EQ(zb_get_path_from_relative_path("C:/lib/standard/metric/pin.xls::PIN", "pin.bmp", result), 0);
    EXPECT_STREQ(result, "C:\\lib\\standard\\metric\\pin.bmp");
    ASSERT_EQ(zb_get_path_from_relative_path("C:\\lib\\standard\\metric\\pin.xls", "./sub/pins.xls", result),
              0);
    // "." is kept as ".\" in the result; the relative part is not shortened.
    EXPECT_STREQ(result, "C:\\lib\\standard\\metric\\.\\sub\\pins.xls");
    // Inside the application tree ".." may climb; out of it, or an absolute name, is refused.
    std::string sheet = (dir / "cavora/standard/metric/pin.xls").string() + "::PIN";
    // From metric, one ".." lands in standard, still inside the cavora folder.
    ASSERT_EQ(zb_get_path_from_relative_path(sheet.c_str(), "../english/pin.xls", result), 0);
    // Four levels up from metric pass standard, cavora and the test folder itself, leaving the
    // tree; the result is emptied as well as -1 returned.
    EXPECT_EQ(zb_get_path_from_relative_path(sheet.c_str(), "../../../../x.xls", result), -1);
    EXPECT_STREQ(result, "");
    EXPECT_EQ(zb_get_path_from_relative_path("C:/lib/pin.xls", "../x.xls", result), -1);
    EXPECT_EQ(zb_get_path_from_relative_path("C:/lib/pin.xls", "C:/windows/x.xls", result), -1);
    EXPECT_EQ(zb_get_path_from_relative_path("C:/lib/pin.xls", "/etc/passwd", result), -1);
    EXPECT_NE(zb_get_path_from_relative_path("", "x.bmp", result), 0);
}

// Traced from the cases: a header starts with a dash at its first character; the leading and
// trailing runs of dashes and blanks are cut and an inner dash stays; a line of only dashes and
// blanks, a line without dashes or with a blank before them, and the empty line return -1.
TEST_F(Catalog, ClassHeaders) {
    struct Case {
        const char* line;
        int rc;
        const char* name;
    } cases[] = {
        {"----Straight Pins----", 0, "Straight Pins"},
        {"- -Pins - -", 0, "Pins"},
        {"-Inner-Dash-", 0, "Inner-Dash"},
        {"--------", -1, nullptr},
        {"-- -- --", -1, nullptr},
        {"Ejector Pin", -1, nullptr},
        {" ----Pins----", -1, nullptr},
        {"", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A non-null value that is never dereferenced: a failing call must set name to null
        // itself, or the check below catches it.
        char* name = reinterpret_cast<char*>(1);
        EXPECT_EQ(ORTZCOM_is_class_or_part(c.line, &name), c.rc);
        if (c.name) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
            // The name is allocated by the call and released with QX_free.
            QX_free(name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
}

// The sheet holds a record section, one EXPRESSIONS section ended by ATTRIBUTES with a row whose
// first cell is empty, and a second EXPRESSIONS section later.
TEST_F(Catalog, SectionRows) {
    ortz::test::write_workbook(dir / "sheet.xlsx", "S",
                               {{"PARAMETERS"},
                                {"CATALOG", "D"},
                                {"P-1", "3"},
                                {"END"},
                                {"EXPRESSIONS"},
                                {"A", "1"},
                                {"", "skipped"},
                                {"B", "2"},
                                {"ATTRIBUTES"},
                                {"C", "x"},
                                {"EXPRESSIONS"},
                                {"LATE", "9"}});
    sheet_table table{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("sheet.xlsx").c_str(), &table), 0);
    // Row indices into table.rows: only A and B come back, so the empty-named row is skipped, the
    // section stops at ATTRIBUTES, and LATE in the second EXPRESSIONS section is not included.
    std::vector<int> rows = ortz::section_rows(&table, SHEET_KEY_EXPRESSION);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(table.rows[rows[0]][0], "A");
    EXPECT_STREQ(table.rows[rows[1]][0], "B");
    // A section keyword missing from the sheet gives an empty list.
    EXPECT_TRUE(ortz::section_rows(&table, SHEET_KEY_MATING).empty());
    sheet_release_memo(&table);
}

} // namespace
