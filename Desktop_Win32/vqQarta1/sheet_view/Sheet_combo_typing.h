// The drop-down list of a dictionary-box cell while the user types into it: the same popup the cell's
// list drops in, shown under the cell without a loop of its own. It opens on the word left of the
// caret with the first row that begins with it lit, follows every character typed, and hides on a
// white space. Down enters it (its keys are then the popup's); a click on a row chooses it at once.
#pragma once

#include "sheet_view/Spreadsheet_painter.h"

#include "presentation/Open_combo_request.h"

#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Sheet_cell_popups;
class qCollection;

class Sheet_combo_typing {
public:
    // `window` is the table's, whose client coordinates `cell` is in; the popup is the one `popups`
    // keeps for the table.
    Sheet_combo_typing(const Open_combo_request& request, std::shared_ptr<Sheet_cell_popups> popups,
                       HWND window, const Sheet_rect& cell);
    ~Sheet_combo_typing();
    Sheet_combo_typing(const Sheet_combo_typing&) = delete;
    Sheet_combo_typing& operator=(const Sheet_combo_typing&) = delete;

    // The ids of the items whose display text holds the word, ignoring case, in their order; none
    // for no word.
    static std::vector<std::uint64_t> items_holding(qCollection* items, const std::string& word);
    // Opens the popup on the items holding the word, or has the open one search for it. False when no
    // popup could show (no item holds the word, another list runs).
    bool show(const std::string& word);
    void hide();
    bool is_shown() const noexcept { return m_shown; }
    // Where the popup was last shown, on the screen.
    const RECT& screen_rect() const noexcept { return m_placed; }
    // Runs the popup's own loop from the typed word until a row is chosen (true, the choice is in the
    // request) or the popup is left. The popup hides either way.
    bool enter();
    // A click chose a row of the shown popup (its choice is in the request).
    std::function<void()> on_pick;

    Open_combo_request& request() noexcept { return m_request; }
    // What the popup's search has of the typed word.
    std::string search_text() const;
    // The popup, while there is one.
    Open_combo_popup* popup() const;

private:
    Open_combo_request m_request;
    std::shared_ptr<Sheet_cell_popups> m_popups;
    HWND m_window = nullptr;
    Sheet_rect m_cell{};
    RECT m_placed{0, 0, 0, 0};
    bool m_shown = false;
    // Told of a click's choice only while this typing owns the popup.
    std::shared_ptr<Sheet_combo_typing*> m_self;
};
