// The step the readers of the repository's text sources (types, presentations, stored views) share
// while splitting a line into words.
#pragma once

#include <cstddef>
#include <string>

namespace kernel::source_words {

// Moves `i` past blanks and tabs to the next word of `line`; false at the line's end or at a comment.
inline bool at_word(const std::string& line, std::size_t& i) noexcept {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i < line.size() && line[i] != '#';
}

} // namespace kernel::source_words
