// The component drawing dialog driven as a user would: choosing components (list, filters by type,
// drawing and colour, graphics picks), the two steps, drawings made inside a component's part or
// in a drawing file per component, a file chosen in the file box, the template applied again, a
// drawing opened, and every host call of a creation failing in turn.
#include "draft_template_fixture.h"

#include "drawing/drafting_internal.h"
#include "ortzcomint/drafting.h"
#include "qx/attributes.h"
#include "qx/layers.h"
#include "qx/testing.h"
#include "qx/transcript.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace draft_test;
using bom_test::count_entries;

extern "C" int KQ_DR_UI_ask_template_name(tag_t part, bool* found, tag_t* group, char* name);

namespace {

using Names = std::vector<std::string>;

class ComponentDrawingDialog : public DraftTemplateTest {
protected:
    void SetUp() override {
        DraftTemplateTest::SetUp();
        prepare();
    }
    void TearDown() override {
        kq_dr_comp_draw_free(&comp);
        DraftTemplateTest::TearDown();
    }

    // The project (plate and pin with blocks), two metric component templates, a fresh record.
    void prepare() {
        build_project();
        add_block(plate, 100, 60, 20);
        add_block(pin, 6, 6, 80);
        for (const char* file : {"comp_a3_.prt", "comp_a4_.prt"}) {
            TemplateSpec t(file);
            t.kind = "component_drawing";
            t.views = {{"TOP", "TOP", 120, 200}, {"FRONT", "FRONT", 120, 80}};
            t.notes = {{"TITLE", "COMPONENT", 400, 20}};
            write_template(t);
        }
        comp = KQ_DR_comp_draw_t{};
        ASSERT_EQ(QX_LIST_create(&comp.chosen), 0);
    }

    int run() {
        int response = 2;
        const int rc = KQ_DR_UI_create_comp_draw_dlg(&response, &comp);
        EXPECT_EQ(qx::scripted_user().report(), "");
        return rc;
    }

    static int drawing_count(tag_t part) {
        int n = 0;
        tag_t* drawings = nullptr;
        QX_DRAW_ask_drawings(part, &n, &drawings);
        QX_free(drawings);
        return n;
    }

    static Names drawing_names(tag_t part) {
        int n = 0;
        tag_t* drawings = nullptr;
        QX_DRAW_ask_drawings(part, &n, &drawings);
        Names names;
        for (int i = 0; i < n; ++i) {
            char name[QX_NAME_BUFSIZE] = "";
            QX_OBJ_ask_name(drawings[i], name);
            names.emplace_back(name);
        }
        QX_free(drawings);
        return names;
    }

    static int view_count(tag_t part, int index = 0) {
        int n = 0, n_views = 0;
        tag_t *drawings = nullptr, *views = nullptr;
        QX_DRAW_ask_drawings(part, &n, &drawings);
        if (index < n) QX_DRAW_ask_views(drawings[index], &n_views, &views);
        QX_free(drawings);
        QX_free(views);
        return n_views;
    }

    tag_t occurrence(tag_t part) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(top, part, &n, &occs);
        const tag_t first = n > 0 ? occs[0] : NULL_TAG;
        QX_free(occs);
        return first;
    }

    KQ_DR_comp_draw_t comp{};
};

} // namespace

