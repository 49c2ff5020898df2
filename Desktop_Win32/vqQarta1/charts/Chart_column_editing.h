// The column editors a chart opens over its presentations, and the taking over of one presentation's
// collection instructions into the chart's. The editors are the column editor's, which stands above the
// charts: the spreadsheet grids install them at start-up. Without them a chart opens no editor.
#pragma once

#include <cstdint>
#include <functional>

class Auto_collector_instructions;
class Presentation_contract;
class Presentation_header;
struct Source_descriptor;

struct Chart_column_editing {
    // What an editor answers: 0 cancelled (or running already), 1 the presentation changed, 2 the
    // edits were applied to its data collection as well.
    enum : int { result_nothing = 0, result_presentation = 1, result_applied = 2 };
    // The small editor, over the presentation that the chart's shapes name.
    std::function<int(Presentation_header* edited, const Source_descriptor* descriptor, int source_kind,
                      Presentation_contract* contract)>
        edit_simple;
    // The full editor; view is the presentation the chart shows (may be null).
    std::function<int(Presentation_header* edited, const Source_descriptor* descriptor, int source_kind,
                      Presentation_contract* contract, Presentation_header* view)>
        edit_full;
};

void set_chart_column_editing(Chart_column_editing editing);
const Chart_column_editing& chart_column_editing();

// The name of the presentation that holds how a chart's successors are collected.
inline constexpr const char* successors_presentation_name = "xy_presentation_4_successors";

// Puts the collection instructions of the source presentation for the source kind and descriptor into
// the chart's presentation header, as its active instructions: the source's own active ones, else a
// copy of its default, else a base repository's default, else a base repository's active ones (the
// copies found so are filed into the source first). Null, with nothing changed, when none exists.
Auto_collector_instructions* take_over_collector_instructions(Presentation_header& source,
                                                              Presentation_header& chart,
                                                              std::uint16_t source_kind,
                                                              const Source_descriptor& descriptor);
