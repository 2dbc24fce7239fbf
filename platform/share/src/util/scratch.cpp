// Spare text buffers per thread.
#include "util/scratch.h"

#include <vector>

namespace ortzshare {

namespace {

// At most this many spares are kept, none larger than the cap (a huge sheet's buffer is let go).
constexpr size_t kMaxSpares = 4;
constexpr size_t kMaxSpareBytes = size_t(64) << 20;

std::vector<std::string>& spares() {
    // The host calls the library on its one thread: one list of spares serves every call.
    static std::vector<std::string> list;
    return list;
}

} // namespace

ScratchText::ScratchText() {
    std::vector<std::string>& list = spares();
    if (!list.empty()) {
        text_.swap(list.back());
        list.pop_back();
    }
    text_.clear();
}

ScratchText::~ScratchText() {
    std::vector<std::string>& list = spares();
    if (list.size() >= kMaxSpares || text_.capacity() > kMaxSpareBytes) return;
    text_.clear();
    list.push_back(std::move(text_));
}

} // namespace ortzshare
