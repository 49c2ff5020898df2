// The export of a shown presentation as tab-separated text: the File menu's command on a spreadsheet,
// which asks where to write, and the scripts' call, which names the collection, the presentation and
// the file.
#pragma once

#include "win32/win32_types.h"

#include <functional>
#include <string>

class qCollection;
class Spreadsheet_frame;

inline constexpr UINT ID_FILE_EXPORT_TEXT = 33240;

// Writes the presentation the frame shows to the file (beside, then renamed over); false with the reason.
bool export_sheet_to_file(Spreadsheet_frame& frame, const std::string& path, std::string& error);
// Opens the named presentation over the collection and writes it; false with the reason.
bool export_presentation_of(qCollection* collection, const std::string& presentation, const std::string& path,
                            std::string& error);

// Asks the user for the file to write; false when the user did not confirm.
using Export_path_asker = std::function<bool(HWND owner, std::string& path)>;
// Tells the user why the export failed.
using Export_error_teller = std::function<void(HWND owner, const std::string& error)>;
// The menu command: asks for the file (a save dialog by default), writes it and tells the user of a
// failure (a message box by default). True when the file was written.
bool run_export_text_command(Spreadsheet_frame& frame, HWND owner, const Export_path_asker& ask = {},
                             const Export_error_teller& tell = {});

// Gives scripts system.ExportPresentationToText(collection, presentation, path), true when written.
void register_sheet_export_script_members();

// At start-up: the window registry hears of changed cells, scripts get the export call, combo boxes
// drop their lists down in the open-combo popup, forms make their grids here and spreadsheets open the
// column editors.
void install_sheet_grids();
