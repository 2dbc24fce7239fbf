// The standard-part command entry, its client data and the catalogs by unit.
#include "engine_fixture.h"

#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/layers.h"
#include "qx/libneeds_std_library.h"
#include "qx/transcript.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

using ortz::test::Table;

// Walks a null-terminated array of C strings into a vector and stops at the first null entry; a
// null list gives an empty vector because the loop also tests the list pointer itself.
std::vector<std::string> list(char** l) {
    std::vector<std::string> v;
    for (char** p = l; p && *p; ++p)
        v.emplace_back(*p);
    return v;
}

// Fixture for the standard-part entry tests; each test fills one client data record whose two
// catalog string lists are released when the test ends.
class Entry : public EngineFixture {
protected:
    // The catalog name and spec lists are freed before the base teardown, so a test may end with
    // both lists still filled from its last open.
    void TearDown() override {
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        EngineFixture::TearDown();
    }
    // A register with METRIC and ENGLISH sheets, and index files in the unit folders.
    void library(const Table& metric,
                 const Table& english = {{"CATALOG", "SHEET"}, {"INCH_CAT", "INCH_SHEET"}}) {
        // Only the metric folder is made here, so tests can drop index files into it; the register
        // workbook sits one level up, beside the unit folders.
        std::filesystem::create_directories(dir / "cavora/standard/metric");
        ortz::test::write_workbook(dir / "cavora/standard/standard_reg.xls",
                                   {{"METRIC", metric}, {"ENGLISH", english}});
    }
    // Value-initialised, so the catalog lists start as null pointers until a catalog is opened.
    kq_std_client_data record{};
};

// Init must refuse without a loaded work part and leave the record as it was, then reset every
// field once a part exists.
TEST_F(Entry, ClientDataReset) {
    // Every byte becomes 0x5a, so an int field that init never writes still reads 0x5a5a5a5a,
    // which proves the refused call wrote nothing.
    std::memset(&record, 0x5a, sizeof record);
    EXPECT_EQ(kq_client_data_init(&record), -1); // no work part: untouched
    EXPECT_EQ(record.current_catalog, 0x5a5a5a5a);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Please load a part file"));
    EXPECT_EQ(kq_client_data_init(nullptr), -1);

    make("work.prt");
    // Now that a work part exists, init succeeds and the fields below show its reset values.
    ASSERT_EQ(kq_client_data_init(&record), 0);
    EXPECT_EQ(record.current_catalog, -1);
    EXPECT_EQ(record.install_type, 1);
    EXPECT_EQ(record.operation_enabled, 1);
    EXPECT_EQ(record.catalog_names, nullptr);
    EXPECT_STREQ(record.title, "");
    EXPECT_EQ(record.post_add, nullptr);
    EXPECT_EQ(record.mixed_unit_enabled, 0);
    // The fixed buffer sizes are checked because text is copied into them; the 80-byte title holds
    // at most 79 characters plus the terminator.
    EXPECT_EQ(sizeof record.title, 80u);
    EXPECT_EQ(sizeof record.last_catalog, 133u);
    EXPECT_EQ(sizeof record.last_part, 256u);
    EXPECT_EQ(sizeof record.default_position, 35u);
}

TEST_F(Entry, IntegerList) {
    make("work.prt");
    ASSERT_EQ(kq_client_data_init(&record), 0);
    // A null record and a zero count are both refused with -1.
    EXPECT_EQ(zb_std_add_int_client_data(nullptr, 3, 7), -1);
    EXPECT_EQ(zb_std_add_int_client_data(&record, 0, 7), -1);
    // Count 3 with value 7 grows the list to three entries, zeroes the new leading ones and stores
    // 7 in the last slot, index count - 1 = 2.
    ASSERT_EQ(zb_std_add_int_client_data(&record, 3, 7), 0);
    EXPECT_EQ(record.int_count, 3);
    EXPECT_EQ(record.int_list[0], 0);
    EXPECT_EQ(record.int_list[1], 0);
    EXPECT_EQ(record.int_list[2], 7);
    // A count of 2, smaller than the current 3, still returns 0 and does not shrink the list.
    EXPECT_EQ(zb_std_add_int_client_data(&record, 2, 9), 0);
    EXPECT_EQ(record.int_count, 3);
    // The integer list belongs to the record and is freed here, because TearDown frees only the
    // catalog lists.
    QX_free(record.int_list);
}

