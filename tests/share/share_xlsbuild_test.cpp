// The data-tree build tool: workbook sources become real workbooks; other files are copied.
#include "ortzshare/sheet.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using ortz::test::TempDir;

// The source tree mixes a workbook-source folder (`standard_reg.xls.d`, one TSV per sheet plus
// `order.txt`) with a plain text file, so one run covers both the compiled and the copied case.
TEST(XlsBuild, CompilesSheetSourcesInOrder) {
    TempDir dir("share-xlsbuild");
    // METRIC.tsv ends its lines with CRLF; the expected cell text below has no trailing carriage
    // return, so the build must drop it.
    dir.write("src/standard/standard_reg.xls.d/METRIC.tsv",
              "Catalog\tSheet\r\nDEMO\t/standard/metric/demo/DEMO.xs4::DEMO\r\n");
    // The second row begins with an empty field and then a lone space, to check that an empty
    // field and a whitespace-only field stay apart.
    dir.write("src/standard/standard_reg.xls.d/ENGLISH.tsv", "Catalog\tSheet\n\t \tafter blank\n");
    // The sheet order comes from this list and not from the file names: alphabetically ENGLISH
    // would come first.
    dir.write("src/standard/standard_reg.xls.d/order.txt", "METRIC\nENGLISH\n");
    // Not a workbook source, so the output must hold the same bytes.
    dir.write("src/standard/cavora_catalog.txt", "!\nDEMO  /standard/demo.xs4::DEMO\n");
    std::string cmd = ortz::test::binary_dir().string() + "/tools/xlsbuild/xlsbuild " +
                      (dir / "src").string() + " " + (dir / "out").string();
    // `std::system` returns 0 only when the tool ran and exited with status 0.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ortz::test::read_file(dir / "out/standard/cavora_catalog.txt"),
              "!\nDEMO  /standard/demo.xs4::DEMO\n");

    std::vector<std::string> names;
    ASSERT_EQ(ortzshare::read_sheet_names((dir / "out/standard/standard_reg.xls").string(), names),
              ortzshare::ReadStatus::ok);
    // METRIC before ENGLISH, as `order.txt` lists them.
    EXPECT_EQ(names, (std::vector<std::string>{"METRIC", "ENGLISH"}));
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "out/standard/standard_reg.xs4").c_str(), &t), 0);
    EXPECT_STREQ(t.rows[1][1], "/standard/metric/demo/DEMO.xs4::DEMO");
    sheet_release_memo(&t);
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "out/standard/standard_reg.xls::ENGLISH").c_str(), &t), 0);
    // An empty TSV field reads back as a null cell, while the single space is kept as text.
    EXPECT_EQ(t.rows[1][0], nullptr);
    EXPECT_STREQ(t.rows[1][1], " ");
    EXPECT_STREQ(t.rows[1][2], "after blank");
    sheet_release_memo(&t);
}

// The data trees shipped in the build for both applications must hold templates that read as
// workbooks whose first cell is the "Name" heading.
TEST(XlsBuild, TheShippedTreesHoldRealWorkbooks) {
    for (const char* app : {"cavora", "stamvex"}) {
        std::string file =
            ortz::test::binary_dir().string() + "/data/" + app + "/templates/standard_register_template.xls";
        sheet_table t{};
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, file.c_str(), &t), 0) << file;
        EXPECT_STREQ(t.rows[0][0], "Name");
        sheet_release_memo(&t);
    }
}

} // namespace