TEST_F(ComponentDrawingDialog, StepsAndADrawingInsideTheComponent) {
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.file(), "kq_dr_ui_comp_draw.dlg");
            EXPECT_EQ(d.entries("MLT_COMP_LIST"), (Names{"plate", "pin", "ejector_sub", "screw"}));
            // Step 1 is out of reach until a component is chosen.
            EXPECT_FALSE(d.sensitive("RAD_SEL_STEPS", 1));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_FALSE(d.visible("RC_BEG_15"));
            EXPECT_FALSE(d.visible("BLO_ACTIONS"));
            EXPECT_TRUE(d.visible("MLT_COMP_LIST"));
        })
        .select_entries("MLT_COMP_LIST", {0, 1})
        .check([&](const qx::DialogView& d) {
            EXPECT_TRUE(d.sensitive("RAD_SEL_STEPS", 1));
            EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            // The plate and both occurrences of the pin.
            EXPECT_EQ(d.selection().size(), 3u);
        })
        .press_ok()
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_SEL_STEPS"), 1);
            EXPECT_TRUE(d.visible("RC_BEG_15"));
            EXPECT_FALSE(d.visible("MLT_COMP_LIST"));
            EXPECT_EQ(d.entries("OPT_CNAMES"), (Names{"plate", "pin"}));
            EXPECT_EQ(d.entries("OPT_DFILE"), (Names{"plate_dwg", "Self Contained", "Specify File.."}));
            EXPECT_EQ(d.entries("OPT_DNAME"), (Names{"Create New"}));
            EXPECT_EQ(d.text("STR_NDNAME"), "mold_draw1");
            EXPECT_EQ(d.entries("OPT_TNAMES"), (Names{"comp_a3_.prt", "comp_a4_.prt"}));
            EXPECT_EQ(d.text("MLST_VIEWS"), "TOP|FRONT");
            EXPECT_TRUE(d.sensitive("BLO_ACTIONS", 0));
            EXPECT_TRUE(d.sensitive("BLO_ACTIONS", 1));
            EXPECT_FALSE(d.sensitive("BLO_ACTIONS", 2));
            EXPECT_FALSE(d.sensitive("BLO_ACTIONS", 3));
        })
        // Unchoosing the pin in the graphics window leaves the plate.
        .pick({occurrence(pin)}, 0, {}, true)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_SEL_STEPS"), 1);
            EXPECT_EQ(d.entries("OPT_CNAMES"), (Names{"plate"}));
            EXPECT_EQ(d.selection(), (std::vector<unsigned int>{occurrence(plate)}));
        })
        .choose_text("OPT_DFILE", "Self Contained")
        .select_entries("MLST_VIEWS", {0})
        .activate("BLO_ACTIONS", 0)
        .check([](const qx::DialogView& d) {
            // The plate's own part now holds the drawing; the next name is proposed.
            EXPECT_EQ(d.text("OPT_DFILE"), "Self Contained");
            EXPECT_EQ(d.entries("OPT_DNAME"), (Names{"Create New", "mold_draw1"}));
            EXPECT_EQ(d.text("STR_NDNAME"), "mold_draw2");
            EXPECT_TRUE(d.selection().empty());
        })
        .press_cancel();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(drawing_names(plate), (Names{"mold_draw1"}));
    EXPECT_EQ(view_count(plate), 1); // only the view left chosen
    EXPECT_EQ(bom_test::attribute(plate, "MASTER MODEL FILE NAME"), "");
    // Cancel shows the project's top part again.
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

TEST_F(ComponentDrawingDialog, EveryChosenComponentGetsItsOwnDrawingFile) {
    // A stored drawing file name is a plain name of the project folder, whatever folder it names.
    QX_ATTR_assign_string(pin, "MASTER MODEL FILE NAME", "..\\elsewhere\\pin_sheets");
    auto& user = qx::scripted_user();
    user.activate("ACT_SEL_ALL")
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.text("MLT_COMP_LIST"), "plate|pin|ejector_sub|screw");
        })
        // All but the selected: with everything selected nothing is left; with pin and screw
        // selected, plate and ejector_sub are chosen.
        .select_entries("MLT_COMP_LIST", {1, 3})
        .activate("ACT_ALL_BUT_SEL")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.text("MLT_COMP_LIST"), "plate|ejector_sub"); })
        .select_entries("MLT_COMP_LIST", {0, 1})
        .press_ok()
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_CNAMES"), (Names{"plate", "pin"}));
            EXPECT_EQ(d.text("OPT_DFILE"), "plate_dwg");
        })
        .activate("BLO_ACTIONS", 1)
        .set_value("TGL_KPOPEN", 1)
        .press_ok();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::StatusLine, "Creating Drawing (2/2)"));
    tag_t plate_dwg = NULL_TAG, pin_dwg = NULL_TAG;
    PART_ask_part_of_filename(spec("plate_dwg.prt").c_str(), &plate_dwg);
    PART_ask_part_of_filename(spec("pin_sheets.prt").c_str(), &pin_dwg);
    ASSERT_NE(plate_dwg, NULL_TAG);
    ASSERT_NE(pin_dwg, NULL_TAG);
    EXPECT_EQ(drawing_names(plate_dwg), (Names{"mold_draw1"}));
    // The second component's first drawing in its own file: named from that file's drawings.
    EXPECT_EQ(drawing_names(pin_dwg), (Names{"mold_draw1"}));
    EXPECT_EQ(drawing_count(plate), 0);
    EXPECT_EQ(bom_test::attribute(plate, "MASTER MODEL FILE NAME"), "plate_dwg");
    EXPECT_EQ(bom_test::attribute(pin, "MASTER MODEL FILE NAME"), "pin_sheets");
    // Kept open: the last drawing part stays displayed.
    EXPECT_EQ(QX_PART_ask_display_part(), pin_dwg);
}

