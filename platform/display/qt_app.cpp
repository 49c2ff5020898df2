#include "display/qt_app.h"

#include "display/native_window.h"

#include "display/qt_detail.h"
#include "display/surface.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <fontconfig/fontconfig.h>
#include <qguiapplication_platform.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace display::detail {

namespace {
int g_argc = 1;
char g_arg0[] = "vq";
char* g_argv[] = {g_arg0, nullptr};

// Set once the font configuration is read (or when nothing reads it ahead).
std::atomic<bool> g_font_config_read{false};

// The font configuration (its files parsed, its caches mapped) is most of what the first text on a
// display costs and needs nothing of the program: a thread reads it while the start goes on. The
// thread touches only the font library; a process that ends sooner waits for it first, so that
// nothing of the library is half made when the process goes.
void read_font_config_ahead() {
    const auto finish = [] {
        g_font_config_read.store(true);
        g_font_config_read.notify_all();
    };
    if (std::atexit([] { g_font_config_read.wait(false); }) != 0) {
        finish(); // nothing would wait for it: the first font reads it
        return;
    }
    try {
        std::thread([finish] {
            FcInit();
            finish();
        }).detach();
    } catch (const std::system_error&) {
        finish();
    }
}

bool env_says_display() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Without a session bus (none named, none at its usual place) the message-bus library starts one of
// its own, forking the program to run its launcher, the first time the toolkit asks for the bus, and
// the toolkit's accessibility bridge asks, and waits, at the first window shown. While the toolkit
// asks that first time, the address names the usual place, where nothing listens: the answer comes at
// once, and the toolkit keeps it. The environment goes back as it was for whatever starts later.
class No_bus_launch {
public:
    No_bus_launch() {
        const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (named != nullptr && *named != '\0')
            return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string socket =
            (runtime != nullptr && *runtime != '\0' ? std::string(runtime)
                                                    : "/run/user/" + std::to_string(::getuid())) +
            "/bus";
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0)
            return; // a bus is there: the library finds it
        active_ = ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1) == 0;
    }
    // The bridge asks now, while the stand-in address holds.
    void ask_now() const {
        if (active_)
            (void)QAccessible::isActive();
    }
    ~No_bus_launch() {
        if (active_)
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    No_bus_launch(const No_bus_launch&) = delete;
    No_bus_launch& operator=(const No_bus_launch&) = delete;

private:
    bool active_ = false;
};

} // namespace

void ensure_app() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            return;
        if (!env_says_display())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        {
            const No_bus_launch no_launch;
            // Lives for the whole process: fonts and windows need it until exit.
            new QGuiApplication(g_argc, g_argv);
            no_launch.ask_now();
        }
        // The toolkit takes every locale category from the environment. Numbers in scripts and files
        // never go through the C library's locale, but anything that still did would then read "1.5"
        // as 1 under a decimal comma: numbers keep the "C" form for the whole process.
        std::setlocale(LC_NUMERIC, "C");
        // With the environment back as it was and the locale set: the font library reads both.
        if (const QString platform = QGuiApplication::platformName();
            platform != "offscreen" && platform != "minimal")
            read_font_config_ahead();
        else
            g_font_config_read.store(true);
    });
}

void ensure_fonts() {
    ensure_app();
    g_font_config_read.wait(false);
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

void publish_clipboard_picture(const Surface& picture) {
    if (!has_display() || QThread::currentThread() != qGuiApp->thread() || picture.empty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture.impl()->image);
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
