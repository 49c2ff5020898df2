// The knob a presentation's extension class chooses: it may build the collector instructions, the
// column preset and the data sheet in place of the saved ones, and it hears what the sheet does. The
// base knob builds nothing and hears nothing; the chart knobs derive from it and register their
// makers by extension class name.
#pragma once

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <array>
#include <cstdint>
#include <memory>

class Auto_collector_instructions;
class Column_preset_definition;
class Presentation_contract;
class iData_set_spreadsheet;
struct Source_descriptor;
struct Tree_data_item;

class Spreadsheet_manipulator_knob : public h_target {
public:
    Spreadsheet_manipulator_knob() = default;
    ~Spreadsheet_manipulator_knob() override;

    virtual void set_knob_option(std::int32_t option);
    virtual void on_source_resolved(std::uint16_t source_kind, const Source_descriptor* descriptor,
                                    std::int32_t knob_parameter);
    // The caller files what is built into the presentation header.
    virtual std::unique_ptr<Auto_collector_instructions>
    build_collector_instructions(const variant& source, std::uint16_t source_kind,
                                 const Source_descriptor* descriptor, std::int32_t knob_parameter);
    virtual std::unique_ptr<Column_preset_definition>
    build_column_preset(std::int32_t knob_parameter, const vq_string& signature_text,
                        const std::array<std::int32_t, 4>& view_rect, Presentation_contract* contract);
    virtual iData_set_spreadsheet* get_data_sheet();

    // What a sheet's update context tells it.
    virtual void hold_redraw(int level);
    virtual void end_hold_redraw(int level);
    virtual void on_layout_changed();
    virtual void on_active_cell_changed(const Tree_data_item* row, int column, int row_offset);
    virtual void scroll_by(const Tree_data_item* entry, int row_offset, int inserted_length);
};

// What a knob of an extension class is made from: the contract it serves (its data sheet, settings
// presentation name, knob texts and option).
using Knob_maker = Spreadsheet_manipulator_knob* (*)(Presentation_contract& contract,
                                                     iData_set_spreadsheet* sheet);
// Registers the maker of an extension class ("Gantt", "Sample", "VorelGantt", "SpeedProfile", ...);
// null removes it. Names compare by length and collation.
void register_knob_maker(const vq_string& extension_class, Knob_maker maker);
Knob_maker find_knob_maker(const vq_string& extension_class);
