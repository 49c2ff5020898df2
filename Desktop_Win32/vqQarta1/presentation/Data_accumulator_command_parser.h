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

    // The settings and the source type are those of the presentation the preset belongs to; every
    // accumulator a column asks for is summed over the items of the source, whatever their type.
    Data_accumulator_command_parser(const Column_preset_definition& preset,
                                    const General_spreadsheet_presentation_settings* /*settings*/,
                                    const qType* /*source_type*/) noexcept
        : m_preset(preset) {}

    // Null when no column asks for an accumulator.
    std::shared_ptr<Data_accumulator_definition> build_accumulator_definition() const;

private:
    const Column_preset_definition& m_preset;
};
