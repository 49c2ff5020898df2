// The program's delayed tooltips: a caller registers a tooltip by its id with a delay, a screen point
// and a text; the idle processing shows each once due, in one hint window that all share (the one
// shown last is on screen). Closing an id takes its tooltip away; a real mouse move closes them all,
// and a tooltip asked for where the pointer rests goes once the pointer leaves the window it rested on
// (for another program's window, or the desktop, whose moves the program never sees).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class Tooltip_list {
public:
    struct Record {
        int id = 0;
        std::string text;
        POINT screen_position{};
        DWORD due_tick = 0;
        bool shown = false;
        // The window the pointer rested on as the tooltip was asked for (null: asked for elsewhere).
        HWND window = nullptr;
    };

    // The program-wide list.
    static Tooltip_list& instance();

    ~Tooltip_list();

    // Registers the tooltip, or re-times one of the same id not shown yet (keeping its text and place);
    // answers the tick at which it is due.
    DWORD show(int id, DWORD delay_ms, POINT screen_position, std::string text);
    // The list's idle work: shows every record not shown yet whose due time has passed, the newest
    // first. Tick counts wrap. The application's idle step asks for it as show_due.
    void process();
    void show_due() { process(); }
    // Takes the tooltip of that id away; an id not registered is ignored.
    void close(int id);
    // Closes the hint window and empties the list.
    void hide_all();
    // The window the last mouse move came to (the pump tells): a tooltip asked for where the pointer
    // is, as it rests there, is tied to that window.
    void set_pointer_window(HWND window) noexcept { m_hPointerWindow = window; }
    // The pointer left the window: its tooltips go.
    void pointer_left(HWND window);

    std::size_t size() const noexcept { return m_records.size(); }
    std::size_t shown_count() const noexcept;
    // How often hide_all closed at least one record.
    int hide_count() const noexcept { return m_nHides; }
    // The hint window and the id it shows (0 when hidden).
    HWND hint() const noexcept { return m_hHint; }
    int hint_id() const noexcept { return m_nHintId; }
    // The clock in milliseconds (GetTickCount unless a check sets its own).
    void set_clock(std::function<DWORD()> clock) { m_clock = std::move(clock); }

private:
    void show_record(const Record& r);
    void hide_hint();
    // The window the pointer rests on at that point, asked to tell when the pointer leaves it.
    HWND track_pointer_window(POINT screen_position) const;

    std::vector<Record> m_records;
    int m_nHides = 0;
    HWND m_hHint = nullptr;
    int m_nHintId = 0;
    HWND m_hPointerWindow = nullptr;
    std::function<DWORD()> m_clock;
};
