// On-screen top-level windows. With no display every call still works on the window's own state,
// so the same program code runs headless.
//
// The one rule for geometry: a native window is the WHOLE top-level window, its window rectangle,
// never only its client area. The window manager adds no decoration of its own: the program draws
// its caption, borders, menu bar and caption buttons itself, and moves or sizes the window through
// its own hit test (start_system_move / start_system_resize hand the drag to the window manager
// when there is one; without one the program follows the mouse itself). So every position and size
// given to or read from this interface (create_native_window, move_resize, x/y/width/height, the
// configure event) is the outer rectangle in screen pixels, and a round trip through the window
// system gives back what went in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace display {

class Surface;

enum class MouseButton : std::uint8_t { none, left, right, middle };

enum class EventKind : std::uint8_t {
    mouse_move,
    mouse_down,
    mouse_up,
    mouse_double,
    wheel,
    key_down,
    key_up,
    char_input, // text typed without a key of its own (an input method, a compose sequence)
    configure,  // the window system moved or sized the window
    state,      // the window system maximised, minimised or restored the window
    close,
    expose,
    focus_in,
    focus_out,
    files_dropped, // files dragged from another program were dropped at x, y (window position)
};

// How a top-level window appears on the display.
enum class WindowKind : std::uint8_t {
    frame,   // an ordinary window of its own
    dialog,  // a window with an owner: kept above it and grouped with it by the window manager
    popup,   // menus, drop-downs: undecorated, exactly where asked, above the rest, never focused
    tooltip, // tips: as popup
};

enum class WindowState : std::uint8_t { normal, minimized, maximized };

// Modifier bits held at the time of the event.
enum : std::uint32_t {
    mod_shift = 1,
    mod_control = 2,
    mod_alt = 4,
    mod_left_button = 8,
    mod_right_button = 16,
    mod_middle_button = 32,
};

// Edges for start_system_resize.
enum : unsigned {
    edge_left = 1,
    edge_top = 2,
    edge_right = 4,
    edge_bottom = 8,
};

// Lock keys for Event::lock_keys and current_lock_keys.
enum : int {
    lock_caps = 1,
    lock_num = 2,
};

// The pointer's look over a window: one of the display's standard shapes, or a picture of the
// program's own (PNG data) with the hot spot, the picture's pixel that points.
enum class PointerShape : std::uint8_t {
    arrow,
    ibeam,
    wait,
    cross,
    up_arrow,
    size_nwse,
    size_nesw,
    size_we,
    size_ns,
    size_all,
    forbidden,
    hand,
    busy,
    help,
    picture,
};
struct PointerLook {
    PointerShape shape = PointerShape::arrow;
    std::shared_ptr<const std::string> png; // picture only
    int hot_x = 0, hot_y = 0;
    bool operator==(const PointerLook& o) const {
        return shape == o.shape && png == o.png && hot_x == o.hot_x && hot_y == o.hot_y;
    }
};

// A rectangle of a window's shape, in window pixels.
struct ShapeRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ShapeRect&) const = default;
};

struct Event {
    EventKind kind = EventKind::expose;
    int x = 0; // window position (mouse, expose) or screen position (configure)
    int y = 0;
    int width = 0; // configure: outer size; expose: area to repaint
    int height = 0;
    MouseButton button = MouseButton::none;
    std::uint32_t modifiers = 0;
    int wheel_delta = 0;      // multiples of 120 per notch, positive away from the user
    unsigned virtual_key = 0; // Windows virtual-key code for key events
    char32_t character = 0;   // char_input
    std::u32string text;      // key_down: what the key types (empty for keys that type nothing)
    bool auto_repeat = false;
    int lock_keys = -1; // key events: the lock_* bits as they stood before the key; -1 when unknown
    WindowState state = WindowState::normal; // state
    std::vector<std::string> files;          // files_dropped: local paths, in the order given
};

