// The process monitor: a small live display in the status bar's pane 5. For each monitored thread a
// 10-pixel meter shows the share of recent samples it spent in each process point; four bars show the
// points the first sections are in; a heartbeat blinks; and a text shows the latest monitor message,
// coloured and blinking by its level, or the throughput of points 5 to 10. A scanner thread samples
// every 25 ms while something moves and sleeps while another sample would change nothing, until a
// thread enters or leaves a process point; the window lives on the user-interface thread, so that no window
// of another thread sits in the frame's status bar, and repaints only when what it shows has changed.
// At rest (the scanner steady, no message to blink or expire, the heartbeat dark) the window's timer
// stops too, and the scanner starts it again when a sample shows a change: nothing ticks at rest.
#pragma once

#include "figura/Common_wnd.h"
#include "forms/Process_statistic.h"
#include "vqcore/single_linked_longlist.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CStatusBar;

class CProcessMonitor {
public:
    class CProcessMonitorCtrl : public Common_wnd {
    public:
        static constexpr const char* class_name = "VQProcessMonitor";
        static constexpr UINT control_id = 100;
        static constexpr UINT timer_id = 1;
        // The repaint period while something it watches moves.
        static constexpr UINT timer_ms = 200;
        // Posted by the scanner to a resting window when something moves.
        static constexpr UINT wake_message = WM_USER + 1;
        static constexpr int meter_slots = 40;

        struct Look {
            vq_string text;
            COLORREF background = 0;
            COLORREF text_colour = 0;
            int blink_ms = 0; // 0: steady; else the half period
        };

        // The monitor whose scanner wakes the window at rest (null: the window never rests).
        explicit CProcessMonitorCtrl(CProcessMonitor* monitor = nullptr) : m_pMonitor(monitor) {}
        ~CProcessMonitorCtrl() override;

        // The window over the rectangle of the parent, with its timer and tool tips.
        BOOL create(CWnd* parent, const RECT& rect);
        // Places the window on the status bar's pane 5, one pixel inside it.
        void reposition(CStatusBar* bar);

        // The whole display for a client rectangle at a time.
        void paint_monitor(HDC dc, const RECT& client, DWORD now);
        // Takes the newest message and drops an expired one; answers whether the display would change
        // from what was painted last, so that an idle monitor does not repaint.
        bool update(DWORD now);
        const Look& current_look() const { return m_look; }
        // The timer's period; 0 while the window rests.
        UINT timer_period() const noexcept { return m_nPeriod; }

        static COLORREF meter_color(int point);
        static bool message_expired(int level, DWORD stamp, DWORD now);
        static Look look_of(const Process_monitor_message* message, const vq_string& speed);
        // The fill of the text area at a time: blinking alternates with the button face.
        static COLORREF fill_at(const Look& look, DWORD now);
        // The tool-tip area under x in a client width, or -1.
        static int tool_area_at(long x, long left, long width);

        INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

    protected:
        afx_msg void OnPaint();
        afx_msg BOOL OnEraseBkgnd(CDC* pDC);
        afx_msg void OnTimer(UINT_PTR nIDEvent);
        afx_msg LRESULT OnWake(WPARAM, LPARAM);
        DECLARE_MESSAGE_MAP()

    private:
        // What the display shows, to tell whether a repaint would change anything.
        struct Shown {
            std::string text;
            COLORREF fill = 0;
            bool heartbeat = false;
            int sections[4] = {};
            std::vector<int> shares;
            bool operator==(const Shown&) const = default;
        };
        Shown shown_at(DWORD now) const;
        void take_message(DWORD now);
        // Nothing shown would change until a point moves or a message comes.
        bool at_rest(DWORD now) const;
        // The timer's period from now: 0 at rest, else 200 ms, or half a faster blink's period.
        UINT period_at(DWORD now);
        void set_period(UINT period);

        std::optional<Process_monitor_message> m_message;
        DWORD m_nStamp = 0;
        Look m_look;
        Shown m_painted;
        UINT m_nPeriod = 0;
        bool m_bPainted = false;
        CProcessMonitor* m_pMonitor = nullptr;
    };

    static constexpr int pane = 5;
    static constexpr int pane_width = 146;
    static constexpr int scan_interval_ms = 25;

    CProcessMonitor() = default;
    ~CProcessMonitor();
    CProcessMonitor(const CProcessMonitor&) = delete;
    CProcessMonitor& operator=(const CProcessMonitor&) = delete;

    // The program's monitor.
    static CProcessMonitor& instance();

    // The status bar that shows the monitor, and what rebuilds its panes (which then calls
    // reposition); null detaches.
    void attach_status_bar(CStatusBar* bar, std::function<void()> reset_panes);
    bool IsRunning() const noexcept { return m_scanner.joinable(); }
    // Unless running, starts the scanner and, with a status bar, the window; the calling thread is
    // watched in meter slot 0.
    void Start();
    // Stops the scanner whenever it runs, and removes the window.
    void Stop();
    static int GetPaneWidth() noexcept { return pane_width; }
    static int meter_count() noexcept { return CProcessMonitorCtrl::meter_slots; }
    // A meter's counter over the length of its list; 0.0 outside 0..meter_count() - 1 or for an empty list.
    double meter_load(int i) const noexcept { return m_meters.load(i); }
    CProcessMonitorCtrl* get_window() const noexcept { return m_pWindow.get(); }
    // The scanner thread; null when stopped.
    const std::thread* get_thread() const noexcept { return m_scanner.joinable() ? &m_scanner : nullptr; }
    // Samples taken since the start: each is one wake-up of the scanner.
    long scans() const noexcept { return m_nScans.load(); }
    // The scanner sleeps until a process point moves.
    bool is_asleep() const noexcept { return m_bAsleep.load(); }
    // Keeps the window on its pane after the frame's layout changed.
    void reposition();

private:
    void scan_loop();
    void create_window();
    // The window rests until the scanner sees a change (false: it changed already; keep the timer).
    bool rest_window(HWND window);
    void wake_window();
    friend class CProcessMonitorCtrl;

    // One list of longs and one counter per meter slot.
    single_linked_longlist_table m_meters{CProcessMonitorCtrl::meter_slots};
    std::thread m_scanner;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bAsleep{false};
    std::atomic<long> m_nScans{0};
    std::atomic<HWND> m_hResting{nullptr}; // the window at rest, for the scanner to wake
    std::unique_ptr<CProcessMonitorCtrl> m_pWindow;
    CStatusBar* m_pBar = nullptr;
    std::function<void()> m_resetPanes;
};
