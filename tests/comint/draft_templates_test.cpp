// Drawing templates: folders and names, size tags, the proposed template, the drawing page's list,
// reading a template (sheets, preferences, attributes) and sheet names.
#include "draft_template_fixture.h"

#include "drawing/drafting_internal.h"
#include "qx/undo.h"

#include <cstring>
#include <fstream>

using namespace draft_test;

// Declared here with C linkage so the dialog table further down can call the drawing page's units
// radio callback directly.
extern "C" int KQ_DR_DRAW_rad_temp_cb(int dialog_id, KQ_DR_draw_p_t draw);

namespace {

// The cases show how a sheet name is stepped on: a trailing number goes up by one and is written
// without leading zeros ("Sheet001" gives "Sheet2"), and a name without digits gets "1" added. A
// name whose non-digit prefix is shorter than two characters comes back unchanged, as do the empty
// name and "9". The 21-digit case carries past any machine integer, so the number is stepped as
// decimal text.
TEST(DraftSheetNames, Increment) {
    struct Case {
        const char* name;
        const char* next;
    } cases[] = {{"SHEET", "SHEET1"},
                 {"SHEET1", "SHEET2"},
                 {"Sheet09", "Sheet10"},
                 {"SHEET99", "SHEET100"},
                 {"Sheet001", "Sheet2"},
                 {"A5", "A5"},
                 {"12", "12"},
                 {"", ""},
                 {"9", "9"},
                 {"A", "A"},
                 {"AB", "AB1"},
                 {"X99", "X99"},
                 {"XY99999999999999999999", "XY100000000000000000000"}};
    for (const Case& c : cases) {
        // Filled with junk first, so a name that comes back unchanged proves the output was
        // actually written rather than left alone.
        char next[KQ_DR_NAME_BUFSIZE] = "stale";
        EXPECT_EQ(KQ_DR_increment_number_in_drawing_name(c.name, next), 0);
        EXPECT_STREQ(next, c.next) << c.name;
    }
}

// Size tags in a template's name map to a sheet's width and height. Units 1 reads millimetre sizes
// and units 2 inch sizes; any other units finds nothing. When a name carries two tags, the tag
// found first in the size table wins.
TEST(DraftSheetSizes, TagsInTableOrder) {
    struct Case {
        int units;
        const char* name;
        bool found;
        double width, height;
    } cases[] = {
        {1, "mold_assy_a0_.prt", true, 1189, 841},
        {1, "x_a4_.prt", true, 297, 210},
        {1, "x_a2__a0_.prt", true, 1189, 841}, // the table's order decides, not the name's
        {1, "x_b_.prt", false, 0, 0},
        {2, "x_b_.prt", true, 17, 11},
        {2, "x_j__a_.prt", true, 11, 8.5},
        {2, "x_h_.prt", true, 44, 28},
        {2, "x_a0_.prt", false, 0, 0},
        {3, "x_a0_.prt", false, 0, 0},
    };
    // An unmatched name must leave both outputs at the zero they start with.
    for (const Case& c : cases) {
        double w = 0, h = 0;
        EXPECT_EQ(kq_dr_template_size_of_name(c.units, c.name, &w, &h), c.found) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
}

// The shared fixture's template tree is enough here; nothing more is set up.
class DraftTemplates : public DraftTemplateTest {};

TEST_F(DraftTemplates, FolderListingAndFullPaths) {
    int count = 0;
    char** names = nullptr;
    ASSERT_EQ(KQ_DR_get_template_part_names("metric", "assembly_drawing", &count, &names), 0);
    EXPECT_EQ(count, 0); // an empty folder: no names
    EXPECT_EQ(names, nullptr);
    // A null units folder is still answered with success; count and names are not checked for it.
    EXPECT_EQ(KQ_DR_get_template_part_names(nullptr, "assembly_drawing", &count, &names), 0);

    // 650 templates are read whole, in the listing's order; other files are not templates.
    const auto metric = tree / "drafting" / "assembly_drawing" / "metric";
    // 650 files check that a long folder is read to its end and keeps the listing's order.
    for (int i = 0; i < 650; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "t%03d_a3_.prt", i);
        std::ofstream(metric / file) << "{}";
    }
    // Only ".prt" files count as templates, so this text file must not raise the count above 650.
    std::ofstream(metric / "readme.txt") << "not a template";
    ASSERT_EQ(KQ_DR_get_template_part_names("metric", "assembly_drawing", &count, &names), 0);
    ASSERT_EQ(count, 650);
    EXPECT_STREQ(names[0], "t000_a3_.prt");
    EXPECT_STREQ(names[649], "t649_a3_.prt");
    QX_free_string_array(count, names);
    // Every folder scan opened for the listing must have been closed again, on success here and on
    // failure below.
    EXPECT_EQ(QX_TEST_ask_open_scans(), 0);

    // A missing folder is the listing's failure.
    count = 0;
    names = nullptr;
    // No component_drawing folder was made, so the listing has to fail.
    EXPECT_NE(KQ_DR_get_template_part_names("metric", "component_drawing", &count, &names), 0);
    EXPECT_EQ(QX_TEST_ask_open_scans(), 0);

    // The same file name in both units folders: the lookup must pick the English one.
    std::ofstream(tree / "drafting" / "assembly_drawing" / "english" / "both_b_.prt") << "{}";
    std::ofstream(metric / "both_b_.prt") << "{}";
    char path[KQ_DR_FILE_BUFSIZE];
    ASSERT_EQ(KQ_DR_get_full_path_name("both_b_.prt", "assembly_drawing", path), 0);
    EXPECT_NE(std::string(path).find("english"), std::string::npos); // english first
    // A name given without ".prt" is found with the extension added.
    ASSERT_EQ(KQ_DR_get_full_path_name("t001_a3_", "assembly_drawing", path), 0);
    EXPECT_NE(std::string(path).find("metric"), std::string::npos);
    EXPECT_NE(std::string(path).find("t001_a3_.prt"), std::string::npos);
    EXPECT_EQ(KQ_DR_get_full_path_name("nothing.prt", "assembly_drawing", path), KQ_DR_ERR_NO_TEMPLATE);
}

TEST_F(DraftTemplates, ProposedTemplateIsTheSmallestThatFits) {
    build_project();
    KQ_DR_draw_template_t t{};
    // Listed by name, the large sheets first.
    const char* names[] = {"a_big_a1_.prt", "b_a0_.prt", "c_small_a3_.prt", "d_untagged.prt",
                           "e_also_a0_.prt"};
    // Five metric names, but the untagged one is skipped, so four sizes come back.
    t.metric_names = const_cast<char**>(names);
    t.metric_count = 5;
    const char* english[] = {"x_e_.prt", "y_c_.prt", "z_b_.prt"};
    t.english_names = const_cast<char**>(english);
    t.english_count = 3;

    int count = 0;
    char fallback[KQ_DR_NAME_BUFSIZE] = "";
    KQ_DR_sheet_size_t* sizes = nullptr;
    ASSERT_EQ(kq_dr_template_sizes(1, &t, &count, fallback, &sizes), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(fallback, "e_also_a0_.prt"); // the last A0
    EXPECT_EQ(sizes[0].width, 841);
    EXPECT_STREQ(sizes[0].template_name, "a_big_a1_.prt");
    QX_free(sizes);
    // Units 3 matches no tag, so the size list is empty.
    ASSERT_EQ(kq_dr_template_sizes(3, &t, &count, fallback, &sizes), 0);
    EXPECT_EQ(count, 0);

    // Needed sheet: 2 x 1.3 x width by 2 x height of the assembly's box (a millimetre part), in
    // inches for the English sheets.
    struct Case {
        double x, y;
        const char *metric, *english;
    } cases[] = {
        {100, 100, "c_small_a3_.prt", "z_b_.prt"}, // 260 x 200 mm (10.2 x 7.9 in): A3 and B
        {200, 100, "a_big_a1_.prt", "y_c_.prt"},   // 520 x 200 mm (20.5 x 7.9 in): A1 and C
        {500, 100, "e_also_a0_.prt", "x_e_.prt"},  // 1300 x 200 mm (51.2 x 7.9 in): none, the largest
    };
    for (const Case& c : cases) {
        tag_t part = make("block_" + std::to_string(int(c.x)) + ".prt");
        // The ZB_TOP mark is removed at the end of each case, so only one block part carries it at
        // a time.
        QX_ATTR_assign_string(part, "ZB_TOP", "1");
        add_block(part, c.x, c.y, 10);
        char name[KQ_DR_FILE_BUFSIZE] = "";
        // The same part is tried with metric units (1) and English units (2); each must propose a
        // template from its own list.
        ASSERT_EQ(kq_dr_choose_default_template(1, part, &t, name), 0);
        EXPECT_STREQ(name, c.metric) << c.x;
        ASSERT_EQ(kq_dr_choose_default_template(2, part, &t, name), 0);
        EXPECT_STREQ(name, c.english) << c.x;
        QX_ATTR_delete(part, QX_ATTR_any, "ZB_TOP");
    }

    // No template with a tag: the name keeps what it had; so it does when the assembly has no box.
    KQ_DR_draw_template_t none{};
    char name[KQ_DR_FILE_BUFSIZE] = "kept";
    tag_t part = make("tagless.prt");
    add_block(part, 10, 10, 10);
    // An empty template set proposes nothing, and the caller's name is left as it was.
    ASSERT_EQ(kq_dr_choose_default_template(1, part, &none, name), 0);
    EXPECT_STREQ(name, "kept");
    // The top part has no solid of its own, so the box cannot be measured; the error is returned
    // and the name stays "kept".
    EXPECT_EQ(kq_dr_choose_default_template(1, top, &t, name), QX_MODL_ERR_NO_GEOMETRY);
    EXPECT_STREQ(name, "kept");
}

TEST_F(DraftTemplates, DrawingPageListFollowsTheUnits) {
    for (const char* file : {"mold_assy_a0_.prt", "mold_assy_a2_.prt"})
        write_template({file});
    for (const char* file : {"mold_assy_b_.prt", "mold_assy_e_.prt"}) {
        TemplateSpec spec{file};
        spec.units_folder = "english";
        write_template(spec);
    }
    build_project();
    add_block(plate, 100, 80, 20);
    KQ_DR_draw_t draw;
    kq_dr_draw_init(&draw);
    auto& user = qx::scripted_user();
    // The scripted user checks the page once it is built, switches the units radio to English,
    // checks the page again and cancels.
    user.check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("TEMP_LIST"),
                          (std::vector<std::string>{"mold_assy_a0_.prt", "mold_assy_a2_.prt"}));
                EXPECT_EQ(d.integer("RAD_TEMP_UNITS"), 1);
                // A 100 x 80 assembly needs 260 x 160: A2 is the smallest sheet listed that holds it.
                EXPECT_EQ(d.selected("TEMP_LIST"), (std::vector<int>{1}));
            },
            "metric")
        .set_value("RAD_TEMP_UNITS", 0)
        .check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("TEMP_LIST"),
                          (std::vector<std::string>{"mold_assy_b_.prt", "mold_assy_e_.prt"}));
                // The proposal follows the units: B (17 x 11 in) holds 10.2 x 6.3 in.
                EXPECT_EQ(d.selected("TEMP_LIST"), (std::vector<int>{0}));
            },
            "english")
        .press_cancel();
    // Kept in a static so the lambdas in the table need no capture and can convert to plain
    // function pointers.
    static KQ_DR_draw_p_t s_draw = nullptr;
    s_draw = &draw;
    // Building the dialog fills the template list, and changing the units radio refills it; the
    // last entry ends the table.
    static QX_STYLER_callback_info_t table[] = {{QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
                                                 [](int d, void*, QX_STYLER_item_value_type_p_t) {
                                                     return kq_dr_draw_fill_templates(d, s_draw) == 0 ? 0 : 1;
                                                 }},
                                                {"RAD_TEMP_UNITS", QX_STYLER_VALUE_CHANGED_REASON, 0,
                                                 [](int d, void*, QX_STYLER_item_value_type_p_t) {
                                                     return KQ_DR_DRAW_rad_temp_cb(d, s_draw) == 0 ? 0 : 1;
                                                 }},
                                                {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    // The 3 passed here is the table's length, its end entry included.
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 3, &draw, &response), 0);
    // Cancelling still leaves the last proposal, the English B sheet, as the template path, and it
    // is a bare name rather than a full path.
    EXPECT_STREQ(draw.template_info.template_path, "mold_assy_b_.prt"); // the English proposal last
    EXPECT_EQ(draw.template_info.english_count, 2);
    kq_dr_draw_free(&draw);
}

