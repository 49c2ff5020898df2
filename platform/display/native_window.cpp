#include "display/native_window.h"

#include "display/drawn_texts.h"
#include "display/qt_app.h"
#include "display/qt_detail.h"
#include "display/surface.h"
#include "display/tray_host.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <xcb/xcb.h>

namespace display {

MouseButton detail::mouse_button_of(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::left;
    case Qt::RightButton:
        return MouseButton::right;
    case Qt::MiddleButton:
        return MouseButton::middle;
    default:
        return MouseButton::none;
    }
}

namespace {

// What both kinds of window keep alike: the state last known and the sink that hears the events, which
// a delivered event reaches after the window has taken it in.
class WindowBase : public NativeWindow {
public:
    WindowState state() const override { return state_; }
    void set_event_sink(EventSink sink) override { sink_ = std::move(sink); }
    void deliver(const Event& e) override {
        if (e.kind == EventKind::configure)
            move_resize(e.x, e.y, e.width, e.height);
        else if (e.kind == EventKind::state)
            state_ = e.state;
        if (sink_)
            sink_(e);
    }
    void set_shape(bool shaped, const std::vector<ShapeRect>& rects) override {
        if (shaped == shaped_ && (!shaped || rects == shape_))
            return;
        shaped_ = shaped;
        shape_ = shaped ? rects : std::vector<ShapeRect>{};
        shape_changed();
    }
    bool shaped() const override { return shaped_; }
    const std::vector<ShapeRect>& shape() const override { return shape_; }
    void set_opacity(int alpha) override {
        alpha = std::clamp(alpha, 0, 255);
        if (alpha == alpha_)
            return;
        alpha_ = alpha;
        opacity_changed();
    }
    int opacity() const override { return alpha_; }
    void set_pointer(const PointerLook& look) override {
        // The first look is given to the window even when it is the arrow: until then the display
        // shows what lies below (a bare X server's root cursor).
        if (pointer_given_ && look == pointer_)
            return;
        pointer_given_ = true;
        pointer_ = look;
        pointer_changed();
    }
    const PointerLook& pointer() const override { return pointer_; }

protected:
    virtual void shape_changed() {}
    virtual void opacity_changed() {}
    virtual void pointer_changed() {}
    PointerLook pointer_;
    bool pointer_given_ = false;
    WindowState state_ = WindowState::normal;
    EventSink sink_;
    bool shaped_ = false;
    std::vector<ShapeRect> shape_;
    int alpha_ = 255;
};

// Where headless windows stand in the stack: a larger place is higher.
std::atomic<std::uint64_t> g_memory_stack_top{0};

// Window state kept without any native window, used headless. It answers as a window system
// would: what was asked is what the window has, and windows stack as on an X server.
class MemoryWindow : public WindowBase {
public:
    MemoryWindow(int x, int y, int w, int h, std::string title, WindowKind kind)
        : x_(x), y_(y), w_(std::max(w, 1)), h_(std::max(h, 1)), kind_(kind), title_(std::move(title)) {}
    WindowKind kind() const override { return kind_; }
    void set_title(const std::string& utf8) override { title_ = utf8; }
    std::string title() const override { return title_; }
    void move_resize(int x, int y, int w, int h) override {
        x_ = x;
        y_ = y;
        w_ = std::max(w, 1);
        h_ = std::max(h, 1);
    }
    int x() const override { return x_; }
    int y() const override { return y_; }
    int width() const override { return w_; }
    int height() const override { return h_; }
    void show(bool visible) override {
        visible_ = visible;
        // The window system first sees the window when it is first shown, and puts it on top.
        if (visible && stack_place_ == 0)
            raise();
    }
    bool visible() const override { return visible_; }
    void set_state(WindowState state) override { state_ = state; }
    void set_owner(NativeWindow* owner) override { owner_ = owner; }
    NativeWindow* owner() const override { return owner_; }
    void raise() override { stack_place_ = ++g_memory_stack_top; }
    bool stacked_above(const NativeWindow& other) const override {
        const auto* o = dynamic_cast<const MemoryWindow*>(&other);
        return o && o->stack_place_ != 0 && stack_place_ > o->stack_place_;
    }
    void activate() override {}
    bool start_system_move() override { return false; }
    bool start_system_resize(unsigned) override { return false; }
    void present(const Surface&, int, int, int, int) override {}
    bool on_screen() const override { return false; }

private:
    int x_, y_, w_, h_;
    bool visible_ = false;
    WindowKind kind_;
    NativeWindow* owner_ = nullptr;
    std::string title_;
    std::uint64_t stack_place_ = 0; // 0: never shown
};

std::uint32_t modifiers_of(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    std::uint32_t out = 0;
    if (m & Qt::ShiftModifier)
        out |= mod_shift;
    if (m & Qt::ControlModifier)
        out |= mod_control;
    if (m & Qt::AltModifier)
        out |= mod_alt;
    if (b & Qt::LeftButton)
        out |= mod_left_button;
    if (b & Qt::RightButton)
        out |= mod_right_button;
    if (b & Qt::MiddleButton)
        out |= mod_middle_button;
    return out;
}

struct KeyPair {
    int qt;
    unsigned vk;
};

// Qt key codes to Windows virtual-key codes. Shifted symbols name the key they are typed with on a
// US keyboard, so that Shift+1 is still the key '1'.
unsigned virtual_key_of(int key, bool keypad) {
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 0x60u + static_cast<unsigned>(key - Qt::Key_0); // VK_NUMPAD0..9
        static const KeyPair pad[] = {
            {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
            {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F},
        };
        for (const KeyPair& p : pad)
            if (p.qt == key)
                return p.vk;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned>(key); // same as 'A'..'Z'
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<unsigned>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70u + static_cast<unsigned>(key - Qt::Key_F1);
    static const KeyPair table[] = {
        {Qt::Key_Backspace, 0x08},  {Qt::Key_Tab, 0x09},
        {Qt::Key_Backtab, 0x09},    {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},      {Qt::Key_Shift, 0x10},
        {Qt::Key_Control, 0x11},    {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},      {Qt::Key_CapsLock, 0x14},
        {Qt::Key_Escape, 0x1B},     {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},     {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25},       {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},      {Qt::Key_Down, 0x28},
        {Qt::Key_Print, 0x2C},      {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E},     {Qt::Key_Meta, 0x5B},
        {Qt::Key_Menu, 0x5D},       {Qt::Key_NumLock, 0x90},
        {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Exclam, '1'},
        {Qt::Key_At, '2'},          {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},
        {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},
        {Qt::Key_Asterisk, '8'},    {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'},  {Qt::Key_Semicolon, 0xBA},
        {Qt::Key_Colon, 0xBA},      {Qt::Key_Equal, 0xBB},
        {Qt::Key_Plus, 0xBB},       {Qt::Key_Comma, 0xBC},
        {Qt::Key_Less, 0xBC},       {Qt::Key_Minus, 0xBD},
        {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},
        {Qt::Key_Greater, 0xBE},    {Qt::Key_Slash, 0xBF},
        {Qt::Key_Question, 0xBF},   {Qt::Key_QuoteLeft, 0xC0},
        {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB},  {Qt::Key_Backslash, 0xDC},
        {Qt::Key_Bar, 0xDC},        {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_QuoteDbl, 0xDE},
    };
    for (const KeyPair& p : table)
        if (p.qt == key)
            return p.vk;
    return 0;
}

Qt::WindowFlags flags_for(WindowKind kind) {
    switch (kind) {
    case WindowKind::dialog:
        return Qt::Dialog | Qt::FramelessWindowHint;
    case WindowKind::popup:
        return Qt::Popup | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    case WindowKind::tooltip:
        return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    case WindowKind::frame:
    default:
        return Qt::Window | Qt::FramelessWindowHint;
    }
}

WindowState state_of(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized)
        return WindowState::minimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return WindowState::maximized;
    return WindowState::normal;
}

// The window among the root's children that holds w: w itself, or a window manager's frame around it.
xcb_window_t x_top_level(xcb_connection_t* c, xcb_window_t w) {
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return XCB_NONE;
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            return w;
        w = parent;
    }
}

// Whether the X server stacks the top level holding `a` above the one holding `b`.
bool x_stacked_above(xcb_window_t a, xcb_window_t b) {
    xcb_connection_t* c = detail::x_connection();
    if (!c)
        return false;
    a = x_top_level(c, a);
    b = x_top_level(c, b);
    if (a == XCB_NONE || b == XCB_NONE || a == b)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_query_tree_reply_t* tree =
        screen ? xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr) : nullptr;
    if (!tree)
        return false;
    // The root's children come bottom first.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    int at_a = -1, at_b = -1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == a)
            at_a = i;
        else if (children[i] == b)
            at_b = i;
    }
    std::free(tree);
    return at_a >= 0 && at_b >= 0 && at_a > at_b;
}

