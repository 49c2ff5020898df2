// Inner state of the window manager shared by the window, message, input and paint sources.
// Locking: user_lock() guards the window table, the tree and every Window field; a queue's fields are
// guarded by its host's mutex. user_lock() may be taken before a queue mutex, never after one, and
// no lock is held while a window procedure runs.
#pragma once

#include "display/native_window.h"
#include "win32/kernel_detail.h"
#include "win32/region.h"
#include "win32/win32_user.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace display {
class Surface;
class NativeWindow;
} // namespace display

namespace win32::detail {

// Posts WM_DROPFILES to the window at the screen point that accepts files (or the nearest one above
// it); false when none does.
bool deliver_dropped_files(POINT screen, const std::vector<std::string>& files);

struct WndClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON icon_small = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menu_name;
    std::vector<BYTE> extra;
};

struct ScrollBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track_pos = 0;
    UINT disabled_arrows = 0;
    bool tracking = false;
};

struct ThreadQueue;

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> foreign; // set for a window of another process
    std::shared_ptr<ThreadQueue> queue;                   // owner thread; null for foreign and desktop
    DWORD thread_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr; // the desktop for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children; // z-order, topmost first
    RECT window_rect{};         // in the parent's client coordinates (screen for top-level windows)
    RECT client_rect{};         // same coordinates
    std::string text;
    LONG_PTR id = 0;
    LONG_PTR user_data = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    std::map<std::string, HANDLE> props;

    Region update; // client coordinates
    bool erase_pending = false;
    bool frame_pending = false;
    bool internal_paint = false;
    bool redraw = true;          // WM_SETREDRAW
    bool caption_active = false; // as the last WM_NCACTIVATE said; MDI children rely on it
    ScrollBar hscroll;
    ScrollBar vscroll;

    bool has_shape = false; // SetWindowRgn: only this part of the window exists
    Region shape;           // window coordinates
    BYTE alpha = 255;       // layered windows: see-through where the display composes windows
    COLORREF color_key = 0;
    DWORD layered_flags = 0;

    bool destroying = false;
    bool minimized = false;
    bool maximized = false;
    bool restore_maximized = false; // minimised from maximised: a restore maximises again
    RECT normal_rect{};
    HWND last_active_popup = nullptr;
    // WM_SETICON: borrowed handles, the caller keeps them alive.
    HICON icon_big = nullptr;
    HICON icon_small = nullptr;

    // Top-level windows own the surface their children draw into as well.
    std::unique_ptr<display::Surface> surface;
    std::unique_ptr<display::NativeWindow> native;

    Window();
    ~Window();
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    LRESULT result = 0;
    bool done = false;        // guarded by the sender's host mutex
    bool notify_only = false; // SendNotifyMessage: nobody waits for the result
    std::shared_ptr<WaitHost> sender;
    // Work another thread left for the window's own (an asynchronous placement): run instead of the
    // window procedure while the window lives.
    std::function<void()> call;
};

enum class InputKind { mouse_move, button, wheel, key, character };

// Raw input as injected; the owning thread turns it into a message when it reads its queue, so that
// hit-testing and focus are decided on that thread at that time.
struct InputEvent {
    InputKind kind = InputKind::mouse_move;
    POINT pt{};     // screen
    int button = 0; // 0 left, 1 right, 2 middle
    bool down = false;
    int wheel = 0;
    UINT vk = 0;
    char32_t ch = 0;
    std::u32string text; // key down: what the key types, when the keyboard said so
    bool has_text = false;
    bool repeat = false;
    DWORD time = 0;
    std::uint64_t serial = 0;
    bool translated = false;
    bool discard = false;
    int lock_keys = -1; // key: the display's lock keys before this key (display::lock_* bits), -1 unknown
    MSG msg{};
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    ULONGLONG due = 0;
};