TEST_F(DraftTemplates, ReadingATemplateCopiesPlainAttributesAndPreferences) {
    TemplateSpec spec{"three_a2_.prt"};
    spec.sheets = {"S1", "S2", "S3"};
    // Titles starting with KQ_, ZB_ or SVX_ must not be copied, and DESIGNER already exists on the
    // top part.
    spec.attributes = {{"CUSTOMER", "ACME"}, {"KQ_DRAWING", "1"},   {"ZB_FLAG", "1"},
                       {"SVX_X", "1"},       {"PROJECT_NO", "T-1"}, {"DESIGNER", "template"}};
    // The one mark value shows up in both the lettering and the dimension preferences below.
    spec.lettering_mark = 77;
    write_template(spec);
    build_project();
    ASSERT_EQ(QX_ATTR_assign_string(top, "DESIGNER", "mine"), 0);

    KQ_DR_draw_t draw;
    kq_dr_draw_init(&draw);
    ASSERT_EQ(KQ_DR_get_full_path_name("three_a2_.prt", "assembly_drawing", draw.template_info.template_path),
              0);
    tag_t tmpl = NULL_TAG;
    int n = 0;
    QX_DRAW_info_t* sheets = nullptr;
    // Passing true asks for the template's attributes and preferences to be copied to the work
    // part.
    ASSERT_EQ(kq_dr_read_template_sheets(true, &draw, &tmpl, &n, &sheets), 0);
    EXPECT_NE(tmpl, NULL_TAG);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(sheets[2].custom_size[1], 594);
    EXPECT_EQ(sheets[0].units, QX_PART_UNITS_MM);
    QX_free(sheets);
    // Reading the template opens its part, so the work part must be set back to top afterwards.
    EXPECT_EQ(CONTEXT_ask_work_part(), top); // the work part came back
    EXPECT_EQ(bom_test::attribute(top, "CUSTOMER"), "ACME");
    EXPECT_EQ(bom_test::attribute(top, "PROJECT_NO"), "T-1");
    EXPECT_EQ(bom_test::attribute(top, "DESIGNER"), "mine"); // kept
    for (const char* title : {"KQ_DRAWING", "ZB_FLAG", "SVX_X"})
        EXPECT_EQ(bom_test::attribute(top, title), "<none>");
    EXPECT_EQ(preference(top, QX_DRF_PREF_LETTERING), 77);
    EXPECT_EQ(preference(top, QX_DRF_PREF_DIMENSIONS), 77);
    EXPECT_EQ(preference(top, QX_DRF_PREF_UNITS_FORMAT), 1); // millimetre sheets

    // Without copying, the attributes stay as they are (the template part is already loaded).
    tag_t plain = make("plain.prt");
    // Passing false copies no attributes: CUSTOMER stays missing on the new part.
    ASSERT_EQ(kq_dr_read_template_sheets(false, &draw, &tmpl, &n, &sheets), 0);
    QX_free(sheets);
    EXPECT_EQ(bom_test::attribute(plain, "CUSTOMER"), "<none>");
    // The lettering preference still reads 77 on the new part even without copying.
    EXPECT_EQ(preference(plain, QX_DRF_PREF_LETTERING), 77);
    kq_dr_draw_free(&draw);

    // A template that cannot be read stops at once.
    KQ_DR_draw_t missing;
    kq_dr_draw_init(&missing);
    // A path to a file that does not exist makes the read fail at once, and the sheet array stays
    // null.
    std::strcpy(missing.template_info.template_path, (tree / "nothing.prt").string().c_str());
    EXPECT_NE(kq_dr_read_template_sheets(true, &missing, &tmpl, &n, &sheets), 0);
    EXPECT_EQ(sheets, nullptr);
}