TEST_F(ComponentDrawingDialog, FiltersByTypeDrawingAndColour) {
    QX_ATTR_assign_string(plate, "KQ_COMPONENT_NAME", "PLATE");
    QX_ATTR_assign_string(pin, "KQ_COMPONENT_NAME", "EJECTOR_PIN");
    QX_DEFAULTS_set_value("KQ_Drawing_ComponentTypes1", "PLATE,EJECTOR_PIN");
    // The pin's drawing lives in its drawing file; the components after it are counted in their
    // own drawing parts, not in the pin's.
    ASSERT_EQ(PART_set_displayed_part(pin), 0);
    char name[KQ_DR_NAME_BUFSIZE] = "D1";
    char path[KQ_DR_FILE_BUFSIZE] = "";
    ASSERT_EQ(KQ_DR_get_full_path_name("comp_a4_.prt", "component_drawing", path), 0);
    ASSERT_EQ(KQ_DR_create_drawing(pin, "pin_dwg", name, path, nullptr), 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    int body_colour = 0;
    {
        tag_t body = NULL_TAG;
        ASSERT_EQ(QX_OBJ_cycle_objs_in_part(pin, 70, &body), 0);
        ASSERT_EQ(QX_OBJ_set_color(body, 186), 0);
        tag_t plate_body = NULL_TAG;
        QX_OBJ_cycle_objs_in_part(plate, 70, &plate_body);
        QX_OBJ_disp_props_t props{};
        QX_OBJ_ask_display_properties(plate_body, &props);
        body_colour = props.color;
    }
    ASSERT_NE(body_colour, 186);

    auto& user = qx::scripted_user();
    user.activate("ACT_TYPE")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.file(), "kq_dr_ui_type_sel.dlg"); })
        .set_from_text("MLST_TYPES", "EJECTOR_PIN")
        .press_ok()
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_COMP_LIST"), (Names{"pin"})); })
        // The type dialog cancelled: the list stays.
        .activate("ACT_TYPE")
        .press_cancel()
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_COMP_LIST"), (Names{"pin"})); })
        .activate("ACT_DRAW")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_COMP_LIST"), (Names{"pin"})); })
        .set_value("CTOL_COLOR", 186)
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_COMP_LIST"), (Names{"pin"})); })
        .set_value("CTOL_COLOR", body_colour)
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_COMP_LIST"), (Names{"plate"})); })
        .set_value("CTOL_COLOR", 3)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.entries("MLT_COMP_LIST").empty()); })
        .activate("ACT_RESET")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_COMP_LIST").size(), 4u); })
        // A pick outside the shown components is filtered out; a shown one is chosen.
        .activate("ACT_DRAW")
        .pick({occurrence(plate)})
        .check([](const qx::DialogView& d) {
            EXPECT_TRUE(d.selection().empty());
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
        })
        .pick({occurrence(pin)})
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.text("MLT_COMP_LIST"), "pin");
            // Both occurrences of the pin's part are selected.
            EXPECT_EQ(d.selection().size(), 2u);
            EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
        })
        // Unchoosing the last chosen component at step 1 goes back to step 0.
        .press_ok()
        .pick({occurrence(pin)}, 0, {}, true)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_SEL_STEPS"), 0);
            EXPECT_TRUE(d.visible("MLT_COMP_LIST"));
            EXPECT_FALSE(d.visible("BLO_ACTIONS"));
            EXPECT_EQ(d.text("MLT_COMP_LIST"), "");
            EXPECT_FALSE(d.sensitive("RAD_SEL_STEPS", 1));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_TRUE(d.selection().empty());
        })
        .press_cancel();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(comp.chosen, nullptr);
    EXPECT_EQ(comp.view_info.vis_type_count, 1);
}

