// The bill-of-materials export: a workbook made from the template with the table and its text
// mirror, read back by our reader; the file choice with rename and overwrite; the failures; the
// column names; the listing window of the electrode application.
#include "bom_fixture.h"

#include "ortzcomint/bom_export.h"
#include "ortzshare/sheet.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/path.h"
#include "qx/plist.h"
#include "qx/whole_files.h"
#include "support/workbook_fixture.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bom_test;

namespace {

using V = std::vector<std::string>;

std::vector<V> read_sheet(const std::string& spec, int* status = nullptr) {
    sheet_table table{};
    const int rc = ORTZSHARE_read_spreadsheet(1, spec.c_str(), &table);
    if (status != nullptr) *status = rc;
    std::vector<V> rows;
    for (int r = 0; r < table.row_count; ++r) {
        V row;
        for (int c = 0; c < table.col_count; ++c)
            row.emplace_back(table.rows[r][c] != nullptr ? table.rows[r][c] : "");
        rows.push_back(row);
    }
    sheet_release_memo(&table);
    return rows;
}

class BomExport : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string());
        std::filesystem::create_directories(dir / "cavora/templates");
        ortz::test::write_workbook(dir / "cavora/templates/BOM_template.xls", "Cover",
                                   {{"Bill of Material"}});
        QX_APP_set_application_code(1);
        build_project();
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
        ASSERT_EQ(QX_PLIST_define_field(plist, 4, "MATERIAL", "", "MATERIAL", nullptr, 0, 0, 0), 0);
        ASSERT_EQ(QX_PLIST_update(plist), 0);
    }
    std::unique_ptr<OKV::Tooling::BomData> data() { return OKV::Tooling::BomData::FromPartsList(plist); }
    int run() {
        auto bom = data();
        return zb_bom_export_to_excel(bom.get());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    tag_t plist = 0;
};

TEST_F(BomExport, WorkbookAndMirrorReadBack) {
    qx::scripted_user().choose_file(spec("parts"));
    ASSERT_EQ(run(), 0);
    const std::vector<V> rows = read_sheet(spec("parts.xls") + "::BOM_of_mold_top");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (V{"PC_NO", "PART_NAME", "QTY", "MATERIAL"}));
    EXPECT_EQ(rows[1], (V{"CALLOUT", "$PART_NAME", "$QTY", "MATERIAL"}));
    EXPECT_EQ(rows[3], (V{"2", "pin", "2", "SKD61"}));
    // The template's own sheet stays.
    EXPECT_EQ(read_sheet(spec("parts.xls") + "::Cover")[0], (V{"Bill of Material"}));
    const std::string mirror = ortz::test::read_file(dir / "parts_of_bom.txt");
    EXPECT_NE(mirror.find("CALLOUT\t$PART_NAME\t$QTY\tMATERIAL\n"), std::string::npos);
    EXPECT_NE(mirror.find("2\tpin\t2\tSKD61\n"), std::string::npos);
    EXPECT_NE(mirror.find("1\tplate\t1\t^\n"), std::string::npos); // an empty cell
    EXPECT_NE(count_entries(qx::TranscriptKind::FileBox, "Select directory and file.: file filter \"" +
                                                             dir.str() + "\\*.xls\" default \"noname\""),
              0);
}

TEST_F(BomExport, RenameAgainThenOverwrite) {
    ortz::test::write_workbook(dir / "old.xls", "Old", {{"x"}});
    ortz::test::write_workbook(dir / "other.xls", "Old", {{"x"}});
    auto& user = qx::scripted_user();
    user.choose_file(spec("old")).answer_question(2);       // exists: rename
    user.choose_file(spec("other.xls")).answer_question(2); // exists: rename; default stays "old.xls"
    user.choose_file(spec("other.xls")).answer_question(1); // overwrite
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(count_entries(qx::TranscriptKind::FileBox, "default \"old.xls\""), 2);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Question, "Overwrite or rename?"), 3);
    EXPECT_EQ(read_sheet(spec("other.xls") + "::BOM_of_mold_top").size(), 6u);
    EXPECT_EQ(read_sheet(spec("old.xls") + "::Old")[0], (V{"x"}));
}

