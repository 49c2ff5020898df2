// Printing the project window's activities sheet, and the page beside it, from the File menu, Ctrl+P
// and the toolbar. No printer is reached from here: the printout goes to a PDF file the user names.
// "Anteprima di stampa" shows the same pages in a window of their own before anything is written.
#pragma once

#include "win32/win32_types.h"

#include <functional>
#include <string>

class Spreadsheet_frame;

inline constexpr UINT ID_FILE_PRINT_COMMAND = 0xE107;
inline constexpr UINT ID_FILE_PRINT_PREVIEW_COMMAND = 0xE109;

// Writes every row of the sheet, page by page, and then a picture of the page window (when given and
// shown) to a PDF file (beside, then renamed over), page by page as they are drawn. The pages
// written, or 0 with the reason.
int print_sheet_to_pdf(Spreadsheet_frame& frame, HWND page_window, const std::string& path,
                       std::string& error);

// Asks the user for the PDF file to write (a save dialog by default, proposing proposal); false when the
// user did not confirm.
using Print_path_asker = std::function<bool(HWND owner, const std::string& proposal, std::string& path)>;
// Tells the user what came of the printout (a message box by default).
using Print_teller = std::function<void(HWND owner, const std::string& text, bool failed)>;

// The menu command: asks for the file, writes the pages and tells the user where they went or why they
// did not. True when the file was written.
bool run_print_command(Spreadsheet_frame& frame, HWND page_window, HWND owner, const std::string& proposal,
                       const Print_path_asker& ask = {}, const Print_teller& tell = {});

// The preview window of the sheet's printout over owner: page by page (Pag Giu, Pag Su, the mouse
// wheel), "Stampa..." (Ctrl+P) prints from there, Esc closes. Answers the window, null when the sheet
// has nothing to print (the user is told).
HWND show_print_preview(Spreadsheet_frame& frame, HWND page_window, HWND owner, const std::string& proposal);
