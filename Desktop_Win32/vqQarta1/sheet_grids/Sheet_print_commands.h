// Printing the project window's activities sheet, and the page beside it, from the File menu, Ctrl+P
// and the toolbar. No printer is reached from here: the printout goes to a PDF file the user names.
// "Anteprima di stampa" shows the same pages in a window of their own before anything is written.
#pragma once

#include "win32/win32_types.h"

#include <functional>
#include <string>

class Spreadsheet_frame;
namespace print {
class Page_renderer;
}

inline constexpr UINT ID_FILE_PRINT_COMMAND = 0xE107;
inline constexpr UINT ID_FILE_PRINT_PREVIEW_COMMAND = 0xE109;

// How a printout lies on its paper: what File > Imposta pagina set on the application's printing device,
// and the words of every page's header.
struct Printout_setup {
    SIZE paper{21000, 29700};             // HIMETRIC, as it lies (a landscape paper is wider than high)
    RECT margins{1000, 1000, 1000, 1000}; // HIMETRIC; the header and the footer stand in them
    int scale = 100;                      // per cent
    int fit_pages_wide = 0;               // 0: at the scale; else the widest part fits so many pages
    std::string title;                    // the project, at the left of the header
    std::string date;                     // at the right of the header
    // The application's printing device's paper, orientation, margins, scale or fit, and today.
    static Printout_setup from_application();
};

// The scale (per cent, 10..100) at which content `content_px` wide fits `pages_wide` pages of `room_px`;
// 100 when it fits at full size or no fit is asked.
int fit_scale(long content_px, long room_px, int pages_wide);

// Lays the printout on the renderer's pages: every row of the sheet, then the page window's own pages
// (its Gantt with bars, links and time scale) or a picture of it; each page with the header and
// "pagina N di M". The one layout both the print and its preview use. Answers the pages made.
int render_printout(Spreadsheet_frame& frame, HWND page_window, const Printout_setup& setup,
                    print::Page_renderer& pages);

// Writes the printout to a PDF file (beside, then renamed over), page by page as they are drawn, as
// vectors: text in embedded fonts, lines and boxes as such. The pages written, or 0 with the reason.
int print_sheet_to_pdf(Spreadsheet_frame& frame, HWND page_window, const std::string& path,
                       std::string& error, const Printout_setup& setup = Printout_setup{});

// Asks the user for the PDF file to write (a save dialog by default, proposing proposal); false when the
// user did not confirm.
using Print_path_asker = std::function<bool(HWND owner, const std::string& proposal, std::string& path)>;
// Tells the user what came of the printout (a message box by default).
using Print_teller = std::function<void(HWND owner, const std::string& text, bool failed)>;

// The menu command: asks for the file, writes the pages and tells the user where they went or why they
// did not. True when the file was written.
bool run_print_command(Spreadsheet_frame& frame, HWND page_window, HWND owner, const std::string& proposal,
                       const Print_path_asker& ask = {}, const Print_teller& tell = {});

// The preview window of the printout over owner, the very pages the print writes: page by page (Pag Giu, Pag
// Su, the mouse wheel), "Stampa..." (Ctrl+P) prints from there, Esc closes. Answers the window, null when the
// sheet has nothing to print (the user is told).
HWND show_print_preview(Spreadsheet_frame& frame, HWND page_window, HWND owner, const std::string& proposal);
