// A notification-area icon on a private session bus: with a status-notifier watcher present the icon
// registers itself with it, and the host's calls on the item arrive as clicks.
#include "display/tray_host.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A bus of the test's own, ended with the test.
class Private_bus {
public:
    Private_bus() {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out)
            return;
        char line[512] = {};
        if (std::fgets(line, sizeof line, out))
            m_address = std::string(line).substr(0, std::string(line).find('\n'));
        if (std::fgets(line, sizeof line, out))
            m_pid = std::atoi(line);
        ::pclose(out);
    }
    ~Private_bus() {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    const std::string& address() const { return m_address; }

private:
    std::string m_address;
    int m_pid = 0;
};

// The host side: records the items that register.
class Fake_watcher : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.member() == QLatin1String("RegisterStatusNotifierItem") && !m.arguments().isEmpty())
            items.push_back(m.arguments().front().toString().toStdString());
        bus.send(m.createReply());
        return true;
    }
    std::vector<std::string> items;
};

bool serve_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(Tray_host, AStatusNotifierItemRegistersWithTheWatcherAndTakesClicks) {
    Private_bus bus;
    if (bus.address().empty())
        GTEST_SKIP() << "no dbus-daemon";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    display::initialize_display();

    // Without a watcher there is no host (offscreen: no X tray either).
    EXPECT_EQ(display::tray_host_available(), display::Tray_host_kind::none);

    QDBusConnection host = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "watcher");
    ASSERT_TRUE(host.isConnected());
    Fake_watcher watcher;
    ASSERT_TRUE(host.registerVirtualObject("/StatusNotifierWatcher", &watcher));
    ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));
    EXPECT_EQ(display::tray_host_available(), display::Tray_host_kind::status_notifier);

    std::vector<std::pair<display::MouseButton, int>> clicks;
    auto icon = display::create_tray_icon(
        "vqtest", "Tip", [&](display::MouseButton b, int x, int) { clicks.emplace_back(b, x); });
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->kind(), display::Tray_host_kind::status_notifier);
    ASSERT_TRUE(serve_until([&] { return !watcher.items.empty(); }));
    EXPECT_EQ(watcher.items.front(), icon->address());

    const struct {
        const char* method;
        display::MouseButton button;
    } calls[] = {{"Activate", display::MouseButton::left}, {"ContextMenu", display::MouseButton::right}};
    for (const auto& c : calls) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromStdString(icon->address()), "/StatusNotifierItem",
                                           "org.kde.StatusNotifierItem", c.method);
        call << 10 << 20;
        host.send(call);
    }
    ASSERT_TRUE(serve_until([&] { return clicks.size() == 2; }));
    EXPECT_EQ(clicks[0], std::make_pair(display::MouseButton::left, 10));
    EXPECT_EQ(clicks[1], std::make_pair(display::MouseButton::right, 10));
    icon.reset();
    QDBusConnection::disconnectFromBus("watcher");
}

} // namespace
