// Looking at a program's windows from outside, as the X server sees them, and driving it with synthetic
// input: top-level windows with their geometry in root coordinates, the window manager's frame, the hints
// a program gives (owner, type, decorations), stacking; keys, clicks and drags through XTest; pictures of
// the screen as PNG; the CPU time a process has used.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib stays out of the headers: its macros (None, Bool, Status) break GoogleTest.
using Display = struct _XDisplay;

namespace x11test {

using Window = unsigned long; // an X resource id, as Xlib's own

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const noexcept { return x + w; }
    int bottom() const noexcept { return y + h; }
    bool operator==(const Box&) const = default;
    bool inside(const Box& outer) const noexcept {
        return x >= outer.x && y >= outer.y && right() <= outer.right() && bottom() <= outer.bottom();
    }
};
std::string to_string(const Box& b);

// A top-level window of a client, as found under the root window.
struct Top_window {
    Window id = 0;    // the client's own window
    Window frame = 0; // the root's child that holds it: the manager's frame, or the window itself
    std::string title;
    std::string res_class;
    long pid = 0;
    bool override_redirect = false; // placed by the program itself, never managed or decorated
    Box client;                     // the client window in root coordinates
    Box outer;                      // with the manager's frame around it
    bool has_frame_extents = false;
    long extents[4]{}; // left, right, top, bottom
    Window transient_for = 0;
    std::vector<std::string> types; // _NET_WM_WINDOW_TYPE, without the prefix ("DIALOG", "POPUP_MENU")
    bool motif_hints = false;
    bool motif_no_decorations = false;
    int stack = -1; // position of the frame among the root's children, bottom first

    bool reparented() const noexcept { return frame != id; }
    // Whether the window manager draws a frame (title bar, borders) around it.
    bool decorated_by_manager() const noexcept;
    bool has_type(const std::string& type) const;
};
std::string describe(const Top_window& w);

// The viewable top-level windows of the process, bottom of the stack first.
std::vector<Top_window> shown_windows(Display* d, long pid);
// The same window looked at again; nullopt when it is no longer shown.
std::optional<Top_window> look_again(Display* d, long pid, Window id);

// _NET_CLIENT_LIST_STACKING of the window manager, bottom first (empty without one).
std::vector<Window> manager_stacking(Display* d);
// _NET_ACTIVE_WINDOW of the window manager (0 without one).
Window manager_active_window(Display* d);

// Asks the program that made the window whether it is ready, and waits for its answer: true once it
// has handled every input event sent before the question and the screen shows what it drew then.
// The question (_VQ_READY_ASK, a new number) reaches the program after those events; it answers
// (_VQ_READY, the same number) when its queue is empty and its windows are painted. False when the
// window went, or no answer came within the limit.
bool ask_ready(Display* d, Window w, std::chrono::milliseconds limit);

// Asks the program through one of its windows: a new number in property ask_name, answered with UTF-8
// lines in answer_name; none when no answer came within the limit.
std::optional<std::vector<std::string>> ask_program_lines(Display* d, Window w, const char* ask_name,
                                                          const char* answer_name,
                                                          std::chrono::milliseconds limit);

// A window or control of the program as the program itself reports it (_VQ_CONTROLS_ASK, answered in
// _VQ_CONTROLS once it is ready): its handle and its parent's (0 for a top-level window), window class,
// control id, place on the screen and text. Only shown windows are reported.
struct Reported_window {
    unsigned long handle = 0, parent = 0;
    std::string cls;
    int id = 0;
    Box box;
    std::string text;
};
// Asks the program through one of its windows; empty when it did not answer within the limit.
std::vector<Reported_window> reported_windows(Display* d, Window w, std::chrono::milliseconds limit);

// Waits until the window manager has handled every event the server gave it before now. A manager
// that focuses windows on a click holds the pointer's events until it has done so, while keys and
// properties go on past them; so a test syncs with it before asking the program. True at once
// without a manager that supports _NET_REQUEST_FRAME_EXTENTS, which it answers in order.
bool sync_window_manager(Display* d, std::chrono::milliseconds limit);