// The sheet is named after the project as a workbook allows: 31 bytes of whole characters and
// none of the reserved ones, whatever the project is called.
TEST_F(BomExport, AnyProjectNameGivesASheet) {
    struct Case {
        const char* project;
        const char* sheet;
    } cases[] = {
        {"housing_mold_for_customer_abc_2024", "BOM_of_housing_mold_for_custome"},
        {"Geh\xC3\xA4use[2]", "BOM_of_Geh\xC3\xA4use_2_"},
        {"\xD0\xBF\xD1\x80\xD0\xB5\xD1\x81\xD1\x81\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0",
         "BOM_of_\xD0\xBF\xD1\x80\xD0\xB5\xD1\x81\xD1\x81\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0"},
        // Cut at 31 bytes, which falls inside a character: the whole character goes.
        {"_\xD0\x9F\xD1\x80\xD0\xB5\xD1\x81\xD1\x81\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0\xD0\x9F\xD1\x80"
         "\xD0\xB5\xD1\x81\xD1\x81\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0",
         "BOM_of__\xD0\x9F\xD1\x80\xD0\xB5\xD1\x81\xD1\x81\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0\xD0\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        tag_t project = NULL_TAG;
        ASSERT_EQ(QX_PART_new(spec(std::string(c.project) + ".prt").c_str(), 1, &project), 0);
        ASSERT_EQ(QX_ATTR_assign_string(project, "ZB_PROJECT", "1"), 0);
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        qx::scripted_user().choose_file(spec("named"));
        ASSERT_EQ(run(), 0);
        int status = -1;
        EXPECT_EQ(read_sheet(spec("named.xls") + "::" + c.sheet, &status).size(), 6u);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(QX_ATTR_delete(project, QX_ATTR_any, "ZB_PROJECT"), 0);
        std::filesystem::remove(dir / "named.xls");
        std::filesystem::remove(dir / "named_of_bom.txt");
    }
}

// A workbook that cannot be written is told, and a failed export leaves neither the template's
// copy nor the mirror.
TEST_F(BomExport, FailedExportIsToldAndLeavesNothing) {
    qx::scripted_user().choose_file(spec("blocked"));
    QX_TEST_fail_call("QX_FILE_copy", QX_ERR_FILE_ACCESS, 1, 0);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "Cannot write " + spec("blocked.xls")), 1);
    qx::scripted_user().choose_file(spec("locked"));
    QX_TEST_fail_call("QX_FILE_ask_exclusive", QX_ERR_FILE_IN_USE, 1, 0);
    EXPECT_NE(run(), 0);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "Sheet table can not be created !"), 1);
    EXPECT_FALSE(exists("locked.xls"));
    EXPECT_FALSE(exists("locked_of_bom.txt"));
}

// A template the table writer refuses with its reason is told once: no second line after it.
TEST_F(BomExport, ARefusedConnectionIsToldOnce) {
    const std::filesystem::path book = dir / "cavora/templates/BOM_template.xls";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"the older binary form",
         [&] {
             ortz::test::write_legacy_workbook(book, {{"Cover", {{"Bill of Material"}}}});
         },
         "older binary form"},
        // The legacy writer of the tests takes the repeat; the writer reads the sheet list first.
        {"two sheets of one name",
         [&] {
             ortz::test::write_legacy_workbook(book, {{"Cover", {{"a"}}}, {"COVER", {{"b"}}}});
         },
         "two sheets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(book);
        c.make();
        qx::clear_transcript();
        qx::scripted_user().choose_file(spec("refused"));
        EXPECT_NE(run(), 0);
        EXPECT_EQ(count_entries(qx::TranscriptKind::Information, c.reason), 1);
        EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "Sheet table can not be created !"), 0);
        EXPECT_FALSE(exists("refused.xls"));
    }
}

