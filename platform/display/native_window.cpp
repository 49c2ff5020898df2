#include "display/native_window.h"

#include "display/qt_app.h"
#include "display/qt_detail.h"
#include "display/surface.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <utility>

namespace display {

namespace {

// Window state kept without any native window, used headless.
class MemoryWindow : public NativeWindow {
public:
    MemoryWindow(int x, int y, int w, int h, std::string title)
        : x_(x), y_(y), w_(w), h_(h), title_(std::move(title)) {}
    void set_title(const std::string& utf8) override { title_ = utf8; }
    std::string title() const override { return title_; }
    void move_resize(int x, int y, int w, int h) override {
        x_ = x;
        y_ = y;
        w_ = w;
        h_ = h;
    }
    int x() const override { return x_; }
    int y() const override { return y_; }
    int width() const override { return w_; }
    int height() const override { return h_; }
    void show(bool visible) override { visible_ = visible; }
    bool visible() const override { return visible_; }
    void present(const Surface&, int, int, int, int) override {}
    void set_event_sink(EventSink sink) override { sink_ = std::move(sink); }
    bool on_screen() const override { return false; }

private:
    int x_, y_, w_, h_;
    bool visible_ = false;
    std::string title_;
    EventSink sink_;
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

MouseButton button_of(Qt::MouseButton b) {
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

// Qt key codes to Windows virtual-key codes.
unsigned virtual_key_of(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned>(key); // same as 'A'..'Z'
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<unsigned>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70u + static_cast<unsigned>(key - Qt::Key_F1);
    struct Pair {
        int qt;
        unsigned vk;
    };
    static const Pair table[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09},
        {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},      {Qt::Key_Shift, 0x10},
        {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},        {Qt::Key_Pause, 0x13},
        {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},     {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},   {Qt::Key_End, 0x23},
        {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},       {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},       {Qt::Key_Print, 0x2C},
        {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},     {Qt::Key_Menu, 0x5D},
        {Qt::Key_NumLock, 0x90},   {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Plus, 0xBB},
        {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},      {Qt::Key_Period, 0xBE},
        {Qt::Key_Slash, 0xBF},     {Qt::Key_Semicolon, 0xBA},
    };
    for (const Pair& p : table)
        if (p.qt == key)
            return p.vk;
    return 0;
}

class ScreenWindow;

class QtWindow : public QRasterWindow {
public:
    explicit QtWindow(ScreenWindow* owner) : owner_(owner) {}
    QImage shown;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { mouse(EventKind::mouse_down, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(EventKind::mouse_up, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(EventKind::mouse_double, e); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(EventKind::mouse_move, e); }
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override { key(EventKind::key_down, e); }
    void keyReleaseEvent(QKeyEvent* e) override { key(EventKind::key_up, e); }
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent*) override { emit_simple(EventKind::focus_in); }
    void focusOutEvent(QFocusEvent*) override { emit_simple(EventKind::focus_out); }

private:
    void mouse(EventKind kind, QMouseEvent* e);
    void key(EventKind kind, QKeyEvent* e);
    void emit_simple(EventKind kind);
    ScreenWindow* owner_;
};

class ScreenWindow : public NativeWindow {
public:
    ScreenWindow(int x, int y, int w, int h, const std::string& title) : window_(this) {
        window_.setFlags(Qt::Window);
        window_.setGeometry(x, y, std::max(w, 1), std::max(h, 1));
        window_.setTitle(QString::fromStdString(title));
    }
    void set_title(const std::string& utf8) override { window_.setTitle(QString::fromStdString(utf8)); }
    std::string title() const override { return window_.title().toStdString(); }
    void move_resize(int x, int y, int w, int h) override {
        window_.setGeometry(x, y, std::max(w, 1), std::max(h, 1));
    }
    int x() const override { return window_.x(); }
    int y() const override { return window_.y(); }
    int width() const override { return window_.width(); }
    int height() const override { return window_.height(); }
    void show(bool visible) override { window_.setVisible(visible); }
    bool visible() const override { return window_.isVisible(); }
    void present(const Surface& surface, int x, int y, int w, int h) override {
        const QImage& src = surface.impl()->image;
        if (window_.shown.size() != src.size())
            window_.shown = src.copy();
        else {
            QPainter p(&window_.shown);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QRect(x, y, w, h), src, QRect(x, y, w, h));
        }
        window_.update(QRect(x, y, w, h));
    }
    void set_event_sink(EventSink sink) override { sink_ = std::move(sink); }
    bool on_screen() const override { return true; }
    void deliver(const Event& e) {
        if (sink_)
            sink_(e);
    }

private:
    QtWindow window_;
    EventSink sink_;
};

void QtWindow::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (shown.isNull())
        p.fillRect(e->rect(), Qt::white);
    else
        p.drawImage(e->rect(), shown, e->rect());
    Event ev;
    ev.kind = EventKind::expose;
    ev.x = e->rect().x();
    ev.y = e->rect().y();
    ev.width = e->rect().width();
    ev.height = e->rect().height();
    owner_->deliver(ev);
}

void QtWindow::mouse(EventKind kind, QMouseEvent* e) {
    Event ev;
    ev.kind = kind;
    ev.x = static_cast<int>(e->position().x());
    ev.y = static_cast<int>(e->position().y());
    ev.button = button_of(e->button());
    ev.modifiers = modifiers_of(e->modifiers(), e->buttons());
    owner_->deliver(ev);
}

void QtWindow::wheelEvent(QWheelEvent* e) {
    Event ev;
    ev.kind = EventKind::wheel;
    ev.x = static_cast<int>(e->position().x());
    ev.y = static_cast<int>(e->position().y());
    ev.wheel_delta = e->angleDelta().y(); // Qt uses the same 120-per-notch scale
    ev.modifiers = modifiers_of(e->modifiers(), e->buttons());
    owner_->deliver(ev);
}

void QtWindow::key(EventKind kind, QKeyEvent* e) {
    Event ev;
    ev.kind = kind;
    ev.virtual_key = virtual_key_of(e->key());
    ev.modifiers = modifiers_of(e->modifiers(), Qt::NoButton);
    ev.auto_repeat = e->isAutoRepeat();
    if (ev.virtual_key)
        owner_->deliver(ev);
    if (kind == EventKind::key_down) {
        for (char32_t c : e->text().toStdU32String()) {
            Event ch;
            ch.kind = EventKind::char_input;
            ch.character = c;
            ch.modifiers = ev.modifiers;
            owner_->deliver(ch);
        }
    }
}

void QtWindow::resizeEvent(QResizeEvent*) {
    Event ev;
    ev.kind = EventKind::resize;
    ev.width = width();
    ev.height = height();
    owner_->deliver(ev);
}

void QtWindow::moveEvent(QMoveEvent*) {
    Event ev;
    ev.kind = EventKind::move;
    ev.x = x();
    ev.y = y();
    owner_->deliver(ev);
}

void QtWindow::closeEvent(QCloseEvent* e) {
    // The program decides: it destroys the window itself when it agrees to close.
    e->ignore();
    emit_simple(EventKind::close);
}

void QtWindow::emit_simple(EventKind kind) {
    Event ev;
    ev.kind = kind;
    owner_->deliver(ev);
}

} // namespace

std::unique_ptr<NativeWindow> create_native_window(int x, int y, int width, int height,
                                                   const std::string& title) {
    if (has_display())
        return std::make_unique<ScreenWindow>(x, y, width, height, title);
    return std::make_unique<MemoryWindow>(x, y, width, height, title);
}

void process_native_events(int wait_ms) {
    if (!has_display())
        return;
    if (wait_ms > 0) {
        // The timer bounds the wait: its expiry is itself an event that ends the blocking call.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(wait_ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void wake_native_events() {
    if (!has_display())
        return;
    if (QAbstractEventDispatcher* d =
            QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        d->wakeUp();
}

} // namespace display
