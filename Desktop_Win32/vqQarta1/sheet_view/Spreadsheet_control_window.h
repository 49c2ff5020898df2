// The window that puts a spreadsheet into a dialog or a docked bar (class "SpreadsheetWndClass"). It
// paints through a back buffer so a repaint never flickers, opens the right-button menu of the area the
// click hit, scrolls across with Shift and the wheel, and lets repeated mouse moves at one point pass
// once. Everything else (what is drawn, what a key or a click does, what a menu command does) is the
// sheet's, reached through Spreadsheet_control_client.
#pragma once

#include "sheet_view/Sheet_context_menu.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_types.h"
#include "win32/win32_user.h"

#include <cstdint>
#include <functional>
#include <memory>

// The sheet behind the window.
class Spreadsheet_control_client {
public:
    struct Hit {
        std::uint32_t area = 0;
        int column = -1;
        int row = -1;
    };
    virtual ~Spreadsheet_control_client() = default;
    // Draws the table into the back buffer for the update rectangle (client coordinates).
    virtual void paint_table(HDC buffer, const RECT& client, const RECT& update) = 0;
    // The window's own parts (bars, margins) on the screen; `buffer` only when nothing was copied.
    virtual void paint_own_parts(HDC, HDC /*buffer*/, const RECT& /*update*/) {}
    virtual void on_resize(const RECT&) {}
    // Keys, clicks, moves, focus and timers; true when the sheet took the message.
    virtual bool on_message(UINT, WPARAM, LPARAM) { return false; }
    virtual Hit hit_test(POINT client) = 0;
    // What the menu at the hit depends on; its area and column are filled by the window.
    virtual Sheet_context_menu::Request menu_request(const Hit& hit) = 0;
    virtual void on_menu_command(int id, const Hit& hit) = 0;
    // The bar a Shift-wheel at the point scrolls (0: none), and the scroll itself.
    virtual int wheel_scroll_bar(POINT client, const Hit& hit) = 0;
    virtual void scroll_bar_by(int bar, int units) = 0;
};

class Spreadsheet_control_window {
public:
    static constexpr const char* window_class = "SpreadsheetWndClass";
    // The class's background brush handle value (its windows erase nothing).
    static constexpr std::uintptr_t background_brush = 15;
    static constexpr int default_scroll_bar = 202020;
    static constexpr int wheel_units = 700;
    static constexpr LRESULT dialog_code = 0x1002087;
    // A command with this notification code asks whether the sheet's window has the keyboard focus.
    static constexpr WORD focus_question = 9490;

    // Runs the popup menu at a screen point and answers the chosen id (0: none). Tests replace it.
    using Menu_tracker = std::function<int(HMENU menu, POINT screen, HWND owner)>;

    static bool register_class();
    // A child window of the parent, showing the client's sheet; null on failure.
    static HWND create(HWND parent, const RECT& rect, int id, Spreadsheet_control_client& client,
                       DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    // The window's object; null for other windows.
    static Spreadsheet_control_window* from_window(HWND hwnd);

    void set_menu_tracker(Menu_tracker tracker) { m_tracker = std::move(tracker); }
    HDC back_buffer() const noexcept { return m_buffer ? m_buffer->dc() : nullptr; }
    // The menu entries turned into a popup menu (submenus included); the caller destroys it.
    static HMENU make_menu(const std::vector<Sheet_menu_entry>& entries);

    // Program-wide: a mouse move at the point of the last one passes once, then is swallowed.
    static bool swallow_repeated_mouse_move(POINT screen);

    HWND hwnd() const noexcept { return m_hwnd; }
    ~Spreadsheet_control_window();

private:
    Spreadsheet_control_window(HWND hwnd, Spreadsheet_control_client& client)
        : m_hwnd(hwnd), m_client(client) {}
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void paint();
    void drop_buffer();
    void context_menu(POINT client);
    void shift_wheel(WPARAM wp, LPARAM lp);

    HWND m_hwnd;
    Spreadsheet_control_client& m_client;
    std::unique_ptr<win32::Memory_bitmap> m_buffer;
    bool m_buffer_valid = false;
    Spreadsheet_control_client::Hit m_menu_hit;
    Menu_tracker m_tracker;
};
