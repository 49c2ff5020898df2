// The registry of spreadsheet windows and the rectangles they must repaint. Changes to a sheet's cells
// add to its windows' pending rectangles; idle passes repaint them, once, together.
#pragma once

#include "win32/win32_types.h"

#include <mutex>
#include <vector>

class Spreadsheet_win_interface {
public:
    static Spreadsheet_win_interface& instance();

    // A window that shows a sheet; the sheet is only a key here.
    void register_window(HWND window, const void* sheet);
    void unregister_window(HWND window);
    bool is_registered(HWND window) const;
    // Adds to the pending rectangle of every window that shows the sheet.
    void add_invalid_rect(const void* sheet, const RECT& rect);
    // Idle step: nothing to do until a sheet defers work.
    void on_idle() {}
    // Invalidates each window's pending rectangle (painted with the next paint) and empties it.
    void flush_invalid_rects();
    // Repaints each window's pending rectangle at once and empties it.
    void FlushPendingInvalidations();
    // The pending rectangle of a window; empty (left > right) when none.
    RECT pending_rect(HWND window) const;

private:
    struct Entry {
        HWND window;
        const void* sheet;
        RECT pending;
    };
    template <class Paint> void flush(Paint paint);

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

// The flush of the window spreadsheet interface; there is nothing to write back.
inline void window_spreadsheet_flush(bool) {}
