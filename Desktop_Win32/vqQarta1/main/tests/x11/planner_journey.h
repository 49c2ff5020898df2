// A planner's first project, as the on-display test and the journey's benchmark both drive it: the
// activities typed into the sheet (code, name, start, duration, the predecessor picked from the drop-
// down by its first letter), and what the sheet gives back when its rows are copied to the desktop's
// clipboard.
#pragma once

#include "x_windows.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace x11test {

struct Journey_activity {
    const char* code;
    const char* name;
    const char* start;    // as typed into the sheet's date cell
    const char* duration; // working days, as typed
    int start_day;        // the start's day of the month, to find it in the copied text
    int end_day;          // the end the calendar gives (Monday to Friday), day of the month
    int end_month;
};

// Five activities, each after the one before; every start and end is on a day whose day and month
// read the same in either order, and the ends step over weekends.
extern const std::vector<Journey_activity> journey_activities;

// Types one activity into the sheet's new row, whose code cell is current: code, name, start, passes
// the end and types the duration; the cursor ends on the row's predecessors cell.
void type_journey_activity(Input& input, std::size_t index);
// The key that opens the predecessors' drop-down of an activity on the one before it (the first letter
// of its name); empty for the first activity.
std::string predecessor_key(std::size_t index);

// The text the desktop's clipboard holds now (as UTF-8, without carriage returns); nullopt when no
// program owns it or it did not answer within the limit.
std::optional<std::string> clipboard_text(Display* d,
                                          std::chrono::milliseconds limit = std::chrono::seconds(5));

// The bytes the desktop's clipboard gives for a target ("image/png", say); nullopt as for the text.
std::optional<std::string> clipboard_data(Display* d, const char* target,
                                          std::chrono::milliseconds limit = std::chrono::seconds(5));

// The copied rows: one per line, cells split at tabs.
std::vector<std::vector<std::string>> rows_of(const std::string& text);

} // namespace x11test
