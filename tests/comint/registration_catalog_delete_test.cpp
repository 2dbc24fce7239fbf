// Deleting a catalog of the shipped library: it leaves every list the standard-part dialog reads
// (the master register's index sheet, the list files of the unit folder and its sub-folders) and
// its register goes, all in one step that changes no file when a part of it fails.
#include "registration_fixture.h"

#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/ktdb.h"
#include "qx/testing.h"

#include <algorithm>
#include <map>

namespace {

using Names = std::vector<std::string>;

class RegistrationCatalogDelete : public RegistrationFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty()) << qx::scripted_user().report();
        RegistrationFixture::TearDown();
    }
    // The client data the standard-part dialog opens with for the metric unit.
    void open_dialog_catalogs(kq_std_client_data& record) {
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        ASSERT_EQ(ZB_STD_open_unit_catalog(1, &record), 0);
    }
    static Names names(const kq_std_client_data& record) {
        Names out;
        for (int i = 0; record.catalog_names != nullptr && record.catalog_names[i] != nullptr; ++i)
            out.emplace_back(record.catalog_names[i]);
        return out;
    }
    static bool has(const Names& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    // Every file below the library with its bytes.
    std::map<std::string, std::string> library_files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(library("")))
            if (e.is_regular_file()) files[e.path().string()] = ortz::test::read_file(e.path());
        return files;
    }
    // Chooses the catalog in the wizard opened on the dialog's catalogs, deletes it (Yes) and
    // closes the wizard; `data_field`: what "STR_DAT" then shows.
    void delete_catalog(const std::string& name, const std::string& data_field = "") {
        open_dialog_catalogs(client);
        const Names listed = names(client);
        const auto at = std::find(listed.begin(), listed.end(), name);
        ASSERT_NE(at, listed.end()) << name;
        qx::scripted_user().choose("OPT_CAT", static_cast<int>(at - listed.begin()) + 1).activate("ACT_CAT");
        qx::scripted_user().answer_question(1);
        if (!data_field.empty())
            qx::scripted_user().check(
                [data_field](const qx::DialogView& v) { EXPECT_EQ(v.text("STR_DAT"), data_field); });
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
    }
};

TEST_F(RegistrationCatalogDelete, ADeletedShippedCatalogIsNoLongerOffered) {
    const std::filesystem::path master = library("standard_reg.xls");
    const auto english = read_sheet(master.string() + "::ENGLISH");
    const auto screws_in = read_sheet(master.string() + "::SCREW_IN");
    kq_std_client_data reopened{};
    open_dialog_catalogs(reopened);
    const Names before = names(reopened);
    ASSERT_TRUE(has(before, "ORTZ_EJECTOR") && has(before, "ORTZ_SCREW") && has(before, "ORTZ_COOLING"));

    struct Case {
        const char* catalog;
        const char* sheet; // its sheet of the master register; null for a register of its own
        const char* where;
        const char* data_field; // the catalog that takes its place: where a new entry's data sheet goes
    } cases[] = {
        {"ORTZ_EJECTOR", "EJECTOR_MM", "listed by the index sheet only",
         "/standard/metric/screw/data/noname_dat.xs4"},
        {"ORTZ_SCREW", "SCREW_MM", "listed by the index sheet and the unit folder's list file",
         "/standard/metric/demo/data/noname_dat.xs4"},
        {"ORTZ_COOLING", nullptr, "a register of its own, listed by a sub-folder's list file",
         "/standard/metric/demo/data/noname_dat.xs4"},
    };
    Names kept = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        delete_catalog(c.catalog, c.data_field);
        open_dialog_catalogs(reopened);
        kept.erase(std::find(kept.begin(), kept.end(), c.catalog));
        EXPECT_EQ(names(reopened), kept);
        // Read back: no index row names it, its sheet or workbook is gone, the rest stays.
        for (const auto& row : read_sheet(master.string() + "::METRIC"))
            EXPECT_NE(row.empty() ? "" : row[0], c.catalog);
        if (c.sheet != nullptr) {
            EXPECT_FALSE(has(sheets(master), c.sheet));
        }
        EXPECT_EQ(read_sheet(master.string() + "::ENGLISH"), english);
        EXPECT_EQ(read_sheet(master.string() + "::SCREW_IN"), screws_in);
    }
    EXPECT_FALSE(std::filesystem::exists(library("metric/cooling/cooling_reg.xls")));
    EXPECT_FALSE(std::filesystem::exists(library("metric/cooling/cavora_catalog.txt")));
    EXPECT_TRUE(std::filesystem::exists(library("metric/cooling/pipe_plug.xls")));
    EXPECT_TRUE(has(names(reopened), "DEMO"));
    EXPECT_TRUE(has(sheets(master), "EJECTOR_IN"));
    zb_free_str_list(&reopened.catalog_names);
    zb_free_str_list(&reopened.catalog_specs);
}

TEST_F(RegistrationCatalogDelete, AFailedStepLeavesEveryFileAsItWas) {
    struct Case {
        const char* catalog;
        const char* call; // the host call that fails
        int skip;
        const char* what;
    } cases[] = {
        // The master register is written, then the unit folder's list file cannot be removed.
        {"ORTZ_SCREW", "QX_FILE_delete", 0, "list file"},
        // The master register cannot be saved.
        {"ORTZ_EJECTOR", "QX_FILE_ask_exclusive", 1, "register"},
        // Its own register is deleted, then its list file cannot be removed.
        {"ORTZ_COOLING", "QX_FILE_delete", 1, "list file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalog);
        qx::clear_transcript();
        const auto files = library_files();
        open_dialog_catalogs(client);
        const Names listed = names(client);
        const auto at = std::find(listed.begin(), listed.end(), c.catalog);
        ASSERT_NE(at, listed.end());
        const std::string call = c.call;
        const int skip = c.skip;
        qx::scripted_user().choose("OPT_CAT", static_cast<int>(at - listed.begin()) + 1);
        qx::scripted_user().check([call, skip](const qx::DialogView&) {
            QX_TEST_fail_call(call.c_str(), QX_ERR_FILE_IN_USE, 1, skip);
        });
        qx::scripted_user().activate("ACT_CAT").answer_question(1);
        qx::scripted_user().check([](const qx::DialogView&) { QX_TEST_clear_failures(); });
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        QX_TEST_clear_failures();
        EXPECT_TRUE(shown("nothing was deleted")) << qx::transcript_text();
        const auto after = library_files();
        for (const auto& [path, content] : files) {
            const auto found = after.find(path);
            EXPECT_TRUE(found != after.end() && found->second == content) << c.what << ": " << path;
        }
        for (const auto& [path, content] : after)
            EXPECT_TRUE(files.count(path)) << c.what << ": " << path << " left";
        kq_std_client_data reopened{};
        open_dialog_catalogs(reopened);
        EXPECT_EQ(names(reopened), listed);
        zb_free_str_list(&reopened.catalog_names);
        zb_free_str_list(&reopened.catalog_specs);
    }
}

} // namespace
