// The list under a dictionary-box cell while the user types into it: it offers the cell's choices that
// hold the word left of the caret, follows every character typed, and hides on a white space or when
// nothing matches. Down enters it (the arrows, Enter and Escape are then the list's); a click on a
// choice takes it at once.
#pragma once

#include "sheet_presenter/Sheet_table_presenter.h"
#include "sheet_view/Spreadsheet_painter.h"

#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Sheet_choice_list;

class Sheet_typing_choices {
public:
    // `window` is the table's window, whose client coordinates `cell` is in.
    Sheet_typing_choices(Sheet_choice_request request, HWND window, const Sheet_rect& cell);
    ~Sheet_typing_choices();
    Sheet_typing_choices(const Sheet_typing_choices&) = delete;
    Sheet_typing_choices& operator=(const Sheet_typing_choices&) = delete;

    // The indices of the choices holding the word, ignoring case, in their order; all for no word.
    static std::vector<std::int32_t> matching(const std::vector<std::string>& choices,
                                              const std::string& word);

    // Shows the choices for the word under the cell; hides the list when none matches. True when shown.
    bool show(const std::string& word);
    void hide();
    bool is_shown() const noexcept { return m_shown; }
    // The request's index of the highlighted choice, -1 for none.
    std::int32_t highlighted() const;
    // Runs the list with the keyboard until a choice is taken (its request index) or the list is left
    // (-1). The list hides either way.
    std::int32_t enter();
    // A click on a choice while the list only follows the typing: the request's index.
    std::function<void(std::int32_t)> on_pick;

    const Sheet_choice_request& request() const noexcept { return m_request; }
    // The choices shown, as request indices.
    const std::vector<std::int32_t>& offered() const noexcept { return m_offered; }

private:
    Sheet_choice_request m_request;
    HWND m_window = nullptr;
    Sheet_rect m_cell{};
    std::vector<std::int32_t> m_offered;
    std::unique_ptr<Sheet_choice_list> m_list;
    bool m_shown = false;
};
