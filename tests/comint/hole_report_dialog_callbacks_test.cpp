// The hole report dialogs' callbacks as a drafter reaches them, each checked by what it leaves in
// the host or on the sheet: the description chooser with and without a work part, the note
// dialog's Apply, view list and drawing choice, the origin dialog's unpick, and the preferences
// dialog's Apply.
#include "hole_report_fixture.h"

#include "ortzcomint/drafting.h"
#include "qx/transcript.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace hole_test;

namespace {

class ReportDialogs : public ReportTest {
protected:
    void drafting_plate() {
        new_plate();
        drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
        drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "8");
        sheet();
        QX_APP_set_current_module(1);
        QX_DRAW_set_display_state(2);
        HOLE_REPORT_init_table_udo_class();
        HOLE_REPORT_init_hole_udo_class();
        HOLE_REPORT_init_note_udo_class();
    }
    static std::vector<std::string> descriptions() {
        int n = 0;
        QX_KQ_ask_num_hole_desc(&n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char name[133] = "", variable[133] = "";
            QX_KQ_ask_ith_hole_desc(i, name, variable);
            out.emplace_back(name);
        }
        return out;
    }
    static std::string name_of(tag_t object) {
        char name[QX_NAME_BUFSIZE] = "";
        QX_OBJ_ask_name(object, name);
        return name;
    }
    // The texts of the notes a note object ties to the report, sorted.
    static std::vector<std::string> note_texts(tag_t note_object) {
        std::vector<std::string> texts;
        QX_UDOBJ_all_data_t d{};
        if (UDOBJ_ask_udo_data(note_object, &d) != 0) return texts;
        for (int i = 2; i < d.num_links; ++i) {
            int n = 0;
            char** lines = nullptr;
            if (QX_DRF_ask_note_text(d.links[i].assoc_tag, &n, &lines) == 0 && n > 0)
                texts.emplace_back(lines[0]);
            QX_free_string_array(n, lines);
        }
        UDOBJ_free_udo_data(&d);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

} // namespace

// The chooser sets which descriptions the report texts carry: without a work part only the
// command's second form opens it; a report made afterwards shows the chosen ones; leaving the
// chooser keeps the choice.
TEST_F(ReportDialogs, DescriptionChooserSetsWhatReportsShow) {
    auto& user = qx::scripted_user();
    UI_KQ_HR_edit_desc_l();
    EXPECT_TRUE(qx::transcript_has_text("No active part"));
    EXPECT_FALSE(qx::transcript_has_text("Choose Attribute"));
    user.answer_lines({"Main Diameter", "Hole ID"});
    UI_KQ_HR_edit_desc_2();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Main Diameter", "Hole ID"}));

    drafting_plate();
    // The entry loads the shipped descriptions first; the chooser then drops the depths.
    user.answer_lines({"Hole ID", "Main Diameter", "Type", "Not a description"});
    KQ_HOLE_REPORT_entry("KQ_DR_HR_EDIT_DESC");
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Hole ID", "Main Diameter", "Type"}));
    user.answer_response(QX_STYLER_RESPONSE_CANCEL);
    UI_KQ_HR_edit_desc_l();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Hole ID", "Main Diameter", "Type"}));
    ASSERT_EQ(report(), 0);
    EXPECT_EQ(cell_of(note, 2, 0), "A <O>6.000 THROUGH HOLE");
    EXPECT_EQ(cell_of(note, 4, 0), "B <O>8.000 THROUGH HOLE-1");
}

// The note dialog: a section picked and a view chosen by name in the list make Apply available,
// Apply makes a note per hole and keeps the dialog; choosing another drawing opens it, lists its
// views and forgets the section and view.
TEST_F(ReportDialogs, NoteDialogApplyViewListAndDrawingChoice) {
    drafting_plate();
    ASSERT_EQ(report(), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    const tag_t sheet2 = new_drawing("SHEET2");
    tag_t front = 0, front_view = 0;
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("FRONT", &front), 0);
    const double at[2] = {150, 100};
    QX_DRAW_view_options_t options{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(sheet2, front, at, &options, &front_view), 0);
    ASSERT_EQ(uc6494("SHEET1"), 0);

    auto& user = qx::scripted_user();
    const std::string top_name = name_of(view), front_name = name_of(front_view);
    user.pick({section})
        .check([](const qx::DialogView& d) { EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 1)); })
        .choose_text("LST_VIEWS", top_name)
        .press_apply()
        .check([this](const qx::DialogView& d) {
            EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
            const std::vector<tag_t> made = udos_of("HOLE_REPORT_NOTE_UDO");
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(note_texts(made[0]), (std::vector<std::string>{"A-1/1", "B-1/1"}));
        })
        .choose_text("OPT_DRAW", "SHEET2")
        .check([front_name](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("LST_VIEWS"), std::vector<std::string>{front_name});
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
        })
        .press_cancel();
    UI_KQ_HR_note();
    EXPECT_EQ(user.report(), "");
    tag_t current = 0;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&current), 0);
    EXPECT_EQ(current, sheet2);
    EXPECT_EQ(udos_of("HOLE_REPORT_NOTE_UDO").size(), 1u);
}

// Deselecting the picked origin takes it back: OK and the view step are unavailable again and the
// origin list shows no choice, so OK makes no report.
TEST_F(ReportDialogs, OriginUnpickTakesTheOriginBack) {
    drafting_plate();
    auto& user = qx::scripted_user();
    user.pick({origin})
        .check([](const qx::DialogView& d) {
            EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_EQ(d.text("LST_ORDS"), "ORDINATE1");
        })
        .pick({origin}, 0, {}, true)
        .check([](const qx::DialogView& d) {
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_FALSE(d.sensitive("RAD_SEL_STEPS", 1));
            EXPECT_EQ(d.text("LST_ORDS"), "");
        })
        .press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u);
}

// Apply stores the preferences at once and keeps the dialog; a report made afterwards takes them.
TEST_F(ReportDialogs, PreferencesApplyStoresAndKeepsTheDialog) {
    drafting_plate();
    auto& user = qx::scripted_user();
    user.set_value("INT_HOLE_DEC", 1)
        .choose("OPT_CAT_ID", 1)
        .press_apply()
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("INT_CAT_DEC"), 1);
            KQ_HT_hole_prefs_t p{};
            ASSERT_EQ(KQ_HT_ask_prefs(&p), 0);
            EXPECT_EQ(p.hole_decimal_places, 1);
            EXPECT_EQ(p.category_decimal_places, 1);
            EXPECT_EQ(p.category_id_style, 1);
        })
        .press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_PREFS");
    EXPECT_EQ(user.report(), "");
    ASSERT_EQ(report(), 0);
    EXPECT_EQ(cell_of(note, 2, 0).substr(0, 8), "1 <O>6.0");
    EXPECT_EQ(cell_of(note, 3, 1), "20.0");
}
