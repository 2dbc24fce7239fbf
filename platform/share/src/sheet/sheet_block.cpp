// One-block tables.
#include "sheet/sheet_block.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace ortzshare {

namespace {

std::mutex& block_mutex() {
    static std::mutex m;
    return m;
}

// Conditions remembered per table: enough for the levels of an option cascade.
constexpr size_t kRememberedConditions = 16;

// Memory kept between reads: one released block and one cell list, up to this size each.
constexpr size_t kMaxSpareBytes = size_t(64) << 20;

struct SpareBlock {
    char* block = nullptr;
    size_t bytes = 0;
};

SpareBlock& spare_block() {
    static SpareBlock spare;
    return spare;
}

struct Block {
    size_t bytes = 0; // the block's allocated size
    int row_count = 0, col_count = 0;
    std::shared_ptr<const SheetStops> stops; // worked out at first use
    std::deque<std::pair<std::string, std::shared_ptr<const std::vector<int>>>> matches; // latest first
};

std::unordered_map<void*, Block>& blocks() {
    static std::unordered_map<void*, Block> map;
    return map;
}

// The entry of a table this library read, as it was read; nullptr otherwise. Under the mutex.
Block* block_of(const sheet_table* table) {
    if (table == nullptr || table->rows == nullptr) return nullptr;
    auto it = blocks().find(table->rows);
    if (it == blocks().end() || it->second.row_count != table->row_count ||
        it->second.col_count != table->col_count)
        return nullptr;
    return &it->second;
}

} // namespace

std::vector<SheetCollector::Entry>& SheetCollector::spare_entries() {
    static std::vector<Entry> spare; // the host calls the library on its one thread
    return spare;
}

SheetCollector::SheetCollector() {
    entries_.swap(spare_entries());
    entries_.clear();
}

SheetCollector::~SheetCollector() {
    std::free(pool_);
    entries_.clear();
    if (entries_.capacity() * sizeof(Entry) <= kMaxSpareBytes &&
        entries_.capacity() > spare_entries().capacity())
        spare_entries().swap(entries_);
}

void SheetCollector::expect(size_t bytes) {
    // Reserved but untouched memory costs nothing: guess on the generous side, within reason (the
    // size comes from the file and may be wrong).
    if (bytes > (size_t(64) << 20)) bytes = size_t(64) << 20;
    entries_.reserve(bytes / 24 + 16);
    grow(bytes / 3 + 64);
}

bool SheetCollector::grow(size_t need) {
    if (pool_ == nullptr) {
        // The memory of the last released table, already mapped, takes the texts first.
        std::lock_guard<std::mutex> lock(block_mutex());
        SpareBlock& spare = spare_block();
        pool_ = spare.block;
        capacity_ = spare.bytes;
        spare = SpareBlock{};
    }
    if (need <= capacity_) return true;
    size_t cap = capacity_ ? capacity_ : 4096;
    while (cap < need)
        cap *= 2;
    char* p = static_cast<char*>(std::realloc(pool_, cap));
    if (!p) return false;
    pool_ = p;
    capacity_ = cap;
    return true;
}

void SheetCollector::cell(uint32_t row, uint32_t col, std::string_view text) {
    if (failed_) return;
    if (used_ + text.size() + 1 > kMaxSheetText || !grow(used_ + text.size() + 1)) {
        failed_ = true;
        return;
    }
    entries_.push_back({row, col, static_cast<uint32_t>(used_)});
    std::memcpy(pool_ + used_, text.data(), text.size());
    used_ += text.size();
    pool_[used_++] = '\0';
    if (row + 1 > rows_) rows_ = row + 1;
    if (col + 1 > cols_) cols_ = col + 1;
}