TEST_F(ComponentDrawingDialog, SpecifiedFileTemplateAgainAndOpen) {
    // An existing part that does not hold the plate is refused and the box opens again; a new file
    // is taken. The template is then applied again to the plate's drawing, and the drawing opened.
    tag_t other = make("other.prt");
    ASSERT_EQ(QX_PART_save(other), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    auto& user = qx::scripted_user();
    user.choose_text("MLT_COMP_LIST", "plate")
        .press_ok()
        .choose_text("OPT_DFILE", "Specify File..")
        .answer_response(3) // the file box left: nothing changes
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("OPT_DFILE").size(), 3u); })
        .choose_text("OPT_DFILE", "Specify File..")
        .choose_file(spec("other.prt"))
        .choose_file(spec("plate_sheets"))
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_DFILE"),
                      (Names{"plate_sheets", "plate_dwg", "Self Contained", "Specify File.."}));
            EXPECT_EQ(d.text("OPT_DFILE"), "plate_sheets");
        })
        .activate("BLO_ACTIONS", 0)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_DFILE"), (Names{"plate_sheets", "Self Contained", "Specify File.."}));
            EXPECT_EQ(d.entries("OPT_DNAME"), (Names{"Create New", "mold_draw1"}));
        })
        .choose_text("OPT_DNAME", "mold_draw1")
        .check([](const qx::DialogView& d) {
            EXPECT_FALSE(d.sensitive("STR_NDNAME"));
            EXPECT_FALSE(d.sensitive("BLO_ACTIONS", 0));
            EXPECT_TRUE(d.sensitive("BLO_ACTIONS", 2));
            EXPECT_TRUE(d.sensitive("BLO_ACTIONS", 3));
        })
        .choose_text("OPT_TNAMES", "comp_a4_.prt")
        .activate("BLO_ACTIONS", 2)
        .activate("BLO_ACTIONS", 3)
        .set_value("TGL_KPOPEN", 1)
        .press_ok();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(qx::transcript_has_text("Part File is not master model"));
    // The box left says nothing: no error a drafter cannot read.
    EXPECT_FALSE(qx::transcript_has_text("Unknown error code"));
    EXPECT_EQ(bom_test::attribute(plate, "MASTER MODEL FILE NAME"), "plate_sheets");
    tag_t sheets = NULL_TAG;
    PART_ask_part_of_filename(spec("plate_sheets.prt").c_str(), &sheets);
    ASSERT_NE(sheets, NULL_TAG);
    EXPECT_EQ(QX_PART_ask_display_part(), sheets);
    bool found = false;
    tag_t group = NULL_TAG;
    char imported[KQ_DR_NAME_BUFSIZE] = "";
    ASSERT_EQ(KQ_DR_UI_ask_template_name(sheets, &found, &group, imported), 0);
    EXPECT_TRUE(found);
    EXPECT_STREQ(imported, "comp_a4_");
    tag_t drawing = NULL_TAG;
    QX_DRAW_ask_current_drawing(&drawing);
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(drawing, name);
    EXPECT_STREQ(name, "mold_draw1");
}

TEST_F(ComponentDrawingDialog, FailuresAreShownAndTheDialogStays) {
    // Create with the file box left on "Specify File..": there is no file to make the drawing in.
    auto& user = qx::scripted_user();
    user.choose_text("MLT_COMP_LIST", "pin")
        .press_ok()
        .choose_text("OPT_DFILE", "Specify File..")
        .answer_response(3)
        .activate("BLO_ACTIONS", 0)
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.integer("RAD_SEL_STEPS"), 1); })
        .press_cancel();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "Part File does not exist"), 1)
        << qx::transcript_text();
    EXPECT_FALSE(qx::transcript_has_text("Unknown error code"));
    EXPECT_EQ(drawing_count(pin), 0);
    // The die application: its own dialog file, and its own first drawing name.
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
    QX_APP_set_application_code(2);
    qx::set_environment_variable("STAMVEX_DIR", tree.string());
    user.check([](const qx::DialogView& d) { EXPECT_EQ(d.file(), "kq_dr_ui_comp_draw_svx.dlg"); })
        .choose_text("MLT_COMP_LIST", "pin")
        .press_ok()
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_NDNAME"), "die_draw1"); })
        .press_cancel();
    EXPECT_EQ(run(), 0);
    // Other application codes open nothing.
    qx::clear_transcript();
    QX_APP_set_application_code(3);
    int response = 0;
    EXPECT_EQ(KQ_DR_UI_create_comp_draw_dlg(&response, &comp), 0);
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "kq_dr_ui_comp_draw"));
}

