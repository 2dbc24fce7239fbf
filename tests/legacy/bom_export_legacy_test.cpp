// The older build's export: the choice box for an existing file, column labels cut at blanks and
// punctuation, messages in the plain message box.
#include "../comint/bom_fixture.h"

#include "ortzcomint/bom_export.h"
#include "ortzshare/sheet.h"
#include "qx/environment.h"
#include "qx/plist.h"
#include "support/workbook_fixture.h"

#include <filesystem>

using namespace bom_test;

namespace {

// Adds nothing to BomTest; it only gathers the older build's export cases under their own suite
// name.
class LegacyBomExport : public BomTest {};

// The first name chosen already exists; answering 2 in the choice box leads to a message box
// asking for another name, and the second scripted name is the one written. The label "MAT.
// (grade)" reaches the sheet as "MAT_grade", and "PART NAME" as "PART_NAME".
TEST_F(LegacyBomExport, ChoiceBoxAndCutLabels) {
    // The export looks for its template under this directory, so the template workbook is written
    // to the matching path on the next lines.
    qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string());
    std::filesystem::create_directories(dir / "cavora/templates");
    ortz::test::write_workbook(dir / "cavora/templates/BOM_template.xls", "Cover", {{"Bill of Material"}});
    QX_APP_set_application_code(1);
    build_project();
    tag_t plist = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
    ASSERT_EQ(QX_PLIST_define_field(plist, 4, "MAT. (grade)", "", "MATERIAL", nullptr, 0, 0, 0), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    // Made beforehand so that the first file name the user chooses clashes with a file on disk.
    ortz::test::write_workbook(dir / "taken.xls", "Old", {{"x"}});
    auto& user = qx::scripted_user();
    user.choose_file(spec("taken")).answer_choice(2);
    user.choose_file(spec("fresh"));
    auto bom = OKV::Tooling::BomData::FromPartsList(plist);
    ASSERT_EQ(zb_bom_export_to_excel(bom.get()), 0);
    // Exactly one choice box and one message box: the clash is raised once, and the second name is
    // taken without a question.
    EXPECT_EQ(count_entries(qx::TranscriptKind::Choice, "BOM file has existed."), 1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "Type in another file name."), 1);
    sheet_table table{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (spec("fresh.xls") + "::BOM_of_mold_top").c_str(), &table), 0);
    // At least the three default fields plus the one defined at position 4.
    ASSERT_GE(table.col_count, 4);
    EXPECT_STREQ(table.rows[0][0], "PC_NO");
    EXPECT_STREQ(table.rows[0][1], "PART_NAME");
    EXPECT_STREQ(table.rows[0][3], "MAT_grade");
    sheet_release_memo(&table);
}

TEST_F(LegacyBomExport, ClashingColumnNamesAreRetriedAsFields) {
    // "PART NAME" and "PART-NAME" both become PART_NAME: the table is made again with the column
    // names Field0, Field1, ... (the older build keeps the current build's retry and warning).
    qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string());
    std::filesystem::create_directories(dir / "cavora/templates");
    ortz::test::write_workbook(dir / "cavora/templates/BOM_template.xls", "Cover", {{"Bill of Material"}});
    QX_APP_set_application_code(1);
    build_project();
    tag_t plist = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
    // Its label comes out the same as the default "PART NAME" column's, which forces the retry
    // with generic column names.
    ASSERT_EQ(QX_PLIST_define_field(plist, 4, "PART-NAME", "", "MATERIAL", nullptr, 0, 0, 0), 0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    qx::scripted_user().choose_file(spec("retried"));
    auto bom = OKV::Tooling::BomData::FromPartsList(plist);
    ASSERT_EQ(zb_bom_export_to_excel(bom.get()), 0);
    sheet_table table{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (spec("retried.xls") + "::BOM_of_mold_top").c_str(), &table), 0);
    ASSERT_GE(table.col_count, 4);
    EXPECT_STREQ(table.rows[0][0], "Field0");
    EXPECT_STREQ(table.rows[0][3], "Field3");
    EXPECT_STREQ(table.rows[1][3], "MATERIAL");
    sheet_release_memo(&table);
    // The retry succeeds, so the creation failure is never reported.
    EXPECT_FALSE(qx::transcript_has_text("Sheet table can not be created !"));
}

} // namespace
