// The popup in which the script editor lists symbol names to choose from. It is a spreadsheet grid,
// which stands above the editor: the spreadsheet grids register its maker at start-up, and without one
// the editor offers no list.
#pragma once

#include "win32/win32_types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Symbol_list_popup {
public:
    // An entry: the icon's number and the name shown.
    struct Entry {
        int icon = 0;
        std::string name;
    };
    using Handler = std::function<void(const std::string& text)>;
    using Maker = std::function<std::unique_ptr<Symbol_list_popup>()>;

    static void set_maker(Maker maker);
    // A new popup, null without a maker.
    static std::unique_ptr<Symbol_list_popup> make();

    virtual ~Symbol_list_popup() = default;
    // A popup tool window of the desktop at the screen rectangle, hidden until shown.
    virtual BOOL create(const RECT& screen_rect) = 0;
    virtual HWND popup_window() const = 0;
    // The handler gets the chosen name; the cancel handler hears that the list was left.
    virtual void set_handler(Handler handler) = 0;
    virtual void set_cancel_handler(std::function<void()> handler) = 0;
    virtual void set_entries(std::vector<Entry> entries) = 0;
    // Lists the entries whose names start with the prefix; whether any row was made.
    virtual bool fill_filtered(const std::string& prefix) = 0;
    // The popup comes to the front with the focus on its first name.
    virtual void activate() = 0;
    virtual bool is_shown() const = 0;
};