TEST_F(DraftTemplates, ViewNamesAndViewRecordsOfATemplate) {
    TemplateSpec spec{"views_a2_.prt"};
    spec.views = {{"CORE", "TOP", 150, 200}, {"CAVITY", "TOP", 450, 200}, {"FRONTSECTION", "FRONT", 150, 80}};
    write_template(spec);
    build_project();
    char path[KQ_DR_FILE_BUFSIZE];
    ASSERT_EQ(KQ_DR_get_full_path_name("views_a2_.prt", "assembly_drawing", path), 0);
    int count = 0;
    char** names = nullptr;
    // The names come back upper case, in the template's order.
    ASSERT_EQ(KQ_DR_ask_view_names_in_template(path, &count, &names), 0);
    EXPECT_EQ(string_array(count, names), (std::vector<std::string>{"CORE", "CAVITY", "FRONTSECTION"}));
    QX_free_string_array(count, names);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    tag_t tmpl = NULL_TAG;
    PART_ask_part_of_filename(path, &tmpl);
    // Asking for the view names leaves the template part loaded, so its tag can be looked up by
    // file name.
    ASSERT_NE(tmpl, NULL_TAG); // stays loaded
    int n_drawings = 0;
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(tmpl, &n_drawings, &drawings), 0);
    KQ_DR_draw_template_t t{};
    // The view tags of the template's first drawing become the template's views.
    ASSERT_EQ(QX_DRAW_ask_views(drawings[0], &t.view_count, &t.view_tags), 0);
    QX_free(drawings);
    // With false, each record holds the lower-cased view name with the part after "@" removed, the
    // view's place on the sheet, and a scale of 1 for these views.
    ASSERT_EQ(KQ_DR_get_view_info(false, &t), 0);
    EXPECT_STREQ(t.views[0].view_name, "core");
    EXPECT_STREQ(t.views[2].view_name, "frontsection");
    EXPECT_EQ(t.views[1].ref_point[0], 450);
    EXPECT_EQ(t.views[1].ref_point[1], 200);
    EXPECT_EQ(t.views[1].scale, 1);
    // With true the "@" suffix is kept, still lower case; the records from the first call are
    // freed before new ones are made.
    ASSERT_EQ(KQ_DR_get_view_info(true, &t), 0); // again: the old records are freed
    EXPECT_EQ(std::string(t.views[0].view_name).rfind("core@", 0), 0u);
    // The caller owns both arrays and frees them.
    QX_free(t.views);
    QX_free(t.view_tags);
}

} // namespace
