// On-screen top-level windows. With no display every call still works on the window's own state,
// so the same program code runs headless.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
    char_input,
    resize,
    move,
    close,
    expose,
    focus_in,
    focus_out,
};

// Modifier bits held at the time of the event.
enum : std::uint32_t {
    mod_shift = 1,
    mod_control = 2,
    mod_alt = 4,
    mod_left_button = 8,
    mod_right_button = 16,
    mod_middle_button = 32,
};

struct Event {
    EventKind kind = EventKind::expose;
    int x = 0; // client position (mouse) or new screen position (move)
    int y = 0;
    int width = 0; // resize: new client size; expose: area to repaint
    int height = 0;
    MouseButton button = MouseButton::none;
    std::uint32_t modifiers = 0;
    int wheel_delta = 0;      // multiples of 120 per notch, positive away from the user
    unsigned virtual_key = 0; // Windows virtual-key code for key events
    char32_t character = 0;   // char_input
    bool auto_repeat = false;
};

using EventSink = std::function<void(const Event&)>;

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void set_title(const std::string& utf8) = 0;
    virtual std::string title() const = 0;
    // Screen position and client size.
    virtual void move_resize(int x, int y, int width, int height) = 0;
    virtual int x() const = 0;
    virtual int y() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void show(bool visible) = 0;
    virtual bool visible() const = 0;
    // Copies the given rectangle of `surface` to the same place on screen.
    virtual void present(const Surface& surface, int x, int y, int width, int height) = 0;
    virtual void set_event_sink(EventSink sink) = 0;
    // True when the window is a real window on a display.
    virtual bool on_screen() const = 0;
};

// Sets up the display connection (or the offscreen stand-in). Call once from the main thread before
// any other thread measures or draws text, so the windowing side stays on the main thread.
void initialize_display();

// True when a display is present and windows appear on it (false under the offscreen platform).
bool has_display();

// Creates a top-level window, hidden until shown. Call from the thread that runs the message pump.
std::unique_ptr<NativeWindow> create_native_window(int x, int y, int width, int height,
                                                   const std::string& title);

// Delivers pending native events to the windows' sinks; returns at once when none are waiting.
// `wait_ms` > 0 first blocks up to that long for an event (headless: never blocks). Main thread only.
void process_native_events(int wait_ms = 0);

// Ends a wait in process_native_events early; callable from any thread (a message was posted).
void wake_native_events();

// Screen size in pixels (1920x1080 when no display).
int screen_width();
int screen_height();

} // namespace display
