#include "display/qt_app.h"

#include "display/native_window.h"

#include "display/qt_detail.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace display::detail {

namespace {
int g_argc = 1;
char g_arg0[] = "vq";
char* g_argv[] = {g_arg0, nullptr};

bool env_says_display() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
} // namespace

void ensure_app() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            return;
        if (!env_says_display())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Lives for the whole process: fonts and windows need it until exit.
        new QGuiApplication(g_argc, g_argv);
        // The toolkit takes every locale category from the environment. Numbers in scripts and files
        // never go through the C library's locale, but anything that still did would then read "1.5"
        // as 1 under a decimal comma: numbers keep the "C" form for the whole process.
        std::setlocale(LC_NUMERIC, "C");
    });
}

} // namespace display::detail

namespace display {

void initialize_display() {
    detail::ensure_app();
}

bool has_display() {
    static const bool present = [] {
        if (!detail::env_says_display())
            return false;
        detail::ensure_app();
        const QString name = QGuiApplication::platformName();
        return name != "offscreen" && name != "minimal";
    }();
    return present;
}

int detail::lock_keys_of_state(unsigned state) {
    if (QGuiApplication::platformName() != "xcb")
        return -1;
    return ((state & XCB_MOD_MASK_LOCK) ? lock_caps : 0) | ((state & XCB_MOD_MASK_2) ? lock_num : 0);
}

xcb_connection_t* detail::x_connection() {
    if (!has_display() || QGuiApplication::platformName() != "xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

namespace {
xcb_window_t window_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t value = XCB_NONE;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}
} // namespace

bool has_window_manager() {
    xcb_connection_t* c = detail::x_connection();
    if (!c)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Asked for once: a window manager that starts later uses the same atom.
    static const xcb_atom_t check = [c] {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t a = atom ? atom->atom : XCB_NONE;
        std::free(atom);
        return a;
    }();
    if (!screen || check == XCB_NONE)
        return false;
    // The manager names a child window of its own, which names itself again: a stale property left
    // by a manager that went away names a window that no longer does.
    const xcb_window_t child = window_property(c, screen->root, check);
    return child != XCB_NONE && window_property(c, child, check) == child;
}

void publish_clipboard_text(const std::string& text) {
    if (!has_display() || QThread::currentThread() != qGuiApp->thread())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void warp_pointer(int x, int y) {
    xcb_connection_t* c = detail::x_connection();
    if (!c || QThread::currentThread() != qGuiApp->thread())
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
    xcb_flush(c);
}

int current_lock_keys() {
    xcb_connection_t* c = detail::x_connection();
    if (!c)
        return -1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return -1;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (!reply)
        return -1;
    const int locks = detail::lock_keys_of_state(reply->mask);
    std::free(reply);
    return locks;
}

int screen_width() {
    if (!has_display())
        return 1920;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1920;
}

ScreenArea work_area() {
    ScreenArea a{0, 0, screen_width(), screen_height()};
    if (!has_display())
        return a;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        if (r.width() > 0 && r.height() > 0)
            a = ScreenArea{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return a;
}

int screen_height() {
    if (!has_display())
        return 1080;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 1080;
}

} // namespace display