class ScreenWindow;
class QtWindow;

// The X window of a window on the display (0 when it has none yet, or is not on the display).
std::uint32_t x_id_of(const NativeWindow& w);

// ---- Readiness: questions asked of the windows and the windows whose last picture is not painted yet

// Windows given a picture that the display has not painted yet.
std::set<QtWindow*>& unpainted() {
    static std::set<QtWindow*> windows;
    return windows;
}

std::function<std::string()>& controls_report() {
    static std::function<std::string()> report;
    return report;
}

class ReadyQuestions : public QAbstractNativeEventFilter {
public:
    explicit ReadyQuestions(xcb_connection_t* c) : c_(c) {
        ask_ = intern("_VQ_READY_ASK");
        answer_ = intern("_VQ_READY");
        texts_ask_ = intern("_VQ_TEXTS_ASK");
        texts_ = intern("_VQ_TEXTS");
        controls_ask_ = intern("_VQ_CONTROLS_ASK");
        controls_ = intern("_VQ_CONTROLS");
        utf8_ = intern("UTF8_STRING");
    }
    // Sees every X event before Qt does; lets each through.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (ask_ == XCB_NONE || type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->atom == texts_ask_ && texts_ask_ != XCB_NONE && p->state == XCB_PROPERTY_NEW_VALUE) {
            texts_asked_.insert(p->window);
            return false;
        }
        if (p->atom == controls_ask_ && controls_ask_ != XCB_NONE && p->state == XCB_PROPERTY_NEW_VALUE) {
            controls_asked_.insert(p->window);
            return false;
        }
        if (p->atom != ask_ || p->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, p->window, ask_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            asked_[p->window] = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        return false;
    }
    void answer() {
        answer_texts();
        answer_controls();
        if (asked_.empty())
            return;
        for (const auto& [window, number] : asked_)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, answer_, XCB_ATOM_CARDINAL, 32, 1,
                                &number);
        asked_.clear();
        xcb_flush(c_);
    }

