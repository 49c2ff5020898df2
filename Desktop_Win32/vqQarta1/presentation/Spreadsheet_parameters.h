// The settings the owner of a spreadsheet frame (a form's control, a cell of a chart) gives it. The
// frame keeps them and hands them out as its holder's parameters: the table reads its zoom there and the
// sheet's presenter the scripts of the row keys.
#pragma once

#include <cstdint>
#include <string>

// What the owner of a frame gives it for the presentations it opens: texts of the form's or cell's
// expressions (evaluated where they are used) and plain settings.
struct Spreadsheet_parameters {
    std::int32_t definition_word = 0;
    std::int32_t definition_flag = 0;
    std::string preset_expression;          // "_ppPresetExpression"
    std::string action_on_new_element;      // "_ppActionOnNewElement"
    std::string action_on_f4;               // "_ppActionOnF4"
    std::string action_on_row_dbl_click;    // "_ppActionOnRowDblClick"
    std::string action_on_header_dbl_click; // "_ppActionOnHeaderDblClick"
    std::string action_on_row_select;       // "_ppActionOnRowSelect"
    std::string action_on_row_choice;       // "_ppActionOnRowChoice"
    std::string multi_select;               // "_ppMultiSelect"
    std::string action_on_delete_element;   // "_ppActionOnDeleteElement"
    std::string extra_text;
    std::string commands_expression; // "_ppCommandsExpression"
    std::string secondary_text;
    std::int32_t option_word = 0; // handed to the presentation when not 0
    std::int32_t zoom = 10000;    // ten-thousandths
    bool embedded = false;
    bool no_scroll_position_saving = false;
    bool force_settings_flag = false; // the settings flag of the presentation opened is forced on
    std::string filter_expression;    // "_ppComboFilter": the presentation's condition
    bool condition_byte = false;
    std::string on_drop_files;     // "_ppOnDropFiles"
    std::int32_t menu_context = 0; // "_ppMenuContext"

    // Takes the one-shot request of the object the parameters are made from: the flag is set when the
    // request is, else cleared, and the request is cleared at once. Without a request nothing changes.
    void take_force_settings_flag(std::uint8_t* one_shot_request) noexcept {
        if (one_shot_request == nullptr)
            return;
        force_settings_flag = *one_shot_request != 0;
        *one_shot_request = 0;
    }
};
