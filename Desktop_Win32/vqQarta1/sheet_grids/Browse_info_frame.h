// The symbol list popup: a bordered tool window with a spreadsheet grid that lists symbol names
// matching a prefix, an icon column beside each. Up and Down move through the list; Enter or a double
// click hands the focused name to the frame's handler, which runs after the key has been handled; Escape
// hides the frame and tells its cancel handler.
#pragma once

#include "sheet_grids/CSpreadsheetGrid.h"

#include "script_ide/Symbol_list_popup.h"

#include "mfc/afx_wnd.h"
#include "vqkernel/browse_symbols.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Browse_info_frame;

// The frame's grid: only the moving keys and the choosing ones reach it.
class Browse_spreadsheet_control : public CSpreadsheetGrid {
public:
    explicit Browse_spreadsheet_control(Browse_info_frame& frame)
        : CSpreadsheetGrid(nullptr, nullptr), m_frame(frame) {}
    void OnGridKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnGridChar(UINT) override {}
    void OnGridLButtonDblClk(UINT flags, POINT point) override;
    // The name of the focused row; empty without a sheet.
    std::string focused_name() const;

private:
    Browse_info_frame& m_frame;
};

class Browse_info_frame : public CWnd, public Symbol_list_popup {
public:
    static constexpr const char* window_class = "VQBrowseInfoFrame";
    static constexpr const char* window_title = "browse_info_frame";
    static constexpr int grid_id = 1;
    using Entry = Symbol_list_popup::Entry;
    using Handler = Symbol_list_popup::Handler;

    Browse_info_frame();
    ~Browse_info_frame() override;

    // A popup tool window of the desktop at the screen rectangle, hidden until shown.
    BOOL create(const RECT& screen_rect) override;
    HWND popup_window() const override { return GetSafeHwnd(); }
    void set_handler(Handler handler) override { m_handler = std::move(handler); }
    void set_cancel_handler(std::function<void()> handler) override { m_cancel = std::move(handler); }
    // The names the frame lists from.
    void set_entries(std::vector<Entry> entries) override { m_entries = std::move(entries); }
    // Lists the entries whose names start with the prefix (blanks before it ignored, case ignored); with
    // an empty prefix every entry. Answers whether any row was made.
    bool fill_filtered(const std::string& prefix) override;
    int row_count() const noexcept { return m_rows; }
    // The frame comes to the front and its grid takes the focus on the first name.
    void activate() override;
    // The symbols parse_caret_text finds names in.
    void set_symbols(std::shared_ptr<Browse_symbols> symbols) { m_symbols = std::move(symbols); }
    // The routine a header before the caret names: "function Name" or "sub Name" gives the routine
    // (and an empty rest); "method Owner::Name" the owner's type and the routine, and the text after
    // the header's end keyword and the two tokens after it. Both null, and an empty rest, for any other
    // text or an owner that names no type.
    std::string parse_caret_text(const std::string& text, Symbol_info** type_symbol,
                                 Symbol_info** symbol) const;
    // The handler gets the text once the running message has been handled.
    void post_selected_text(const std::string& text);
    // Hides the frame without a choice.
    void cancel();
    bool is_shown() const override;
    Browse_spreadsheet_control& grid() noexcept { return *m_grid; }
    iSpreadsheet* sheet() const noexcept { return m_sheet.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    void build_sheet();
    void add_row(const Entry& entry);

    std::unique_ptr<Browse_spreadsheet_control> m_grid;
    kernel::script::Ref<iSpreadsheet> m_sheet;
    std::vector<Entry> m_entries;
    std::shared_ptr<Browse_symbols> m_symbols;
    int m_rows = 0;
    Handler m_handler;
    std::function<void()> m_cancel;
    std::deque<std::string> m_posted;
};