private:
    // A question about what the program shows (_VQ_TEXTS_ASK) is answered with every text it has
    // drawn, one a line, in _VQ_TEXTS on the same window.
    void answer_texts() {
        if (texts_asked_.empty() || texts_ == XCB_NONE || utf8_ == XCB_NONE)
            return;
        std::string all;
        for (const std::string& t : detail::drawn_texts()) {
            std::string line = t;
            std::replace(line.begin(), line.end(), '\n', ' ');
            all += line;
            all += '\n';
        }
        for (const xcb_window_t window : texts_asked_)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, texts_, utf8_, 8,
                                static_cast<std::uint32_t>(all.size()), all.data());
        texts_asked_.clear();
        xcb_flush(c_);
    }
    // A question about where the program's windows stand (_VQ_CONTROLS_ASK) is answered with what the
    // window system's report gives, in _VQ_CONTROLS on the same window.
    void answer_controls() {
        if (controls_asked_.empty() || controls_ == XCB_NONE || utf8_ == XCB_NONE)
            return;
        const std::function<std::string()>& report = controls_report();
        const std::string all = report ? report() : std::string();
        for (const xcb_window_t window : controls_asked_)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, controls_, utf8_, 8,
                                static_cast<std::uint32_t>(all.size()), all.data());
        controls_asked_.clear();
        xcb_flush(c_);
    }
    xcb_atom_t intern(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : XCB_NONE;
        std::free(r);
        return atom;
    }
    xcb_connection_t* c_;
    xcb_atom_t ask_ = XCB_NONE, answer_ = XCB_NONE;
    xcb_atom_t texts_ask_ = XCB_NONE, texts_ = XCB_NONE, utf8_ = XCB_NONE;
    xcb_atom_t controls_ask_ = XCB_NONE, controls_ = XCB_NONE;
    std::map<xcb_window_t, std::uint32_t> asked_;
    std::set<xcb_window_t> texts_asked_, controls_asked_;
};

// Made with the first window on the display; null without an X display.
ReadyQuestions* ready_questions(bool make) {
    static ReadyQuestions* questions = nullptr;
    if (!questions && make) {
        if (xcb_connection_t* c = detail::x_connection()) {
            questions = new ReadyQuestions(c); // lives as long as the application
            QCoreApplication::instance()->installNativeEventFilter(questions);
        }
    }
    return questions;
}

