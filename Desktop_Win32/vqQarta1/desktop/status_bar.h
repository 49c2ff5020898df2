// The main window's status bar: its panes, the progress bar that long operations show in it, the
// status-line text, the full paths of recent files as menu tooltips, and the shortening of paths.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <memory>

class CFrameWnd;
class CProgressCtrl;
class CRecentFileList;
class CStatusBar;
struct NMTTDISPINFOA;
struct TOOLINFOA;

namespace shell {

// The status line's text while nothing runs.
constexpr UINT kIdleTextId = 32833;
// Pane 1's fixed width; the progress bar ends there too.
constexpr int kStatusPaneWidth = 150;
// The process monitor's pane, present only while the monitor runs.
constexpr int kMonitorPaneWidth = 146;

// Pane ids in order: the message pane, a 150-pixel pane, the position pane, Caps Lock, Num Lock, and
// the process monitor's pane (only while the monitor runs).
extern const UINT status_bar_indicators[6];

// Sets the panes up afresh: five, or six while the process monitor runs. False when the indicators
// could not be set (the frame's creation fails then).
bool reset_status_bar_panes(CStatusBar& bar, bool monitor_running, int position_width);

// The position pane (2) gets its width again and the text (null: empty).
void set_position_text(CStatusBar& bar, int position_width, const vq_string* text);

// The progress bar of a frame's status bar: one at a time, from start to end.
class Status_progress {
public:
    Status_progress();
    ~Status_progress();
    Status_progress(const Status_progress&) = delete;
    Status_progress& operator=(const Status_progress&) = delete;

    // Pane 0 shows the text; the bar sits right of it and ends 150 pixels from the left edge (a text
    // wider than that leaves it no room). A running bar is replaced.
    void start(CStatusBar& bar, const vq_string& text, int lower, int upper, int step);
    // Nothing without a running bar. A step of -1 keeps the step size; an empty text keeps pane 0.
    void step(int step, const vq_string& text);
    // Removes the bar and empties pane 0.
    void end();

    CProgressCtrl* control() const noexcept { return m_pProgressCtrl.get(); }
    int pane_width() const noexcept { return m_nPaneWidth; }
    // Values below 1 become 150.
    void set_pane_width(int width) noexcept { m_nPaneWidth = width < 1 ? kStatusPaneWidth : width; }

private:
    std::unique_ptr<CProgressCtrl> m_pProgressCtrl;
    CStatusBar* m_pBar = nullptr;
    int m_nPaneWidth = kStatusPaneWidth;
};

// What the main frame offers the program-wide progress functions below; the main frame derives from it
// and forwards to its Status_progress.
class Progress_frame {
public:
    virtual ~Progress_frame() = default;
    virtual void StartProgress(const vq_string& text, int lower, int upper, int step) = 0;
    virtual void StepProgress(int step, const vq_string& text) = 0;
    virtual void EndProgress() = 0;
};

// Inside the menu loop, the tool under the mouse is the selected recent-file command (0xE110 to 0xE11F)
// of the frame, its text asked for by callback: 0. Any other selection has no tool: -1.
int recent_file_tool_hit(HWND frame, UINT menu_select_id, TOOLINFOA* info);
// Where a menu-loop tooltip shows, from the cursor.
constexpr int kMenuTipOffsetX = 30;
constexpr int kMenuTipOffsetY = 20;

// The menu-loop tooltip of a recent-file command (0xE110 to 0xE11F): the entry's full path, cut before
// its first line feed and shortened to 79 characters keeping the file name; empty for any other id.
vq_string recent_file_tooltip(const CRecentFileList* list, UINT command_id);
// Copies a tooltip text into the notification's own 80-character buffer.
void set_tooltip_text(NMTTDISPINFOA& info, const vq_string& text);

} // namespace shell

// Program-wide: the current thread's main window, when it is a main frame, shows the progress.
void start_progress(const vq_string& text, int lower, int upper, int step);
void step_progress(int step, const vq_string& text);
void end_progress();
// The main window's status line (its message pane).
void set_status_line_text(const vq_string& text);

// The path shortened to at most `maximum` characters: the root kept, then "\...", then as many trailing
// folders and the file name as fit. When even the file name does not fit: the name when `keep_name`,
// else empty.
vq_string abbreviate_path(const vq_string& path, int maximum, bool keep_name);
