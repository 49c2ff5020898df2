// The knob a presentation's extension class chooses: a special view (the column editor's tables, the
// Gantt sheet, the charts) customises the generic sheet machinery through it instead of deriving from
// the sheet. The resolver, the presenter, the table and the frame call it at fixed points of their
// work; every operation has a neutral default, so a knob overrides only what it needs. Knobs of
// extension classes register their makers by class name.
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
class Presentation_header;
class Sheet_graphics_cells;
class Update_content_commands;
class User_assistance_interface;
class iData_set_spreadsheet;
class qItem;
class tIndex_data_window;
class tIndex_position;
struct Data_window_row;
struct Source_descriptor;

class Spreadsheet_manipulator_knob : public h_target {
public:
    // The height a row gets from a knob that has no say in it (hundredths of a millimetre).
    static constexpr std::int32_t default_row_height = 450;

    Spreadsheet_manipulator_knob() = default;
    // The holder that lets the knob go deletes it; the last counted reference frees it.
    ~Spreadsheet_manipulator_knob() override;

    // The operations in the order of their slots.
    // The contract's owner word, each time it is set (a sheet's table: its graphics containers).
    virtual void set_owner(std::int32_t owner);
    // The table that takes up the presentation hands over the contract it serves.
    virtual void attach_contract(Presentation_contract* contract);
    // The table's drawings, handed over through the contract after every rebuild of their list; null
    // when the table lets go. A knob that draws into them keeps the list.
    virtual void set_graphics_cells(Sheet_graphics_cells*) noexcept {}

    // ---- rows of the presenter's data window ----
    // The height operations answer the height the knob wants; the presenter takes the larger of it and
    // its own.
    virtual std::int32_t row_added_on_top(const tIndex_position& entry, std::int32_t y,
                                          std::int32_t proposed);
    virtual std::int32_t row_added_at_bottom(const tIndex_position& entry, std::int32_t y,
                                             std::int32_t proposed);
    virtual std::int32_t row_inserted(const tIndex_position& entry, std::int32_t index,
                                      tIndex_data_window* window, std::int32_t base_y, std::int32_t proposed);
    virtual std::int32_t top_row_removed(const tIndex_position& entry);
    // Flags 1: the row goes at once.
    virtual std::int32_t row_removed(const tIndex_position& entry, std::int32_t row, std::uint32_t flags);
    virtual std::int32_t bottom_row_removed(const tIndex_position& entry);
    virtual std::int32_t row_refreshed(const tIndex_position& entry, std::int32_t row, std::int32_t value);
    virtual void row_shifted(std::int32_t row, std::int32_t delta);
    virtual std::int32_t row_refilled(const tIndex_position& entry, std::int32_t row, std::int32_t y);
    virtual void begin_change_scan();
    virtual void end_change_scan();
    // The current cell's row slot (null outside the window), column and row.
    virtual std::int32_t current_cell_changed(const Data_window_row* slot, std::int32_t column,
                                              std::int32_t row);

