// A calendar in a planner's terms. The stored fields stay as files and scripts know them (WorkdayStart
// and WorkdayEnd in minutes after midnight, WorkingDays a weekday bit mask, bit 0 Sunday); the
// calendar's page reads and writes them through these translations: working days as check boxes
// Monday to Sunday, hours as times of day ("08:00"), and holidays as dated entries. A change of the
// working days or the holidays keeps the working days of the activities that work to the calendar:
// their ends move.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class qItem;

namespace planning {

// Days of the check boxes: 1 Monday to 7 Sunday. The mask's bit of a day; -1 for a day out of range.
int weekday_bit(int day) noexcept;
// Whether the mask works on the day (1 Monday to 7 Sunday).
bool works_on(std::uint32_t mask, int day) noexcept;
// The mask with the day's bit set or cleared; every other bit (unknown ones too) kept.
std::uint32_t with_day(std::uint32_t mask, int day, bool on) noexcept;

// The working days by their short names, "Lun Mar Mer Gio Ven", Monday first; "" for none.
std::string working_days_text(std::uint32_t mask);
// Typed day names (three letters or more, any case) or runs of them ("Lun-Ven Sab", "lun, mer") as a
// mask; the mask's bits above the week kept. None for a word that names no day.
std::optional<std::uint32_t> parse_working_days(const std::string& text, std::uint32_t mask = 0);

// Minutes after midnight as a time of day, "08:00"; 1440 is "24:00". Empty outside 0 to 1440.
std::string time_of_day(std::int32_t minutes);
// A typed time of day: "8", "8:30", "08:30", "8.30" (and "24:00", the end of the day) as minutes
// after midnight; none for anything else (letters, minutes of 60 or more, past 24:00).
std::optional<std::int32_t> parse_time_of_day(const std::string& text);

// The calendar a calendar derives from (its MasterCalendarId, a calendar of the same type); null for
// none, an unknown id or itself.
qItem* master_calendar_of(qItem* calendar);

// Registers the calendar's and its holidays' operations with the script machine (again does nothing).
void register_calendar_operations();

} // namespace planning