struct ThreadQueue {
    std::shared_ptr<WaitHost> host;
    DWORD thread_id = 0;
    // Guarded by host->m:
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quit_code = 0;
    bool paint_hint = false; // some window of the thread may need painting
    std::uint64_t paint_seq = 0;
    std::uint64_t arrivals = 0;
    std::uint64_t input_serial = 0;
    bool alive = true;
    // Used by the owning thread only:
    bool owns_native = false; // pumps the display's events while it waits
    std::uint64_t seen = 0;
    std::array<BYTE, 256> key_state{};
    // The key message last taken from the queue and what that key types, for TranslateMessage.
    MSG last_key{};
    std::u32string last_key_text;
    bool last_key_has_text = false;
    DWORD msg_time = 0;
    POINT msg_pos{};
    std::vector<SentMessage*> serving; // sent messages being handled, innermost last
    std::vector<HOOKPROC> get_message_hooks;
    // Double-click tracking.
    HWND last_click_hwnd = nullptr;
    UINT last_click_msg = 0;
    DWORD last_click_time = 0;
    POINT last_click_pt{};
    // Mouse-leave tracking.
    HWND tracking_hwnd = nullptr;
    DWORD tracking_flags = 0;
    HWND hover_hwnd = nullptr;

    // Activation and focus are the thread's own, as each input queue keeps them; only the foreground
    // window (the one whose thread reads the keyboard) is shared. Guarded by user_lock():
    HWND active = nullptr; // a top-level window of this thread, or none
    HWND focus = nullptr;  // a window of this thread, or none
    // The display gave this window the keyboard already: its activation does not ask for it again.
    HWND display_gave = nullptr;
    // Guarded by host->m: another thread moved the foreground to or from this thread's windows; this
    // thread's activation follows when it next reads its queue.
    bool foreground_moved = false;
};

// ---- window table (window_table.cpp) ----
std::recursive_mutex& user_lock();
std::shared_ptr<Window> find_window(HWND hwnd); // no error set
std::shared_ptr<Window> get_window(HWND hwnd);  // sets ERROR_INVALID_WINDOW_HANDLE
HWND desktop_handle();
std::shared_ptr<Window> desktop_window();
// Window rectangle and client rectangle in screen coordinates (user lock held).
RECT screen_window_rect(const Window& w);
RECT screen_client_rect(const Window& w);
bool visible_chain(const Window& w); // the window and all its ancestors are visible
std::shared_ptr<Window> top_level_of(const std::shared_ptr<Window>& w);
void drop_thread_windows(DWORD thread_id);
// Moves a window to its place among its siblings after `after` (or HWND_TOP, HWND_BOTTOM...); topmost
// windows stay above the others (user lock held).
void link_locked(Window& w, HWND after);

// ---- queues (message_queue.cpp) ----
std::shared_ptr<ThreadQueue> current_queue();
// The calling thread's queue when it has one (null when it never read or made windows), not made here.
std::shared_ptr<ThreadQueue> existing_queue();
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id);
void notify_queue(ThreadQueue& q); // call with q.host->m held
// Leaves the work to the window's thread, which runs it when it next looks at its queue; the caller
// does not wait. False when the window or its thread is gone.
bool call_on_window_thread(HWND hwnd, std::function<void()> call);
void hint_paint(const std::shared_ptr<ThreadQueue>& q);
void remove_window_messages(const std::shared_ptr<ThreadQueue>& q, HWND hwnd);
void kill_window_timers(const std::shared_ptr<ThreadQueue>& q, HWND hwnd);
LRESULT call_window_proc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp);

// ---- input (input_route.cpp) ----
// Turns a raw event into a message on the owning thread; false when it is to be dropped.
bool translate_input(ThreadQueue& q, InputEvent& ev);
void apply_key_state(ThreadQueue& q, const InputEvent& ev);
// The toggle states of caps lock and num lock become the display's (display::lock_* bits; -1 leaves
// them), in the queue's key state and the asynchronous one.
void adopt_lock_keys(ThreadQueue& q, int locks);
// Focus, capture and activation of a window going away; q is the queue of its thread (null for a window
// of another process).
void forget_window_input(HWND hwnd, ThreadQueue* q);
// The window manager took a drag over and keeps the button's release: the buttons count as up.
void release_mouse_buttons(ThreadQueue& q);
// Makes a top-level window the active one of its thread and the foreground window (null: the calling
// thread's windows give up activation). A window of the calling thread is activated at once; one of
// another thread is activated by that thread when it next reads its queue, and the calling thread's
// own active window is deactivated now. A window of another thread is never sent a message for it.
// display_did: the display gave the window the keyboard already.
void activate_window(HWND hwnd, int how, bool display_did = false);
// The foreground moved to or from the windows of this, the calling thread's, queue: its active window
// and its focus follow.
void follow_foreground(ThreadQueue& q);
HWND hit_test_tree(HWND top, POINT screen, int* hit); // deepest enabled visible child, WM_NCHITTEST answered

