// Parts-list services of the bill of materials: the field table, hiding and showing members, the
// hidden-member filter, the parent check, highlighting and the occurrence-name filter.
#include "bom_fixture.h"

#include "project_tools/bom_internal.h"
#include "qx/layers.h"
#include "qx/ui.h"

using namespace bom_test;

namespace {

class BomFields : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        part = make("drawing.prt");
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(QX_PLIST_create(part, origin, &plist), 0);
    }
    void define(int index, const char* label, const char* alt, const char* attribute, int kind) {
        ASSERT_EQ(QX_PLIST_define_field(plist, index, label, alt, attribute, nullptr, kind, 0, 0), 0);
    }
    void TearDown() override {
        zb_bom_free_data_trans(&data);
        BomTest::TearDown();
    }
    tag_t part = 0, plist = 0;
    dataTrans data{};
};

TEST_F(BomFields, TitlesKeysAndDollarWarnings) {
    // Default list: "PC NO" (CALLOUT, read-only), "PART NAME" ($PART_NAME, key), "QTY" ($QTY, read-only).
    define(4, "", "ALT NAME", "", 0);                      // empty attribute: skipped
    define(5, "MATERIAL\nSECOND LINE", "", "MATERIAL", 1); // label cut at its line break; key
    define(6, "", "CATALOG ALT", "CATALOG", 0);            // empty label: the alternative one
    define(7, "COMP", "", "$COMPONENT_NAME", 1);           // "$" keys of the host: no warning
    define(8, "VENDOR", "", "$VENDOR", 1);                 // any other "$" key: a warning
    define(9, "DIM", "", "$DIM", 1);

    ASSERT_EQ(zb_get_plist_field_info(plist, &data), 0);
    EXPECT_EQ(data.col_count, 9);
    EXPECT_EQ(strings(data.titles), (std::vector<std::string>{"PC NO", "PART NAME", "QTY", " ", "MATERIAL",
                                                              "CATALOG ALT", "COMP", "VENDOR", "DIM"}));
    std::vector<std::string> attrs(data.attr_names, data.attr_names + data.col_count);
    EXPECT_EQ(attrs, (std::vector<std::string>{"", "$PART_NAME", "", "", "MATERIAL", "CATALOG",
                                               "$COMPONENT_NAME", "$VENDOR", "$DIM"}));
    EXPECT_EQ(data.key_count, 5);
    EXPECT_EQ(strings(data.key_attrs),
              (std::vector<std::string>{"$PART_NAME", "MATERIAL", "$COMPONENT_NAME", "$VENDOR", "$DIM"}));
    EXPECT_EQ(std::vector<int>(data.key_cols, data.key_cols + data.key_count),
              (std::vector<int>{1, 4, 6, 7, 8}));
    EXPECT_EQ(zb_bom_ask_last_read_only_column(), 2);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "You set $VENDOR as key field,"), 1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "You set $DIM as key field,"), 1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "as key field"), 2);
    EXPECT_TRUE(
        qx::transcript_has(qx::TranscriptKind::Information, "this may result in incorrect BOM display."));

    // A second read warns again; the last read-only column met stays as the first list left it
    // (it is never reset).
    qx::clear_transcript();
    tag_t other_part = make("other.prt"), other = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(other_part, origin, &other), 0);
    ASSERT_EQ(QX_PLIST_define_field(other, 1, "KEY", "", "$KEY", nullptr, 1, 0, 0), 0);
    ASSERT_EQ(QX_PLIST_define_field(other, 3, "QTY", "", "$QTY", nullptr, 0, 0, 0), 0);
    ASSERT_EQ(zb_get_plist_field_info(other, &data), 0);
    EXPECT_EQ(zb_bom_ask_last_read_only_column(), 2);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "You set $KEY as key field,"), 1);
    EXPECT_EQ(data.key_count, 2);
}

TEST_F(BomTest, RowsThatGroupMembersNameAllTheirParts) {
    build_project();
    QX_ATTR_assign_string(screw, "MATERIAL", "SKD61"); // the pin's material: one row for both
    const double origin[3] = {0, 0, 0};
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
    ASSERT_EQ(QX_PLIST_define_field(plist, 2, "MATERIAL", "", "MATERIAL", nullptr, 1, 0, 0), 0);
    dataTrans data{};
    ASSERT_EQ(zb_get_plist_field_info(plist, &data), 0);
    data.plist = plist;
    ASSERT_EQ(zb_get_tabnot_cell_text(plist, &data), 0);
    std::vector<std::string> grouped;
    for (int r = 0; r < data.row_count; ++r) {
        if (data.row_part_counts[r] < 2) continue;
        for (int k = 0; k < data.row_part_counts[r]; ++k)
            grouped.emplace_back(data.row_parts[r][k]);
    }
    // Plate and sub-assembly share an empty material; pin and screw share SKD61.
    EXPECT_EQ(grouped, (std::vector<std::string>{"plate", "ejector_sub", "pin", "screw"}));
    zb_bom_free_data_trans(&data);
}