TEST_F(Entry, RegisterAndIndexFilesSortedAndOrdered) {
    make("work.prt");
    // Register rows under the CATALOG/SHEET header; "A" and "a" are separate names, so case is
    // kept.
    library({{"CATALOG", "SHEET"}, {"b", "B_SHEET"}, {"A", "A_SHEET"}, {"a", "LOWER"}});
    // The first index line has no '=' and adds nothing; the second adds IDX, and its spec keeps
    // the blank that follows the '='.
    dir.write("cavora/standard/metric/cavora_catalog.txt", "A dup.xs4\nIDX = /standard/idx.xs4::I\n");
    ASSERT_EQ(kq_client_data_init(&record), 0);
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    // Names come out in byte order, upper case before lower: "A" < "IDX" < "a" < "b".
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"A", "IDX", "a", "b"}));
    // Register entries get the register path with an .xs4 extension and their sheet after "::",
    // and each spec stays at the same index as its name.
    EXPECT_EQ(list(record.catalog_specs),
              (std::vector<std::string>{"/standard/standard_reg.xs4::A_SHEET", " /standard/idx.xs4::I",
                                        "/standard/standard_reg.xs4::LOWER",
                                        "/standard/standard_reg.xs4::B_SHEET"}));
    // Opening a unit catalog also installs the post-add and pick-filter callbacks tested below.
    EXPECT_EQ(record.post_add, &kq_std_type);
    EXPECT_EQ(record.pick_filter, &kq_std_filter);

    // Order entries first (blanks trimmed, unknown ones skipped, repeated ones repeated).
    QX_DEFAULTS_set_value("KQ_StandardCatalogOrder", " b , x,b");
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"b", "b", "A", "IDX", "a"}));
    // The reordered first name still carries its own spec.
    EXPECT_EQ(list(record.catalog_specs)[0], "/standard/standard_reg.xs4::B_SHEET");
}

// A master register that is no plain workbook (a pipe, a device, a folder, a sparse giant) is told
// with its name and not read; the index files' catalogs are still offered.
TEST_F(Entry, HostileRegistersAreRefusedAndTold) {
    make("work.prt");
    // Each case names what is tried, builds it at the register's path, and gives the reason text
    // that the message must contain.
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
        {"folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         "not a plain file"},
        {"sparse giant",
         [](const std::filesystem::path& f) {
             // One byte is written, then the file is extended to 10 << 30 = 10737418240 bytes; the
             // file is sparse, so it takes little disk but its size must trip the size check.
             std::ofstream(f) << "x";
             std::filesystem::resize_file(f, std::uintmax_t(10) << 30);
         },
         "too large"},
    };
    // An index file is kept so that, even with the register refused, the open still has one
    // catalog to list.
    std::filesystem::create_directories(dir / "cavora/standard/metric");
    dir.write("cavora/standard/metric/cavora_catalog.txt", "IDX = /standard/idx.xs4::I\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reg = dir / "cavora/standard/standard_reg.xls";
        // remove_all clears the previous case's pipe, link or folder, so each case builds its
        // register from nothing.
        std::filesystem::remove_all(reg);
        c.make(reg);
        // The transcript and the lists are emptied so messages and names from the previous case
        // cannot satisfy this case's checks.
        qx::clear_transcript();
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        ASSERT_EQ(kq_client_data_init(&record), 0);
        ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
        // Only the index file's catalog is listed: the register gave no names.
        EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"IDX"}));
        bool told = false;
        // A message counts only if it holds both the reason and the register's name.
        for (const qx::TranscriptEntry& e : qx::transcript())
            told = told || (e.text.find(c.told) != std::string::npos &&
                            e.text.find("standard_reg") != std::string::npos);
        EXPECT_TRUE(told) << "no message naming the register";
    }
    // The pipe, link, folder or 10 GiB file is removed, so none of them outlives the test.
    std::filesystem::remove_all(dir / "cavora/standard/standard_reg.xls");
}

// The saved catalog sequence in the temp file is used only when its StdCatItem names a catalog
// that was actually loaded.
TEST_F(Entry, SavedSequenceAppliesOnlyForALoadedCatalog) {
    make("work.prt");
    library({{"CATALOG", "SHEET"}, {"b", "B"}, {"A", "A"}, {"a", "L"}});
    QX_DEFAULTS_set_value("KQ_StandardCatalogOrder", "b");
    // GONE is not among the loaded names, so the saved sequence is ignored and the order
    // preference alone puts b first, followed by A and a.
    dir.write("tmp/kq_std_ui_temp.txt",
              "!!!!!!CurrentCatalogSequence!!!!!\nStdCatalogSequence=a,A\nStdCatItem=GONE\n");
    ASSERT_EQ(kq_client_data_init(&record), 0);
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"b", "A", "a"}));
    // Now StdCatItem is A, a loaded name, so the saved sequence a, A wins over the preference and
    // b follows.
    dir.write("tmp/kq_std_ui_temp.txt", "StdCatalogSequence=a,A\nStdCatItem=A\n");
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"a", "A", "b"}));
}

