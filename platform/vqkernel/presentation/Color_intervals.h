// Colour intervals of a column: the colour a conditional cell takes for the whole number it shows.
// A column keeps them as the text of its expression 45, one interval per part, parts separated by ";"
// or line ends:
//     <from>..<to> = <colour>
// Either bound may be left out (open on that side) and both bounds belong to the interval. The colour
// is "#RRGGBB" or a COLORREF as a decimal number. A number in more than one interval takes the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Color_intervals {
public:
    // One interval; the second word is its colour (a COLORREF).
    struct Interval {
        std::int32_t from = INT32_MIN;
        std::uint32_t colour = 0;
        std::int32_t to = INT32_MAX;
    };

    // Reads a definition text. On a fault the intervals stay empty and `error` names the part.
    bool parse(std::string_view text, std::string* error = nullptr);
    // The interval that holds the number, or null.
    const Interval* get_interval(long number) const noexcept;
    const std::vector<Interval>& intervals() const noexcept { return m_intervals; }
    bool empty() const noexcept { return m_intervals.empty(); }

private:
    std::vector<Interval> m_intervals;
};
