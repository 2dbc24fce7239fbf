// Drafting utilities: trimming, the component list of a drawing, side and type filters, the sheet
// size, two spreadsheet columns, drawings of a part and parts of the project.
#include "bom_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/drafting.h"
#include "qx/environment.h"
#include "qx/modeling.h"
#include "support/workbook_fixture.h"

#include <cstring>

using namespace bom_test;

namespace {

// Each case is trimmed in place: leading and trailing whitespace goes, tabs and newlines included,
// and then one trailing dash, so "  AB- " becomes "AB" while "a--" keeps one dash and "-" alone
// becomes empty.
TEST(DraftStrip, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  AB- ", "AB"}, {"   a-", "a"}, {"", ""},          {"   ", ""},
                 {"-", ""},        {"a--", "a-"},  {"\tx y\n", "x y"}};
    for (const Case& c : cases) {
        // The function edits its argument, so each case is copied into a writable buffer; 64 bytes
        // is more than the longest case needs.
        char text[64];
        std::strcpy(text, c.in);
        KQ_DR_strip_lead_and_trail_spaces(text);
        EXPECT_STREQ(text, c.out) << '"' << c.in << '"';
    }
    // Matching looks only at the text before "->" and ignores the spaces around a list entry, so
    // "PLATE->x" finds " PLATE ". Case still counts, so "pin" does not find "PIN->CORE@1".
    char* names[] = {const_cast<char*>("PIN->CORE@1"), const_cast<char*>(" PLATE ")};
    EXPECT_TRUE(kq_dr_name_in_list("PIN", 2, names));
    EXPECT_TRUE(kq_dr_name_in_list("PLATE->x", 2, names));
    EXPECT_FALSE(kq_dr_name_in_list("pin", 2, names));
}

class DraftUtilities : public BomTest {};