using EventSink = std::function<void(const Event&)>;

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual WindowKind kind() const = 0;
    virtual void set_title(const std::string& utf8) = 0;
    virtual std::string title() const = 0;
    // Screen position and outer size.
    virtual void move_resize(int x, int y, int width, int height) = 0;
    virtual int x() const = 0;
    virtual int y() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void show(bool visible) = 0;
    virtual bool visible() const = 0;
    virtual void set_state(WindowState state) = 0;
    virtual WindowState state() const = 0;
    // The window the window manager keeps this one above (null: none).
    virtual void set_owner(NativeWindow* owner) = 0;
    virtual NativeWindow* owner() const = 0;
    // Stacks the window above the others of the program.
    virtual void raise() = 0;
    // True when the display stacks this window above `other`, as it has them now. A window takes its
    // place at the top when it first appears and when raised; hiding it keeps its place. False when
    // either has never been shown.
    virtual bool stacked_above(const NativeWindow& other) const = 0;
    // Gives the window the keyboard.
    virtual void activate() = 0;
    // Hands a drag of the window (by the pointer, with the button held) to the window manager;
    // false when there is none to take it and the program must follow the mouse itself.
    virtual bool start_system_move() = 0;
    virtual bool start_system_resize(unsigned edges) = 0;
    // The given rectangle of `surface` changed: it goes to the same place on screen at the next update.
    // The window keeps no picture of its own: what the display loses (an area uncovered) is put again
    // from `surface`, which must outlive the window or give way to another surface presented.
    virtual void present(const Surface& surface, int x, int y, int width, int height) = 0;
    virtual void set_event_sink(EventSink sink) = 0;
    // Hands an event to the sink as the window system would: a configure or state event first
    // changes the window's own geometry or state. For synthetic input (tests, automation).
    virtual void deliver(const Event& e) = 0;
    // True when the window is a real window on a display.
    virtual bool on_screen() const = 0;
    // With `shaped`, only `rects` of the window exist on the display: what lies below shows through
    // the rest, and the pointer reaches it there. Without, the whole rectangle is the window.
    virtual void set_shape(bool shaped, const std::vector<ShapeRect>& rects) = 0;
    virtual bool shaped() const = 0;
    virtual const std::vector<ShapeRect>& shape() const = 0;
    // The whole window's opacity, 0 to 255. Only a display that composes windows draws it
    // see-through; elsewhere the window stays opaque.
    virtual void set_opacity(int alpha) = 0;
    virtual int opacity() const = 0;
    // The pointer shows this look while it is over the window. A picture that does not read shows the
    // arrow.
    virtual void set_pointer(const PointerLook& look) = 0;
    virtual const PointerLook& pointer() const = 0;
};

// Sets up the display connection (or the offscreen stand-in). Call once from the main thread before
// any other thread measures or draws text, so the windowing side stays on the main thread.
void initialize_display();

// True when a display is present and windows appear on it (false under the offscreen platform).
bool has_display();

// Creates a top-level window, hidden until shown. Without a display the window only keeps its state.
// A window made on another thread than the display's answers from its own state at once and is carried
// out on the display's thread when that next runs its event loop; its sink hears the display's events
// on the display's thread.
std::unique_ptr<NativeWindow> create_native_window(int x, int y, int width, int height,
                                                   const std::string& title,
                                                   WindowKind kind = WindowKind::frame);

// Delivers pending native events to the windows' sinks. When none is pending and `wait_ms` is not
// 0, first sleeps until one arrives, wake_native_events is called or `wait_ms` passes (negative:
// no limit). Main thread only: elsewhere it returns at once.
void process_native_events(int wait_ms = 0);

// Ends a sleep in process_native_events, or makes the next one return at once; callable from any
// thread (a message was posted, an object signalled).
void wake_native_events();

// Puts what was last presented to each shown window on the display at once, without waiting for the
// event loop: for a thread that works too long to serve it. The windows of other threads are brought up
// to date first (made, placed, shown or hidden as their threads asked, their pictures taken). Main
// thread only; elsewhere it does nothing.
void paint_presented_now();

// Paints every shown window's newest picture now, through the event loop's own painting, rather than
// when its next update is due: for the thread that runs the message pump when it has nothing left to
// do, so what the user's last key or click changed is on the screen before the thread sleeps.
// Main thread only; elsewhere it does nothing.
void show_presented();

// Called by the thread that runs the message pump when it is about to sleep with nothing left to do.
// A test or an automation asks whether the program is ready by setting _VQ_READY_ASK (a CARDINAL) on
// one of its windows; the X server hands the program that change after every input event sent before
// it. The answer, _VQ_READY on the same window with the same number, is written here once every
// window shows what was last presented to it: by then all that input has been handled and painted.
void report_idle();

// Where the program's windows and controls stand, for a test or an automation that asks by setting
// _VQ_CONTROLS_ASK on one of the program's windows: once the program is ready (as for _VQ_READY) the
// report's text (UTF-8) is written in _VQ_CONTROLS on that window. The window system sets the report.
void set_controls_report(std::function<std::string()> report);

// Offers the text (UTF-8) to the other programs of the display as the desktop's clipboard, so that
// what the program copies can be pasted elsewhere. Nothing happens without a display or off the
// main thread.
void publish_clipboard_text(const std::string& text);
// The same for a picture: other programs paste it as an image.
void publish_clipboard_picture(const Surface& picture);

// Moves the display's pointer to a screen point (a lesson shows the way). Nothing happens without a
// display or off the main thread.
void warp_pointer(int x, int y);

// The lock_* bits of the keyboard now; -1 when no display can tell.
int current_lock_keys();

// True when a window manager runs on the display (one that says so, as every current one does).
bool has_window_manager();

// Screen size in pixels (1920x1080 when no display).
int screen_width();
int screen_height();

// The part of the screen that windows may cover (without panels and docks), as left, top, right,
// bottom; the whole screen when no display or window manager says otherwise.
struct ScreenArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};
ScreenArea work_area();

} // namespace display
