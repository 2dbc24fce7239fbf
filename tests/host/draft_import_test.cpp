// Part import of a drawing template, and the part file's drafting section written and read back.
#include "draft/draft_file.h"
#include "draft_fixture.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

using namespace draft_test;

namespace {

// A template part with one sheet holding two title notes and an ID symbol.
tag_t make_template(const std::string& file) {
    tag_t work = qx::part_store().work_part, display = qx::part_store().display_part;
    tag_t tpl = test_support::new_part(file);
    qx::part_store().display_part = tpl;
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, note = 0, symbol = 0;
    EXPECT_EQ(QX_DRAW_create_drawing("A3", &a3, &sheet), 0);
    const char* title[] = {"MOLD TITLE"};
    const char* scale[] = {"SCALE 1:1", "UNITS MM"};
    const double at1[3] = {300, 20, 0}, at2[3] = {380, 20, 0};
    EXPECT_EQ(QX_DRF_create_note(1, title, at1, 0, &note), 0);
    qx::find_object(note)->name = "TITLE";
    EXPECT_EQ(QX_DRF_create_note(2, scale, at2, 0, &note), 0);
    EXPECT_EQ(QX_DRF_create_id_symbol(1, "1", "", at2, 0, 0, nullptr, nullptr, &symbol), 0);
    qx::part_store().work_part = work;
    qx::part_store().display_part = display;
    return tpl;
}

std::vector<std::string> note_lines(tag_t note) {
    int n = 0;
    char** lines = nullptr;
    EXPECT_EQ(QX_DRF_ask_note_text(note, &n, &lines), 0);
    std::vector<std::string> out(lines, lines + n);
    QX_free_string_array(n, lines);
    return out;
}

} // namespace

TEST_F(DraftTest, TemplateImportLeavesAGroupNamedAfterTheFile) {
    ortz::test::TempDir dir("draft_import");
    tag_t tpl = make_template("C:\\templates\\mold_a3_.prt");
    nlohmann::json file{{"sections", {{"drafting", drafting_section_of(tpl)}}}};
    std::string path = dir.write("assembly_drawing/mold_a3_.prt", file.dump()).string();

    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    QX_PART_import_modes_t modes{1, 1, 0, 0, false};
    const double origin[3] = {10, 5, 0};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t group = 0;
    ASSERT_EQ(QX_PART_import(path.c_str(), &modes, origin, identity, 1.0, &group), 0);
    EXPECT_EQ(object_name(group), "mold_a3_");
    EXPECT_EQ(qx::find_object(group)->type, 15);

    // The group holds the template's notes (and symbol), lying on the current drawing.
    int n = 0;
    tag_t* members = nullptr;
    ASSERT_EQ(QX_GROUP_ask_members(group, &n, &members), 0);
    std::vector<tag_t> list = take_tags(n, members);
    ASSERT_EQ(list.size(), 3u);
    int notes = 0;
    for (tag_t m : list) {
        tag_t on = 0;
        ASSERT_EQ(QX_KQ_ask_drawing_of_object(m, &on), 0);
        EXPECT_EQ(on, sheet);
        if (qx::find_object(m)->subtype == 1) ++notes;
    }
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(object_name(list[0]), "TITLE");
    EXPECT_EQ(note_lines(list[1]), (std::vector<std::string>{"SCALE 1:1", "UNITS MM"}));
    double at[3];
    ASSERT_EQ(QX_DRF_ask_note_origin(list[0], at), 0);
    EXPECT_DOUBLE_EQ(at[0], 310);
    EXPECT_DOUBLE_EQ(at[1], 25);

    // The group is found among the work part's groups; a later import of the loaded template
    // gives a second group of the same name.
    tag_t* groups = nullptr;
    ASSERT_EQ(QX_GROUP_ask_groups(asm_.top, &n, &groups), 0);
    EXPECT_EQ(take_tags(n, groups), std::vector<tag_t>{group});
    tag_t again = 0;
    ASSERT_EQ(QX_PART_import("C:\\templates\\mold_a3_.prt", &modes, nullptr, nullptr, 1.0, &again), 0);
    EXPECT_EQ(object_name(again), "mold_a3_");

    // Failures come back negated; nothing is left behind.
    EXPECT_EQ(QX_PART_import((dir / "missing.prt").string().c_str(), &modes, origin, identity, 1.0, &group),
              -QX_DRAFT_ERR_FILE);
    std::string broken =
        dir.write("broken.prt", R"({"sections": {"drafting": {"objects": [{"id": 1}]}}})").string();
    EXPECT_EQ(QX_PART_import(broken.c_str(), &modes, origin, identity, 1.0, &group), -QX_DRAFT_ERR_FILE);
    EXPECT_EQ(group, 0u);
    ASSERT_EQ(QX_GROUP_ask_groups(asm_.top, &n, &groups), 0);
    EXPECT_EQ(take_tags(n, groups).size(), 2u);
    QX_TEST_fail_call("QX_PART_import", 641002, 1, 0);
    EXPECT_EQ(QX_PART_import(path.c_str(), &modes, origin, identity, 1.0, &group), -641002);
}

