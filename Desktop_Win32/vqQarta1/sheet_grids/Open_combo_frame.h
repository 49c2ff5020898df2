// The popup of an open combo: a bordered frame ("OpenComboClass") that shows the request's choices as a
// spreadsheet table over the request's collection, sized from the content and the width remembered for
// the presentation. It runs its own message loop: the pointer moving over a row lights it, a click on a
// row or Enter chooses it, Escape or a click outside leaves without a choice. The chosen item and its
// text go back in the request.
#pragma once

#include "assistance/Scroll_animator.h"
#include "controls/Open_combo_request.h"
#include "controls/Win_message_handler.h"
#include "sheet_view/Incremental_search.h"
#include "sheet_view/Spreadsheet_table.h"

#include "figura/Common_wnd.h"
#include "figura/Scrollbar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class qItem;

class Open_combo_frame : public Common_wnd,
                         public Open_combo_popup,
                         public Win_message_handler,
                         public IScrollbar_holder {
public:
    static constexpr const char* window_class = "OpenComboClass";
    static constexpr const char* window_title = "Open_combo_frame";
    // The ring drawn round the table, on each side.
    static constexpr int ring = 7;
    // CS_VREDRAW, CS_HREDRAW, CS_GLOBALCLASS and CS_DROPSHADOW.
    static constexpr UINT class_style = 0x24003;
    // The frame's id value, which its contracts take as their presentation id: the popup's presentation
    // is named by the request's signature text alone.
    static constexpr std::int32_t id_value = 0;

    // What the frame keeps of the presentation after each opening: the width remembered for the display
    // column and the display column (-1 for none).
    struct Popup_measures {
        std::int32_t remembered_width = 0;
        std::int32_t display_column = -1;
    };

    // Registers "OpenComboClass" once (at start-up); true once it is registered.
    static bool register_window_class();
    static bool is_window_class_registered() noexcept;
    // The same registration without keeping its result.
    static bool register_window_class_unheld();

    Open_combo_frame();
    ~Open_combo_frame() override;
    Open_combo_frame(const Open_combo_frame&) = delete;
    Open_combo_frame& operator=(const Open_combo_frame&) = delete;

    // Open_combo_popup.
    bool create_popup(HWND host, LONG width, LONG height) override;
    // Without the ready-parts option a new contract is built from the request; with it, the reuse option
    // and a contract built, that contract is refreshed; else one is built from the request's ready column
    // preset and sheet. Writes the popup's size and the content's size (HIMETRIC) into the request and
    // lights its current row.
    void refresh_content(Open_combo_request& request) override;
    // Lights the row the request names as its current row, an item's or a table's row; none: nothing.
    void select_current_row(const Open_combo_request& request);
    // An update request for the popup: the presentation's knob carries it out first (1); otherwise the
    // list is drawn again.
    long update_content(long code, Update_content_commands* commands) override;
    using Common_wnd::update_content;
    bool build_contract(Open_combo_request& request);
    bool build_contract_from_ready_parts(Open_combo_request& request);
    bool refresh_contract(Open_combo_request& request);
    // The popup's width and height for the request (Ctrl held forgets the remembered width).
    void choose_popup_size(Open_combo_request& request);
    // The contract's measured extent into the request; the remembered width and display column into
    // the frame's measures.
    void copy_back_measures(Open_combo_request& request);
    const Popup_measures& measures() const noexcept { return m_measures; }
    Presentation_contract* contract() const noexcept;
    SIZE frame_size_for_content(SIZE content) override {
        return SIZE{content.cx + 2 * ring, content.cy + 2 * ring};
    }
    // 1 when a row was chosen.
    int run_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) override;
    void end_popup();
    // Shown under a cell that is typed into: no loop, the pointer lights the rows, a click chooses one
    // (the choice callback is told), and the search follows the text the cell hands it.
    bool show_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) override;
    void search_text(const std::string& text) override;
    void hide_popup() override;
    bool is_popup_shown() const override { return m_following; }
    std::string popup_search_text() const override { return m_typing_search.get_text(); }
    bool choose_lit_row() override;
    void set_choice_callback(const std::function<void()>& chosen) override { m_on_choice = chosen; }
    // Ends the current frame's loop without a choice; nothing when no frame runs.
    static void cancel_popup();
    void cancel_loop() override;
    // The frame whose loop runs, or null.
    static Open_combo_frame* current() noexcept;

    Spreadsheet_table& table() noexcept { return m_table; }
    bool is_built() const noexcept { return m_built; }
    const std::string& last_error() const noexcept { return m_error; }
    // The loaded rows and the item a row shows.
    std::int32_t row_count() const;
    qItem* item_at(std::int32_t row) const;
    // Chooses a loaded row: its item and text go into the request and the loop ends with 1.
    bool choose_row(std::int32_t row);
    // Lights the row under a client point (hot tracking).
    void track(POINT client);
    // A popup opened on typed text searches its display column (its first column when it has none) for
    // that text while it runs: the typing goes on refining it, Up and Down step between the matches,
    // Enter chooses the current row and Escape leaves the popup. Nothing without rows. True when the
    // search started.
    bool preselect_combo_row(const Open_combo_request& request);
    bool is_searching() const noexcept { return m_search_target != nullptr; }
    void draw(HDC dc);

    // The content rectangle for an outer size: from 0, 0 to the size less the ring on both sides, in
    // HIMETRIC.
    static RECT content_size_in_himetric(SIZE outer);
    static SIZE content_size_in_himetric_size(SIZE outer, LONG ratio);
    // The table's rectangle with its right and bottom in HIMETRIC.
    RECT table_rect_in_himetric() const;
    // Pixel width of a preset's columns for a remembered display-column width.
    static std::int32_t columns_width(const Column_preset_definition* preset, std::int32_t remembered,
                                      std::uint8_t display_column);

    // IScrollbar_holder.
    long GetScrollPosition(long nId) override;
    long GetScrollPage(long nId) override;
    long Scroll(long nId, long nMode, long nAmount) override;
    void RedrawScrollbar(long nId, bool bNow) override;
    void GetScrollbarFrame(RECT& rect, long nId) override;
    void InvalidateScrollbar(long nId) override;
    Scrollbar* ScrollbarAtScreenPoint(POINT screen) override;
    void SetScrollbarsState(std::uint8_t level, bool redraw) override;
    void InvalidateScrollbars() override;

    // Mover hundredths per pixel of smooth scrolling, as in the sheets.
    static constexpr int animation_units_per_pixel = 60;
    User_assistance::Scroll_animator& scroll_animator() noexcept { return m_animator; }

