#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Numbers as scripts, repositories, project files, settings texts and the command line write them:
// one form whatever the process locale says. An optional sign, digits with '.' before the fraction
// and an optional exponent ("1.5", "-0.25", "2e-3"); never a decimal comma, never grouping. What a
// user types into a cell and sees there follows the user's number formats instead (vq_number);
// that never passes through here.
namespace number_text {

// Reads the number at the start of text, after any blanks (space, tab, line ends): answers how many
// characters it read, blanks included, or 0 (out untouched) when no number starts there. A
// magnitude beyond what a double holds reads as an infinity, one below it as zero.
std::size_t read_double(std::string_view text, double& out) noexcept;
// The whole text as one number, blanks around it allowed.
bool parse_double(std::string_view text, double& out) noexcept;
// The number the text starts with, 0 when it starts with none.
double leading_double(std::string_view text) noexcept;

// The number with at most `significant` significant digits, trailing zeros dropped, in exponent
// form only when very large or small ("%.<significant>g" of the "C" locale).
std::string format_general(double v, int significant);
// The number with exactly `decimals` decimals ("%.<decimals>f" of the "C" locale).
std::string format_fixed(double v, int decimals);
// The shortest text that reads back as exactly v.
std::string format_shortest(double v);

} // namespace number_text
