// Parts lists: members, rows grouped by key fields, ignored members and sub-assemblies, records,
// fields and their format texts, the list's note, and the bill-of-materials table.
#include "draft_fixture.h"
#include "qx/attributes.h"
#include "qx/refsets.h"
#include "qx/tabnote.h"
#include "qx/undo.h"

#include <cstdio>

using namespace draft_test;

namespace {

std::string record(tag_t plist, int row, const char* attribute) {
    char* value = nullptr;
    EXPECT_EQ(QX_KQ_ask_record_info(plist, row, attribute, &value), 0);
    std::string out = value == nullptr ? "?" : value;
    QX_free(value);
    return out;
}

struct Rows {
    std::vector<std::string> names;
    std::vector<int> quantities;
};

Rows rows_of(tag_t plist) {
    int n = 0;
    char** names = nullptr;
    int* counts = nullptr;
    EXPECT_EQ(QX_PLIST_ask_part_names(plist, &n, &names, &counts), 0);
    Rows rows;
    for (int i = 0; i < n; ++i) {
        rows.names.push_back(names[i]);
        rows.quantities.push_back(counts[i]);
    }
    QX_free_string_array(n, names);
    QX_free(counts);
    return rows;
}

} // namespace

TEST_F(DraftTest, PartsListGroupsOccurrencesAndLeavesOutIgnoredSubassembly) {
    QX_ATTR_assign_string(asm_.sub_part, "PLIST_IGNORE_SUBASSEMBLY", "1");
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    int members = 0;
    ASSERT_EQ(QX_KQ_ask_member_count_of_plist(plist, &members), 0);
    EXPECT_EQ(members, 3); // plate and both pins; neither the sub-assembly nor its screw
    Rows rows = rows_of(plist);
    EXPECT_EQ(rows.names, (std::vector<std::string>{"plate", "pin"}));
    EXPECT_EQ(rows.quantities, (std::vector<int>{1, 2}));
    EXPECT_EQ(record(plist, 2, "$PART_NAME"), "pin");
    EXPECT_EQ(record(plist, 2, "$QTY"), "2");
    EXPECT_EQ(record(plist, 2, "CALLOUT"), "2");
    EXPECT_EQ(record(plist, 1, "$COMPONENT_NAME"), "PLATE");
    EXPECT_EQ(record(plist, 3, "$PART_NAME"), ""); // rows run to the member count

    // The note follows the list: a heading row and one row per parts-list row.
    tag_t note = 0;
    ASSERT_EQ(QX_PLIST_ask_note(plist, &note), 0);
    int note_rows = 0, columns = 0;
    ASSERT_EQ(QX_TABNOT_ask_nm_rows(note, &note_rows), 0);
    ASSERT_EQ(QX_TABNOT_ask_nm_columns(note, &columns), 0);
    EXPECT_EQ(note_rows, 3);
    EXPECT_EQ(columns, 3);

    // "0" does not count as carried: the sub-assembly and its screw come back.
    QX_ATTR_assign_string(asm_.sub_part, "PLIST_IGNORE_SUBASSEMBLY", "0");
    QX_ATTR_assign_string(asm_.plate, "PLIST_IGNORE_MEMBER", "1");
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    rows = rows_of(plist);
    EXPECT_EQ(rows.names, (std::vector<std::string>{"pin", "ejector_sub", "screw"}));
    ASSERT_EQ(QX_TABNOT_ask_nm_rows(note, &note_rows), 0);
    EXPECT_EQ(note_rows, 4);
}

