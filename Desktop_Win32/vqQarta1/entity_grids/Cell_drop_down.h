// The drop-down of a grid cell: a child window of the grid under (or above) the cell, listing entries
// that are texts or colour swatches. The grid keeps the keyboard focus and passes the keys on while
// the drop-down is open; a click or Enter chooses, Escape closes.
#pragma once

#include "win32/win32_types.h"

#include <functional>
#include <string>
#include <vector>

class Cell_drop_down {
public:
    struct Entry {
        std::string text;
        // A swatch colour; none_colour shows the text only.
        COLORREF swatch = none_colour;
        // The texts of a choice shown in columns (its code, its name, ...); empty: the text alone.
        std::vector<std::string> columns = {};
    };
    static constexpr COLORREF none_colour = 0xFFFFFFFF;
    static constexpr int entry_height = 18;

    Cell_drop_down() = default;
    ~Cell_drop_down();
    Cell_drop_down(const Cell_drop_down&) = delete;
    Cell_drop_down& operator=(const Cell_drop_down&) = delete;

    // Opens under the cell (above it when the grid has no room below); `chosen` gets the entry's index.
    bool Open(HWND grid, const RECT& cell, std::vector<Entry> entries, int current,
              std::function<void(int)> chosen);
    void Close();
    bool IsOpen() const noexcept { return m_hWnd != nullptr; }
    HWND GetWindow() const noexcept { return m_hWnd; }
    int GetCurrent() const noexcept { return m_nCurrent; }
    int GetCount() const noexcept { return static_cast<int>(m_entries.size()); }
    const std::vector<Entry>& GetEntries() const noexcept { return m_entries; }
    // Up, Down, Home, End, Page keys move; Enter chooses; Escape closes. True when used.
    bool OnKeyDown(UINT key);
    // Chooses an entry: the drop-down closes first, then the owner is told (it may go meanwhile).
    void Choose(int index);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint(HDC hdc);
    void SetCurrent(int index);

    HWND m_hWnd = nullptr;
    std::vector<Entry> m_entries;
    int m_nCurrent = -1;
    int m_nTopEntry = 0;
    int m_nVisible = 0;
    std::function<void(int)> m_chosen;
};