TEST_F(DraftUtilities, ComponentListSkipsRepeatsSuppressedAndMoldBase) {
    build_project();
    tag_t base = make("moldbase.prt");
    QX_ATTR_assign_string(base, "ZB_MOLDBASE", "1");
    ASSERT_EQ(QX_PART_save(base), 0);
    tag_t gate = make("gate.prt");
    ASSERT_EQ(QX_PART_save(gate), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // The mold base is added as an ordinary component, so only its ZB_MOLDBASE attribute can keep
    // it off the list.
    add(top, "moldbase.prt", "BASE");
    tag_t gate_instance = add(top, "gate.prt", "GATE");
    ASSERT_EQ(QX_ASSEM_set_suppress_state(gate_instance, 1), 0);

    int count = 0;
    tag_t* tags = nullptr;
    char** names = nullptr;
    ASSERT_EQ(KQ_DR_ask_component_tags_and_names(top, &count, &tags, &names), 0);
    // The pin has two occurrences but is listed once. The mold base and the suppressed gate are
    // absent, which leaves four names in the project's order.
    std::vector<std::string> listed(names, names + count);
    EXPECT_EQ(listed, (std::vector<std::string>{"plate", "pin", "ejector_sub", "screw"}));
    QX_free(tags);
    QX_free_string_array(count, names);

    // The die application leaves out "SVX_DB" instead: the mold base is listed there.
    QX_APP_set_application_code(2);
    // Under application code 2 the ZB_MOLDBASE mark no longer excludes anything, so the count
    // rises by one for the mold base. The suppressed gate stays out.
    ASSERT_EQ(KQ_DR_ask_component_tags_and_names(top, &count, &tags, &names), 0);
    EXPECT_EQ(count, 5);
    QX_free(tags);
    QX_free_string_array(count, names);

    // A part without components lists nothing.
    ASSERT_EQ(KQ_DR_ask_component_tags_and_names(plate, &count, &tags, &names), 0);
    // With no components, count is 0 and the tag array is left null, so there is nothing to free.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tags, nullptr);
}

TEST_F(DraftUtilities, DependentComponentsAndInstances) {
    build_project();
    tag_t ejector = occurrence_named(top, sub, "EJECTOR"), pin1 = occurrence_named(top, pin, "PIN_1");
    // A 0 entry reuses the previous part (with no name of its own); before any part it lists nothing.
    tag_t given[] = {0, ejector, 0, pin1};
    int n = 0;
    tag_t* tags = nullptr;
    char** names = nullptr;
    ASSERT_EQ(KQ_DR_get_dependent_components(4, given, &n, &tags, &names), 0);
    std::vector<std::string> listed(names, names + n);
    // Traced: the leading 0 adds nothing. The ejector gives "ejector_sub" and then its child
    // screw, indented by three spaces. The second 0 adds an empty name with a null tag and then
    // the ejector's children again. pin1 gives "pin", for five entries in all.
    EXPECT_EQ(listed, (std::vector<std::string>{"ejector_sub", "   screw", "", "   screw", "pin"}));
    EXPECT_EQ(tags[0], ejector);
    EXPECT_EQ(tags[2], NULL_TAG);
    EXPECT_EQ(tags[4], pin1);
    QX_free(tags);
    QX_free_string_array(n, names);

    int n_tags = 0;
    tag_t* all = nullptr;
    // Starting from one occurrence, every instance of the same part is returned: PIN_1 and PIN_2.
    ASSERT_EQ(KQ_DR_get_all_component_instances(1, &pin1, &n_tags, &all), 0);
    EXPECT_EQ(n_tags, 2);
    QX_free(all);
}

TEST_F(DraftUtilities, SideAndTypeFilters) {
    build_project();
    tag_t pin1 = occurrence_named(top, pin, "PIN_1"), screw_occ = occurrence_named(top, screw, "SCREW");
    QX_ATTR_assign_string(pin, "SIDE", "B");
    QX_ATTR_assign_string(screw, "ZB_TYPE", "NONE");
    bool none = true;
    // The part's SIDE value "B" answers a KQ_SIDE query for "b", so values compare without case.
    // none turns false once a side value is found.
    EXPECT_TRUE(KQ_DR_find_if_comp_has_attribute(pin1, "KQ_SIDE", "b", &none));
    EXPECT_FALSE(none);
    EXPECT_FALSE(KQ_DR_find_if_comp_has_attribute(pin1, "KQ_SIDE", "a", &none));
    EXPECT_FALSE(KQ_DR_find_if_comp_has_attribute(screw_occ, "KQ_SIDE", "a", &none)); // no side at all
    EXPECT_FALSE(KQ_DR_find_if_comp_has_attribute(screw_occ, "KQ_COMPONENT_NAME", "pin", &none));
    EXPECT_TRUE(none);
    EXPECT_FALSE(KQ_DR_find_if_comp_has_attribute(pin1, "COLOUR", "b", &none)); // other titles: false
    // The die application reads plate codes as "plate" and its own component-name title.
    QX_APP_set_application_code(2);
    // TBP2 is a plate code under this application, so it answers a query for "Plate". The KQ
    // component-name title matches nothing here.
    QX_ATTR_assign_string(pin, "SVX_COMPONENT_NAME", "TBP2");
    EXPECT_TRUE(KQ_DR_find_if_comp_has_attribute(pin1, "SVX_COMPONENT_NAME", "Plate", &none));
    EXPECT_FALSE(KQ_DR_find_if_comp_has_attribute(pin1, "KQ_COMPONENT_NAME", "plate", &none));
}

TEST_F(DraftUtilities, SizeWithoutBoxAndComponentTypes) {
    build_project();
    double width = 0, height = 0;
    // With no box, the given width and height stand as the size, and the width still takes the 1.3
    // factor: 2 gives 2.6, and 3 stays 3.
    KQ_DR_ask_size_of_mold_assy(plate, 2.0, 3.0, &width, &height); // no bodies: no box
    EXPECT_DOUBLE_EQ(width, 2.0 * 1.3);
    EXPECT_DOUBLE_EQ(height, 3.0);

    // The two keys are read in order and joined. Entries are trimmed like the strip function, so "
    // plate- " gives "plate", and the empty entry between the commas is dropped, which leaves four
    // types.
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_ComponentTypes1", " plate- , pin,,screw"), 0);
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_ComponentTypes2", "insert"), 0);
    KQ_DR_view_info_t info{};
    ASSERT_EQ(KQ_DR_UI_get_comp_types_from_def_file(&info), 0);
    ASSERT_EQ(info.type_count, 4);
    EXPECT_EQ(std::vector<std::string>(info.component_types, info.component_types + 4),
              (std::vector<std::string>{"plate", "pin", "screw", "insert"}));
    // The array pointer is kept to show that the second call reuses the first read instead of
    // picking up "slide".
    char** first_read = info.component_types;
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_ComponentTypes2", "slide"), 0);
    ASSERT_EQ(KQ_DR_UI_get_comp_types_from_def_file(&info), 0);
    EXPECT_EQ(info.component_types, first_read); // read once per record
    EXPECT_EQ(info.type_count, 4);
    QX_free_string_array(info.type_count, info.component_types);
}

TEST_F(DraftUtilities, BoxAndSheetSizeOfTheSampleProject) {
    const std::string file = ortz::test::source_path("/data/cavora/sample_project/mold_demo_top.prt").c_str();
    tag_t project = NULL_TAG;
    ASSERT_EQ(QX_PART_open(file.c_str(), &project, nullptr), 0);
    double centre[3], extent[3], axes[9];
    tag_t body = NULL_TAG;
    ASSERT_EQ(KQ_DR_ask_box_of_mold_assy(project, false, &body, centre, extent, axes), 0);
    double aligned[6];
    ASSERT_EQ(QX_MODL_ask_assembly_box(project, aligned), 0);
    // aligned holds the minimum corner in 0..2 and the maximum in 3..5, so its midpoint and half
    // span must equal the centre and extent found in assembly mode.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(centre[i], (aligned[i] + aligned[i + 3]) / 2, 1e-6) << i;
        EXPECT_NEAR(extent[i], (aligned[i + 3] - aligned[i]) / 2, 1e-6) << i;
    }
    EXPECT_NEAR(extent[0], 100, 1e-6); // the 200 x 150 plates
    EXPECT_NEAR(extent[1], 75, 1e-6);
    EXPECT_EQ(body, NULL_TAG);
    double width = 0, height = 0;
    // The factors multiply the box's full size: 2 × 1.3 × 200 across and 2 × 150 up.
    ASSERT_EQ(KQ_DR_ask_size_of_mold_assy(project, 2, 2, &width, &height), 0);
    EXPECT_NEAR(width, 2 * 1.3 * 200, 1e-6);
    EXPECT_NEAR(height, 2 * 150, 1e-6);

    // A plate on its own (not the top part): component mode takes its solid body's box.
    tag_t core = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename("mold_demo_core", &core), 0);
    // Component mode works on the part's own solid body and returns that body, unlike assembly
    // mode, which left body null.
    ASSERT_EQ(KQ_DR_ask_box_of_mold_assy(core, true, &body, centre, extent, axes), 0);
    EXPECT_NE(body, NULL_TAG);
    EXPECT_NEAR(extent[0], 200, 1e-6); // the maximum corner
    EXPECT_NEAR(centre[1], 75, 1e-6);
    EXPECT_EQ(axes[0], 1);
    int zones = -1;
    tag_t* left = nullptr;
    ASSERT_EQ(QX_MODL_ask_zones_of_part(core, &zones, &left), 0);
    QX_free(left);
    EXPECT_EQ(zones, 0); // the box zones are gone again
    ASSERT_EQ(KQ_DR_ask_size_of_mold_assy(core, 1, 1, &width, &height), 0);
    EXPECT_NEAR(width, 1.3 * 400, 1e-6); // W = 2 x the body's 200 along x
    EXPECT_NEAR(height, 300, 1e-6);
}