TEST_F(Entry, UnitsAndFailures) {
    // The work part is made in inch units, and that drives which register sheet is read.
    tag_t inch = make("inch.prt", QX_PART_UNITS_INCH);
    (void)inch;
    // MM_CAT is on the METRIC sheet only; the ENGLISH sheet keeps the default INCH_CAT row.
    library({{"CATALOG", "SHEET"}, {"MM_CAT", "M"}});
    ASSERT_EQ(kq_client_data_init(&record), 0);
    // Without KQ_LOAD_MIXED_UNIT the project unit (inch) wins over the unit asked.
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"INCH_CAT"}));
    QX_DEFAULTS_set_value("KQ_LOAD_MIXED_UNIT", "1");
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"MM_CAT"}));
    // Unit 3 is refused with -1 and the lists from the previous open stay as they were.
    EXPECT_EQ(ZB_STD_open_unit_catalog(3, &record), -1);
    EXPECT_EQ(list(record.catalog_names), (std::vector<std::string>{"MM_CAT"}));
    // With CAVORA_DIR unset, no library root is found and the open fails.
    QX_ENV_set_variable("CAVORA_DIR", nullptr);
    EXPECT_EQ(ZB_STD_open_unit_catalog(1, &record), -1);
}

TEST_F(Entry, TypeAndFilterCallbacks) {
    tag_t part = make("std.prt");
    // A null tag is refused before any attribute is touched.
    EXPECT_EQ(kq_std_type(NULL_TAG, nullptr), -1);
    EXPECT_EQ(kq_std_filter(part), 0); // no attribute: accepted
    // The type callback writes KQ_COMPONENT_TYPE as an integer with value 2, which the filter then
    // accepts.
    ASSERT_EQ(kq_std_type(part, nullptr), 0);
    int type = 0, found = 0;
    QX_ATTR_ask_integer(part, "KQ_COMPONENT_TYPE", &type, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(kq_std_filter(part), 0);
    // A string value of "3" is rejected under the default application, accepted once the
    // application is set to 2, and "4" is rejected there too.
    QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "3");
    EXPECT_EQ(kq_std_filter(part), -1);
    set_app(2);
    EXPECT_EQ(kq_std_filter(part), 0);
    QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "4");
    EXPECT_EQ(kq_std_filter(part), -1);
    // A null tag is refused by the filter as well.
    EXPECT_EQ(kq_std_filter(NULL_TAG), -1);
}

TEST_F(Entry, NoRootPart) {
    // Without a root part the entry only reports it, and the session depth shows nothing was left
    // open.
    KQ_STD_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information, "No active part"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
}

TEST_F(Entry, HostRoadRunsTheCommandClass) {
    make("work.prt");
    int ran = 0;
    // The stub stands in for the command class: it counts how often it runs and checks the
    // environment value seen while running.
    qx::install_command_behaviour("OKV::ToolingUI::UICompStandardPart", [&](const qx::CommandContext&) {
        ++ran;
        int env = 0;
        RTENV_ask_env(&env);
        EXPECT_EQ(env, 5);
        return 0;
    });
    // Without the preference the host road is taken, so the stub runs once.
    KQ_STD_entry(); // preference not set
    EXPECT_EQ(ran, 1);
    // The preference set to "1" under application 5 still goes by the host road: the stub runs
    // again and no dialog is shown.
    QX_DEFAULTS_set_value("TOOLING_StandardPartEntry", "1");
    set_app(5);
    KQ_STD_entry();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "zb_standard_ui.dlg"));
    int env = 0;
    RTENV_ask_env(&env);
    // After the command the environment still reads 5; this road does not switch it back.
    EXPECT_EQ(env, 5); // the host road does not switch back
}

