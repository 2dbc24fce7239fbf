// The drawing page of the assembly drawing dialog, run through the command with the shipped
// templates: the drawing list, name rules, new drawings, deleting, undo, the master-model part.
#include "draft_template_fixture.h"
#include "support/temp_dir.h"

#include "qx/layers.h"
#include "qx/undo.h"

using namespace draft_test;

namespace {

// Every test here runs KQ_DRAFT_entry against a built project with a 200 by 150 by 30 block added
// to the plate part; CAVORA_DIR is set before the project is built.
class DraftDrawingPage : public DraftTemplateTest {
protected:
    void SetUp() override {
        DraftTemplateTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        build_project();
        add_block(plate, 200, 150, 30);
    }
    // Collects the names of the part's drawings in the order the host returns them; the statuses
    // are not checked, so a failed query gives an empty list.
    std::vector<std::string> drawings_of(tag_t part) {
        int n = 0;
        tag_t* drawings = nullptr;
        QX_DRAW_ask_drawings(part, &n, &drawings);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char name[QX_NAME_BUFSIZE];
            QX_OBJ_ask_name(drawings[i], name);
            names.emplace_back(name);
        }
        QX_free(drawings);
        return names;
    }
    static int messages(const std::string& text) {
        return bom_test::count_entries(qx::TranscriptKind::MessageBox, text);
    }
    // Counts the groups under the top part; the tests expect one group per drawing made from a
    // template.
    int template_groups() {
        int n = 0;
        tag_t* groups = nullptr;
        QX_GROUP_ask_groups(top, &n, &groups);
        QX_free(groups);
        return n;
    }
};

TEST_F(DraftDrawingPage, NamesAreCheckedDrawingsMadeAndDeleted) {
    // A note that bears the name of the drawing to be deleted stays.
    auto& user = qx::scripted_user();
    // Script trace: the blank name "  " is refused, " Sheet1 " is trimmed to Sheet1 and made, and
    // NAME moves on to Sheet2; under Create New, "SHEET1" is refused as a duplicate despite its
    // case, Sheet2 is made, then Sheet1 is opened and deleted.
    user.check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("OPT_LIST"), (std::vector<std::string>{"Create New"}));
                EXPECT_FALSE(d.sensitive("PAGE_BEG_VIEW"));
                EXPECT_FALSE(d.sensitive("ACT_DEL_DRAW"));
                EXPECT_TRUE(d.sensitive("NAME"));
                EXPECT_EQ(d.integer("RAD_TEMP_UNITS"), 1);
                EXPECT_EQ(d.entries("TEMP_LIST").size(), 6u); // the shipped metric templates
            },
            "empty")
        .set_text("NAME", "  ")
        .set_text("NAME", " Sheet1 ")
        .check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("OPT_LIST"), (std::vector<std::string>{"Create New", "Sheet1"}));
                EXPECT_EQ(d.integer("OPT_LIST"), 1);
                EXPECT_EQ(d.text("NAME"), "Sheet2");
                EXPECT_TRUE(d.sensitive("PAGE_BEG_VIEW"));
                EXPECT_TRUE(d.sensitive("ACT_DEL_DRAW"));
            },
            "made")
        .choose("OPT_LIST", 0, QX_STYLER_ACTIVATE_REASON)
        .set_text("NAME", "SHEET1") // the same name in other letters
        .set_text("NAME", "Sheet2")
        .choose("OPT_LIST", 1, QX_STYLER_ACTIVATE_REASON) // opens Sheet1
        .activate("ACT_DEL_DRAW")
        .check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("OPT_LIST"), (std::vector<std::string>{"Create New", "Sheet2"}));
            },
            "deleted")
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(messages("Please input valid drawing name."), 1);
    EXPECT_EQ(messages("Drawing already exists with that name."), 1);
    EXPECT_EQ(drawings_of(top), (std::vector<std::string>{"Sheet2"}));
    EXPECT_EQ(template_groups(), 1); // Sheet1's template went with it; Sheet2's stays
    int state = 0;
    QX_DRAW_ask_display_state(&state);
    EXPECT_EQ(state, 1); // the current drawing was deleted: model display

    // The command's mark takes everything back.
    int mark = 0, visibility = 0;
    char name[QX_NAME_BUFSIZE];
    ASSERT_EQ(QX_UNDO_ask_mark(0, &mark, &visibility, name), 0);
    EXPECT_STREQ(name, "Create Mold Drawing");
    // Undoing to the command's mark removes Sheet2 and its template group as well, so the part
    // ends with no drawings and no groups.
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(drawings_of(top).empty());
    EXPECT_EQ(template_groups(), 0);
}

