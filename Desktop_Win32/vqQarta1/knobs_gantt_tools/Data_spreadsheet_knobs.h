// The knobs a data sheet gets by its presentation's extension class, beside the Gantt column's own:
// "Gantt" and "Sample" sheets keep their data sheet and the table's container word; "SpeedProfile" lets
// the presented object's script set up the presentation's columns and hands back the preset it left;
// every other class gets the default knob, which runs its script for the row that becomes current.
#pragma once

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqcore/h_ptr.h"
#include "vqcore/vq_string.h"
#include "vqkernel/qItem.h"

#include <cstdint>
#include <string>

// The default knob: a script run with `self` = the target item and the selection on the current row's
// item whenever the current cell changes. Both start empty, so it does nothing until given them.
class Data_spreadsheet_manipulator_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t current_cell_changed(const Data_window_row* slot, std::int32_t column,
                                      std::int32_t row) override;
    void set_target_item(qItem* item) override;
    void set_script(const vq_string& text);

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
// the contract held them when the knob was made; the sheet follows a contract attached later.
class Data_spreadsheet_container_knob : public Spreadsheet_manipulator_knob {
public:
    Data_spreadsheet_container_knob(std::int32_t owner, iData_set_spreadsheet* sheet);
    void set_owner(std::int32_t owner) override { m_owner = owner; }
    void attach_contract(Presentation_contract* contract) override;

    std::int32_t owner() const noexcept { return m_owner; }
    iData_set_spreadsheet* data_sheet() const noexcept;

private:
    std::int32_t m_owner = 0;
    h_ptr m_sheet; // not owned
};

class Data_spreadsheet_gantt_knob final : public Data_spreadsheet_container_knob {
public:
    static constexpr const char* extension_class = "Gantt";
    using Data_spreadsheet_container_knob::Data_spreadsheet_container_knob;
    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);
};

class Data_spreadsheet_graphic_knob final : public Data_spreadsheet_container_knob {
public:
    static constexpr const char* extension_class = "Sample";
    using Data_spreadsheet_container_knob::Data_spreadsheet_container_knob;
    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);
};

// A "SpeedProfile" sheet's columns come from the presented object: its type's SetupInitialColumns()
// writes them into the presentation, and the knob hands back the preset found there (a default first,
// else the active one). Null without a knob parameter text or a presented item: the contract's source
// item, or the owner of the collection it shows.
class Data_spreadsheet_vorel_speed_profile_knob final : public Spreadsheet_manipulator_knob {
public:
    static constexpr const char* extension_class = "SpeedProfile";
    static constexpr const char* setup_script = "self.SetupInitialColumns()";

    explicit Data_spreadsheet_vorel_speed_profile_knob(iData_set_spreadsheet* sheet);
    std::unique_ptr<Column_preset_definition>
    build_column_preset(std::int32_t knob_parameter, const vq_string& signature_text,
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