TEST_F(Entry, HostRoadPreparesTheLibraryCollection) {
    make("work.prt");
    set_app(2);
    // A library of application 2 with a remembered path, so the entry has something to retype and
    // clear.
    QX_TEST_add_std_library(2, "die parts");
    QX_TOOLING_set_std_last_library_path(2, "C:\\old");
    KQ_STD_entry();
    int type = 0;
    QX_TOOLING_ask_std_library_type(&type);
    // The entry sets the library type to 11; because the type changed, the remembered path of
    // application 2 is emptied.
    EXPECT_EQ(type, 11);
    char path[257], entry[133];
    QX_TOOLING_ask_std_last_library_path(2, path);
    EXPECT_STREQ(path, ""); // the type changed
    QX_TOOLING_std_hook_f post = nullptr, pre = nullptr;
    // Slot 0 of application 2 gets the standard-part post-process and pre-filter hooks and the
    // TQMOLD_STANDARD_PART entry name.
    QX_TOOLING_ask_std_library_hooks(2, 0, &post, &pre, entry);
    EXPECT_EQ(post, &KRUNAVStandardPartPostProcessFun);
    EXPECT_EQ(pre, &KRUNAVStandardPartPreFilterFun);
    EXPECT_STREQ(entry, "TQMOLD_STANDARD_PART");
    // Another application code keeps the type; without a collection nothing runs.
    set_app(4);
    // Under application 4 the type is already 11, so the remembered path of 4 is kept.
    QX_TOOLING_set_std_last_library_path(4, "kept");
    KQ_STD_entry();
    QX_TOOLING_ask_std_library_type(&type);
    EXPECT_EQ(type, 11);
    QX_TOOLING_ask_std_last_library_path(4, path);
    EXPECT_STREQ(path, "kept");
    // With no library collection present, the command class is not run at all.
    QX_TEST_set_std_collection_present(0);
    qx::clear_transcript();
    KQ_STD_entry();
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::CommandClass, "UICompStandardPart"));
}

TEST_F(Entry, ClassicRoadOpensTheDialogOfTheApplication) {
    make("work.prt");
    library({{"CATALOG", "SHEET"}, {"PINS", "P"}});
    // The application's dialog file is copied into the cavora folder, which is then made a dialog
    // folder, so the classic road can find it.
    std::filesystem::copy_file(ortz::test::source_dir() / "data/cavora/application/zb_standard_ui.dlg",
                               dir / "cavora/zb_standard_ui.dlg");
    QX_STYLER_add_dialog_folder(spec("cavora").c_str());
    QX_DEFAULTS_set_value("TOOLING_StandardPartEntry", "1");
    int layer = 0;
    // Layer 99 is given status 3 beforehand, so the later check proves the entry leaves that
    // layer's status as it found it.
    ASSERT_EQ(QX_LAYER_set_status(99, 3), 0);
    KQ_STD_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_standard"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogShown, "zb_standard_ui.dlg"));
    // The scripted dialog closes with response 3, and a session depth of 0 afterwards means every
    // session the entry opened was closed.
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 3"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    QX_LAYER_ask_status(99, &layer);
    EXPECT_EQ(layer, 3);

    // Die application: its own dialog file, missing here: the status line says so.
    set_app(2);
    qx::clear_transcript();
    KQ_STD_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "SVXKZ_standard_part"));
    EXPECT_TRUE(
        qx::transcript_has(qx::TranscriptKind::Information, "Could not find standard part database in"));
}

// The classic road inside a module that does not start: the entry ends there, nothing opened,
// layer 99 as it was.
TEST_F(Entry, AModuleThatDoesNotStartEndsTheClassicRoad) {
    make("work.prt");
    QX_DEFAULTS_set_value("TOOLING_StandardPartEntry", "1");
    ASSERT_EQ(QX_LAYER_set_status(99, 3), 0);
    // Session opening is made to fail for this entry, so the classic road stops before help or the
    // dialog.
    QX_TEST_fail_call("QX_SESSION_open", 700001, 1, 0);
    KQ_STD_entry();
    // The failure is cleared before the checks, so later calls in the test are not hit by it.
    QX_TEST_clear_failures();
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_standard"));
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "zb_standard_ui.dlg"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    int layer = 0;
    QX_LAYER_ask_status(99, &layer);
    EXPECT_EQ(layer, 3);
}

TEST_F(Entry, NoCatalogsMessages) {
    make("work.prt");
    // With no standard folder at all, the message ends in an empty path after the colon.
    EXPECT_EQ(kq_anycatalog(), -1);
    EXPECT_TRUE(
        qx::transcript_has(qx::TranscriptKind::Information, "Could not find standard part database in : \n"));
    // With the folder present but no register workbook, the failure moves on to opening the
    // register.
    std::filesystem::create_directories(dir / "cavora/standard");
    EXPECT_EQ(kq_anycatalog(), -1);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information, "Failed to open register file."));
}

} // namespace
