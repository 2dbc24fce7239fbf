// The first page's file buttons and the reference-set tool, on the shipped library: opening the
// register or data sheet in the spreadsheet program, cloning the displayed model into the
// library at once, and picking bodies into a reference set of the part that owns them.
#include "registration_fixture.h"

#include "qx/assemblies.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/path.h"
#include "qx/refsets.h"
#include "support/mold_assembly.h"

#include <algorithm>

namespace {

using qx::DialogView;
using Names = std::vector<std::string>;

class RegistrationCallbacks : public RegistrationFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty()) << qx::scripted_user().report();
        EXPECT_TRUE(qx::scripted_user().faults().empty()) << qx::scripted_user().report();
        RegistrationFixture::TearDown();
    }
    // The client data of the standard-part dialog with the shipped screw catalog.
    void shipped_screws() {
        zb_free_str_list(&client.catalog_names);
        zb_free_str_list(&client.catalog_specs);
        zb_add_str_list(&client.catalog_names, "ORTZ_SCREW");
        zb_add_str_list(&client.catalog_specs, "/standard/standard_reg.xs4::SCREW_MM");
    }
    // The workbooks the spreadsheet program was started on.
    static Names started_workbooks() {
        Names files;
        for (const qx::ProcessStart& p : qx::process_starts())
            if (!p.arguments.empty()) files.push_back(p.arguments.back());
        return files;
    }
    // A block of the work part; its body.
    static tag_t block(double x) {
        const char* lengths[3] = {"10", "10", "10"};
        const double origin[3] = {x, 0, 0};
        tag_t feature = 0, body = 0;
        QX_MODL_create_block(origin, nullptr, lengths, &feature);
        QX_MODL_ask_feat_body(feature, &body);
        return body;
    }
    // The members of the part's reference set of that name (none when it has no such set).
    static std::vector<tag_t> refset_members(tag_t part, const char* name) {
        tag_t refset = 0;
        QX_OBJ_cycle_by_name_and_type(part, name, 64, &refset);
        std::vector<tag_t> out;
        if (refset == 0) return out;
        int n = 0;
        tag_t* members = nullptr;
        QX_ASSEM_ask_ref_set_members(refset, &n, &members);
        out.assign(members, members + n);
        QX_free(members);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The "name=formula" texts of a part's expressions.
    static Names expressions(tag_t part) {
        int n = 0;
        char** list = nullptr;
        Names out;
        if (zb_ask_expressions_of_part(part, &n, &list) == 0)
            for (int i = 0; i < n; ++i)
                out.emplace_back(list[i]);
        zb_free_str_list(&list);
        return out;
    }
    static bool has(const Names& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    }
};

TEST_F(RegistrationCallbacks, OpenStartsTheSpreadsheetProgramOnTheWorkbookOfTheField) {
    shipped_screws();
    const std::string master = library("standard_reg.xls").string();
    const std::string washer = library("metric/screw/washer.xls").string();
    struct Case {
        const char* button;
        const char* part; // chosen in the Washers classification; null: the catalog alone
        std::string workbook;
    } cases[] = {
        {"ACT_REG_OPEN", nullptr, master},
        {"ACT_DAT_OPEN", "Plain Washer", washer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        qx::clear_process_starts();
        qx::clear_transcript();
        qx::scripted_user().choose("OPT_CAT", 1);
        if (c.part != nullptr) qx::scripted_user().choose("OPT_CLS", 4).choose_text("OPT_PRT", c.part);
        if (c.part != nullptr)
            // The fields show the files the part's register row names.
            qx::scripted_user().check([](const DialogView& v) {
                EXPECT_EQ(v.text("STR_DAT"), "/standard/metric/screw/washer.xls::WASHER");
                EXPECT_EQ(v.text("STR_MOD"), "/standard/metric/screw/washer.prt");
            });
        qx::scripted_user().activate(c.button);
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        EXPECT_FALSE(shown("The file does not exist.")) << qx::transcript_text();
        const Names started = started_workbooks();
        ASSERT_EQ(started.size(), 1u);
        std::string expected = c.workbook;
        std::replace(expected.begin(), expected.end(), '/', '\\');
        EXPECT_TRUE(qx::same_file_name(started[0], expected)) << started[0];
    }
    // A field naming a workbook that is not there says so and starts nothing.
    qx::clear_process_starts();
    qx::scripted_user().set_text("STR_DAT", "/standard/metric/demo/data/none.xs4",
                                 QX_STYLER_VALUE_CHANGED_REASON);
    qx::scripted_user().activate("ACT_DAT_OPEN");
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("The file does not exist."));
    EXPECT_TRUE(started_workbooks().empty());
}

