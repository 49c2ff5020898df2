// The three statements of a check box's action text: for the clear, the checked and the third state,
// separated by line ends or semicolons.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace controls {

// Parts past the third are ignored; missing ones are empty. Separators inside strings do not count.
std::array<std::string, 3> split_action_parts(std::string_view text);

} // namespace controls
