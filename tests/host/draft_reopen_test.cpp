// A drawing of an assembly saved with its part and opened again in a new session, from the folder
// the project was moved to: its views hide the same components, its section hatches the same
// bodies, its ID symbols point at the same components; a part opened without its components writes
// those links back as it read them; a drafting change is a change of the part.
#include "draft_fixture.h"
#include "support/temp_dir.h"

#include "qx/assemblies.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/plist_rows.h"

#include <filesystem>
#include <set>
#include <string>

using namespace draft_test;

namespace {

// Every part of the assembly saved into `folder` under its simple name, components first.
void save_assembly_into(const Assembly& a, const std::filesystem::path& folder) {
    for (tag_t part : {a.screw_part, a.sub_part, a.pin_part, a.plate_part, a.top}) {
        char name[QX_FSPEC_BUFSIZE] = "";
        ASSERT_EQ(QX_PART_ask_simple_name(part, name), 0);
        ASSERT_EQ(QX_PART_save_as(part, (folder / (std::string(name) + ".prt")).string().c_str()), 0);
    }
}

std::string component_name(tag_t occurrence) {
    char file[QX_FSPEC_BUFSIZE] = "", refset[QX_NAME_BUFSIZE] = "", name[QX_NAME_BUFSIZE] = "";
    double origin[3], matrix[9], transform[4][4];
    if (QX_ASSEM_ask_component_data(occurrence, file, refset, name, origin, matrix, transform) != 0)
        return "?";
    return name;
}

std::string hidden_names(tag_t view) {
    int n = 0;
    tag_t* hidden = nullptr;
    EXPECT_EQ(QX_VIEW_ask_hidden_components(view, &n, &hidden), 0);
    std::string names;
    for (tag_t occurrence : take_tags(n, hidden))
        names += (names.empty() ? "" : " ") + component_name(occurrence);
    return names;
}

// The bodies a section view's cut crosshatches: its section-curve groups that hold a solid.
int hatched_bodies(tag_t view) {
    int n_visible = 0, n_hidden = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    EXPECT_EQ(QX_VIEW_ask_visible_objects(view, &n_visible, &visible, &n_hidden, &hidden), 0);
    QX_free(hidden);
    std::set<tag_t> groups;
    for (tag_t curve : take_tags(n_visible, visible)) {
        tag_t group = 0, solid = 0;
        int type = 0, subtype = 0;
        if (QX_DRAW_ask_group_of_curve(curve, &group, &type, &subtype) == 0 && group != 0 &&
            QX_DRAW_ask_solid_of_section(group, &solid) == 0 && solid != 0)
            groups.insert(group);
    }
    return int(groups.size());
}

struct Drawn {
    tag_t top_view = 0, section = 0, symbol = 0;
};

// The views of the current drawing of the displayed part, and its one ID symbol.
Drawn drawn_of(tag_t part) {
    Drawn d;
    tag_t drawing = 0;
    EXPECT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    int n = 0;
    tag_t* views = nullptr;
    EXPECT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    for (tag_t view : take_tags(n, views)) {
        int type = 0, subtype = 0;
        EXPECT_EQ(QX_VIEW_ask_type(view, &type, &subtype), 0);
        (type == QX_VIEW_SECTION ? d.section : d.top_view) = view;
    }
    tag_t object = 0;
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        if (subtype == 3) d.symbol = object;
    }
    return d;
}

// The component an ID symbol's leader points into.
std::string symbol_component(tag_t symbol) {
    QX_DRF_object_t assoc{};
    EXPECT_EQ(QX_DRF__ask_assoc_info(symbol, &assoc), 0);
    return assoc.object_tag == 0 ? std::string()
                                 : component_name(QX_ASSEM_ask_part_occurrence(assoc.object_tag));
}

// The parts list's rows as a symbol reads them: each row's number and the names of its parts.
std::string plist_rows(tag_t part) {
    tag_t plist = 0;
    EXPECT_EQ(QX_PLIST_ask_tag(part, &plist), 0);
    int members = 0, rows = 0;
    EXPECT_EQ(QX_KQ_ask_member_count_of_plist(plist, &members), 0);
    EXPECT_EQ(QX_PLIST_ask_row_count(plist, &rows), 0);
    std::string text = std::to_string(members) + " members:";
    for (int row = 1; row <= rows; ++row) {
        char *number = nullptr, *name = nullptr, **names = nullptr;
        int n = 0;
        EXPECT_EQ(QX_KQ_ask_record_info(plist, row, "CALLOUT", &number), 0);
        EXPECT_EQ(QX_KQ_ask_record_info(plist, row, "$PART_NAME", &name), 0);
        EXPECT_EQ(QX_PLIST_ask_row_part_names(plist, row - 1, &n, &names), 0);
        text += std::string(" ") + (number ? number : "") + "=" + (name ? name : "") + "/" +
                (n > 0 ? names[0] : "");
        QX_free(number);
        QX_free(name);
        QX_free_string_array(n, names);
    }
    return text;
}

