// The texts the program has drawn on its windows, which a test or an automation on the display reads
// (see native_window.h: _VQ_TEXTS).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace display::detail {

// Notes a text drawn (trimmed; a bounded number of distinct texts is kept, the first ones seen).
void note_drawn_text(std::string_view utf8);
// Every distinct text noted so far, in the order first drawn.
std::vector<std::string> drawn_texts();

} // namespace display::detail
