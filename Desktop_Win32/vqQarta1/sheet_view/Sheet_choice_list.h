// The drop-down list of a cell's choices: a popup of one column of texts under (or over) the cell. The
// arrow and page keys, Home and End move the highlight, a letter jumps to the next choice that starts
// with it, Enter or a click takes the highlighted choice, Escape or a click elsewhere leaves it.
#pragma once

#include "controls/Win_message_handler.h"

#include "mfc/afx_frame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Sheet_choice_list : public CFrameWnd, public Win_message_handler {
public:
    static constexpr int row_height = 18;
    static constexpr int visible_rows = 12;
    static constexpr int narrowest = 150;
    static constexpr int widest = 370;

    Sheet_choice_list();
    ~Sheet_choice_list() override;

    BOOL create();
    // The list's outer size for its choices beside a cell `cell_width` pixels wide.
    SIZE size_for(std::int32_t cell_width) const;
    // Shows the list at the screen rectangle and returns when the user chose (true) or left it.
    bool run(const RECT& screen_rect, Win_message_handler_contract& contract);

    void set_choices(std::vector<std::string> choices, std::int32_t selected);
    const std::vector<std::string>& choices() const { return m_choices; }
    std::int32_t selected() const { return m_selected; }
    // Lights a choice (kept in view) as the arrows would.
    void highlight(std::int32_t index) {
        select(index);
        repaint();
    }
    std::int32_t top() const { return m_top; }
    bool is_chosen() const { return m_chosen; }

    // The key and character handling, also reachable without a running loop; true when used.
    bool on_key(UINT key);
    bool on_char(char32_t ch);
    // The choice under a client point, or -1.
    std::int32_t choice_at(POINT client_point) const;
    // The first choice after `from` (wrapping) whose text starts with the character, ignoring case;
    // -1 when none does.
    std::int32_t next_starting_with(std::int32_t from, char32_t ch) const;
    void choose(std::int32_t index);
    void cancel();

    void paint_face(HDC dc, const RECT& face);

    // A press on a choice while the list is shown without its own loop (it follows typing elsewhere).
    std::function<void(std::int32_t)> on_pick;

protected:
    bool pre_translate_message(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The owner keeps the object: the window going does not delete it.
    void PostNcDestroy() override {}

private:
    void select(std::int32_t index);
    std::int32_t page() const;
    void repaint();

    std::vector<std::string> m_choices;
    std::int32_t m_selected = -1;
    std::int32_t m_top = 0;
    bool m_chosen = false;
};
