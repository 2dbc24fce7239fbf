// The parts of a parts-list row: every part of the members a row gathers, each once.
#include "draft_fixture.h"
#include "qx/plist_rows.h"

using namespace draft_test;

namespace {

std::vector<std::string> row_parts(tag_t plist, int row) {
    int n = 0;
    char** names = nullptr;
    EXPECT_EQ(QX_PLIST_ask_row_part_names(plist, row, &n, &names), 0);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(names[i]);
    QX_free_string_array(n, names);
    return out;
}

} // namespace

TEST_F(DraftTest, RowPartNamesOfGroupedRows) {
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(asm_.top, nullptr, &plist), 0);
    // One key field that every member shares: a single row for all of them.
    ASSERT_EQ(QX_PLIST_define_field(plist, 2, "MATERIAL", "", "MATERIAL", nullptr, QX_PLIST_FIELD_KEY, 0, 0),
              0);
    ASSERT_EQ(QX_PLIST_update(plist), 0);
    int rows = 0;
    ASSERT_EQ(QX_PLIST_ask_row_count(plist, &rows), 0);
    ASSERT_EQ(rows, 1);
    const std::vector<std::string> names = row_parts(plist, 0);
    EXPECT_GE(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t k = i + 1; k < names.size(); ++k)
            EXPECT_NE(names[i], names[k]); // each part once
        EXPECT_EQ(names[i].find(".prt"), std::string::npos);
    }
    int n = 0;
    char** none = nullptr;
    EXPECT_EQ(QX_PLIST_ask_row_part_names(plist, 1, &n, &none), QX_DRAFT_ERR_INDEX);
    EXPECT_EQ(QX_PLIST_ask_row_part_names(0, 0, &n, &none), QX_DRAFT_ERR_BAD_TAG);
}
