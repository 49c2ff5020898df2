// The small borderless window that shows the progress of a long operation: a bar with an optional
// bold title line and a text centred in the bar. It may appear at once or after a delay, and without a
// range (min = max = -1) its bar cycles by itself. Any thread hands it requests; the window carries them
// out on the thread that made it. The program makes it on the user-interface thread (on a display only
// that thread's windows show), and while that thread is busy with the work reported on it keeps the
// frame up to date between pieces of the work (keep_shown).
#pragma once

#include "desktop/Shown_frames.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "vqcore/asr_message_list.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// What the bar shows, apart from the window.
class Progress_bar_state {
public:
    static constexpr int keep_position = INT_MIN;

    // Takes the values of a start: min is also the position, marquee mode ends, and x or y keep_position
    // keeps that coordinate.
    void start(std::string title, std::string text, int min, int max, std::uint32_t bar_colour, int x, int y);
    // Whether the values taken ask for a bar without a range (min = max = -1).
    bool asks_for_marquee() const noexcept { return m_nMin == -1 && m_nMax == -1; }
    // Marquee mode: the bar runs from 0 to 100 by itself.
    void begin_marquee() noexcept;
    // Advances by the step (at least 1) and takes the text; false in marquee mode, where steps are
    // ignored.
    bool step(int increment, std::string text);
    // One marquee tick: the bar grows by one and starts again after full.
    void tick();
    void stop() { m_bMarquee = false; }

    // The filled share in ten-thousandths, 0..10000: full for an empty range, empty when max < min.
    int fraction() const noexcept;
    // 35 pixels, or 52 with a title line.
    int height() const noexcept { return m_strTitle.empty() ? 35 : 52; }

    static constexpr int width = 400;
    const std::string& title() const noexcept { return m_strTitle; }
    const std::string& text() const noexcept { return m_strText; }
    int position() const noexcept { return m_nPos; }
    bool marquee() const noexcept { return m_bMarquee; }
    std::uint32_t bar_colour() const noexcept { return m_nBarColour; }
    int x() const noexcept { return m_x; }
    int y() const noexcept { return m_y; }
    void place(int x, int y) noexcept {
        m_x = x;
        m_y = y;
    }

private:
    std::string m_strTitle;
    std::string m_strText;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nPos = 0;
    std::uint32_t m_nBarColour = 0;
    bool m_bMarquee = false;
    int m_x = 0;
    int m_y = 0;
};

// A progress request as any thread hands it over: start (asr::progress_start, 34), step (35) or stop
// (36), class 1, with the values of its code; the others stay 0 or empty.
class Asr_progress_info_message : public Asr_message {
public:
    explicit Asr_progress_info_message(std::int32_t code) noexcept : Asr_message(code, 1) {}

    std::string title;
    std::string text;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t step = 0;
    // How long after a start the frame shows (the message's own delay_ms, for forwarding, stays 0).
    std::int32_t delay_ms = 0;
    std::int32_t x = Progress_bar_state::keep_position;
    std::int32_t y = Progress_bar_state::keep_position;
    std::int32_t bar_colour = 0;
    // The requesting thread's main window; null when it has none.
    HWND owner_window = nullptr;
};

class Progress_frame_thread;

class Progress_bar_frame : public CFrameWnd {
public:
    static constexpr const char* window_title = "progress_bar_frame";
    static constexpr UINT_PTR marquee_timer = 0xFF1ABC;
    static constexpr UINT_PTR show_timer = 0xFF2ABC;
    static constexpr UINT class_style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_DROPSHADOW;
    static constexpr UINT show_flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    static constexpr UINT hide_flags =
        SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    static constexpr UINT redraw_flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

    Progress_bar_frame();
    // Ends the frame's thread and its window.
    ~Progress_bar_frame() override;
    Progress_bar_frame(const Progress_bar_frame&) = delete;
    Progress_bar_frame& operator=(const Progress_bar_frame&) = delete;

    // From any thread: queues the request (the frame takes the one reference handed over) for the
    // frame's thread, which is started on the first one unless the frame was attached to a thread.
    // False, with the request released, when the thread cannot run.
    bool post(Asr_progress_info_message* request);
    // On the frame's thread: what the three codes do.
    void start(const std::string& title, const std::string& text, int min, int max, int delay_ms,
               std::uint32_t bar_colour, int x, int y);
    void step(int increment, const std::string& text);
    void stop();
    // Makes the window on the calling thread, which then carries out every request: on a display only
    // the user-interface thread's windows show, so the program attaches the frame to that thread.
    bool attach_to_this_thread();
    // On the thread it was attached to: the window goes; later requests are dropped.
    void release_window();
    // On the frame's own thread while it is busy with the work reported on, so it cannot serve the
    // frame's messages: takes the requests, shows the frame once its delay has passed, moves a bar
    // without a range, and paints at once.
    void keep_shown();
    // The window while it exists, from any thread.
    HWND window() const noexcept { return m_hFrame.load(); }
    // The thread that shows the frame on its stack of shown frames: a stop takes the frame off it.
    // Set before the window is made, on that thread.
    void set_owner(Shown_frames* owner) noexcept { m_pOwner = owner; }
    Shown_frames* owner() const noexcept { return m_pOwner; }
    // What the bar showed at its last paint or request, from any thread.
    Progress_bar_state snapshot() const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnNcCalcSize(WPARAM, LPARAM);
    afx_msg LRESULT OnNcPaint(WPARAM, LPARAM);
    afx_msg LRESULT OnWindowPosChanging(WPARAM, LPARAM);
    afx_msg LRESULT OnRequests(WPARAM, LPARAM);
    // The frame is its owner's for the whole run: its window going leaves the object alone.
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()

private:
    friend class Progress_frame_thread;
    static constexpr UINT requests_message = WM_APP + 0x106;
    bool create_window();
    void carry_out(const Asr_message_ptr& request);
    void show_now();
    void paint(HDC dc, const Progress_bar_state& state) const;
    // Draws the frame's picture into a memory picture a pixel larger than the frame on every side,
    // clipped to `update`, and copies that rectangle to `screen`; without one, draws the whole picture
    // and copies nothing.
    void paint_off_screen(HDC screen, const Progress_bar_state& state, const RECT* update) const;

    mutable std::mutex m_mutex; // the queue and the state's copy
    std::deque<Asr_message_ptr> m_requests;
    Progress_bar_state m_state;
    bool m_bShowPending = false;
    std::chrono::steady_clock::time_point m_showDue;
    std::chrono::steady_clock::time_point m_lastTick;
    bool m_bThreadStarted = false;
    bool m_bAttached = false;
    std::unique_ptr<Progress_frame_thread> m_pThread;
    std::atomic<HWND> m_hFrame{nullptr};
    Shown_frames* m_pOwner = nullptr;
};