// A window of the display. It holds no picture of its own: what the program presents is put from the
// program's surface straight into the window at the next update (or at once where the event loop cannot
// wait), and what the display lost (an area uncovered) is put again from the same surface.
class QtWindow : public QWindow {
public:
    explicit QtWindow(ScreenWindow* owner) : owner_(owner) { setSurfaceType(QSurface::RasterSurface); }
    ~QtWindow() override { unpainted().erase(this); }
    ScreenWindow* screen_window() const { return owner_; }
    // `area` of `surface` changed; the surface stays this window's picture until another is presented.
    void take(const Surface& surface, const QRect& area);
    // Puts what was presented and not yet shown on the display; false when the window is not on it.
    bool put_due();
    // The same for a thread that cannot wait for its event loop: a window the display shows before the
    // loop has heard so gets its picture too, and again from the loop once it has.
    void put_due_now() {
        if (!put_due() && handle())
            put(due_);
    }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { mouse(EventKind::mouse_down, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(EventKind::mouse_up, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(EventKind::mouse_double, e); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(EventKind::mouse_move, e); }
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override { key(EventKind::key_down, e); }
    void keyReleaseEvent(QKeyEvent* e) override { key(EventKind::key_up, e); }
    void resizeEvent(QResizeEvent*) override { configured(); }
    void moveEvent(QMoveEvent*) override { configured(); }
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent*) override { emit_simple(EventKind::focus_in); }
    void focusOutEvent(QFocusEvent*) override { emit_simple(EventKind::focus_out); }

private:
    void mouse(EventKind kind, QMouseEvent* e);
    void key(EventKind kind, QKeyEvent* e);
    void configured();
    void emit_simple(EventKind kind);
    // Puts `region` of the picture (white where there is none) into the window on the display.
    void put(const QRegion& region);
    ScreenWindow* owner_;
    const Surface* surface_ = nullptr; // the picture last presented; it outlives the window
    QRegion due_;                      // presented since the last put
    xcb_window_t depth_of_ = XCB_NONE; // the native window whose depth is known
    std::uint8_t depth_ = 0;
};

class ScreenWindow : public WindowBase {
public:
    ScreenWindow(int x, int y, int w, int h, const std::string& title, WindowKind kind)
        : window_(this), kind_(kind) {
        ready_questions(true);
        window_.setFlags(flags_for(kind));
        window_.setGeometry(x, y, std::max(w, 1), std::max(h, 1));
        window_.setTitle(QString::fromStdString(title));
        live_screen_windows().insert(this);
    }
    ~ScreenWindow() override { live_screen_windows().erase(this); }
    // The screen windows that exist now; main thread only, like the windows themselves.
    static std::set<const ScreenWindow*>& live_screen_windows() {
        static std::set<const ScreenWindow*> live;
        return live;
    }
    // The X window once the display has one (0 before): readable from any thread.
    std::uint32_t x_id() const { return x_id_.load(); }
    WindowKind kind() const override { return kind_; }
    void set_title(const std::string& utf8) override { window_.setTitle(QString::fromStdString(utf8)); }
    std::string title() const override { return window_.title().toStdString(); }
    void move_resize(int x, int y, int w, int h) override {
        const QRect want(x, y, std::max(w, 1), std::max(h, 1));
        // Asking again for what the window has would only echo back as another configure.
        if (window_.geometry() != want)
            window_.setGeometry(want);
    }
    int x() const override { return window_.x(); }
    int y() const override { return window_.y(); }
    int width() const override { return window_.width(); }
    int height() const override { return window_.height(); }
    void show(bool visible) override {
        window_.setVisible(visible);
        if (window_.handle())
            x_id_ = static_cast<std::uint32_t>(window_.winId());
    }
    bool visible() const override { return window_.isVisible(); }
    void set_state(WindowState state) override {
        if (state_ == state)
            return;
        state_ = state;
        window_.setWindowStates(state == WindowState::maximized   ? Qt::WindowMaximized
                                : state == WindowState::minimized ? Qt::WindowMinimized
                                                                  : Qt::WindowNoState);
    }
    void set_owner(NativeWindow* owner) override {
        auto* o = dynamic_cast<ScreenWindow*>(owner);
        owner_ = o ? &o->window_ : nullptr;
        window_.setTransientParent(owner_);
    }
    NativeWindow* owner() const override { return owner_ ? owner_->screen_window() : nullptr; }
    void raise() override { window_.raise(); }
    bool stacked_above(const NativeWindow& other) const override {
        // Only a window Qt has made on the display has a place in its stack.
        const std::uint32_t o = x_id_of(other);
        if (o == 0 || &other == this || !window_.handle())
            return false;
        return x_stacked_above(static_cast<xcb_window_t>(window_.winId()), o);
    }
    void activate() override {
        if (kind_ == WindowKind::frame || kind_ == WindowKind::dialog)
            window_.requestActivate();
    }
    bool start_system_move() override { return window_.startSystemMove(); }
    bool start_system_resize(unsigned edges) override {
        Qt::Edges q;
        if (edges & edge_left)
            q |= Qt::LeftEdge;
        if (edges & edge_top)
            q |= Qt::TopEdge;
        if (edges & edge_right)
            q |= Qt::RightEdge;
        if (edges & edge_bottom)
            q |= Qt::BottomEdge;
        return q && window_.startSystemResize(q);
    }
    void present(const Surface& surface, int x, int y, int w, int h) override {
        window_.take(surface, QRect(x, y, w, h));
    }
    bool on_screen() const override { return true; }
    // From the window system: remembered first, so the program's answer is not echoed back.
    void state_changed(WindowState s) {
        if (s == state_)
            return;
        state_ = s;
        Event ev;
        ev.kind = EventKind::state;
        ev.state = s;
        if (sink_)
            sink_(ev);
    }
    void send_event(const Event& e) {
        if (sink_)
            sink_(e);
    }

protected:
    // The X shape extension cuts the window; a display without it shows the whole rectangle.
    void shape_changed() override {
        QRegion mask;
        if (shaped_) {
            for (const ShapeRect& r : shape_)
                if (r.width > 0 && r.height > 0)
                    mask += QRect(r.x, r.y, r.width, r.height);
            // A shape with nothing in it still hides the whole window (an empty mask would mean none).
            if (mask.isEmpty())
                mask = QRegion(-1, -1, 1, 1);
        }
        window_.setMask(mask);
    }
    void opacity_changed() override { window_.setOpacity(static_cast<qreal>(alpha_) / 255.0); }
    void pointer_changed() override {
        static const std::map<PointerShape, Qt::CursorShape> shapes = {
            {PointerShape::arrow, Qt::ArrowCursor},        {PointerShape::ibeam, Qt::IBeamCursor},
            {PointerShape::wait, Qt::WaitCursor},          {PointerShape::cross, Qt::CrossCursor},
            {PointerShape::up_arrow, Qt::UpArrowCursor},   {PointerShape::size_nwse, Qt::SizeFDiagCursor},
            {PointerShape::size_nesw, Qt::SizeBDiagCursor}, {PointerShape::size_we, Qt::SizeHorCursor},
            {PointerShape::size_ns, Qt::SizeVerCursor},    {PointerShape::size_all, Qt::SizeAllCursor},
            {PointerShape::forbidden, Qt::ForbiddenCursor}, {PointerShape::hand, Qt::PointingHandCursor},
            {PointerShape::busy, Qt::BusyCursor},          {PointerShape::help, Qt::WhatsThisCursor}};
        if (pointer_.shape == PointerShape::picture && pointer_.png) {
            QPixmap picture;
            if (picture.loadFromData(reinterpret_cast<const uchar*>(pointer_.png->data()),
                                     static_cast<uint>(pointer_.png->size()), "PNG")) {
                window_.setCursor(QCursor(picture, pointer_.hot_x, pointer_.hot_y));
                return;
            }
        }
        const auto it = shapes.find(pointer_.shape);
        window_.setCursor(QCursor(it != shapes.end() ? it->second : Qt::ArrowCursor));
    }

private:
    QtWindow window_;
    WindowKind kind_;
    QPointer<QtWindow> owner_; // cleared by Qt when the owner goes first
    std::atomic<std::uint32_t> x_id_{0};
};

namespace {

// The local files a drag carries; other data (text, remote addresses) is not taken.
std::vector<std::string> local_files_of(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

bool QtWindow::event(QEvent* e) {
    if (e->type() == QEvent::UpdateRequest) {
        put_due();
        return true;
    }
    // Files dragged from another program: the display takes them on offer; where they land decides
    // whether a window of the program uses them.
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (!local_files_of(drag->mimeData()).empty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (e->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(e);
        Event ev;
        ev.kind = EventKind::files_dropped;
        ev.files = local_files_of(drop->mimeData());
        if (ev.files.empty()) {
            drop->ignore();
            return true;
        }
        const QPoint p = drop->position().toPoint();
        ev.x = p.x();
        ev.y = p.y();
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        owner_->send_event(ev);
        return true;
    }
    if (e->type() == QEvent::WindowStateChange)
        owner_->state_changed(state_of(windowStates()));
    // The pointer left the program's windows: no move reaches any of them from now on, so the last one is
    // where the pointer went. Tips and hover marks then learn that it is no longer over them. Into another
    // window of the program (a menu that opened under it) it goes with that window's own moves.
    const QPoint g = e->type() == QEvent::Leave ? QCursor::pos() : QPoint();
    if (e->type() == QEvent::Leave && QGuiApplication::mouseButtons() == Qt::NoButton &&
        QGuiApplication::topLevelAt(g) == nullptr) {
        Event ev;
        ev.kind = EventKind::mouse_move;
        ev.x = g.x();
        ev.y = g.y();
        ev.modifiers = modifiers_of(QGuiApplication::keyboardModifiers(), Qt::NoButton);
        owner_->send_event(ev);
    }
    return QWindow::event(e);
}

void QtWindow::take(const Surface& surface, const QRect& area) {
    surface_ = &surface;
    due_ += area.intersected(QRect(0, 0, surface.width(), surface.height()));
    requestUpdate();
    unpainted().insert(this);
}

bool QtWindow::put_due() {
    if (!handle() || !isExposed())
        return false;
    const QRegion due = std::exchange(due_, QRegion());
    unpainted().erase(this);
    put(due);
    return true;
}

void QtWindow::paintEvent(QPaintEvent* e) {
    // What the display lost goes back together with what is due.
    const QRegion region = e->region() + std::exchange(due_, QRegion());
    unpainted().erase(this);
    put(region);
    if (surface_ == nullptr) {
        // Nothing was presented yet: ask for the picture once. Asking on every paint would
        // present again, which paints again, for ever.
        Event ev;
        ev.kind = EventKind::expose;
        ev.x = e->rect().x();
        ev.y = e->rect().y();
        ev.width = e->rect().width();
        ev.height = e->rect().height();
        owner_->send_event(ev);
    }
}

void QtWindow::put(const QRegion& region) {
    xcb_connection_t* c = detail::x_connection();
    if (!c || !handle() || region.isEmpty())
        return;
    const auto id = static_cast<xcb_window_t>(winId());
    if (depth_of_ != id) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        if (!g)
            return;
        depth_ = g->depth;
        depth_of_ = id;
        std::free(g);
    }
    const QImage* image = surface_ ? &surface_->impl()->image : nullptr;
    const bool pixels = image && image->depth() == 32 && (depth_ == 24 || depth_ == 32);
    const QRect window(QPoint(0, 0), size());
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t white = 0xFFFFFFu;
    xcb_create_gc(c, gc, id, XCB_GC_FOREGROUND, &white);
    // Rows go in requests the server takes; a part narrower than the picture is gathered row by row.
    const std::size_t max_bytes = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    // Gathered rows are copied over whole: the buffer is not cleared first (a window's worth a paint).
    std::unique_ptr<std::uint32_t[]> rows_of_part;
    std::size_t rows_room = 0;
    const auto put_rect = [&](const QRect& area) {
        const QRect r = area.intersected(window).intersected(pixels ? image->rect() : window);
        if (r.isEmpty())
            return;
        if (!pixels) {
            const xcb_rectangle_t fill{std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                       std::uint16_t(r.height())};
            xcb_poly_fill_rectangle(c, id, gc, 1, &fill);
            return;
        }
        const int width = r.width();
        const bool whole_rows = r.x() == 0 && width == image->width();
        const int per_request = std::max<int>(1, int(max_bytes / (std::size_t(width) * 4)));
        for (int y = r.top(); y <= r.bottom(); y += per_request) {
            const int rows = std::min(per_request, r.bottom() + 1 - y);
            const std::uint8_t* data = image->constScanLine(y);
            if (!whole_rows) {
                const std::size_t needed = std::size_t(width) * std::size_t(rows);
                if (needed > rows_room) {
                    rows_of_part = std::make_unique_for_overwrite<std::uint32_t[]>(needed);
                    rows_room = needed;
                }
                for (int k = 0; k < rows; ++k) {
                    const auto* from =
                        reinterpret_cast<const std::uint32_t*>(image->constScanLine(y + k)) + r.x();
                    std::copy(from, from + width, rows_of_part.get() + std::size_t(k) * std::size_t(width));
                }
                data = reinterpret_cast<const std::uint8_t*>(rows_of_part.get());
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, std::uint16_t(width), std::uint16_t(rows),
                          std::int16_t(r.x()), std::int16_t(y), 0, depth_, std::uint32_t(width * 4 * rows),
                          data);
        }
    };
    // A few rectangles one by one: two small changes far apart (a frame's top and bottom strips)
    // do not send all that lies between them.
    if (region.rectCount() <= 8) {
        for (const QRect& r : region)
            put_rect(r);
    } else {
        put_rect(region.boundingRect());
    }
    xcb_free_gc(c, gc);
    xcb_flush(c);
}

void QtWindow::mouse(EventKind kind, QMouseEvent* e) {
    Event ev;
    ev.kind = kind;
    const QPointF g = e->globalPosition();
    ev.x = static_cast<int>(std::floor(g.x()));
    ev.y = static_cast<int>(std::floor(g.y()));
    ev.button = detail::mouse_button_of(e->button());
    ev.modifiers = modifiers_of(e->modifiers(), e->buttons());
    owner_->send_event(ev);
}

void QtWindow::wheelEvent(QWheelEvent* e) {
    Event ev;
    ev.kind = EventKind::wheel;
    const QPointF g = e->globalPosition();
    ev.x = static_cast<int>(std::floor(g.x()));
    ev.y = static_cast<int>(std::floor(g.y()));
    ev.wheel_delta = e->angleDelta().y(); // Qt uses the same 120-per-notch scale
    ev.modifiers = modifiers_of(e->modifiers(), e->buttons());
    owner_->send_event(ev);
}

// A key with a virtual-key code goes out as one key event carrying its text, and the program makes
// its characters from that; text that came without such a key goes out as characters of its own.
// Never both, or every letter would arrive twice.
void QtWindow::key(EventKind kind, QKeyEvent* e) {
    Event ev;
    ev.kind = kind;
    ev.lock_keys = detail::lock_keys_of_state(e->nativeModifiers());
    ev.virtual_key = virtual_key_of(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
    // Ctrl+Pause is Break to X (keysym 0xFF6B), which Qt leaves without a key: it is VK_CANCEL.
    if (ev.virtual_key == 0 && (e->key() == Qt::Key_Cancel || e->nativeVirtualKey() == 0xFF6B))
        ev.virtual_key = 0x03;
    ev.modifiers = modifiers_of(e->modifiers(), Qt::NoButton);
    ev.auto_repeat = e->isAutoRepeat();
    if (ev.virtual_key) {
        if (kind == EventKind::key_down)
            ev.text = e->text().toStdU32String();
        owner_->send_event(ev);
        return;
    }
    if (kind != EventKind::key_down)
        return;
    for (char32_t c : e->text().toStdU32String()) {
        Event ch;
        ch.kind = EventKind::char_input;
        ch.character = c;
        ch.modifiers = ev.modifiers;
        owner_->send_event(ch);
    }
}

void QtWindow::configured() {
    Event ev;
    ev.kind = EventKind::configure;
    const QRect g = geometry();
    ev.x = g.x();
    ev.y = g.y();
    ev.width = g.width();
    ev.height = g.height();
    owner_->send_event(ev);
}

void QtWindow::closeEvent(QCloseEvent* e) {
    // The program decides: it destroys the window itself when it agrees to close.
    e->ignore();
    emit_simple(EventKind::close);
}

void QtWindow::emit_simple(EventKind kind) {
    Event ev;
    ev.kind = kind;
    owner_->send_event(ev);
}

// ---- Windows of other threads -----------------------------------------------------------------------

// Copies `area` of `from` to the same place of `to`; a `to` of another size becomes a copy of the whole.
void copy_area(const Surface& from, Surface& to, const QRect& area) {
    if (to.width() != from.width() || to.height() != from.height()) {
        to = from;
        return;
    }
    const QRect r = area.intersected(QRect(0, 0, from.width(), from.height()));
    if (r.isEmpty())
        return;
    std::uint32_t* into = to.bits();
    const std::uint32_t* bits = from.bits();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint32_t* row =
            bits + std::size_t(y) * std::size_t(from.stride_words()) + std::size_t(r.x());
        std::copy(row, row + r.width(),
                  into + std::size_t(y) * std::size_t(to.stride_words()) + std::size_t(r.x()));
    }
}

// A window made by a thread other than the one that runs the display. Qt's windows live on that one
// thread, so the window keeps its own state for its thread and answers from it at once, as a headless
// window does, while the display's thread makes a screen window for it and carries out each change in
// the order it was asked, when its event loop next runs. The window's thread never waits for it. What the
// display reports reaches the sink on the display's thread, the geometry and state it carries taken in
// first; the window system hands it on to the window's own thread.
class ThreadWindow : public NativeWindow {
    struct Link {
        std::mutex m; // guards what follows, up to `shown`
        int x = 0, y = 0, w = 1, h = 1;
        bool visible = false;
        WindowState state = WindowState::normal;
        std::string title;
        NativeWindow* owner = nullptr;
        bool shaped = false;
        std::vector<ShapeRect> shape;
        int alpha = 255;
        PointerLook pointer;
        bool pointer_given = false;
        EventSink sink;
        Surface staged; // the pictures presented, as far as the display's thread has not taken them
        QRegion due;    // what changed in `staged` since it last took them
        std::atomic<std::uint32_t> x_id{0};
        // The display's thread only:
        Surface shown; // what the screen window puts on the display
        std::unique_ptr<ScreenWindow> screen;

        void from_display(const Event& e) {
            EventSink to;
            {
                const std::lock_guard<std::mutex> lk(m);
                if (e.kind == EventKind::configure) {
                    x = e.x;
                    y = e.y;
                    w = std::max(e.width, 1);
                    h = std::max(e.height, 1);
                } else if (e.kind == EventKind::state) {
                    state = e.state;
                }
                to = sink;
            }
            if (to)
                to(e);
        }
    };
    template <class F> void change(F f) {
        const std::lock_guard<std::mutex> lk(link_->m);
        f(*link_);
    }
    template <class F> auto read(F f) const {
        const std::lock_guard<std::mutex> lk(link_->m);
        return f(*link_);
    }
    // Carried out on the display's thread, after all asked before, while the screen window exists.
    template <class F> void on_display(F f) {
        if (!QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [l = link_, f = std::move(f)] {
                if (l->screen)
                    f(*l);
            },
            Qt::QueuedConnection);
    }

public:
    ThreadWindow(int x, int y, int w, int h, const std::string& title, WindowKind kind)
        : link_(std::make_shared<Link>()), kind_(kind) {
        link_->x = x;
        link_->y = y;
        link_->w = std::max(w, 1);
        link_->h = std::max(h, 1);
        link_->title = title;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [l = link_, x, y, w, h, title, kind] {
                l->screen = std::make_unique<ScreenWindow>(x, y, w, h, title, kind);
                l->screen->set_event_sink([raw = l.get()](const Event& e) { raw->from_display(e); });
            },
            Qt::QueuedConnection);
    }
    ~ThreadWindow() override {
        {
            const std::lock_guard<std::mutex> lk(link_->m);
            link_->sink = nullptr;
        }
        on_display([](Link& l) { l.screen.reset(); });
    }
    WindowKind kind() const override { return kind_; }
    void set_title(const std::string& utf8) override {
        change([&](Link& l) { l.title = utf8; });
        on_display([utf8](Link& l) { l.screen->set_title(utf8); });
    }
    std::string title() const override {
        return read([](const Link& l) { return l.title; });
    }
    void move_resize(int x, int y, int w, int h) override {
        w = std::max(w, 1);
        h = std::max(h, 1);
        change([&](Link& l) {
            l.x = x;
            l.y = y;
            l.w = w;
            l.h = h;
        });
        on_display([x, y, w, h](Link& l) { l.screen->move_resize(x, y, w, h); });
    }
    int x() const override {
        return read([](const Link& l) { return l.x; });
    }
    int y() const override {
        return read([](const Link& l) { return l.y; });
    }
    int width() const override {
        return read([](const Link& l) { return l.w; });
    }
    int height() const override {
        return read([](const Link& l) { return l.h; });
    }
    void show(bool visible) override {
        change([&](Link& l) { l.visible = visible; });
        on_display([visible](Link& l) {
            l.screen->show(visible);
            l.x_id = l.screen->x_id();
        });
    }
    bool visible() const override {
        return read([](const Link& l) { return l.visible; });
    }
    void set_state(WindowState state) override {
        change([&](Link& l) { l.state = state; });
        on_display([state](Link& l) { l.screen->set_state(state); });
    }
    WindowState state() const override {
        return read([](const Link& l) { return l.state; });
    }
    void set_owner(NativeWindow* owner) override {
        change([&](Link& l) { l.owner = owner; });
        // The owner may go before the display's thread gets to this: it is looked up there.
        std::weak_ptr<Link> of_thread;
        const ScreenWindow* of_display = dynamic_cast<const ScreenWindow*>(owner);
        if (const auto* t = dynamic_cast<const ThreadWindow*>(owner))
            of_thread = t->link_;
        on_display([of_thread, of_display](Link& l) {
            NativeWindow* to = nullptr;
            if (const std::shared_ptr<Link> t = of_thread.lock())
                to = t->screen.get();
            else if (of_display && ScreenWindow::live_screen_windows().count(of_display) != 0)
                to = const_cast<ScreenWindow*>(of_display);
            l.screen->set_owner(to);
        });
    }
    NativeWindow* owner() const override {
        return read([](const Link& l) { return l.owner; });
    }
    void raise() override {
        on_display([](Link& l) { l.screen->raise(); });
    }
    bool stacked_above(const NativeWindow& other) const override {
        const std::uint32_t a = link_->x_id.load(), b = x_id_of(other);
        return a != 0 && b != 0 && a != b && x_stacked_above(a, b);
    }
    void activate() override {
        on_display([](Link& l) { l.screen->activate(); });
    }
    // A drag is handed to the window manager only by the thread that got the press from it.
    bool start_system_move() override { return false; }
    bool start_system_resize(unsigned) override { return false; }
    void present(const Surface& surface, int x, int y, int w, int h) override {
        const QRect area(x, y, w, h);
        bool first = false;
        change([&](Link& l) {
            first = l.due.isEmpty();
            copy_area(surface, l.staged, area);
            l.due += area.intersected(QRect(0, 0, surface.width(), surface.height()));
        });
        // One hand-over takes all that was presented until it runs.
        if (!first)
            return;
        on_display([](Link& l) {
            QRegion due;
            {
                const std::lock_guard<std::mutex> lk(l.m);
                due = std::exchange(l.due, QRegion());
                for (const QRect& r : due)
                    copy_area(l.staged, l.shown, r);
            }
            for (const QRect& r : due)
                l.screen->present(l.shown, r.x(), r.y(), r.width(), r.height());
        });
    }
    void set_event_sink(EventSink sink) override {
        change([&](Link& l) { l.sink = std::move(sink); });
    }
    void deliver(const Event& e) override {
        if (e.kind == EventKind::configure)
            move_resize(e.x, e.y, e.width, e.height);
        else if (e.kind == EventKind::state)
            change([&](Link& l) { l.state = e.state; });
        const EventSink to = read([](const Link& l) { return l.sink; });
        if (to)
            to(e);
    }
    bool on_screen() const override { return true; }
    void set_shape(bool shaped, const std::vector<ShapeRect>& rects) override {
        bool same = false;
        change([&](Link& l) {
            same = shaped == l.shaped && (!shaped || rects == l.shape);
            l.shaped = shaped;
            l.shape = shaped ? rects : std::vector<ShapeRect>{};
        });
        if (!same)
            on_display([shaped, rects](Link& l) { l.screen->set_shape(shaped, rects); });
    }
    bool shaped() const override {
        return read([](const Link& l) { return l.shaped; });
    }
    // The shape is changed only by this window's own thread, which is the one that reads it.
    const std::vector<ShapeRect>& shape() const override { return link_->shape; }
    void set_opacity(int alpha) override {
        alpha = std::clamp(alpha, 0, 255);
        bool same = false;
        change([&](Link& l) {
            same = l.alpha == alpha;
            l.alpha = alpha;
        });
        if (!same)
            on_display([alpha](Link& l) { l.screen->set_opacity(alpha); });
    }
    int opacity() const override {
        return read([](const Link& l) { return l.alpha; });
    }
    void set_pointer(const PointerLook& look) override {
        bool same = false;
        change([&](Link& l) {
            same = l.pointer_given && l.pointer == look;
            l.pointer_given = true;
            l.pointer = look;
        });
        if (!same)
            on_display([look](Link& l) { l.screen->set_pointer(look); });
    }
    // As the shape: read by the window's own thread, which alone changes it.
    const PointerLook& pointer() const override { return link_->pointer; }
    std::uint32_t x_id() const { return link_->x_id.load(); }

private:
    std::shared_ptr<Link> link_;
    WindowKind kind_;
};

std::uint32_t x_id_of(const NativeWindow& w) {
    if (const auto* s = dynamic_cast<const ScreenWindow*>(&w))
        return s->x_id();
    if (const auto* t = dynamic_cast<const ThreadWindow*>(&w))
        return t->x_id();
    return 0;
}

} // namespace

std::unique_ptr<NativeWindow> create_native_window(int x, int y, int width, int height,
                                                   const std::string& title, WindowKind kind) {
    if (!has_display())
        return std::make_unique<MemoryWindow>(x, y, width, height, title, kind);
    // Qt's windows live on the main thread; another thread's window is carried out there.
    if (on_display_thread())
        return std::make_unique<ScreenWindow>(x, y, width, height, title, kind);
    return std::make_unique<ThreadWindow>(x, y, width, height, title, kind);
}

void process_native_events(int wait_ms) {
    detail::ensure_app();
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (wait_ms != 0) {
        // Sleeps in the event dispatcher, on the display connection and the dispatcher's wake-up;
        // the timer bounds the sleep, its expiry being itself an event that ends it.
        QTimer limit;
        if (wait_ms > 0) {
            limit.setSingleShot(true);
            limit.start(wait_ms);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void paint_presented_now() {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // What other threads asked of their windows waits for the event loop as calls queued to the
    // application object: only those are carried out here, in the order asked.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    // Putting takes a window off the list: the list is walked from a copy.
    const std::vector<QtWindow*> due(unpainted().begin(), unpainted().end());
    for (QtWindow* w : due)
        if (w->isVisible())
            w->put_due_now();
}

void show_presented() {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // Painting takes a window off the list: the list is walked from a copy, and a window is looked up
    // again before it is touched (one that went meanwhile is no longer listed).
    const std::vector<QtWindow*> due(unpainted().begin(), unpainted().end());
    for (QtWindow* w : due) {
        if (unpainted().count(w) == 0 || !w->isExposed())
            continue;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(w, &request);
    }
}

void report_idle() {
    ReadyQuestions* questions = ready_questions(false);
    if (!questions)
        return;
    // A window the display does not show is never painted; the others must show their last picture.
    for (const QtWindow* w : unpainted())
        if (w->isExposed())
            return;
    questions->answer();
}

void set_controls_report(std::function<std::string()> report) {
    controls_report() = std::move(report);
}

void wake_native_events() {
    if (!QCoreApplication::instance())
        return;
    if (QAbstractEventDispatcher* d =
            QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        d->wakeUp();
}

} // namespace display