TEST_F(RegistrationCallbacks, CloneNowCopiesTheDisplayedModelIntoTheLibrary) {
    // The model is changed in the session: D is 7, the file still says 5.
    tag_t d = 0;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(model, "D", &d), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(d, "7"), 0);
    struct Case {
        int save; // the answer to the question whether to save first
        const char* name;
        const char* d; // D of the copy
    } cases[] = {{1, "rivet_saved", "D=7"}, {2, "rivet_unsaved", "D=5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.save == 2) {
            // Saved by the first case: the file is set back to 5 and the session to 7 again.
            QX_EXP_edit_right_side(d, "5");
            QX_PART_save(model);
            QX_EXP_edit_right_side(d, "7");
        }
        const std::string field = std::string("/standard/metric/demo/new_model/") + c.name + ".prt";
        qx::scripted_user().set_text("STR_MOD", field, QX_STYLER_VALUE_CHANGED_REASON);
        qx::scripted_user().activate("ACT_MOD_CLONE").answer_question(c.save);
        qx::scripted_user().check([field](const DialogView& v) { EXPECT_EQ(v.text("STR_MOD"), field); });
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        EXPECT_TRUE(
            qx::transcript_has(qx::TranscriptKind::Question,
                               "do you want to save it before making a copy in the specified folder?"));
        const std::filesystem::path copy = library("metric/demo/new_model") / (std::string(c.name) + ".prt");
        ASSERT_TRUE(std::filesystem::exists(copy));
        tag_t opened = 0;
        QX_PART_load_status_t status{};
        ASSERT_EQ(QX_PART_open(copy.string().c_str(), &opened, &status), 0);
        EXPECT_TRUE(has(expressions(opened), c.d)) << ::testing::PrintToString(expressions(opened));
        EXPECT_TRUE(has(expressions(opened), "L=20"));
        QX_PART_close(opened, 1);
        PART_set_displayed_part(model);
        ASSERT_EQ(QX_EXP_ask_tag_of_name(model, "D", &d), 0);
    }
}

TEST_F(RegistrationCallbacks, TheReferenceSetToolPutsPickedBodiesIntoTheSetOfItsChoice) {
    const tag_t first = block(0), second = block(20);
    // Choice 0 fills the set "TRUE", choice 1 the set "FALSE"; a second pick into "TRUE" adds
    // to the set that is there; the tool's choice is cleared each time.
    qx::scripted_user().choose("TOOL_REFSET", 0).pick({first});
    qx::scripted_user().check([](const DialogView& v) { EXPECT_EQ(v.integer("TOOL_REFSET"), -1); });
    qx::scripted_user().choose("TOOL_REFSET", 1).pick({second});
    qx::scripted_user().choose("TOOL_REFSET", 0).pick({second});
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    std::vector<tag_t> both = {first, second};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(refset_members(model, "TRUE"), both);
    EXPECT_EQ(refset_members(model, "FALSE"), std::vector<tag_t>{second});
}

TEST_F(RegistrationCallbacks, BodiesPickedInAnAssemblyJoinTheSetOfTheComponentThatOwnsThem) {
    const test_support::MoldAssembly a = test_support::build_mold_assembly();
    PART_set_displayed_part(a.top);
    ASSY_set_work_part(a.top);
    // The plate and a pin are picked in the assembly (three components).
    qx::scripted_user().pick({a.plate_body, a.pin1_body});
    EXPECT_EQ(zb_create_ref_set("TRUE"), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), a.top);
    EXPECT_EQ(refset_members(a.plate_part, "TRUE"),
              std::vector<tag_t>{QX_ASSEM_ask_prototype_of_occ(a.plate_body)});
    EXPECT_EQ(refset_members(a.pin_part, "TRUE"),
              std::vector<tag_t>{QX_ASSEM_ask_prototype_of_occ(a.pin1_body)});
    EXPECT_TRUE(refset_members(a.top, "TRUE").empty());
    // A cancelled pick changes nothing.
    qx::scripted_user().answer_response(2);
    EXPECT_EQ(zb_create_ref_set("TRUE"), 0);
    EXPECT_EQ(refset_members(a.plate_part, "TRUE").size(), 1u);
}

} // namespace
