// Text buffers lent for the length of one read and kept for the next one. A sheet read needs
// buffers of the size of the sheet; asking the system for them afresh on every read costs a page
// fault per page touched, which outweighs the reading itself on large sheets.
#pragma once

#include <string>

namespace ortzshare {

// Borrows a spare buffer of this thread (emptied, its memory kept) and gives it back when it goes.
// Buffers are handed out last-in first-out, so nested borrowers get the same buffer each time.
class ScratchText {
public:
    ScratchText();
    ~ScratchText();
    ScratchText(const ScratchText&) = delete;
    ScratchText& operator=(const ScratchText&) = delete;
    std::string& text() { return text_; }

private:
    std::string text_;
};

} // namespace ortzshare
