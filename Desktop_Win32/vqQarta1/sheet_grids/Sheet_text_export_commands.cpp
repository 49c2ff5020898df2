#include "sheet_grids/Sheet_text_export_commands.h"

#include "controls/Save_file_dialog.h"
#include "sheet_grids/Browse_info_frame.h"
#include "sheet_grids/Combo_list_sheet_grid.h"
#include "sheet_grids/Data_grid.h"
#include "sheet_grids/Open_combo_frame.h"
#include "sheet_grids/Presentation_editors.h"
#include "sheet_grids/Spreadsheet_text_export.h"
#include "sheet_grids/Spreadsheet_win_interface.h"

#include "forms/CUserDialog.h"
#include "forms/Combo_box_ctrl.h"
#include "histograms/Histogram_frame.h"

#include "presentation/Presentation_contract.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Presentation_editing.h"
#include "sheet_view/Register_qarta_projectors.h"
#include "sheet_view/Sheet_cell_popups.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <memory>

namespace {

bool ask_with_save_dialog(HWND owner, std::string& path) {
    Save_file_dialog dialog("txt", "Text (*.txt)|*.txt|All files (*.*)|*.*||", "sheet.txt", nullptr, owner);
    if (dialog.run() != File_dialog::confirmed)
        return false;
    path = dialog.get_file_name();
    return true;
}

void tell_export_error_with_message_box(HWND owner, const std::string& error) {
    ::MessageBoxA(owner, error.c_str(), "Export", MB_OK | MB_ICONSTOP);
}

kernel::script::Value export_presentation_call(kernel::script::Script_machine&, kernel::script::Args args) {
    using kernel::script::Value;
    qCollection* collection = kernel::binding::object_collection(args[0].object());
    std::string error;
    const bool written =
        collection != nullptr && export_presentation_of(collection, kernel::script::to_text(args[1]),
                                                        kernel::script::to_text(args[2]), error);
    return Value::from_bool(written);
}

} // namespace

bool export_sheet_to_file(Spreadsheet_frame& frame, const std::string& path, std::string& error) {
    Data_set_spreadsheet_presenter_with_sensors* presenter =
        frame.is_open() ? frame.table_presenter() : nullptr;
    if (presenter == nullptr || presenter->contract() == nullptr) {
        error = "no presentation is shown";
        return false;
    }
    return export_presentation_to_file(Spreadsheet_text_export(presenter->contract()), path, error);
}

bool export_presentation_of(qCollection* collection, const std::string& presentation, const std::string& path,
                            std::string& error) {
    if (collection == nullptr) {
        error = "no collection to export";
        return false;
    }
    register_qarta_projectors();
    ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_knob_parameter_text(vq_string(presentation.c_str()));
    contract->set_source_collection(collection);
    contract->set_force_synchronous(true);
    return export_presentation_to_file(Spreadsheet_text_export(contract.get()), path, error);
}

bool run_export_text_command(Spreadsheet_frame& frame, HWND owner, const Export_path_asker& ask,
                             const Export_error_teller& tell) {
    if (!frame.is_open())
        return false;
    std::string path;
    if (!(ask ? ask(owner, path) : ask_with_save_dialog(owner, path)))
        return false;
    std::string error;
    if (export_sheet_to_file(frame, path, error))
        return true;
    (tell ? tell : Export_error_teller(tell_export_error_with_message_box))(owner, error);
    return false;
}

void register_sheet_export_script_members() {
    kernel::script::Script_machine::current().ns().system().set_function("ExportPresentationToText",
                                                                         export_presentation_call, 3, 3);
}

void install_sheet_grids() {
    Spreadsheet_win_interface::install();
    register_sheet_export_script_members();
    Open_combo_frame::register_window_class();
    Combo_box_ctrl::SetPopupFactory([] { return std::make_unique<Open_combo_frame>(); });
    // The sheets' drop-down lists of their cells are open-combo popups too.
    Sheet_cell_popups::set_choice_list_maker(
        {[]() -> std::unique_ptr<Open_combo_popup> { return std::make_unique<Open_combo_frame>(); },
         [] { return Open_combo_frame::current() != nullptr; }});
    // The script editors' token list (F8) is an open-combo popup as well.
    CBasicEditor::set_token_popup_factory(
        []() -> std::unique_ptr<Open_combo_popup> { return std::make_unique<Open_combo_frame>(); });
    install_grid_control_makers();
    install_combo_list_grid_maker();
    Symbol_list_popup::set_maker([] { return std::make_unique<Browse_info_frame>(); });
    // The text viewers ask the run-time dialogs whether they run modally.
    set_user_dialog_modal_query([](CWnd* window) {
        const auto* dialog = dynamic_cast<CUserDialog*>(window);
        return dialog == nullptr ? -1 : dialog->IsModal() ? 1 : 0;
    });
    set_presentation_editing({edit_presentation_columns, edit_presentation_settings,
                              remove_presentation_presets, reset_presentation_defaults});
    install_chart_column_editors();
    // "Setup" of a histogram edits its presentation as a sheet's "Setup" does.
    histograms::set_histogram_column_editor([](Presentation_contract* contract, Presentation_header* header,
                                               const Source_descriptor* descriptor, int source_kind) {
        return edit_presentation_columns(contract, header, descriptor, source_kind) != 0;
    });
}
