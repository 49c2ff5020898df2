// Where a Gantt sheet shows an item that a command of its menu made: right after the element the
// planner works on, at once, instead of where the next collection of the rows would put it. What the
// sheet's top level holds decides: rows of groups take the item after the focused row and fill the rows
// again; rows of activity bars take it after the task's row and show it with the rows below it; a
// sheet of projects or bar lines, or of any other items, takes none. A sheet whose presentation is not
// a Gantt one takes none either.
#pragma once

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/presentation/source_descriptor.h"

#include <cstdint>

class Data_set_spreadsheet_presenter_with_sensors;
class Data_spreadsheet_vorel_gantt_knob;
class iData_set_spreadsheet;
class qItem;
class qType;
class tIndex_data_window;
class tIndex_entry;

class Gantt_placement {
public:
    static constexpr const char* extension_class = "VorelGantt";

    // The record is filled from the sheet's presenter: its data sheet, rows, knob, the active set's
    // index, the presentation's iteration mode and the source's type.
    explicit Gantt_placement(Data_set_spreadsheet_presenter_with_sensors& presenter);

    // True when a row was put in for the item.
    bool place_created_item(qItem* item, std::uint32_t flags = 0);

    // The placer the sheets' frames call after a command of a row's menu made an item.
    static bool place(Data_set_spreadsheet_presenter_with_sensors& presenter, qItem* item);

    // The descriptor of the source the sheet's rows were collected from, as its collector's
    // instructions name it; null without a collector or instructions.
    static const Source_descriptor* rows_source(const Data_set_spreadsheet_presenter_with_sensors& presenter);

    // Which position the item goes after for a top level of that kind: 1 the task's row, 2 the
    // focused row, 0 none.
    static int position_for(std::uint32_t subcollection_flags, std::uint8_t kind, const char* type_name);

    iData_set_spreadsheet* data_sheet = nullptr;
    tIndex_data_window* row_matrix = nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
    Data_spreadsheet_vorel_gantt_knob* gantt_knob = nullptr;
    Tree_data_index_set* active_index = nullptr; // null without an active set
    std::int32_t iteration_mode = 1;             // 1 without iteration instructions
    std::int32_t iteration_level = 0;
    qType* source_type = nullptr;

private:
    // The element worked on: with the sheet's chart focused, the rows of the focused item's bar there
    // (the task's row, then the bar's own); with the sheet focused, its focused row twice (the first
    // where a walk from it starts, when its links are to be folded). False for any other focus.
    bool focused_element(tIndex_entry& first, tIndex_entry& second) const;
};