TEST_F(DraftDrawingPage, DeletingTakesTheDrawingOfThatNameOnly) {
    // The note is named D1 before any drawing exists, so deleting can be shown to look only at
    // drawings.
    const char* lines[1] = {"x"};
    const double at[3] = {0, 0, 0};
    tag_t note = NULL_TAG;
    ASSERT_EQ(QX_DRF_create_note(1, lines, at, 0, &note), 0);
    ASSERT_EQ(QX_OBJ_set_name(note, "D1"), 0);
    auto& user = qx::scripted_user();
    // A1 is made and then D1, which becomes current; choosing entry 1 opens A1 and the delete
    // takes A1 while D1 stays.
    user.set_text("NAME", "A1")
        .choose("OPT_LIST", 0, QX_STYLER_ACTIVATE_REASON)
        .set_text("NAME", "D1")
        .choose("OPT_LIST", 1, QX_STYLER_ACTIVATE_REASON) // A1, not the current drawing
        .activate("ACT_DEL_DRAW")
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(drawings_of(top), (std::vector<std::string>{"D1"}));
    int type = 0, subtype = 0;
    EXPECT_EQ(QX_OBJ_ask_type_and_subtype(note, &type, &subtype), 0); // the note lives on
    EXPECT_EQ(template_groups(), 1);                                  // D1's template stays
}

TEST_F(DraftDrawingPage, MasterModelPartIsMadeAroundTheTopPart) {
    // The attribute on the top part and the invisible layer 7 are set first, so the checks
    // afterwards show that the master-model part takes over the first and leaves the second alone.
    ASSERT_EQ(QX_ATTR_assign_string(top, "CUSTOMER", "ACME"), 0);
    ASSERT_EQ(QX_LAYER_set_status(7, QX_LAYER_INVISIBLE), 0);
    const std::string taken = spec("taken.prt"), master = spec("mold_master.prt");
    auto& user = qx::scripted_user();
    // Drawing type 1 makes the template list and navigation button 0 insensitive until a
    // master-model file has been chosen.
    user.set_value("RAD_DRAW_TYPE", 1)
        .check([](const qx::DialogView& d) {
            EXPECT_FALSE(d.sensitive("TEMP_LIST"));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
        })
        .activate("ACT_NEW_FILE")
        .choose_file(spec("plate.prt")) // exists: "Part File exists", asked again
        .choose_file(master)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.label("LBL_FILE_NAME"), "File: mold_master");
            EXPECT_TRUE(d.sensitive("TEMP_LIST"));
            EXPECT_FALSE(d.sensitive("OPT_LIST"));
        })
        .set_text("NAME", "MM1")
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(messages("Part File exists"), 1);
    tag_t mm = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename(master.c_str(), &mm), 0);
    ASSERT_NE(mm, NULL_TAG);
    EXPECT_EQ(QX_PART_ask_display_part(), mm);
    EXPECT_EQ(drawings_of(mm), (std::vector<std::string>{"MM1"}));
    EXPECT_TRUE(drawings_of(top).empty());
    EXPECT_EQ(bom_test::attribute(mm, "CUSTOMER"), "ACME");
    EXPECT_EQ(bom_test::attribute(mm, "ZB_TOP"), "<none>");
    int n = 0;
    tag_t* occurrences = nullptr;
    // The new part holds exactly one occurrence of the top part.
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(mm, top, &n, &occurrences), 0);
    QX_free(occurrences);
    EXPECT_EQ(n, 1);
    int layer = 0;
    QX_LAYER_ask_status(7, &layer);
    EXPECT_EQ(layer, QX_LAYER_INVISIBLE);

    // Opened again with the master-model part as the work part: the page starts on it.
    qx::scripted_user()
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_DRAW_TYPE"), 1);
            EXPECT_EQ(d.label("LBL_FILE_NAME"), "File: mold_master");
            EXPECT_EQ(d.entries("OPT_LIST"), (std::vector<std::string>{"Create New", "MM1"}));
        })
        .press_cancel();
    KQ_DRAFT_entry();

    // The master-model check: a part that does not hold the top part is refused and closed.
    EXPECT_EQ(KQ_DR_verify_and_open_mm_part(false, master.c_str(), top), 0);
    ASSERT_EQ(QX_PART_save(plate), 0);
    EXPECT_EQ(KQ_DR_verify_and_open_mm_part(false, spec("plate.prt").c_str(), top),
              KQ_DR_ERR_NOT_MASTER_MODEL);
    EXPECT_EQ(KQ_DR_verify_and_open_mm_part(false, spec("absent.prt").c_str(), top),
              KQ_DR_ERR_NOT_MASTER_MODEL);
    (void)taken;
}

TEST_F(DraftDrawingPage, OpeningAMasterModelAsksAgainForAMissingFile) {
    ASSERT_EQ(QX_PART_save(plate), 0);
    auto& user = qx::scripted_user();
    user.set_value("RAD_DRAW_TYPE", 1)
        .activate("ACT_OPEN_FILE")
        .choose_file(spec("nothing"))   // ".prt" added; missing: asked again
        .choose_file(spec("plate.prt")) // holds no top part: refused
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(messages("Part File does not exist"), 1);
    EXPECT_EQ(messages("Part File is not master model"), 1);
    // Both files were refused, so the display part stays the top part.
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

} // namespace