// Overwriting a workbook that cannot be replaced keeps the old workbook and its mirror byte for
// byte, tells the user, and leaves no working file: a full disk (the writer's file size capped in
// a child process), a read-only workbook, a rename that fails, a template copy that fails.
TEST_F(BomExport, AFailedOverwriteKeepsTheOldWorkbookAndMirror) {
    const auto template_size = std::filesystem::file_size(dir / "cavora/templates/BOM_template.xls");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool full_disk;
    } cases[] = {
        {"full disk", [] {}, true},
        {"read-only",
         [&] {
             std::filesystem::permissions(dir / "old.xls", std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         false},
        {"the workbook's rename fails",
         [] { QX_TEST_fail_call("QX_FILE_put_in_place", QX_ERR_FILE_ACCESS, 1, 0); }, false},
        // The workbook is in place when its text copy's rename fails: it goes back.
        {"the text copy's rename fails",
         [] { QX_TEST_fail_call("QX_FILE_put_in_place", QX_ERR_FILE_ACCESS, 1, 1); }, false},
        {"a read-only text copy",
         [&] {
             std::filesystem::permissions(dir / "old_of_bom.txt", std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         false},
        {"template copy fails", [] { QX_TEST_fail_call("QX_FILE_copy", QX_ERR_FILE_ACCESS, 1, 0); }, false},
        // The host's memory runs out for the second record's cells: no workbook short of a row.
        {"a row cannot be made", [] { QX_TEST_fail_call("SM_alloc", 1, 1, 2); }, false},
        {"text that is no UTF-8",
         [&] {
             ASSERT_EQ(QX_ATTR_assign_string(pin, "MATERIAL",
                                             "S\xe9"
                                             "C"),
                       0);
             ASSERT_EQ(QX_PLIST_update(plist), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "old.xls");
        ortz::test::write_workbook(dir / "old.xls", "Old", {{"kept"}});
        dir.write("old_of_bom.txt", "old mirror\n");
        const std::string old_book = ortz::test::read_file(dir / "old.xls");
        qx::clear_transcript();
        qx::scripted_user().choose_file(spec("old")).answer_question(1); // exists: overwrite
        c.arrange();
        if (c.full_disk) {
            // The child may write the template's copy and the mirror, but no larger file.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlim_t cap = static_cast<rlim_t>(template_size) + 256;
                const rlimit limit{cap, cap};
                setrlimit(RLIMIT_FSIZE, &limit);
                const int status = run();
                _exit(status != 0 && count_entries(qx::TranscriptKind::Warning, "the old file was kept") == 1
                          ? 0
                          : 1);
            }
            int wstatus = 0;
            ASSERT_EQ(waitpid(child, &wstatus, 0), child);
            EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "the child saw no told failure";
            qx::scripted_user().clear();
        } else {
            EXPECT_NE(run(), 0);
            EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, spec("old")), 1);
            if (std::string(c.name) == "text that is no UTF-8") {
                EXPECT_EQ(count_entries(qx::TranscriptKind::Warning,
                                        "row 2 of column 4 holds text that is not UTF-8"),
                          1);
            }
            if (std::string(c.name) == "a row cannot be made") {
                EXPECT_EQ(count_entries(qx::TranscriptKind::Warning,
                                        "row 2 could not be made; the old file was kept"),
                          1);
            }
        }
        QX_TEST_clear_failures();
        EXPECT_TRUE(ortz::test::read_file(dir / "old.xls") == old_book) << "the old workbook changed";
        EXPECT_EQ(ortz::test::read_file(dir / "old_of_bom.txt"), "old mirror\n");
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(qx::working_file_owner(e.path().filename().string()), 0) << e.path();
        for (const char* file : {"old.xls", "old_of_bom.txt"})
            std::filesystem::permissions(dir / file, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
    }
    ASSERT_EQ(QX_ATTR_assign_string(pin, "MATERIAL", "SKD61"), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    // Nothing in the way: the overwrite replaces both.
    qx::scripted_user().choose_file(spec("old")).answer_question(1);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(read_sheet(spec("old.xls") + "::BOM_of_mold_top").size(), 6u);
    EXPECT_NE(ortz::test::read_file(dir / "old_of_bom.txt").find("2\tpin\t2\tSKD61\n"), std::string::npos);
}

TEST_F(BomExport, MirrorNameCutsOnlyTheTrailingExtension) {
    qx::scripted_user().choose_file(spec("a.xls.b"));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(exists("a.xls.b.xls"));
    EXPECT_TRUE(exists("a.xls.b_of_bom.txt"));
    EXPECT_FALSE(exists("a_of_bom.txt"));
}

// Workbook names: any name the file system takes whose text copy's name fits too is written (its
// working files named within the limit); a name that is no UTF-8 text, or that leaves no room for
// the copy's name, is refused with the reason before anything is written.
TEST_F(BomExport, WorkbookNamesAreTextWithinTheLimit) {
    qx::map_drive("D:", dir.path());
    std::string long_name;
    while (long_name.size() < 230)
        long_name += "\xc3\xa9"; // "é" twice a byte
    struct Case {
        std::string name; // as typed, without ".xls"
        const char* told; // nullptr: written
    } cases[] = {
        {long_name, nullptr},
        {"caf\xe9_bom", "the name is not UTF-8 text"},
        {std::string(245, 'n'), "the name is too long for its text copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        qx::clear_transcript();
        qx::scripted_user().choose_file("D:\\" + c.name);
        const int rc = run();
        std::error_code ec; // a name past the limit is no file at all
        EXPECT_EQ(std::filesystem::exists(dir / (c.name + ".xls"), ec), c.told == nullptr);
        EXPECT_EQ(std::filesystem::exists(dir / (c.name + "_of_bom.txt"), ec), c.told == nullptr);
        if (c.told == nullptr) {
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_NE(rc, 0);
            EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, c.told), 1);
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(qx::working_file_owner(e.path().filename().string()), 0) << e.path();
    }
}

TEST_F(BomExport, FailuresAndTheirStatus) {
    auto& user = qx::scripted_user();
    // Cancelled file box: nothing written, 0.
    user.answer_response(3);
    EXPECT_EQ(run(), 0);
    // The file box itself fails: -1.
    QX_TEST_fail_call("QX_UI_file_box", 1470001, 1, 0);
    EXPECT_EQ(run(), -1);
    // A name no file may carry: the keyed message with the host's text, its status.
    user.choose_file(dir.str() + "\\bad|name");
    EXPECT_EQ(run(), QX_ERR_FILE_BAD_SPEC);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Error, "(UICompBOM_InvalidFileName)"), 1);
    // A bad name that ends in ".xls" is checked too.
    user.choose_file(dir.str() + "\\bad?.xls");
    EXPECT_EQ(run(), QX_ERR_FILE_BAD_SPEC);
    // No template anywhere.
    std::filesystem::remove(dir / "cavora/templates/BOM_template.xls");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "No BOM template file was found"), 1);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".xls") << e.path();
}

