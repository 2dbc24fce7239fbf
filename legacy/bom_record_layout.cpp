// The record editor's list lines: every column of the parts list laid out at a fixed width so
// that a line stays within 132 characters, titles shortened with '~' and long cells cut with
// "..." when the columns do not fit.
#include "legacy/legacy_internal.h"
#include "ortzcomint/legacy.h"

#include <algorithm>
#include <numeric>

namespace ortz::legacy {

namespace {

constexpr int kLineWidth = 132;
constexpr int kMinimumStart = 4;
constexpr int kFirstTitleLimit = 12;
constexpr int kLastTitleLimit = 3;

int total_width(const std::vector<int>& widths) {
    if (widths.empty()) return 0;
    return std::accumulate(widths.begin(), widths.end(), 0) + static_cast<int>(widths.size()) - 1;
}

int text_length(const std::string& text) {
    return static_cast<int>(text.size());
}

std::string padded(const std::string& text, int width) {
    std::string out = text;
    if (text_length(out) < width) out.append(static_cast<size_t>(width - text_length(out)), ' ');
    return out;
}

std::string fitted_cell(const std::string& cell, int width) {
    if (text_length(cell) <= width) return padded(cell, width);
    if (width <= 3) return cell.substr(0, static_cast<size_t>(width));
    return cell.substr(0, static_cast<size_t>(width - 3)) + "...";
}

// Shortening: columns wider than the limit take the limit and their titles become the first
// limit-2 characters, '~' and the last character; the limit falls while the line is too long.
void shorten(std::vector<int>& widths, std::vector<std::string>& shown,
             const std::vector<std::string>& titles) {
    for (int limit = kFirstTitleLimit; limit >= kLastTitleLimit; --limit) {
        shown = titles;
        for (size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] > limit) widths[i] = limit;
            if (text_length(titles[i]) > limit) {
                shown[i] = titles[i].substr(0, static_cast<size_t>(limit - 2)) + "~" + titles[i].back();
            }
        }
        if (total_width(widths) <= kLineWidth) return;
    }
}

} // namespace

BomLayout bom_layout_lines(const std::vector<std::string>& titles,
                           const std::vector<std::vector<std::string>>& cells, int rows) {
    BomLayout layout;
    const size_t n = titles.size();
    std::vector<int> natural(n, 1);
    if (rows > 0) {
        for (size_t i = 0; i < n; ++i) {
            natural[i] = text_length(titles[i]);
            for (int r = 0; r < rows && i < cells.size() && r < static_cast<int>(cells[i].size()); ++r)
                natural[i] = std::max(natural[i], text_length(cells[i][static_cast<size_t>(r)]));
        }
    }
    layout.shown_titles = titles;
    if (total_width(natural) <= kLineWidth) {
        layout.widths = natural;
    } else {
        std::vector<int>& widths = layout.widths;
        widths.resize(n);
        for (size_t i = 0; i < n; ++i)
            widths[i] = std::max(text_length(titles[i]), kMinimumStart);
        bool over = total_width(widths) > kLineWidth;
        while (!over && total_width(widths) < kLineWidth) {
            bool grew = false;
            for (size_t i = 0; i < n; ++i) {
                if (widths[i] < natural[i]) {
                    ++widths[i];
                    grew = true;
                }
            }
            if (!grew) break;
            over = total_width(widths) > kLineWidth;
        }
        if (over) {
            for (size_t i = 0; i < n; ++i) {
                if (widths[i] > text_length(titles[i])) --widths[i];
            }
            // A layout that went over the line is given shortened titles, whatever the total after
            // the step back.
            shorten(widths, layout.shown_titles, titles);
        }
    }

    std::string header;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) header += "|";
        header += padded(layout.shown_titles[i], layout.widths[i]);
    }
    layout.lines.push_back(header);
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) line += "|";
            const bool has = i < cells.size() && r < static_cast<int>(cells[i].size());
            line += fitted_cell(has ? cells[i][static_cast<size_t>(r)] : std::string(), layout.widths[i]);
        }
        layout.lines.push_back(line);
    }
    layout.lines.push_back(header);
    return layout;
}

} // namespace ortz::legacy
