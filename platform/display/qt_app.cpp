#include "display/qt_app.h"

#include "display/native_window.h"

#include <QGuiApplication>
#include <QScreen>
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