// A template whose sheet carries a parts list standing on its title block: the import makes it the
// work part's parts list, its note at the imported place and listing the work part's components;
// a part that has a parts list keeps it.
TEST_F(DraftTest, TemplateImportBringsItsPartsListUnlessThePartHasOne) {
    ortz::test::TempDir dir("draft_import_plist");
    tag_t work = qx::part_store().work_part, display = qx::part_store().display_part;
    tag_t tpl = test_support::new_part("C:\\templates\\die_a3_.prt");
    qx::part_store().display_part = tpl;
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, plist = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("A3", &a3, &sheet), 0);
    const double on_block[3] = {290, 42, 0};
    ASSERT_EQ(QX_PLIST_create(tpl, on_block, &plist), 0);
    qx::part_store().work_part = work;
    qx::part_store().display_part = display;
    nlohmann::json file{{"sections", {{"drafting", drafting_section_of(tpl)}}}};
    std::string path = dir.write("assembly_drawing/die_a3_.prt", file.dump()).string();

    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    tag_t none = 0;
    ASSERT_EQ(QX_PLIST_ask_tag(asm_.top, &none), 0);
    ASSERT_EQ(none, 0u);
    QX_PART_import_modes_t modes{1, 1, 0, 0, false};
    const double origin[3] = {10, 5, 0};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t group = 0;
    ASSERT_EQ(QX_PART_import(path.c_str(), &modes, origin, identity, 1.0, &group), 0);
    tag_t imported = 0, note = 0;
    ASSERT_EQ(QX_PLIST_ask_tag(asm_.top, &imported), 0);
    ASSERT_NE(imported, 0u);
    ASSERT_EQ(QX_PLIST_ask_note(imported, &note), 0);
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_DOUBLE_EQ(params.origin[0], 300);
    EXPECT_DOUBLE_EQ(params.origin[1], 47);
    EXPECT_EQ(params.drawing, sheet);
    EXPECT_EQ(params.num_columns, 3);
    EXPECT_GT(params.num_rows, 1); // the heading and the work part's components

    // Imported again (a template replaced): the part keeps the parts list it has, where it stands.
    const double elsewhere[3] = {100, 100, 0};
    ASSERT_EQ(QX_PART_import(path.c_str(), &modes, elsewhere, identity, 1.0, &group), 0);
    tag_t kept = 0;
    ASSERT_EQ(QX_PLIST_ask_tag(asm_.top, &kept), 0);
    EXPECT_EQ(kept, imported);
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_DOUBLE_EQ(params.origin[0], 300);
}

TEST_F(DraftTest, DraftingSectionWritesAndReadsBack) {
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, view = 0, note = 0, table = 0, plist = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(sheet, model_view("TOP"), at, &one, &view), 0);
    ASSERT_EQ(QX_VIEW_hide_component(view, asm_.pin2), 0);
    const char* lines[] = {"REV A"};
    const double origin[3] = {5, 5, 0};
    ASSERT_EQ(QX_DRF_create_note(1, lines, origin, 0, &note), 0);
    ASSERT_EQ(QX_TABNOT_create(origin, 2, 2, 1, &table), 0);
    tag_t row = 0, cell = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_row(table, 1, &row), 0);
    ASSERT_EQ(QX_KQ_tabnote_ask_ith_cell(row, 1, &cell), 0);
    ASSERT_EQ(QX_TABNOT_set_cell_text(cell, "12.5"), 0);
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_LETTERING, ints, doubles), 0);
    ints[0] = 9;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_LETTERING, ints, doubles), 0);
    nlohmann::json saved = drafting_section_of(asm_.top);

    // Read into a fresh part of the same session: same sheets, views, notes, tables, settings.
    tag_t copy = test_support::new_part("C:\\proj\\copy.prt");
    ASSERT_EQ(qx::draft::load_drafting(copy, saved), 0);
    qx::part_store().display_part = copy;
    tag_t current = 0;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&current), 0);
    EXPECT_EQ(object_name(current), "SHEET1");
    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(current, &n, &views), 0);
    std::vector<tag_t> copied = take_tags(n, views);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(object_name(copied[0]), "TOP@1");
    int hidden = 0;
    ASSERT_EQ(QX_VIEW_is_component_hidden(copied[0], asm_.pin2, &hidden), 0);
    EXPECT_EQ(hidden, 1);
    double d[2];
    const double corner[3] = {100, 80, 20};
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(copied[0], corner, d), 0);
    EXPECT_DOUBLE_EQ(d[0], 250);
    ASSERT_EQ(QX_DRF_ask_preferences(copy, QX_DRF_PREF_LETTERING, ints, doubles), 0);
    EXPECT_EQ(ints[0], 9);
    tag_t copied_plist = 0;
    ASSERT_EQ(QX_PLIST_ask_tag(copy, &copied_plist), 0);
    EXPECT_NE(copied_plist, 0u);
    // Writing the copy gives the same section, but for the tags.
    nlohmann::json again = drafting_section_of(copy);
    EXPECT_EQ(again["objects"].size(), saved["objects"].size());
    EXPECT_EQ(again["preferences"], saved["preferences"]);

    // A section that does not read fails and leaves the part as it was.
    nlohmann::json bad = saved;
    bad["objects"][0]["data"].erase("kind");
    tag_t third = test_support::new_part("C:\\proj\\third.prt");
    EXPECT_EQ(qx::draft::load_drafting(third, bad), QX_DRAFT_ERR_FILE);
}
