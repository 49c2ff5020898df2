// The arithmetic of a month's day grid: six rows of seven days whose first column is the locale's first
// day of the week, with the end of the previous month and the start of the next filling the rows.
#pragma once

#include "win32/win32_types.h"

#include <climits>

namespace controls {

// Weekdays are 0 (Sunday) to 6 (Saturday).
inline constexpr int days_in_grid = 42;
// Hit tests that find no cell; distinct from every day number (day 0 is the previous month's last).
inline constexpr int no_day = INT_MIN;

// The weekday of the 1st, from any day `day` (1..31) of the month and its weekday.
constexpr int first_weekday_of_month(int day, int weekday) {
    return (weekday + (36 - day) % 7) % 7;
}
// The column of weekday `weekday` when the week starts with `first_day`.
constexpr int weekday_column(int weekday, int first_day) {
    return ((weekday - first_day) % 7 + 7) % 7;
}
// How many cells of the first row come before the 1st.
constexpr int leading_cells(int first_weekday, int first_day) {
    return weekday_column(first_weekday, first_day);
}
// The cell (0..41) of day `day`; days below 1 and above the month's last lie in the neighbours.
constexpr int cell_of_day(int day, int first_weekday, int first_day) {
    return leading_cells(first_weekday, first_day) + day - 1;
}
constexpr int day_of_cell(int cell, int first_weekday, int first_day) {
    return cell - leading_cells(first_weekday, first_day) + 1;
}

struct Day_range {
    int first = 1, last = 0;
    friend bool operator==(const Day_range&, const Day_range&) = default;
};
// The days drawn: the month's own, or with adjacent days all 42 cells.
constexpr Day_range shown_days(int first_weekday, int first_day, int days_in_month, bool adjacent) {
    if (!adjacent)
        return {1, days_in_month};
    const int k = leading_cells(first_weekday, first_day);
    return {1 - k, days_in_grid - k};
}
// The number printed for day `day`: neighbours' days by their own numbers.
constexpr int shown_number(int day, int days_in_month, int days_in_previous_month) {
    if (day < 1)
        return day + days_in_previous_month;
    if (day > days_in_month)
        return day - days_in_month;
    return day;
}
// A Sunday (drawn in red).
constexpr bool is_red_day(int day, int first_weekday) {
    return ((day + first_weekday - 1) % 7 + 7) % 7 == 0;
}

// The grid's geometry: a header row, then six rows of cells starting 5 pixels below it.
struct Day_grid {
    int cell_width = 0, cell_height = 0;
    int first_weekday = 0, first_day = 0;
    int days_in_month = 31;
    bool adjacent = true;

    RECT cell_rect(int day) const;
    // The day whose cell holds the point (left and top edges excluded, right and bottom included)
    // among the days drawn; no_day when none does.
    int hit_test(int x, int y) const;
};

} // namespace controls