TEST_F(DraftUtilities, SpreadsheetColumnsDrawingsAndProjectParts) {
    const auto sheet = dir / "types.xlsx";
    ortz::test::write_workbook(
        sheet, "Sheet1", {{"PARAMETERS"}, {"NAME", "VALUE"}, {"plate", "P"}, {"", "skipped"}, {"pin", ""}});
    int count = 0;
    char** first = nullptr;
    char** second = nullptr;
    // After the two heading rows, a row with an empty first cell is skipped and an empty second
    // cell comes back as a null pointer. That leaves two pairs.
    ASSERT_EQ(KQ_DR_ask_spreadsheet_info(sheet.string().c_str(), &count, &first, &second), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(first[0], "plate");
    EXPECT_STREQ(second[0], "P");
    EXPECT_STREQ(first[1], "pin");
    EXPECT_EQ(second[1], nullptr);
    QX_free_string_array(count, first);
    QX_free_string_array(count, second);

    build_project();
    QX_DRAW_info_t info{};
    // The drawing info fields are set to plain values so that both sheets can be created directly
    // on the top part.
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = 1;
    info.projection_angle = 3;
    tag_t d1 = 0, d2 = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SH1", &info, &d1), 0);
    ASSERT_EQ(QX_DRAW_create_drawing("SH2", &info, &d2), 0);
    tag_t* drawings = nullptr;
    // The drawings come back in the order they were created.
    ASSERT_EQ(KQ_DR_ask_drawings_in_part(top, &count, &drawings), 0);
    EXPECT_EQ(std::vector<tag_t>(drawings, drawings + count), (std::vector<tag_t>{d1, d2}));
    QX_free(drawings);
    // A null part is still answered with success.
    EXPECT_EQ(KQ_DR_ask_drawings_in_part(0, &count, &drawings), 0);

    // Parts of the project folder: loaded, opened from file, or none.
    tag_t part = 0;
    // An already loaded part is found by its bare name, without the extension.
    ASSERT_EQ(KQ_DR_open_part_in_project("pin", &part), 0);
    EXPECT_EQ(part, pin);
    tag_t extra = make("extra.prt");
    ASSERT_EQ(QX_PART_save(extra), 0);
    ASSERT_EQ(QX_PART_close(extra, 0), 0);
    // A part that was saved and closed is opened again from its file in the project folder.
    ASSERT_EQ(KQ_DR_open_part_in_project("extra.prt", &part), 0);
    EXPECT_NE(part, NULL_TAG);
    // A name with no part behind it is not an error: the call succeeds and the tag comes back
    // null.
    ASSERT_EQ(KQ_DR_open_part_in_project("missing", &part), 0);
    EXPECT_EQ(part, NULL_TAG);
}

} // namespace