// A template that no copy should read to its end (a huge file: sparse here, it takes no room; a
// pipe, which the host's data-file lookup does not take for a data file) is refused by name before
// the file box, and nothing is written.
TEST_F(BomExport, AHugeTemplateOrAPipeIsRefusedByName) {
    const std::filesystem::path book = dir / "cavora/templates/BOM_template.xls";
    std::filesystem::resize_file(book, (std::uintmax_t(64) << 20) + 1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "BOM_template.xls is larger than 64 MB"), 1)
        << qx::transcript_text();
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "Nothing was exported."), 1);
    std::filesystem::remove(book);
    ASSERT_EQ(mkfifo(book.c_str(), 0644), 0);
    qx::clear_transcript();
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "BOM_template.xls is not a plain file"), 1)
        << qx::transcript_text();
    EXPECT_EQ(count_entries(qx::TranscriptKind::Warning, "No BOM template file was found"), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".xls") << e.path();
}

// A path typed into the file box that does not fit the host's buffer (a 230-letter name in the
// project folder) is refused by the box and told, never cut into another file's name.
TEST_F(BomExport, APathLongerThanTheFileBoxTakesIsRefusedNotCut) {
    const std::string typed = dir.str() + "/" + std::string(256 - dir.str().size(), 'b') + ".xls";
    ASSERT_GT(typed.size(), 256u);
    qx::scripted_user().choose_file(typed);
    EXPECT_EQ(run(), 0); // as cancelled: nothing written
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "The path is too long"), 1)
        << qx::transcript_text();
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find("bbbb"), std::string::npos) << e.path();
}

TEST_F(BomExport, EachHostCallFailingInTurn) {
    auto bom = data();
    bool finished = false;
    for (int n = 1; n < 400 && !finished; ++n) {
        SCOPED_TRACE(n);
        std::filesystem::remove(dir / "loop.xls");
        std::filesystem::remove(dir / "loop_of_bom.txt");
        qx::scripted_user().clear();
        qx::scripted_user().choose_file(spec("loop"));
        QX_TEST_fail_nth_call(n, 1);
        const int status = zb_bom_export_to_excel(bom.get());
        const bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        qx::scripted_user().clear();
        // A mirror is only ever written beside a workbook; a finished export has both, readable.
        if (exists("loop_of_bom.txt")) {
            EXPECT_TRUE(exists("loop.xls"));
        }
        if (reached) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read_sheet(spec("loop.xls") + "::BOM_of_mold_top").size(), 6u);
            EXPECT_GT(n, 5);
            finished = true;
        }
    }
    EXPECT_TRUE(finished);
}

TEST_F(BomExport, NoRecordsWritesNoFile) {
    tag_t empty = make("empty.prt");
    QX_ATTR_assign_string(empty, "ZB_TOP", "1");
    QX_ATTR_delete(top, QX_ATTR_any, "ZB_TOP");
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(empty, origin, &plist), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    qx::scripted_user().choose_file(spec("hidden"));
    EXPECT_EQ(run(), ZB_BOM_EXPORT_NO_RECORDS);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "All records are hidden."), 1);
    EXPECT_FALSE(exists("hidden.xls"));
    EXPECT_FALSE(exists("hidden_of_bom.txt"));
}

