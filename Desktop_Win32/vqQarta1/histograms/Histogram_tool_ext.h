// The program's histogram tool: its setup through the column editor, the contract it prepares for the
// graphics library's histograms, the value series it loads from the accumulated data, and the tool the
// painters use.
#pragma once

#include "histograms/Cost_histogram.h"

#include "figura/Histogram_tool.h"

#include <vector>

namespace histograms {

// The program's histogram tool: its setup is the column editor of the contract's presentation.
class Histogram_tool_ext : public Histogram_tool {
public:
    static constexpr const char* presentation_name = "Histogram_presentation";
    static constexpr const char* project_type_name = "tl_Project";
    static constexpr const char* activities_expression = "self.GetActivitiesList4Grid()";
    // The id of the project item whose activities the graphics library's histograms show.
    static constexpr std::uint32_t project_item_id = 0x40C00766;
    static constexpr std::int32_t loaded_accumulator_kind = 5;

    long tool_kind() const override { return 3; }
    // The column editor's answer; 0 without a contract, a presentation or an installed editor.
    int setup(Presentation_contract* pContract) override;
    // Names the presentation "Histogram_presentation", the project item by its id as the knob
    // parameter (0 when no project has that id) and, as the source, what the project's
    // GetActivitiesList4Grid gives, evaluated as a collector source. Script errors reach the caller.
    void prepare_contract(Presentation_contract* pContract) override;
    // Appends a series per time-phased sum of the focused histogram's presentation: its values per
    // time period from the last row's accumulated memory, bars in a random colour. Nothing without a
    // focused histogram, rows, a data collector or an accumulator.
    void load_series() override;

    const dynamic_array<Histogram_series>& series() const noexcept { return m_series; }
    dynamic_array<Histogram_series>& series() noexcept { return m_series; }

private:
    dynamic_array<Histogram_series> m_series{};
};

// The process's one tool.
Histogram_tool_ext& histogram_tool();

// The tool the graphics manager holds once the plug-ins are active, else the process's own: what the
// painters fill bar patterns with.
Histogram_tool& active_histogram_tool();

} // namespace histograms
