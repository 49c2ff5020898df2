// Reads what a column preset asks to be summed up the collected tree: every column expression of the
// accumulator kind becomes one accumulator of the column, for the rows of its expression set.
#pragma once

#include "vqkernel/dataset/accumulator.h"

#include <memory>

class Column_preset_definition;
class General_spreadsheet_presentation_settings;
class qType;

class Data_accumulator_command_parser {
public:
    // The expression id of a column's accumulator expression.
    static constexpr int expression_accumulator = 14;
    // The expression, in the accumulator's set, of the calendar a resource load is held on.
    static constexpr int expression_accumulator_calendar = 75;

    // The settings and the source type are those of the presentation the preset belongs to; every
    // accumulator a column asks for is summed over the items of the source, whatever their type.
    // A histogram's presentation (setting "Histogram kind": 1 or 4 along time, 2 or 8 along the site)
    // keeps its values per period: along time the periods of "Time accumulator interval" (a unit:
    // 1 hours, 2 days, 4 weeks, 8 months, 32 quarters, 64 years; weeks for costs, days for loads)
    // times "Time accumulator multiplier", over the span of the rows' Start and End; along the site
    // periods of "Location accumulator interval" from "Location accumulator start location" to
    // "Location accumulator end location" where both are given, else over the span of the rows'
    // StartLocation and EndLocation. The loads of a resource histogram (4 and 8) are held over the
    // rows' spans, not spread across them: a day takes a row's load on each of the row's days, on
    // its set's calendar's working days only where the set names one; a stretch of the site takes
    // the load of every row that crosses it.
    Data_accumulator_command_parser(const Column_preset_definition& preset,
                                    const General_spreadsheet_presentation_settings* settings,
                                    const qType* /*source_type*/) noexcept
        : m_preset(preset), m_settings(settings) {}
    static constexpr int setting_time_interval = 8;
    static constexpr int setting_time_multiplier = 56;
    static constexpr int setting_location_start = 40;
    static constexpr int setting_location_end = 41;
    static constexpr int setting_location_interval = 42;
    static constexpr int setting_histogram_kind = 43;

    // Null when no column asks for an accumulator.
    std::shared_ptr<Data_accumulator_definition> build_accumulator_definition() const;

private:
    void set_periods(Data_accumulator_definition& definition, bool& time, bool& location) const;

    const Column_preset_definition& m_preset;
    const General_spreadsheet_presentation_settings* m_settings;
};
