#include "controls/calendar_maths.h"

namespace controls {

RECT Day_grid::cell_rect(int day) const {
    const int cell = cell_of_day(day, first_weekday, first_day);
    const int column = ((cell % 7) + 7) % 7;
    const int row = (cell - column) / 7;
    RECT r;
    r.left = column * cell_width;
    r.right = r.left + cell_width;
    r.top = (row + 1) * cell_height + 5;
    r.bottom = r.top + cell_height;
    return r;
}

int Day_grid::hit_test(int x, int y) const {
    if (cell_width <= 0 || cell_height <= 0)
        return no_day;
    const Day_range range = shown_days(first_weekday, first_day, days_in_month, adjacent);
    for (int d = range.first; d <= range.last; ++d) {
        const RECT r = cell_rect(d);
        if (x > r.left && x <= r.right && y > r.top && y <= r.bottom)
            return d;
    }
    return no_day;
}

} // namespace controls