bool SheetCollector::build(sheet_table& table) {
    table.rows = nullptr;
    table.row_count = 0;
    table.col_count = 0;
    if (failed_) return false;
    if (entries_.empty()) return true;
    // Rows without a cell share one array of empty slots, so a sparse sheet stays small.
    std::vector<uint32_t> slot(rows_, UINT32_MAX);
    uint32_t used_rows = 0;
    for (const Entry& e : entries_)
        if (slot[e.row] == UINT32_MAX) slot[e.row] = used_rows++;
    size_t slots = (size_t(used_rows) + 1) * cols_;
    if (slots > kMaxCellSlots) return false;
    size_t row_bytes = sizeof(char**) * rows_;
    size_t cell_bytes = sizeof(char*) * slots;
    size_t head = row_bytes + cell_bytes;
    // The texts move up behind the row and cell arrays inside the same block (a block that is large
    // enough already is kept as it is).
    size_t bytes = capacity_;
    char* block = pool_;
    if (bytes < head + used_) {
        block = static_cast<char*>(std::realloc(pool_, head + used_));
        if (!block) return false;
        bytes = head + used_;
    }
    pool_ = nullptr;
    capacity_ = 0;
    std::memmove(block + head, block, used_);
    char*** rows = reinterpret_cast<char***>(block);
    char** cells = reinterpret_cast<char**>(block + row_bytes);
    char* texts = block + head;
    std::memset(cells, 0, cell_bytes);
    char** empty_row = cells + size_t(used_rows) * cols_;
    for (uint32_t r = 0; r < rows_; ++r)
        rows[r] = slot[r] == UINT32_MAX ? empty_row : cells + size_t(slot[r]) * cols_;
    for (const Entry& e : entries_)
        rows[e.row][e.col] = texts + e.offset;
    entries_.clear();
    {
        std::lock_guard<std::mutex> lock(block_mutex());
        Block entry;
        entry.bytes = bytes;
        entry.row_count = static_cast<int>(rows_);
        entry.col_count = static_cast<int>(cols_);
        blocks()[block] = std::move(entry);
    }
    table.rows = rows;
    table.row_count = static_cast<int>(rows_);
    table.col_count = static_cast<int>(cols_);
    return true;
}

bool release_sheet_block(void* rows) {
    char* unused = nullptr;
    {
        std::lock_guard<std::mutex> lock(block_mutex());
        auto it = blocks().find(rows);
        if (it == blocks().end()) return false;
        size_t bytes = it->second.bytes;
        blocks().erase(it);
        SpareBlock& spare = spare_block();
        unused = static_cast<char*>(rows);
        if (bytes <= kMaxSpareBytes && bytes > spare.bytes) {
            std::swap(unused, spare.block);
            spare.bytes = bytes;
        }
    }
    std::free(unused);
    return true;
}

std::shared_ptr<const SheetStops> sheet_stops(const sheet_table* table) {
    std::lock_guard<std::mutex> lock(block_mutex());
    Block* block = block_of(table);
    if (block == nullptr) return nullptr;
    if (!block->stops) {
        auto stops = std::make_shared<SheetStops>();
        for (int r = 0; r < table->row_count; ++r) {
            const char* first = table->col_count > 0 && table->rows[r] ? table->rows[r][0] : nullptr;
            int id = first ? sheet_str_is_keyword(first) : 0;
            if (first == nullptr || id > 0) stops->rows.emplace_back(r, id);
        }
        block->stops = std::move(stops);
    }
    return block->stops;
}

std::shared_ptr<const std::vector<int>> cached_matches(const sheet_table* table, std::string_view condition) {
    std::lock_guard<std::mutex> lock(block_mutex());
    Block* block = block_of(table);
    if (block == nullptr) return nullptr;
    for (const auto& [text, rows] : block->matches)
        if (text == condition) return rows;
    return nullptr;
}

void remember_matches(const sheet_table* table, std::string_view condition, std::vector<int> rows) {
    std::lock_guard<std::mutex> lock(block_mutex());
    Block* block = block_of(table);
    if (block == nullptr) return;
    block->matches.emplace_front(std::string(condition),
                                 std::make_shared<const std::vector<int>>(std::move(rows)));
    if (block->matches.size() > kRememberedConditions) block->matches.pop_back();
}

} // namespace ortzshare