// ---- painting (paint_update.cpp) ----
// Finds a window of the thread that needs WM_PAINT (parents before children); null when none.
HWND next_paint_window(DWORD thread_id, HWND filter);
void invalidate_window(const std::shared_ptr<Window>& w, const Region* client_area, UINT flags);
void window_moved(const std::shared_ptr<Window>& w, const RECT& old_window_rect, bool redraw);
void update_native(const std::shared_ptr<Window>& top, const RECT* area);
void ensure_surface(Window& top);
// Keeps a top-level window's pixels at its size once it has them. A window made hidden gets them when
// it is first shown or drawn on, so boxes made ahead and frames shown later at another size fill no
// image they never present.
void place_surface(Window& top);
LRESULT default_nc_paint(HWND hwnd);
LRESULT default_erase_background(HWND hwnd, HDC hdc);
void default_paint(HWND hwnd);

// ---- native windows (window_native.cpp) ----
// Gives a top-level window its native window when it has none (user lock held).
void ensure_native(Window& top);
// Brings the native window's state, geometry, owner and visibility in line with the window's
// (user lock held).
void sync_native(Window& top);
// Gives the native window the window's shape (SetWindowRgn) and layered opacity (user lock held).
void sync_native_look(Window& top);
// Stacks the shown native window of `top` where the window list has it: above the shown windows
// listed below it, under those listed above it (the windows it owns among them). Called when a
// top-level window took a new place in the list or was shown.
void restack_native(const std::shared_ptr<Window>& top);
// The window became the active one: the display gives it the keyboard.
void native_activated(HWND hwnd);

// ---- cursors (gdi_icons.cpp) ----
// A cursor of a module's resources (a PNG after its hot spot), loaded once and kept while the process
// runs; null when the module has no such cursor.
HCURSOR load_resource_cursor(HINSTANCE instance, UINT id);
// How the display shows a cursor: a standard cursor's shape, a resource cursor's picture, the arrow
// for anything else.
display::PointerLook pointer_look_of(HCURSOR cursor);
// Moves (HTCAPTION) or sizes (HTLEFT..HTBOTTOMRIGHT) a window while the left button is held: the
// window manager takes the drag of a top-level window when there is one, else the window follows
// the mouse here until the button is released. from_press: started by a press on the frame (not by
// the system menu's Move), which moves nothing when its button is up again by then.
void track_move_size(HWND hwnd, int hit, bool from_press = true);
// A placement fitted to the screen: a rectangle that is degenerate or lies off every screen is
// replaced by one that can be seen and used.
RECT fit_to_screen(const RECT& r);
// Records a window as maximised or not without moving it: for the MDI client, which places its
// children itself. A window that becomes maximised keeps normal as its placement to restore to.
void set_zoomed(HWND hwnd, bool maximized, const RECT& normal);

// ---- non-client area and scroll bars (window_frame.cpp) ----
// Frame widths for a style: left, top (caption included), right, bottom.
RECT frame_insets(DWORD style, DWORD ex_style, bool menu);
LRESULT default_nc_calc_size(HWND hwnd, BOOL calc_valid, LPARAM lp);
LRESULT default_nc_hit_test(HWND hwnd, POINT screen);
void draw_scroll_bars(HWND hwnd, HDC hdc);
void track_scroll_bar(HWND hwnd, int hit, POINT screen);
// Holds the mouse for `hwnd` and hands each of its mouse messages, with the point in screen
// coordinates, to `on_mouse` until that answers false, the capture is lost or the program quits;
// other messages are dispatched as usual. Answers true when `on_mouse` ended it.
bool capture_mouse_until(HWND hwnd, const std::function<bool(const MSG&, POINT)>& on_mouse);
// Where the caption shows the window's icon (its small one, else its big one, else the class's), in
// window coordinates; empty when the caption shows none.
RECT caption_icon_rect(HWND hwnd);

// Rectangle helpers.
inline bool rect_empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
inline bool rect_contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline RECT rect_offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
RECT rect_intersect(const RECT& a, const RECT& b);

// A message sent to a window, its parameters 0 unless given.
inline LRESULT send(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return SendMessageA(hwnd, msg, wp, lp);
}

// A top-level window made with WS_MAXIMIZE but not WS_VISIBLE: it takes the maximized place and state,
// and stays hidden until it is shown.
void maximize_hidden(HWND hwnd);

} // namespace win32::detail