    // ---- the contract and the resolver ----
    // A view's own preparation of what it presents; 0 from a knob that has none.
    virtual std::int32_t prepare_presentation(std::int32_t word, qItem* presented, const vq_string& name);
    virtual void source_resolved(std::uint16_t source_kind, const Source_descriptor* descriptor,
                                 std::int32_t knob_parameter);
    // The caller files what is built into the presentation header; null: the saved ones are used.
    virtual std::unique_ptr<Auto_collector_instructions>
    build_collector_instructions(const variant& source, std::uint16_t source_kind,
                                 const Source_descriptor* descriptor, std::int32_t knob_parameter);
    // The presented object (the source's item, or the owner of the source collection; null: none), the
    // contract's knob parameter text, a copy of its view rectangle and the contract.
    virtual std::unique_ptr<Column_preset_definition>
    build_column_preset(qItem* presented, const vq_string& parameter_text,
                        const std::array<std::int32_t, 4>& view_rect, Presentation_contract* contract);
    // The frame's sensor value; nonzero when the knob took it.
    virtual std::int32_t handle_sensor_value(Presentation_contract* contract, const variant& value);
    // A sheet of the knob's own making (it puts itself into it); null: the resolver makes a plain one.
    virtual iData_set_spreadsheet* create_data_sheet();
    // The frame's pending update commands; nonzero when the knob carried them out (it takes them off
    // the list).
    virtual std::int32_t update_content(std::uint32_t code, Update_content_commands* commands,
                                        User_assistance_interface* frame, std::int32_t word);
    // Told after the spreadsheet frame carried out a batch of its update commands: the code of the call,
    // the commands of the batch meant for the knob, the frame, and whether the batch read the source
    // again. The base does nothing and answers 0.
    virtual std::int32_t on_update_commands(std::uint32_t code, Update_content_commands* commands,
                                            User_assistance_interface* frame, bool source_reread);
    // The item the host binds as "Target", then a pointer into the host's data.
    virtual void set_target_item(qItem* item);
    virtual void set_host_data(void* data);
    virtual vq_string get_text();

    // ---- redraws and selection ----
    virtual void lock_refresh(std::uint32_t flags);
    virtual void unlock_refresh(std::uint32_t flags);
    // Extend 0 for the first entry of a selection, 1 for each further one.
    virtual bool entry_selected(const tIndex_position& entry, std::int32_t extend);
    // The sheet marked the entry selected itself (a click, a range): a knob that shows the selection
    // elsewhere follows it. Extend as above; the base does nothing (false).
    virtual bool entry_marked(const tIndex_position& entry, std::int32_t extend);
    virtual std::int32_t entry_changed(const tIndex_position& entry, std::int32_t flag);
    virtual void rows_refreshed();
    virtual std::int32_t sub_rows_changed(const tIndex_position& entry, std::int32_t flag);

    // Behind the slots above: the holder's action on a row's selection (an expression; empty: none),
    // and the presenter letting go of an entry's row for good (it closes or goes; flag 1).
    virtual void set_row_select_action(const vq_string& expression);
    virtual std::int32_t release_entry(const tIndex_position& entry, std::int32_t flag);