TEST_F(ComponentDrawingDialog, EachHostCallOfACreationFailingInTurn) {
    bool finished = false;
    for (int n = 1; n < 3000 && !finished; ++n) {
        SCOPED_TRACE(n);
        kq_dr_comp_draw_free(&comp);
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        qx::scripted_user().clear();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        qx::set_environment_variable("CAVORA_DIR", tree.string());
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".prt") std::filesystem::remove(e.path());
        build_project();
        add_block(plate, 100, 60, 20);
        comp = KQ_DR_comp_draw_t{};
        ASSERT_EQ(QX_LIST_create(&comp.chosen), 0);
        bool reached = false;
        auto& user = qx::scripted_user();
        user.choose_text("MLT_COMP_LIST", "plate")
            .press_ok()
            .choose_text("OPT_DFILE", "Self Contained")
            .check([n](const qx::DialogView&) { QX_TEST_fail_nth_call(n, 1); })
            .activate("BLO_ACTIONS", 0)
            .check([&](const qx::DialogView&) {
                reached = QX_TEST_ask_call_count() < n;
                QX_TEST_fail_nth_call(0, 0);
                QX_TEST_clear_failures();
            })
            .press_cancel();
        int response = 2;
        KQ_DR_UI_create_comp_draw_dlg(&response, &comp);
        qx::scripted_user().clear();
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
        if (reached) {
            EXPECT_EQ(drawing_count(plate), 1);
            finished = true;
        } else if (count_entries(qx::TranscriptKind::MessageBox, "") == 0 && drawing_count(plate) > 0) {
            // A failure that was not shown left a whole drawing.
            EXPECT_EQ(view_count(plate), 2) << qx::transcript_text();
        }
        kq_dr_comp_draw_free(&comp);
        EXPECT_EQ(QX_TEST_ask_live_lists(), 0);
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
    }
    EXPECT_TRUE(finished);
}

// The view-selection dialog on a component template: it offers the template's views, all chosen;
// the drafter keeps FRONT only, and the drawing made with that selection shows FRONT alone. A
// template that is not found offers nothing and OK then chooses no view (every view is taken).
TEST_F(ComponentDrawingDialog, ViewSelectionDialogChoosesTheViewsOfTheDrawing) {
    KQ_DR_view_sel_t selection{};
    std::snprintf(selection.template_file, sizeof selection.template_file, "%s", "comp_a4_.prt");
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.file(), "kq_dr_ui_view_sel.dlg");
            EXPECT_EQ(d.entries("MLIST_VIEWS"), (Names{"TOP", "FRONT"}));
            EXPECT_EQ(d.text("MLIST_VIEWS"), "TOP|FRONT");
        })
        .select_entries("MLIST_VIEWS", {1})
        .press_ok();
    int response = 0;
    ASSERT_EQ(KQ_DR_UI_create_view_sel_dlg(&response, &selection), 0);
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(response, 2);
    ASSERT_EQ(selection.chosen_count, 1);
    EXPECT_STREQ(selection.chosen_names[0], "FRONT");

    char name[KQ_DR_NAME_BUFSIZE] = "CHOSEN";
    char path[KQ_DR_FILE_BUFSIZE] = "";
    ASSERT_EQ(KQ_DR_get_full_path_name("comp_a4_.prt", "component_drawing", path), 0);
    ASSERT_EQ(KQ_DR_create_drawing(plate, "", name, path, &selection), 0);
    int n = 0, n_views = 0;
    tag_t *drawings = nullptr, *views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(plate, &n, &drawings), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(QX_DRAW_ask_views(drawings[0], &n_views, &views), 0);
    ASSERT_EQ(n_views, 1);
    char view[QX_NAME_BUFSIZE] = "";
    QX_VIEW_ask_name(views[0], view);
    EXPECT_EQ(std::string(view).substr(0, std::string(view).find('@')), "FRONT");
    QX_free(drawings);
    QX_free(views);

    std::snprintf(selection.template_file, sizeof selection.template_file, "%s", "no_such_template.prt");
    user.check([](const qx::DialogView& d) { EXPECT_TRUE(d.entries("MLIST_VIEWS").empty()); }).press_ok();
    ASSERT_EQ(KQ_DR_UI_create_view_sel_dlg(&response, &selection), 0);
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(selection.chosen_count, 0);
    EXPECT_EQ(selection.chosen_names, nullptr);
}