TEST_F(BomExport, NotAProject) {
    auto bom = data();
    ASSERT_EQ(QX_PART_close_all(), 0);
    EXPECT_EQ(zb_bom_export_to_excel(bom.get()), -1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "This is not a Cavora project."), 1);
}

TEST_F(BomExport, RepeatedColumnNamesFallBackToNumberedFields) {
    // A second "PC NO": both clean to "PC_NO", the table is made again with numbered columns.
    ASSERT_EQ(QX_PLIST_define_field(plist, 4, "PC NO", "", "MATERIAL", nullptr, 0, 0, 0), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    qx::scripted_user().choose_file(spec("numbered"));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(read_sheet(spec("numbered.xls") + "::BOM_of_mold_top")[0],
              (V{"Field0", "Field1", "Field2", "Field3"}));
}

TEST(BomExportNames, ColumnNameCleaning) {
    struct Case {
        const char* label;
        bool strict;
        const char* cleaned;
    };
    for (const Case& c : {Case{"  PART NAME", false, "PART NAME"}, Case{" PART NAME ", true, "PART_NAME_"},
                          Case{"Q'TY.[1];", false, "Q'TY.[1];"}, Case{"Q'TY.[1];", true, "Q_TY__1__"},
                          Case{"\xC3\xA9tat-1", true, "\xC3\xA9tat_1"}, Case{"  ", true, ""}}) {
        std::string text = c.label;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        EXPECT_EQ(zb_bom_clean_column_name(buffer.data(), c.strict), 0);
        EXPECT_STREQ(buffer.data(), c.cleaned) << c.label;
    }
    EXPECT_EQ(zb_bom_clean_column_name(nullptr, true), 0);
}

TEST(BomExportNames, CellValuesAreCutAtWholeCharacters) {
    QX_MEM_reset_tracking();
    std::string long_text(134, 'a');
    long_text += "\xC3\xA9\xC3\xA9"; // two-byte characters across the 135th byte
    char* strings[3] = {const_cast<char*>("^"), const_cast<char*>("M8"), long_text.data()};
    sKTDB_Field_Value* values = nullptr;
    ASSERT_EQ(zb_bom_make_field_values(3, strings, &values), 0);
    EXPECT_EQ(values[0].type, KTDB_TYPE_TEXT);
    EXPECT_STREQ(values[0].text, "");
    EXPECT_STREQ(values[1].text, "M8");
    EXPECT_EQ(std::string(values[2].text), std::string(134, 'a'));
    SM_free(values);
    EXPECT_EQ(zb_bom_make_field_values(1, nullptr, &values), -1);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
}

TEST_F(BomExport, ElectrodeListingWindow) {
    QX_APP_set_application_code(4);
    qx::set_customer_default("KQ_JQ_BOM_EXPORT", "0");
    ASSERT_EQ(
        QX_PLIST_define_field(plist, 4, std::string(250, 'M').c_str(), "", "MATERIAL", nullptr, 0, 0, 0), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    ASSERT_EQ(run(), 0);
    std::vector<std::string> lines;
    for (const qx::TranscriptEntry& e : qx::transcript())
        if (e.kind == qx::TranscriptKind::Listing && e.text != "(opened)") lines.push_back(e.text);
    ASSERT_GE(lines.size(), 3u);
    // "PC NO" is as wide as its label, "PART NAME" as "ejector_sub", each plus two blanks.
    EXPECT_EQ(lines[0].substr(0, 31), "PC NO  PART NAME    QTY  MMMMMM");
    EXPECT_EQ(lines[0].size(), 257u); // cut at 256 characters, then the line end
    EXPECT_EQ(lines[1], std::string(7 + 13 + 5 + 252, '-') + "\n");
    EXPECT_EQ(lines[3].substr(0, 25), "2      pin          2    ");
    // A setting that cannot be read means the workbook.
    qx::set_customer_default("KQ_JQ_BOM_EXPORT", "x");
    qx::scripted_user().answer_response(3);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count_entries(qx::TranscriptKind::FileBox, "Selection Dialog"), 0);
    EXPECT_NE(count_entries(qx::TranscriptKind::FileBox, "Select directory and file."), 0);
    OKV::Tooling::BomData empty;
    EXPECT_EQ(zb_bom_export_to_listing(&empty), -1);
}

} // namespace
