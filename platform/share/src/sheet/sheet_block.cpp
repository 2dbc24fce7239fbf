// One-block tables.
#include "sheet/sheet_block.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace ortzshare {

namespace {

std::mutex& block_mutex() {
    static std::mutex m;
    return m;
}

std::unordered_set<void*>& blocks() {
    static std::unordered_set<void*> set;
    return set;
}

} // namespace

void SheetCollector::cell(uint32_t row, uint32_t col, std::string_view text) {
    if (pool_.size() + text.size() + 1 > UINT32_MAX) return;
    entries_.push_back({row, col, static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(text.size())});
    pool_.append(text);
    pool_ += '\0';
    if (row + 1 > rows_) rows_ = row + 1;
    if (col + 1 > cols_) cols_ = col + 1;
}

bool SheetCollector::build(sheet_table& table) {
    table.rows = nullptr;
    table.row_count = 0;
    table.col_count = 0;
    if (entries_.empty()) return true;
    // Rows without a cell share one array of empty slots, so a sparse sheet stays small.
    std::vector<uint32_t> slot(rows_, UINT32_MAX);
    uint32_t used = 0;
    for (const Entry& e : entries_)
        if (slot[e.row] == UINT32_MAX) slot[e.row] = used++;
    size_t slots = (size_t(used) + 1) * cols_;
    if (slots > kMaxCellSlots) return false;
    size_t row_bytes = sizeof(char**) * rows_;
    size_t cell_bytes = sizeof(char*) * slots;
    size_t total = row_bytes + cell_bytes + pool_.size();
    char* block = static_cast<char*>(std::malloc(total));
    if (!block) return false;
    char*** rows = reinterpret_cast<char***>(block);
    char** cells = reinterpret_cast<char**>(block + row_bytes);
    char* texts = block + row_bytes + cell_bytes;
    std::memset(cells, 0, cell_bytes);
    std::memcpy(texts, pool_.data(), pool_.size());
    char** empty_row = cells + size_t(used) * cols_;
    for (uint32_t r = 0; r < rows_; ++r) rows[r] = slot[r] == UINT32_MAX ? empty_row : cells + size_t(slot[r]) * cols_;
    for (const Entry& e : entries_) rows[e.row][e.col] = texts + e.offset;
    entries_.clear();
    entries_.shrink_to_fit();
    pool_.clear();
    pool_.shrink_to_fit();
    {
        std::lock_guard<std::mutex> lock(block_mutex());
        blocks().insert(block);
    }
    table.rows = rows;
    table.row_count = static_cast<int>(rows_);
    table.col_count = static_cast<int>(cols_);
    return true;
}

bool forget_sheet_block(void* rows) {
    std::lock_guard<std::mutex> lock(block_mutex());
    return blocks().erase(rows) > 0;
}

} // namespace ortzshare