TEST_F(DraftTest, PartsListKeyFieldsRecordsAndBomData) {
    QX_ATTR_assign_string(asm_.pin_part, "MATERIAL", "SKD61");
    QX_ATTR_assign_string(asm_.pin1, "MATERIAL", "SUJ2"); // an occurrence value wins
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    QX_PLIST_field_format_t format{};
    format.justification = 3;
    std::snprintf(format.first_text, sizeof format.first_text, "MAT");
    format.data_type = 1;
    format.width = 12;
    ASSERT_EQ(QX_PLIST_define_field(plist, 4, "MATERIAL", "", "MATERIAL", &format, QX_PLIST_FIELD_KEY, 7, 8),
              0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    Rows rows = rows_of(plist);
    // Two key fields: the pins split by material.
    EXPECT_EQ(rows.names, (std::vector<std::string>{"plate", "pin", "pin", "ejector_sub", "screw"}));
    EXPECT_EQ(record(plist, 2, "MATERIAL"), "SUJ2");
    EXPECT_EQ(record(plist, 3, "MATERIAL"), "SKD61");

    char label[257], alt[257], attr[257], fmt[257];
    int kind = 0, i2 = 0, i3 = 0;
    ASSERT_EQ(QX_KQ_ask_field_info_for_plist(plist, 4, label, alt, attr, fmt, &kind, &i2, &i3), 0);
    EXPECT_STREQ(label, "MATERIAL");
    EXPECT_STREQ(fmt, "R03MATA12.00");
    EXPECT_EQ(kind, QX_PLIST_FIELD_KEY);
    EXPECT_EQ(i3, 8);
    EXPECT_EQ(QX_KQ_ask_field_info_for_plist(plist, 5, label, alt, attr, fmt, &kind, &i2, &i3),
              QX_DRAFT_ERR_INDEX);
    ASSERT_EQ(QX_PLIST_insert_field(plist, 1, "STOCK SIZE", "STOCK_SIZE", 1, 1, 5, 10), 0);
    int fields = 0;
    ASSERT_EQ(QX_KQ_ask_field_count_of_plist(plist, &fields), 0);
    EXPECT_EQ(fields, 5);
    ASSERT_EQ(QX_PLIST_ask_field(plist, 1, label, alt, attr, &kind), 0);
    EXPECT_STREQ(attr, "STOCK_SIZE");
    ASSERT_EQ(QX_PLIST_update(plist), 0);

    // Records into the caller's table of host strings: each old string is freed and replaced.
    int live = QX_MEM_ask_live_blocks();
    std::vector<char*> column0(5), column2(5);
    for (int r = 0; r < 5; ++r) {
        column0[r] = static_cast<char*>(QX_allocate_memory(1, nullptr));
        column2[r] = static_cast<char*>(QX_allocate_memory(1, nullptr));
    }
    char** cells[2] = {column0.data(), column2.data()};
    ASSERT_EQ(QX_PLIST_ask_records(plist, 0, 2, 5, cells), 0);
    EXPECT_STREQ(column2[1], "2"); // "PC NO" of the second row
    for (int r = 0; r < 5; ++r) {
        QX_free(column0[r]);
        QX_free(column2[r]);
    }
    EXPECT_EQ(QX_MEM_ask_live_blocks(), live);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);

    auto bom = OKV::Tooling::BomData::FromPartsList(plist);
    ASSERT_NE(bom, nullptr);
    EXPECT_EQ(bom->fieldCount, 5);
    EXPECT_EQ(bom->recordCount, 5);
    EXPECT_STREQ(bom->cells[2][1], "pin");
    EXPECT_EQ(bom->GetFieldLabel(2), L"PART NAME");
    EXPECT_EQ(bom->GetFieldAttr(4), L"MATERIAL");
    EXPECT_EQ(bom->GetFieldAttr(9), L"");

    // The mold application's list of the work part, and display modes as recorded.
    tag_t found = 0;
    ASSERT_EQ(KQDES_BOM_get_plist(&found), 0);
    EXPECT_EQ(found, plist);
    ASSERT_EQ(QX_PLIST_set_display_modes(plist, "$PART_NAME", 2, 0, 4, 1, 0, 7, 0.5), 0);
    char shown[133];
    int modes[6];
    double factor = 0;
    ASSERT_EQ(QX_PLIST_ask_display_modes(plist, shown, modes, &factor), 0);
    EXPECT_STREQ(shown, "$PART_NAME");
    EXPECT_EQ(modes[5], 7);
}

// A deleted occurrence leaves the list on the next update; undo brings it back.
TEST_F(DraftTest, PartsListFollowsDeletedAndRestoredOccurrences) {
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "delete", &mark), 0);
    ASSERT_EQ(QX_ASSEM_remove_instance(QX_ASSEM_ask_inst_of_part_occ(asm_.pin2)), 0);
    ASSERT_EQ(QX_ASSEM_remove_instance(QX_ASSEM_ask_inst_of_part_occ(asm_.sub)), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    int members = 0;
    ASSERT_EQ(QX_KQ_ask_member_count_of_plist(plist, &members), 0);
    EXPECT_EQ(members, 2); // the plate and the first pin
    EXPECT_EQ(rows_of(plist).quantities, (std::vector<int>{1, 1}));
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    ASSERT_EQ(QX_KQ_ask_member_count_of_plist(plist, &members), 0);
    EXPECT_EQ(members, 5);
    EXPECT_EQ(rows_of(plist).names, (std::vector<std::string>{"plate", "pin", "ejector_sub", "screw"}));
}