TEST_F(BomFields, FailuresKeepWhatWasRead) {
    EXPECT_EQ(zb_get_plist_field_info(NULL_TAG, &data), 1);
    QX_TEST_fail_call("QX_KQ_ask_field_count_of_plist", 960001, 1, 0);
    EXPECT_EQ(zb_get_plist_field_info(plist, &data), 1);
    // The second field request fails: its status comes back, the first column stays.
    QX_TEST_fail_call("QX_PLIST_ask_field", 960006, 1, 1);
    EXPECT_EQ(zb_get_plist_field_info(plist, &data), 960006);
    EXPECT_EQ(strings(data.titles), (std::vector<std::string>{"PC NO", " ", " "}));
    EXPECT_EQ(data.key_count, 0);
}

TEST_F(BomFields, MoreThanTwentySixKeysAreCapped) {
    for (int i = 0; i < 30; ++i) {
        std::string attribute = "KEY_" + std::to_string(i);
        define(4 + i, attribute.c_str(), "", attribute.c_str(), 1);
    }
    ASSERT_EQ(zb_get_plist_field_info(plist, &data), 0);
    EXPECT_EQ(data.col_count, 33);
    EXPECT_EQ(data.key_count, ZB_BOM_MAX_KEY_COLUMNS);
    EXPECT_EQ(data.key_cols[ZB_BOM_MAX_KEY_COLUMNS - 1], 27);
}

TEST_F(BomTest, HideAndShowSubassemblyAndMember) {
    build_project();
    const std::string sub_name = spec("ejector_sub.prt"), pin_name = spec("pin.prt");
    const char* ignore_member = "PLIST_IGNORE_MEMBER";
    const char* ignore_sub = "PLIST_IGNORE_SUBASSEMBLY";

    EXPECT_EQ(zb_bom_attribute_assign(spec("nothing.prt").c_str()), -1);
    EXPECT_EQ(zb_bom_attribute_delete(spec("nothing.prt").c_str()), -1);

    // A sub-assembly node: the first button hides it as a sub-assembly.
    qx::scripted_user().answer_question(1);
    EXPECT_EQ(zb_bom_attribute_assign(sub_name.c_str()), 0);
    EXPECT_EQ(attribute(sub, ignore_sub), "1");
    EXPECT_EQ(attribute(sub, ignore_member), "<none>");
    EXPECT_TRUE(qx::transcript_has_text("Selected part is a subassembly node,choose the method to hide it."));

    // Dismissing the question changes nothing.
    EXPECT_EQ(zb_bom_attribute_assign(sub_name.c_str()), 1);
    EXPECT_EQ(attribute(sub, ignore_member), "<none>");

    // The second button hides it as a component; showing it again removes both titles.
    qx::scripted_user().answer_question(2);
    EXPECT_EQ(zb_bom_attribute_assign(sub_name.c_str()), 0);
    EXPECT_EQ(attribute(sub, ignore_member), "1");
    EXPECT_EQ(zb_bom_attribute_delete(sub_name.c_str()), 0);
    EXPECT_EQ(attribute(sub, ignore_sub), "<none>");
    EXPECT_EQ(attribute(sub, ignore_member), "<none>");

    // A plain part is hidden without a question.
    std::size_t before = qx::transcript().size();
    EXPECT_EQ(zb_bom_attribute_assign(pin_name.c_str()), 0);
    EXPECT_EQ(attribute(pin, ignore_member), "1");
    EXPECT_EQ(qx::transcript().size(), before);
    EXPECT_EQ(zb_bom_attribute_delete("pin.prt"), 0); // any name form of the loaded part
    EXPECT_EQ(attribute(pin, ignore_member), "<none>");

    // A failing write is handed back.
    QX_TEST_fail_call("QX_ATTR_assign_string", 1800011, 1, 0);
    EXPECT_EQ(zb_bom_attribute_assign(pin_name.c_str()), 1800011);
}

struct FilterCase {
    const char* name;
    int application;
    std::vector<std::string> keys;
    std::vector<std::string> hidden; // simple names in the hidden list
    const char* pin_member;          // "PLIST_IGNORE_MEMBER" of pin, plate, screw afterwards
    const char* plate_member;
    const char* screw_member;
};