    // What an update context tells the knob, under the names the context gives them: a batch of
    // changes starts and ends, the layout changed.
    void hold_redraw(std::uint32_t flags) { lock_refresh(flags); }
    void end_hold_redraw(std::uint32_t flags) { unlock_refresh(flags); }
    void on_layout_changed() { rows_refreshed(); }
    // A loaded row (its offset in the window) took a new height.
    void on_row_height_changed(std::int32_t row, std::int32_t height) { row_shifted(row, height); }
    // The same slots under the names the item-change steps give them, as their row listener: a row
    // appended or inserted by the scan is measured (the larger of the answer and the proposed height
    // is taken), a kept row measured again, the rows after a change moved, a batch of row changes
    // begins and ends, the active row changed, a row's cells were read again.
    std::int32_t measure_appended_row(const tIndex_position& entry, std::int32_t y, std::int32_t proposed) {
        return row_added_at_bottom(entry, y, proposed);
    }
    std::int32_t measure_inserted_row(const tIndex_position& entry, std::int32_t row,
                                      tIndex_data_window* window, std::int32_t room, std::int32_t proposed) {
        return row_inserted(entry, row, window, room, proposed);
    }
    std::int32_t rows_moved(const tIndex_position& entry, std::int32_t row, std::int32_t height_change) {
        return row_refreshed(entry, row, height_change);
    }
    std::int32_t measure_row(const tIndex_position& entry, std::int32_t row, std::int32_t room) {
        return row_refilled(entry, row, room);
    }
    void begin_rows_update() { begin_change_scan(); }
    void end_rows_update() { end_change_scan(); }
    std::int32_t active_row_changed(const Data_window_row* slot, std::int32_t column, std::int32_t offset) {
        return current_cell_changed(slot, column, offset);
    }
    std::int32_t refresh_row(const tIndex_position& entry, std::int32_t flag) {
        return entry_changed(entry, flag);
    }
    std::int32_t row_hidden_above(const tIndex_position& entry) { return top_row_removed(entry); }
    // And under the names the sheet's presenter and its resolver give them: the heights asked for a row
    // loaded before the first, after the last or inside the window, the first or last row let go, the
    // filled rows moved (by minus a row's height added at the front, or by the inserted rows' length),
    // the current cell and the selected entry, a row removed inside the window, the contract's knob
    // option, the resolved source kind, the knob's own data sheet.
    std::int32_t get_prepended_row_height(const tIndex_position& entry, std::int32_t room,
                                          std::int32_t proposed) {
        return row_added_on_top(entry, room, proposed);
    }
    std::int32_t get_appended_row_height(const tIndex_position& entry, std::int32_t room,
                                         std::int32_t proposed) {
        return row_added_at_bottom(entry, room, proposed);
    }
    std::int32_t get_inserted_row_height(const tIndex_position& entry, std::int32_t offset,
                                         tIndex_data_window* window, std::int32_t room,
                                         std::int32_t proposed) {
        return row_inserted(entry, offset, window, room, proposed);
    }
    std::int32_t on_top_row_dropped(const tIndex_position& entry) { return top_row_removed(entry); }
    std::int32_t on_bottom_row_dropped(const tIndex_position& entry) { return bottom_row_removed(entry); }
    std::int32_t scroll_by(const tIndex_position& entry, std::int32_t offset, std::int32_t length) {
        return row_refreshed(entry, offset, length);
    }
    std::int32_t on_active_cell_changed(const Data_window_row* slot, std::int32_t column, std::int32_t row) {
        return current_cell_changed(slot, column, row);
    }
    bool on_entry_selected(const tIndex_position& entry, std::int32_t flag) {
        return entry_selected(entry, flag);
    }
    std::int32_t on_row_removed(const tIndex_position& entry, std::int32_t offset, std::uint32_t flags) {
        return row_removed(entry, offset, flags);
    }
    void set_knob_option(std::int32_t option) { set_owner(option); }
    void on_source_resolved(std::uint16_t source_kind, const Source_descriptor* descriptor,
                            std::int32_t knob_parameter) {
        source_resolved(source_kind, descriptor, knob_parameter);
    }
    iData_set_spreadsheet* get_data_sheet() { return create_data_sheet(); }
    // The column editor's names: the table a pane's knob makes, and the pane's queued commands.
    iData_set_spreadsheet* create_table() { return create_data_sheet(); }
    std::int32_t run_update_commands(std::uint32_t code, Update_content_commands* commands,
                                     User_assistance_interface* frame, std::int32_t word) {
        return update_content(code, commands, frame, word);
    }
    // The source the frame's sensor reports anew: nonzero when the knob took it.
    std::int32_t take_new_source(Presentation_contract* contract, const variant& value) {
        return handle_sensor_value(contract, value);
    }

protected:
    // Where a knob's build_column_preset ends: the preset `find` picks from the presentation header of
    // `contract`, copied while the header lives; null without a header or a preset.
    using Column_preset_lookup = const Column_preset_definition* (*)(Presentation_header& header);
    static std::unique_ptr<Column_preset_definition>
    copy_header_column_preset(Presentation_contract* contract, Column_preset_lookup find);
};

// What a knob of an extension class is made from: the contract it serves (its data sheet, settings
// presentation name, knob texts and option).
using Knob_maker = Spreadsheet_manipulator_knob* (*)(Presentation_contract& contract,
                                                     iData_set_spreadsheet* sheet);
// Registers the maker of an extension class ("Gantt", "Sample", "VorelGantt", "SpeedProfile", ...);
// null removes it. Names compare by length and collation.
void register_knob_maker(const vq_string& extension_class, Knob_maker maker);
Knob_maker find_knob_maker(const vq_string& extension_class);
// The maker of the knob of every other class (and of none); null: the plain knob above.
void register_default_knob_maker(Knob_maker maker);
Knob_maker default_knob_maker();