// Synthetic input through XTest, flushed to the server at once.
class Input {
public:
    explicit Input(Display* d) : m_display(d) {}
    // Called before each key, click, text or drag: the fixture waits there until the program is ready
    // for it, so that no input is given to a program still busy with the last.
    void set_ready_wait(std::function<void()> wait) { m_ready_wait = std::move(wait); }
    // A chord such as "ctrl+s", "alt+f", "Return", "Escape", "F10", "alt+F4": modifiers, then one key
    // named by its keysym.
    void key(const std::string& chord);
    // Each character as a key press of its own (letters, digits, '/', '.', '-', '_', ' ').
    void type(const std::string& text);
    void move(int x, int y);
    void click(int x, int y, unsigned button = 1);
    // A left click with modifiers held ("ctrl", "shift", "alt", "ctrl+shift").
    void click_with(const std::string& modifiers, int x, int y);
    // The halves of a click, for a test that does something between them (a key in mid-drag).
    void press(int x, int y, unsigned button = 1);
    void release(unsigned button = 1);
    void double_click(int x, int y);
    // Press at from, move there in steps, release at to.
    void drag(int from_x, int from_y, int to_x, int to_y);
    // One notch of the wheel at the point with Shift held: towards the user (button 5) or away (4).
    void shift_wheel(int x, int y, bool towards_user);
    // One notch of the wheel at the point, no key held.
    void wheel(int x, int y, bool towards_user);

private:
    void key_code(unsigned code, bool press);
    void pause(int ms);
    void wait_ready();
    Display* m_display;
    std::function<void()> m_ready_wait;
    bool m_waiting = false;
};

// The screen as the X server holds it, written as a PNG; false with nothing written when it fails.
bool save_screen_png(Display* d, const std::filesystem::path& file);

// How many different colours the screen shows in the box (counted up to limit): a window that was never
// painted, or painted only in part, shows one flat colour where its content should be.
int distinct_colours(Display* d, const Box& box, int limit = 16);

// The screen's pixels in the box as 0xRRGGBB, row by row; empty when they cannot be read.
std::vector<unsigned long> screen_pixels(Display* d, const Box& box);
// Where pixels of one colour lie in the box, in screen coordinates (none: count 0).
struct Extent {
    int left = 0, top = 0, right = -1, bottom = -1;
    int count = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
Extent colour_extent(Display* d, const Box& box, unsigned long colour);

// The run of a list's or tree's chosen entry (the selection blue) on column x of the box: its top, from the
// box's top, and its height; none while no entry shows chosen there.
std::optional<std::pair<int, int>> highlighted_run(Display* d, const Box& box, int x);

// The grey levels of the screen in the box, row by row; empty when it cannot be read.
std::vector<int> grey_levels(Display* d, const Box& box);

// The column lines of a sheet along line y of the grey levels (width pixels a line), in the run of white
// cells and grid lines that holds x, left to right: the sheet's own left border first, then the end of
// each column. Empty when x is on neither.
std::vector<int> sheet_column_edges(const std::vector<int>& grey, int width, int y, int x);

// The lines of text in a band of the grey levels (width by height): runs of at least four pixel rows
// holding dark (text) pixels. A sheet's column lines, dark from top to bottom, and its row lines, dark
// across, are left out.
int text_lines(const std::vector<int>& grey, int width, int height);
// The same lines' middles, top to bottom, in the band's pixel rows.
std::vector<int> text_line_middles(const std::vector<int>& grey, int width, int height);
// The runs of pixel rows with a dark pixel (text, frames: a level under 120) in a strip of the screen,
// top to bottom.
int dark_bands(Display* d, const Box& strip);

// Where a sheet's rows start below its header band, looking around column x (30 pixels either side) of
// the grey levels: the first run of four white lines from the top; -1 when there is none.
int sheet_rows_top(const std::vector<int>& grey, int width, int height, int x);

// utime + stime of a process in clock ticks; nullopt once it is gone.
std::optional<long long> cpu_ticks(long pid);

// Asks the window to close (WM_DELETE_WINDOW), as a window manager's close button does.
void ask_to_close(Display* d, Window w);

} // namespace x11test