int modified(tag_t part) {
    int is = -1;
    EXPECT_EQ(QX_PART_is_modified(part, &is), 0);
    return is;
}

} // namespace

TEST_F(DraftTest, DrawingKeepsItsLinksToTheAssemblyInANewSessionFromAMovedFolder) {
    ortz::test::TempDir root{"draft"};
    const std::filesystem::path folder = root / "project", moved = root / "server" / "project";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(moved.parent_path());
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t drawing = 0, top = 0, section = 0, symbol = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &drawing), 0);
    const double at[2] = {120, 150}, ref[2] = {300, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(drawing, model_view("TOP"), at, &one, &top), 0);
    QX_DRAW_sxline_point_t through{5, 0, 0, 0, 120, 150};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0};
    ASSERT_EQ(QX_DRAW_create_simple_section_view(drawing, 1.0, perpendicular, direction, top, &through, ref,
                                                 &section),
              0);
    ASSERT_EQ(QX_VIEW_hide_component(top, asm_.pin2), 0);
    // The reference set a view shows its part through is kept with it (no part here holds one of
    // that name, so it shows every body).
    ASSERT_EQ(QX_VIEW_set_reference_set(section, "TRUE"), 0);
    QX_DRF_object_t pin{asm_.pin1_body, top, 1, 1};
    const double origin[3] = {60, 200, 0}, leader[3] = {12, 12, 60};
    ASSERT_EQ(QX_DRF_create_id_symbol(1, "3", "", origin, 2, 1, &pin, leader, &symbol), 0);
    const int hatched = hatched_bodies(section);
    ASSERT_GT(hatched, 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    const std::string rows = plist_rows(asm_.top);
    ASSERT_NE(rows.find(" 1="), std::string::npos) << rows;
    save_assembly_into(asm_, folder);
    ASSERT_EQ(QX_PART_close_all(), 0);
    std::filesystem::rename(folder, moved);
    const std::string top_file = (moved / "mold_top.prt").string();

    // Opened without its components: the links wait, and saving the part writes them back.
    QX_ASSEM_options_t options{}, alone{};
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&options), 0);
    alone = options;
    alone.load_components = 0;
    ASSERT_EQ(QX_ASSEM_set_assem_options(&alone), 0);
    tag_t part = 0;
    ASSERT_EQ(QX_PART_open(top_file.c_str(), &part, nullptr), 0);
    // The pin's body is not there: the symbol's leader waits for it.
    EXPECT_EQ(symbol_component(drawn_of(part).symbol), "");
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_ASSEM_set_assem_options(&options), 0);

    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session == 0 ? "opened with its components" : "opened again after a drafting change");
        ASSERT_EQ(QX_PART_open(top_file.c_str(), &part, nullptr), 0);
        const Drawn d = drawn_of(part);
        ASSERT_NE(d.top_view, 0u);
        ASSERT_NE(d.section, 0u);
        ASSERT_NE(d.symbol, 0u);
        EXPECT_EQ(hidden_names(d.top_view), "PIN_2");
        EXPECT_EQ(hidden_names(d.section), "");
        char shown_through[133] = "-";
        EXPECT_EQ(QX_VIEW_ask_reference_set(d.section, shown_through), 0);
        EXPECT_STREQ(shown_through, "TRUE");
        EXPECT_EQ(QX_VIEW_ask_reference_set(d.top_view, shown_through), 0);
        EXPECT_STREQ(shown_through, "");
        EXPECT_EQ(hatched_bodies(d.section), hatched);
        EXPECT_EQ(symbol_component(d.symbol), "PIN_1");
        // The parts list numbers the components as it did when it was saved.
        EXPECT_EQ(plist_rows(part), rows);
        EXPECT_EQ(modified(part), 0);
        if (session == 0) {
            // A note alone is a change that saving the changed parts saves.
            const char* lines[] = {"NOTE"};
            const double where[3] = {20, 20, 0};
            tag_t note = 0;
            ASSERT_EQ(QX_DRF_create_note(1, lines, where, 0, &note), 0);
            EXPECT_EQ(modified(part), 1);
            ASSERT_EQ(QX_PART_save(part), 0);
        }
        ASSERT_EQ(QX_PART_close_all(), 0);
    }
}
