// The knobs a data sheet gets by its presentation's extension class, beside the Gantt column's own:
// "Gantt" and "Sample" sheets keep their data sheet and the table's container word; "SpeedProfile" lets
// the presented object's script set up the presentation's columns and hands back the preset it left;
// every other class gets the default knob, which runs its script for the row that becomes current.
#pragma once

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "knobs_gantt_tools/Gantt_graphics_records.h"

#include "sheet_view/Sheet_graphics_cells.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/dataset/tree_data_iterator.h"

#include "vqcore/h_ptr.h"
#include "vqcore/vq_string.h"
#include "vqkernel/qItem.h"

#include <cstdint>
#include <memory>
#include <string>

class CShape;
class Graphics_container;
class Shape_adapter;

// The default knob: a script run with `self` = the target item and the selection on the current row's
// item whenever the current cell changes. Both start empty, so it does nothing until given them.
class Data_spreadsheet_manipulator_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t current_cell_changed(const Data_window_row* slot, std::int32_t column,
                                      std::int32_t row) override;
    void set_target_item(qItem* item) override;
    void set_script(const vq_string& text);
    // The holder's row-select action is the script.
    void set_row_select_action(const vq_string& expression) override { set_script(expression); }
    // Runs the script as for a row of this item (null: none): the selection on it, `self` the target.
    void run_script_for(qItem* item);

    qItem* target_item() const noexcept { return m_target.get(); }
    const vq_string& script() const noexcept { return m_script; }
    // The script's error of the last run; empty when it ran through.
    const std::string& last_error() const noexcept { return m_error; }

    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);

private:
    qItemPtr m_target;
    vq_string m_script;
    std::string m_error;
};

// The knobs of "Gantt" and "Sample" sheets: the table's graphics-container word and the data sheet as
// the contract held them when the knob was made; the sheet follows a contract attached later. They
// show their rows' graphics in the first of the table's drawings, which the table hands them when it
// takes up the presentation, and hold its drawing while they change it. The rows' graphics records
// hang on the rows' memos, kept here.
class Data_spreadsheet_container_knob : public Spreadsheet_manipulator_knob, public Graphics_cells_user {
public:
    Data_spreadsheet_container_knob(std::int32_t owner, iData_set_spreadsheet* sheet);
    ~Data_spreadsheet_container_knob() override;
    void set_owner(std::int32_t owner) override { m_owner = owner; }
    void attach_contract(Presentation_contract* contract) override;
    void set_graphics_cells(Sheet_graphics_cells* cells) noexcept override { m_graphics = cells; }

    std::int32_t owner() const noexcept { return m_owner; }
    iData_set_spreadsheet* data_sheet() const noexcept;
    Sheet_graphics_cells* graphics_cells() const noexcept { return m_graphics; }
    // The first of the table's drawings (null: none).
    Graphics_container* first_container() const noexcept;
    // The row's graphics record (null: none yet).
    Tree_activity_graphics_info* graphics_info(const Tree_data_item& entry) const noexcept;

protected:
    // The row's memo, made when it has none.
    Tree_graphic_item_memo& memo_of(Tree_data_item& entry);

private:
    std::int32_t m_owner = 0;
    h_ptr m_sheet;                              // not owned
    Sheet_graphics_cells* m_graphics = nullptr; // the table's; not owned
    Tree_data_memos m_memos;
};

// A "Gantt" sheet shows each row's item through a shape adapter: an activity's bar, any other item's
// band. Nothing of the sheet calls the row operations; they are the knob's to offer.
class Data_spreadsheet_gantt_knob final : public Data_spreadsheet_container_knob {
public:
    static constexpr const char* extension_class = "Gantt";
    static constexpr const char* data_object_script = "self.GetGanttDAC()";
    static constexpr const char* activity_type = "ActivityShape";
    using Data_spreadsheet_container_knob::Data_spreadsheet_container_knob;
    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);

    // A presentation missing from the library gets its columns from the presented item's Gantt data
    // object.
    std::int32_t prepare_presentation(std::int32_t word, qItem* presented, const vq_string& name) override;
    // The depth the row's shapes take: the row's least height for a group row or a row without an item.
    std::int32_t show_row_graphics(Tree_data_item& entry, std::int32_t y);
    std::int32_t hide_row_graphics(Tree_data_item& entry);
    std::int32_t move_row_graphics(Tree_data_item& entry, std::int32_t delta);
    std::int32_t show_row_graphics_below(Tree_data_item& entry, const Tree_data_item& other,
                                         std::int32_t word);
    // The script's error of the last preparation; empty when it ran through.
    const std::string& last_error() const noexcept { return m_error; }

private:
    std::string m_error;
};

// A "Sample" sheet shows a coloured rectangle per row, captioned with the row item's display text.
class Data_spreadsheet_graphic_knob final : public Data_spreadsheet_container_knob {
public:
    static constexpr const char* extension_class = "Sample";
    static constexpr const char* caption_script = "self.getDisplayText";
    static constexpr const char* no_item_caption = "nop";
    static constexpr long rect_width = 15000;
    static constexpr long rect_height = 400;
    using Data_spreadsheet_container_knob::Data_spreadsheet_container_knob;
    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);

    std::int32_t show_row_graphics(Tree_data_item& entry, std::int32_t y);
    std::int32_t hide_row_graphics(Tree_data_item& entry);
    std::int32_t move_row_graphics(Tree_data_item& entry, std::int32_t delta);
    std::int32_t show_row_graphics_below(Tree_data_item& entry, const Tree_data_item& other,
                                         std::int32_t delta);
};

// A "SpeedProfile" sheet's columns come from the presented object: its type's SetupInitialColumns()
// writes them into the presentation, and the knob hands back the preset found there (a default first,
// else the active one). Null without a knob parameter text or a presented item (the resolver passes the
// contract's source item, or the owner of the collection it shows).
class Data_spreadsheet_vorel_speed_profile_knob final : public Spreadsheet_manipulator_knob {
public:
    static constexpr const char* extension_class = "SpeedProfile";
    static constexpr const char* setup_script = "self.SetupInitialColumns()";

    explicit Data_spreadsheet_vorel_speed_profile_knob(iData_set_spreadsheet* sheet);
    std::unique_ptr<Column_preset_definition>
    build_column_preset(qItem* presented, const vq_string& parameter_text,
                        const std::array<std::int32_t, 4>& view_rect,
                        Presentation_contract* contract) override;

    // The setup script's error of the last build; empty when it ran through.
    const std::string& last_error() const noexcept { return m_error; }

    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);

private:
    h_ptr m_sheet; // not owned, kept as the contract had it
    std::string m_error;
    bool m_building = false; // a setup script that asks for the columns again gets none
};
