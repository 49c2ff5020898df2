#include "vqkernel/presentation/Color_intervals.h"

#include <charconv>

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole number with an optional sign; the whole text must be the number.
template <class T> bool number(std::string_view s, T& out, int base = 10) {
    if (s.empty())
        return false;
    if (s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool colour_of(std::string_view s, std::uint32_t& colour) {
    if (!s.empty() && s.front() == '#') {
        std::uint32_t rgb = 0;
        if (s.size() != 7 || !number(s.substr(1), rgb, 16))
            return false;
        // "#RRGGBB" as a COLORREF: red in the low byte.
        colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        return true;
    }
    return s.front() != '-' && number(s, colour);
}

} // namespace

bool Color_intervals::parse(std::string_view text, std::string* error) {
    m_intervals.clear();
    std::vector<Interval> read;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find_first_of(";\n", at);
        const std::string_view part = trim(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (part.empty())
            continue;
        const auto fail = [&](const char* what) {
            if (error)
                *error = "Color_intervals::parse - " + std::string(what) + " in '" + std::string(part) + "'";
            return false;
        };
        const std::size_t eq = part.find('=');
        const std::size_t dots = part.find("..");
        if (eq == std::string_view::npos || dots == std::string_view::npos || dots > eq)
            return fail("'<from>..<to> = <colour>' expected");
        Interval interval;
        const std::string_view from = trim(part.substr(0, dots)),
                               to = trim(part.substr(dots + 2, eq - dots - 2));
        if (!from.empty() && !number(from, interval.from))
            return fail("the lower bound is no whole number");
        if (!to.empty() && !number(to, interval.to))
            return fail("the upper bound is no whole number");
        if (interval.from > interval.to)
            return fail("the lower bound is above the upper one");
        if (const std::string_view c = trim(part.substr(eq + 1)); c.empty() || !colour_of(c, interval.colour))
            return fail("the colour is neither #RRGGBB nor a number");
        read.push_back(interval);
    }
    m_intervals = std::move(read);
    return true;
}

const Color_intervals::Interval* Color_intervals::get_interval(long number) const noexcept {
    for (const Interval& i : m_intervals)
        if (number >= i.from && number <= i.to)
            return &i;
    return nullptr;
}