protected:
    bool pre_translate_message(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    struct Content;
    class Search_target;
    bool show_contract(Open_combo_request& request);
    // The search has ended: the table stops marking its text.
    void end_search();
    // The background is never erased: the painting covers it.
    BOOL OnEraseBkgnd() { return TRUE; }
    void lay_out();
    void paint_border(HDC dc, const RECT& client) const;

    Spreadsheet_table m_table;
    Scrollbar m_vertical{this, Spreadsheet_table::vertical_bar, Scrollbar::vertical};
    std::unique_ptr<Content> m_content;
    Open_combo_request* m_request = nullptr;
    bool m_built = false;
    Popup_measures m_measures;
    std::string m_error;
    // The search of a popup opened on typed text, while it runs.
    std::unique_ptr<Search_target> m_search_target;
    iSearch_request m_search_request;
    iSearch_handler m_search;
    HWND m_host = nullptr;
    // Shown under a cell being typed into, with the search that follows the typing and whom a click's
    // choice is told.
    bool m_following = false;
    bool m_chosen = false;
    std::unique_ptr<Search_target> m_typing_target;
    iSearch_request m_typing_request;
    Embedded_isearch m_typing_search;
    std::function<void()> m_on_choice;
    // Last, so that its jobs are closed before the bar it names goes.
    User_assistance::Scroll_animator m_animator{
        this, nullptr, User_assistance::Scroll_animator::stop_on_reversal, animation_units_per_pixel};
};
