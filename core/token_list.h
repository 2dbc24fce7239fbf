// The tokens of an expression text ("<node>", "{name}", ...): shared by the engine's expression
// texts and the die application's expression variants.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ortz {

// The bracketed tokens of a text in order, each with its brackets: one opens at '<' or '{' (a new
// opening starts it again) and closes at the next '>' or '}'. A token longer than `longest` is left
// as text; an unclosed one is dropped.
inline std::vector<std::string> list_tokens(const std::string& text,
                                            std::size_t longest = std::string::npos) {
    auto opens = [](char c) { return c == '<' || c == '{'; };
    auto closes = [](char c) { return c == '>' || c == '}'; };
    std::vector<std::string> tokens;
    std::string buffer;
    bool open = false;
    for (char c : text) {
        if (opens(c)) {
            buffer.assign(1, c);
            open = true;
        } else if (open && closes(c)) {
            buffer.push_back(c);
            if (buffer.size() <= longest) tokens.push_back(buffer);
            open = false;
        } else if (open) {
            buffer.push_back(c);
        }
    }
    return tokens;
}

} // namespace ortz
