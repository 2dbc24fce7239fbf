// A sheet table built in memory, as a caller may hand one to the engine: rows given as cell lists,
// and rows without any cell array at all (null rows). The engine passes such rows over.
#pragma once

#include "ortzshare/sheet.h"

#include <optional>
#include <string>
#include <vector>

namespace ortz::test {

class MemorySheet {
public:
    // A row of nullopt is a null row; an empty string in a row is a missing cell.
    using Row = std::optional<std::vector<std::string>>;
    explicit MemorySheet(std::vector<Row> rows) : rows_(std::move(rows)) {
        std::size_t cols = 0;
        for (const Row& r : rows_)
            if (r) cols = std::max(cols, r->size());
        cells_.resize(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (!rows_[i]) {
                pointers_.push_back(nullptr);
                continue;
            }
            cells_[i].assign(cols, nullptr);
            for (std::size_t c = 0; c < rows_[i]->size(); ++c)
                if (!(*rows_[i])[c].empty()) cells_[i][c] = (*rows_[i])[c].data();
            pointers_.push_back(cells_[i].data());
        }
        table_.rows = pointers_.data();
        table_.row_count = static_cast<int>(rows_.size());
        table_.col_count = static_cast<int>(cols);
        table_.current_record = -1;
    }
    MemorySheet(const MemorySheet&) = delete;
    MemorySheet& operator=(const MemorySheet&) = delete;
    sheet_table* get() { return &table_; }

private:
    std::vector<Row> rows_;
    std::vector<std::vector<char*>> cells_;
    std::vector<char**> pointers_;
    sheet_table table_{};
};

} // namespace ortz::test
