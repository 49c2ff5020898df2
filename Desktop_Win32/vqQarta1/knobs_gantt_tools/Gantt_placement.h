// Where a Gantt sheet shows an item that a command of its menu made: right after the row the planner
// works on, at once, instead of where the next collection of the rows would put it. What the sheet's
// top level holds decides: rows of groups take the item after the focused row; rows of activity bars
// take it after the task's row and show it with the rows below it; a sheet of projects or bar lines,
// or of any other items, takes none. A sheet whose presentation is not a Gantt one takes none either.
#pragma once

#include <cstdint>

class Data_set_spreadsheet_presenter_with_sensors;
class qItem;

class Gantt_placement {
public:
    static constexpr const char* extension_class = "VorelGantt";

    explicit Gantt_placement(Data_set_spreadsheet_presenter_with_sensors& presenter) noexcept
        : m_presenter(presenter) {}

    // True when a row was put in for the item.
    bool place_created_item(qItem* item, std::uint32_t flags = 0);

    // The placer the sheets' frames call after a command of a row's menu made an item.
    static bool place(Data_set_spreadsheet_presenter_with_sensors& presenter, qItem* item);

    // Which position the item goes after for a top level of that kind: 1 the task's row, 2 the
    // focused row, 0 none.
    static int position_for(std::uint32_t subcollection_flags, std::uint8_t kind, const char* type_name);

private:
    Data_set_spreadsheet_presenter_with_sensors& m_presenter;
};
