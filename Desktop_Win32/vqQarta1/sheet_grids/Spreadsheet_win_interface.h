// The registry of spreadsheet windows and the rectangles they must repaint. Changes to a sheet's cells
// add to its windows' pending rectangles; idle passes repaint them, once, together.
#pragma once

#include "vqkernel/dataset/spreadsheet.h"
#include "win32/win32_types.h"

#include <functional>
#include <mutex>
#include <vector>

class Spreadsheet_win_interface : public Spreadsheet_interface {
public:
    // The pixels a window shows a rectangle of grid cells in (1-based, inclusive); empty when hidden.
    using Cells_to_pixels = std::function<RECT(int column1, int row1, int column2, int row2)>;

    static Spreadsheet_win_interface& instance();
    // Makes the registry the kernel's spreadsheet interface (once; later calls change nothing).
    static void install();

    // A window that shows a sheet; the sheet is only a key here. With a mapper, changed cells of the
    // sheet add the pixels they cover to the window's pending rectangle.
    void register_window(HWND window, const void* sheet, Cells_to_pixels mapper = {});
    void unregister_window(HWND window);
    bool is_registered(HWND window) const;
    // Adds to the pending rectangle of every window that shows the sheet.
    void add_invalid_rect(const void* sheet, const RECT& rect);
    void cells_changed(const iSpreadsheet& sheet, int column1, int row1, int column2, int row2) override;
    // Idle step: nothing to do until a sheet defers work.
    void on_idle() {}
    // Invalidates each window's pending rectangle (painted with the next paint) and empties it.
    void flush_invalid_rects() override;
    // Repaints each window's pending rectangle at once and empties it.
    void FlushPendingInvalidations() override;
    // Invalidates one window's pending rectangle and empties it (a window's own idle step).
    void flush_window(HWND window);
    // The pending rectangle of a window; empty (left > right) when none.
    RECT pending_rect(HWND window) const;

private:
    struct Entry {
        HWND window;
        const void* sheet;
        RECT pending;
        Cells_to_pixels mapper;
    };
    template <class Paint> void flush(Paint paint);

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

// The flush of the window spreadsheet interface; there is nothing to write back.
inline void window_spreadsheet_flush(bool) {}
