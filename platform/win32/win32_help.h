// The program's own help window, for a desktop without a browser to show a help page in, and the help
// engine's text popups: a short topic text shown in a small window beside the mouse.
#pragma once

#include "win32/win32_types.h"

#include <string>

namespace win32 {

// Shows the help page (HTML) in the program's help window; false without a display or when the page
// cannot be read.
bool show_help_window(const std::string& html_file);

} // namespace win32

// Shows a text popup; the data is an HH_POPUP record.
constexpr UINT HH_DISPLAY_TEXT_POPUP = 0x000E;

// What a text popup shows and how. The text is `pszText` when given, else the topic `idString` of the
// popup text file named after "::/" in the file argument of HtmlHelpA.
struct HH_POPUP {
    int cbStruct = sizeof(HH_POPUP);
    HINSTANCE hinst = nullptr;
    UINT idString = 0;
    LPCSTR pszText = nullptr;
    POINT pt{0, 0};             // screen point of the popup's top-left corner
    COLORREF clrForeground = 0; // text colour
    COLORREF clrBackground = 0; // fill colour
    RECT rcMargins{0, 0, 0, 0}; // space between the border and the text, in pixels
    LPCSTR pszFont = nullptr;   // "face points", e.g. "Arial 9"; null: the system font
};

// The help engine. With HH_DISPLAY_TEXT_POPUP, `file` is "<help file>::/<popup text file>": the popup
// text file lies beside the help file (or in the folder named like it), and a topic's text follows its
// line ".topic <number>" up to the next such line. Answers the popup window, which closes at the next
// click or key or when it loses the focus; one popup is up at a time. Null for another command, a record
// of a different size, a missing file or topic, or a popup file name with a path in it.
HWND HtmlHelpA(HWND hwndCaller, LPCSTR file, UINT command, DWORD_PTR data);

namespace win32::detail {
// The text of a topic in a popup text file; empty when the file or the topic is missing.
std::string popup_topic_text(const std::string& file, int topic);
// The text the popup window shows; empty for a window that is no help popup.
std::string help_popup_text(HWND popup);
} // namespace win32::detail
