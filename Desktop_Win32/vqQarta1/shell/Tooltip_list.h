// The program's delayed tooltips: a caller registers a tooltip by its id with a delay, a screen point
// and a text; the idle processing shows each once due, in the user assistance's speech bubble, which
// all tooltips share (the one shown last takes it over). The animator shows and hides the bubble
// through each tooltip's job. Closing an id takes its tooltip away; a real mouse move closes them all,
// and a tooltip asked for where the pointer rests goes once the pointer leaves the window it rested on
// (for another program's window, or the desktop, whose moves the program never sees).
#pragma once

#include "assistance/Lesson_hint_frame.h"

#include "vqcore/vq_string.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct Tooltip_record {
    std::int32_t id = 0;
    std::int32_t delay_ms = 0;
    std::int32_t x = 0, y = 0;
    vq_string text;
    std::uint32_t due_tick = 0;
    // The job that shows this tooltip; null until shown.
    std::shared_ptr<User_assistance::Lesson_hint_frame_job> job;
    bool shown = false;
    // The window the pointer rested on as the tooltip was asked for (null: asked for elsewhere).
    HWND window = nullptr;
};

class Tooltip_list {
public:
    // The program-wide list.
    static Tooltip_list& instance();

    Tooltip_list() = default;
    ~Tooltip_list();
    Tooltip_list(const Tooltip_list&) = delete;
    Tooltip_list& operator=(const Tooltip_list&) = delete;

    // Registers the tooltip, or re-times one of the same id (keeping its text and place, and doing
    // nothing visible for one already shown); answers the tick at which it is due.
    std::uint32_t show(std::int32_t id, std::int32_t delay_ms, std::int32_t x, std::int32_t y,
                       const vq_string& text);
    // The idle work: shows every record not shown yet whose due time has passed, the newest first.
    // Tick counts wrap.
    void process();
    // Closes and removes the tooltip of that id; an id not registered is ignored.
    void close(std::int32_t id);
    // Closes and removes every tooltip.
    void hide_all();
    // The window the last mouse move came to (the pump tells): a tooltip asked for where the pointer
    // is, as it rests there, is tied to that window.
    void set_pointer_window(HWND window) noexcept { m_hPointerWindow = window; }
    // The pointer left the window: its tooltips go.
    void pointer_left(HWND window);

    const std::vector<Tooltip_record>& records() const noexcept { return m_records; }
    std::size_t size() const noexcept { return m_records.size(); }
    std::size_t shown_count() const noexcept;
    // How often hide_all closed at least one record.
    int hide_count() const noexcept { return m_nHides; }
    // The one bubble all tooltips share; null until the first tooltip is shown.
    const std::shared_ptr<User_assistance::Lesson_hint_frame>& host_frame() const noexcept { return m_host; }
    // The clock in milliseconds (GetTickCount unless a check sets its own).
    void set_clock(std::function<DWORD()> clock) { m_clock = std::move(clock); }

    // The thread timer that wakes the message loop when the next tooltip is due (0: none armed): a
    // tooltip due while no message comes is shown all the same.
    UINT_PTR wake_timer() const noexcept { return m_wake_timer; }

private:
    void show_record(Tooltip_record& r);
    // Arms the wake timer for the soonest tooltip not shown yet, or takes it away when none waits.
    void keep_awake();
    static void close_job(Tooltip_record& r);
    // The window the pointer rests on at that point, asked to tell when the pointer leaves it.
    HWND track_pointer_window(POINT screen_position) const;

    std::vector<Tooltip_record> m_records;
    std::shared_ptr<User_assistance::Lesson_hint_frame> m_host;
    int m_nHides = 0;
    HWND m_hPointerWindow = nullptr;
    std::function<DWORD()> m_clock;
    UINT_PTR m_wake_timer = 0;
};