class BomFilter : public BomTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(BomFilter, MarksAndListsHiddenParts) {
    const FilterCase& c = GetParam();
    build_project();
    QX_APP_set_application_code(c.application);
    QX_ATTR_assign_string(pin, "PLIST_IGNORE_MEMBER", "1");   // hidden by the user
    QX_ATTR_assign_string(plate, "PLIST_IGNORE_MEMBER", "1"); // hidden by the user, lacks the keys
    QX_ATTR_assign_string(screw, "JQ_ELECTRODE", "1");
    QX_ATTR_assign_string(screw, "PLIST_IGNORE_MEMBER", "1");
    dataTrans data{};
    for (const std::string& key : c.keys)
        zb_add_str_list(&data.key_attrs, key.c_str());
    data.key_count = static_cast<int>(c.keys.size());
    char** hidden = nullptr;
    EXPECT_EQ(zb_bom_filter_unqualified_component(&data, &hidden), 0);
    std::vector<std::string> names;
    for (const std::string& full : strings(hidden))
        names.push_back(full.substr(full.find_last_of("/\\") + 1));
    EXPECT_EQ(names, c.hidden);
    EXPECT_EQ(attribute(pin, "PLIST_IGNORE_MEMBER"), c.pin_member);
    EXPECT_EQ(attribute(plate, "PLIST_IGNORE_MEMBER"), c.plate_member);
    EXPECT_EQ(attribute(screw, "PLIST_IGNORE_MEMBER"), c.screw_member);
    // A part without keys that nobody hid is marked by the filter.
    EXPECT_EQ(attribute(top, "PLIST_IGNORE_MEMBER"), c.keys.empty() || c.keys[0][0] != '$' ? "0" : "<none>");
    zb_free_str_list(&hidden);
    zb_bom_free_data_trans(&data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BomFilter,
    ::testing::Values(
        // Keys present on pin and screw: both listed; the plate keeps the user's "1" (never lowered).
        FilterCase{"mold", 1, {"MATERIAL"}, {"pin.prt", "screw.prt"}, "1", "1", "1"},
        // A "$" key qualifies every part.
        FilterCase{"dollar", 1, {"$PART_NAME"}, {"plate.prt", "pin.prt", "screw.prt"}, "1", "1", "1"},
        // Electrodes: only the screw is an electrode; the user's "1" on the pin stays, so it is still
        // listed as hidden.
        FilterCase{"electrode", 4, {"MATERIAL"}, {"pin.prt", "screw.prt"}, "1", "1", "1"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(BomTest, ElectrodeFilterMarksNonElectrodes) {
    build_project();
    QX_APP_set_application_code(4);
    QX_ATTR_assign_string(screw, "JQ_ELECTRODE", "1");
    dataTrans data{};
    zb_add_str_list(&data.key_attrs, "MATERIAL");
    data.key_count = 1;
    char** hidden = nullptr;
    EXPECT_EQ(zb_bom_filter_unqualified_component(&data, &hidden), 0);
    EXPECT_EQ(hidden, nullptr);
    EXPECT_EQ(attribute(pin, "PLIST_IGNORE_MEMBER"), "0"); // a non-electrode
    EXPECT_EQ(attribute(screw, "PLIST_IGNORE_MEMBER"), "<none>");
    zb_bom_free_data_trans(&data);
}

TEST_F(BomTest, ParentCheckHighlightAndInstanceFilter) {
    build_project();
    tag_t root = QX_ASSEM_ask_root_part_occ(top);
    ASSERT_NE(root, NULL_TAG);
    tag_t screw_occ = occurrence_named(top, screw, "SCREW");
    tag_t pin1 = occurrence_named(top, pin, "PIN_1"), pin2 = occurrence_named(top, pin, "PIN_2");
    ASSERT_NE(screw_occ, NULL_TAG);
    EXPECT_EQ(zb_bom_ask_parent_ignore(NULL_TAG), 0);
    EXPECT_EQ(zb_bom_ask_parent_ignore(screw_occ), 0);

    QX_ATTR_assign_string(sub, "PLIST_IGNORE_SUBASSEMBLY", "1");
    EXPECT_EQ(zb_bom_ask_parent_ignore(screw_occ), 1);
    EXPECT_EQ(zb_bom_ask_parent_ignore(pin1), 0);

    EXPECT_EQ(zb_complist_set_part_highlight(""), -1);
    EXPECT_EQ(zb_complist_set_part_highlight(nullptr), -1);
    EXPECT_EQ(zb_complist_set_part_highlight(spec("screw.prt").c_str()), 0);
    EXPECT_EQ(QX_DISP_ask_num_highlighted(), 0); // below a hidden sub-assembly

    QX_ATTR_assign_string(pin2, "PLIST_IGNORE_MEMBER", "1"); // an occurrence hidden on its own
    EXPECT_EQ(zb_complist_set_part_highlight(spec("pin.prt").c_str()), 0);
    int on1 = 0, on2 = 0;
    QX_DISP_ask_highlight(pin1, &on1);
    QX_DISP_ask_highlight(pin2, &on2);
    EXPECT_EQ(on1, 1);
    EXPECT_EQ(on2, 0);

    EXPECT_EQ(zb_bom_filter_instance("PIN_1", pin1), 0);
    EXPECT_EQ(zb_bom_filter_instance("PIN_1", pin2), -1);
    EXPECT_EQ(zb_bom_filter_instance("pin_1", pin1), -1);
    EXPECT_NE(zb_bom_filter_instance("PIN_1", 999999), 0);
}

} // namespace
