// The find dialog's search over the lines of a text: the next match from the caret, down or up,
// wrapping round once, and the lines that hold the text at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace controls {

struct Text_match {
    int line = 0;
    int column = 0; // byte offset of the match's first character
    friend bool operator==(const Text_match&, const Text_match&) = default;
};

struct Find_request {
    std::string text;
    bool match_case = false;
    bool down = true;
    int line = 0;           // the caret's line
    int position = 0;       // the caret, or the selection's start when there is a selection
    bool selection = false; // a selection exists (a match right at its start is the one selected)
};

// The next match; none when the text is empty or found nowhere after a full pass.
std::optional<Text_match> find_next(const std::vector<std::string>& lines, const Find_request& request);
// The lines holding the text (for bookmarks).
std::vector<int> lines_containing(const std::vector<std::string>& lines, const std::string& text,
                                  bool match_case);

} // namespace controls
