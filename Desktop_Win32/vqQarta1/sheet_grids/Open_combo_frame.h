// The popup of an open combo: a bordered frame ("OpenComboClass") that shows the request's choices as a
// spreadsheet table over the request's collection, sized from the content and the width remembered for
// the presentation. It runs its own message loop: the pointer moving over a row lights it, a click on a
// row or Enter chooses it, Escape or a click outside leaves without a choice. The chosen item and its
// text go back in the request.
#pragma once

#include "assistance/Scroll_animator.h"
#include "controls/Open_combo_request.h"
#include "controls/Win_message_handler.h"
#include "sheet_view/Spreadsheet_table.h"

#include "figura/Common_wnd.h"
#include "figura/Scrollbar.h"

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

    Open_combo_frame();
    ~Open_combo_frame() override;
    Open_combo_frame(const Open_combo_frame&) = delete;
    Open_combo_frame& operator=(const Open_combo_frame&) = delete;

    // Open_combo_popup.
    bool create_popup(HWND host, LONG width, LONG height) override;
    // Without the refresh option a new sheet is built; with it (and the partial option, once built) the
    // built one is refreshed; else the sheet is built from the ready parts once. Writes the popup's size
    // and the content's size (HIMETRIC) into the request and lights its current item.
    void refresh_content(Open_combo_request& request) override;
    SIZE frame_size_for_content(SIZE content) override {
        return SIZE{content.cx + 2 * ring, content.cy + 2 * ring};
    }
    // 1 when a row was chosen.
    int run_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) override;
    void end_popup();
    // Ends the current frame's loop without a choice; nothing when no frame runs.
    static void cancel_popup();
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
    void draw(HDC dc);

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
    bool build(Open_combo_request& request);
    void lay_out();
    void paint_border(HDC dc, const RECT& client) const;

    Spreadsheet_table m_table;
    Scrollbar m_vertical{this, Spreadsheet_table::vertical_bar, Scrollbar::vertical};
    std::unique_ptr<Content> m_content;
    Open_combo_request* m_request = nullptr;
    bool m_built = false;
    std::string m_error;
    // Last, so that its jobs are closed before the bar it names goes.
    User_assistance::Scroll_animator m_animator{this, User_assistance::Scroll_animator::stop_on_reversal,
                                                animation_units_per_pixel};
};
