// The program's delayed tooltips: each record waits for its delay, then shows a hint window; a real
// mouse move closes them all.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Tooltip_list {
public:
    struct Record {
        std::string text;
        POINT screen_position{};
        DWORD due_tick = 0;
        bool shown = false;
        HWND hint = nullptr;
    };

    // The program-wide list.
    static Tooltip_list& instance();

    ~Tooltip_list();

    // Queues a tooltip to be shown at the screen position once delay_ms have passed.
    void add(std::string text, POINT screen_position, DWORD delay_ms);
    // Shows every record not shown yet whose due time has passed.
    void show_due();
    // Closes every hint window and empties the list.
    void hide_all();

    std::size_t size() const noexcept { return m_records.size(); }
    std::size_t shown_count() const noexcept;
    // How often hide_all closed at least one record.
    int hide_count() const noexcept { return m_nHides; }

private:
    std::vector<Record> m_records;
    int m_nHides = 0;
};