// A row stands for every member the grouping puts together: here the key is the material, so the
// plate and both pins make one row of three; its part names are each of its parts with their
// count. A member shown through another reference set makes a row of its own.
TEST_F(DraftTest, GroupedRowHandsBackEveryPartOfItsMembers) {
    QX_ATTR_assign_string(asm_.plate_part, "MATERIAL", "SKD61");
    QX_ATTR_assign_string(asm_.pin_part, "MATERIAL", "SKD61");
    QX_ATTR_assign_string(asm_.sub_part, "MATERIAL", "S50C");
    QX_ATTR_assign_string(asm_.screw_part, "MATERIAL", "S50C");
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    QX_PLIST_field_format_t format{};
    format.data_type = 1;
    format.width = 10;
    ASSERT_EQ(QX_PLIST_define_field(plist, 2, "MATERIAL", "", "MATERIAL", &format, QX_PLIST_FIELD_KEY, 0, 0),
              0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    int count = 0;
    ASSERT_EQ(QX_PLIST_ask_row_count(plist, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(record(plist, 1, "$QTY"), "3");
    EXPECT_EQ(record(plist, 1, "MATERIAL"), "SKD61");
    Rows rows = rows_of(plist);
    EXPECT_EQ(rows.names, (std::vector<std::string>{"plate", "pin", "ejector_sub", "screw"}));
    EXPECT_EQ(rows.quantities, (std::vector<int>{1, 2, 1, 1}));

    // The second pin through a reference set of the pin part: a row of its own.
    tag_t refset = test_support::in_work_part(asm_.pin_part, [] {
        tag_t made = 0;
        const double origin[3] = {0, 0, 0}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        EXPECT_EQ(QX_ASSEM_create_ref_set("BODY", origin, matrix, nullptr, 0, &made), 0);
        return made;
    });
    ASSERT_NE(refset, 0u);
    ASSERT_EQ(QX_ASSEM_replace_refset(1, &asm_.pin2, "BODY"), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    ASSERT_EQ(QX_PLIST_ask_row_count(plist, &count), 0);
    EXPECT_EQ(count, 3);
    rows = rows_of(plist);
    EXPECT_EQ(rows.names, (std::vector<std::string>{"plate", "pin", "pin", "ejector_sub", "screw"}));
    EXPECT_EQ(rows.quantities, (std::vector<int>{1, 1, 1, 1, 1}));
}

// A parts list laid out from a template part: the template list's fields, its table's widths and
// heading rows.
TEST_F(DraftTest, PartsListLaidOutFromATemplatePart) {
    tag_t tpl = test_support::new_part("C:\\templates\\plist_a3.prt");
    PART_set_displayed_part(tpl);
    tag_t tpl_list = 0, tpl_note = 0;
    ASSERT_EQ(QX_PLIST_create(tpl, nullptr, &tpl_list), 0);
    QX_PLIST_field_format_t format{};
    format.data_type = 1;
    format.width = 10;
    ASSERT_EQ(QX_PLIST_define_field(tpl_list, 4, "MAT'L", "", "MATERIAL", &format, 0, 0, 0), 0);
    ASSERT_EQ(QX_PLIST_update(tpl_list), 0);
    ASSERT_EQ(QX_PLIST_ask_note(tpl_list, &tpl_note), 0);
    ASSERT_EQ(QX_TABNOT_set_column_width(tpl_note, 3, 25), 0);
    PART_set_displayed_part(asm_.top);
    QX_ATTR_assign_string(asm_.pin_part, "MATERIAL", "SKD61");

    tag_t plist = 0, note = 0;
    const double origin[3] = {300, 10, 0};
    ASSERT_EQ(QX_PLIST_create_from_template(asm_.top, "C:\\templates\\plist_a3.prt", origin, &plist), 0);
    int fields = 0;
    ASSERT_EQ(QX_KQ_ask_field_count_of_plist(plist, &fields), 0);
    EXPECT_EQ(fields, 4);
    ASSERT_EQ(QX_PLIST_ask_note(plist, &note), 0);
    double width = 0;
    ASSERT_EQ(QX_TABNOT_ask_column_width(note, 3, &width), 0);
    EXPECT_DOUBLE_EQ(width, 25);
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_EQ(params.num_heading_rows, 1);
    EXPECT_EQ(params.num_rows, 5); // the heading, plate, pin, ejector_sub, screw
    EXPECT_EQ(record(plist, 2, "MATERIAL"), "SKD61");
    tag_t again = 0;
    ASSERT_EQ(QX_PLIST_create_from_template(asm_.top, "C:\\templates\\plist_a3.prt", origin, &again), 0);
    EXPECT_EQ(again, plist); // a part keeps its list
    tag_t none = 0;
    EXPECT_EQ(QX_PLIST_create_from_template(asm_.sub_part, "C:\\templates\\none.prt", origin, &none),
              QX_DRAFT_ERR_FILE);
    EXPECT_EQ(none, 0u);
}
