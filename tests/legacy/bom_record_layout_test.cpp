// The record editor's list lines: natural widths when they fit, growth from the titles up to 132
// characters, shortened titles and cut cells.
#include "legacy/legacy_internal.h"
#include "ortzcomint/legacy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ortz::legacy::bom_layout_lines;

namespace {

std::vector<std::vector<std::string>> one_row(const std::vector<int>& lengths) {
    std::vector<std::vector<std::string>> cells;
    for (int n : lengths)
        cells.push_back({std::string(static_cast<size_t>(n), 'c')});
    return cells;
}

struct LayoutCase {
    const char* name;
    std::vector<std::string> titles;
    std::vector<int> cell_lengths;
    std::vector<int> widths;
};

TEST(LegacyBomLayout, WidthsTable) {
    const std::vector<LayoutCase> cases = {
        // natural widths 40 + 50 + 30 + 2 separators = 122 fit as they are
        {"fits", {"A", "B", "C"}, {40, 50, 30}, {40, 50, 30}},
        // 40 + 50 + 108 do not fit: every column grows from its title (at least 4) to 132
        {"grows to 132", {"A", "B", "C"}, {40, 50, 108}, {40, 45, 45}},
        // a pass that ends at 133 (66 + 66 + 1) takes one back from the columns wider than their
        // titles, and the layout is then shortened from the limit of 12 (short titles stay whole)
        {"overshoot by one", {"A", "B"}, {100, 200}, {12, 12}},
    };
    for (const LayoutCase& c : cases) {
        const auto layout = bom_layout_lines(c.titles, one_row(c.cell_lengths), 1);
        EXPECT_EQ(layout.widths, c.widths) << c.name;
        EXPECT_EQ(layout.shown_titles, c.titles) << c.name;
        for (const std::string& line : layout.lines)
            EXPECT_LE(line.size(), 132u) << c.name;
    }
}

TEST(LegacyBomLayout, LinesWithCutCellsAndHeaders) {
    const auto layout = bom_layout_lines({"A", "B", "C"}, one_row({40, 50, 108}), 1);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines.front(), layout.lines.back());
    EXPECT_EQ(layout.lines[0],
              "A" + std::string(39, ' ') + "|B" + std::string(44, ' ') + "|C" + std::string(44, ' '));
    EXPECT_EQ(layout.lines[1],
              std::string(40, 'c') + "|" + std::string(42, 'c') + "...|" + std::string(42, 'c') + "...");
    EXPECT_EQ(layout.lines[1].size(), 132u);

    // Without rows every column is one character wide and the titles stand whole.
    const auto empty = bom_layout_lines({"PC NO", "PART NAME"}, {}, 0);
    EXPECT_EQ(empty.widths, (std::vector<int>{1, 1}));
    EXPECT_EQ(empty.lines, (std::vector<std::string>{"PC NO|PART NAME", "PC NO|PART NAME"}));
}

TEST(LegacyBomLayout, TitlesShortenedWhenTheyDoNotFit) {
    // Ten long titles (10 x 16 + 9 = 169) start above 132: columns are cut to 12 and the titles
    // read as their first ten characters, '~' and their last character.
    std::vector<std::string> titles(10, "DESCRIPTION_LONG");
    const auto layout = bom_layout_lines(titles, one_row(std::vector<int>(10, 20)), 1);
    EXPECT_EQ(layout.widths, std::vector<int>(10, 12));
    EXPECT_EQ(layout.shown_titles[0], "DESCRIPTIO~G");
    EXPECT_EQ(layout.lines[1].substr(0, 13), std::string(9, 'c') + "...|");

    // Thirty columns need a limit of 3; more than 33 cannot fit and the lines grow past 132.
    std::vector<std::string> many(30, "QUANTITY");
    const auto thirty = bom_layout_lines(many, one_row(std::vector<int>(30, 8)), 1);
    EXPECT_EQ(thirty.widths, std::vector<int>(30, 3));
    EXPECT_EQ(thirty.shown_titles[0], "Q~Y");
    EXPECT_LE(thirty.lines[0].size(), 132u);
    std::vector<std::string> too_many(40, "QUANTITY");
    const auto forty = bom_layout_lines(too_many, one_row(std::vector<int>(40, 8)), 1);
    EXPECT_EQ(forty.widths, std::vector<int>(40, 3));
    EXPECT_EQ(forty.lines[0].size(), 40u * 4 - 1);
}

} // namespace
