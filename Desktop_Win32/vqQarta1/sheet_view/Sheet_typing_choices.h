// The list under a dictionary-box cell while the user types into it: it offers the cell's choices that
// hold the word left of the caret, follows every character typed, and hides on a white space or when
// nothing matches. Down enters it (the arrows, Enter and Escape are then the list's); a click on a
// choice takes it at once.
#pragma once

#include "sheet_presenter/Sheet_table_presenter.h"
#include "sheet_view/Incremental_search.h"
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
    // The list's window, null before it was first shown.
    HWND window() const noexcept;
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
    // What the list's search has of the typed word (empty while no word is typed or the list is hidden).
    const std::string& search_text() const noexcept { return m_search.get_text(); }

private:
    // The shown choices as the search walks them: a choice beginning with the text lights.
    class Offered_rows final : public Incremental_search_target {
    public:
        explicit Offered_rows(Sheet_typing_choices& owner) : m_owner(owner) {}
        bool find_first(const std::string& text, int, std::uint32_t) override { return walk(text, 0, 1); }
        bool find_next(const std::string& text, int, std::uint32_t) override { return walk(text, 1, 1); }
        bool find_previous(const std::string& text, int, std::uint32_t) override {
            return walk(text, -1, -1);
        }

    private:
        bool walk(const std::string& text, int first, int step);
        Sheet_typing_choices& m_owner;
    };

    Sheet_choice_request m_request;
    HWND m_window = nullptr;
    Sheet_rect m_cell{};
    std::vector<std::int32_t> m_offered;
    std::unique_ptr<Sheet_choice_list> m_list;
    bool m_shown = false;
    Offered_rows m_rows{*this};
    iSearch_request m_search_request;
    Embedded_isearch m_search;
};
