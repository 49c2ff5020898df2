#include "display/tray_host.h"

#include "display/qt_app.h"
#include "display/qt_detail.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QThread>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace display {

namespace {

constexpr const char* watcher_service = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";

bool watcher_present() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        return false;
    detail::ensure_app();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(watcher_service)).value();
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// The window owning the system-tray selection of the first screen; none without one.
xcb_window_t tray_manager(xcb_connection_t* c) {
    const xcb_atom_t selection = intern(c, "_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_NONE)
        return XCB_NONE;
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = r ? r->owner : XCB_NONE;
    std::free(r);
    return owner;
}

// The picture of the icon: a rounded blue square with a white mark, drawn at any size.
void draw_icon(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 170));
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    p.setBrush(Qt::white);
    const double u = size / 16.0;
    p.drawRect(QRectF(7 * u, 3 * u, 2 * u, 7 * u));
    p.drawRect(QRectF(7 * u, 11.5 * u, 2 * u, 2 * u));
}

// ---- status notifier item ------------------------------------------------------------------------------

class Sni_object : public QDBusVirtualObject {
public:
    Sni_object(QString id, QString tip, Tray_click clicked)
        : m_id(std::move(id)), m_tip(std::move(tip)), m_clicked(std::move(clicked)) {}

    void set_tip(QString tip) { m_tip = std::move(tip); }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierItem\">"
            "<property name=\"Category\" type=\"s\" access=\"read\"/>"
            "<property name=\"Id\" type=\"s\" access=\"read\"/>"
            "<property name=\"Title\" type=\"s\" access=\"read\"/>"
            "<property name=\"Status\" type=\"s\" access=\"read\"/>"
            "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
            "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
            "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
            "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString iface = m.interface();
        const QString member = m.member();
        if (iface == QLatin1String("org.freedesktop.DBus.Properties")) {
            const QList<QVariant> args = m.arguments();
            if (member == QLatin1String("GetAll")) {
                QVariantMap all;
                for (const char* name : {"Category", "Id", "Title", "Status", "IconName", "ItemIsMenu"})
                    all.insert(QString::fromLatin1(name), property(QString::fromLatin1(name)));
                bus.send(m.createReply(QVariant::fromValue(all)));
                return true;
            }
            if (member == QLatin1String("Get") && args.size() == 2) {
                const QVariant v = property(args[1].toString());
                if (!v.isValid())
                    bus.send(m.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
                else
                    bus.send(m.createReply(QVariant::fromValue(QDBusVariant(v))));
                return true;
            }
            return false;
        }
        if (iface != QLatin1String(item_interface) && !iface.isEmpty())
            return false;
        const QList<QVariant> args = m.arguments();
        const int x = args.size() >= 2 ? args[0].toInt() : 0;
        const int y = args.size() >= 2 ? args[1].toInt() : 0;
        MouseButton button = MouseButton::none;
        if (member == QLatin1String("Activate"))
            button = MouseButton::left;
        else if (member == QLatin1String("ContextMenu"))
            button = MouseButton::right;
        else if (member == QLatin1String("SecondaryActivate"))
            button = MouseButton::middle;
        else if (member != QLatin1String("Scroll"))
            return false;
        bus.send(m.createReply());
        if (button != MouseButton::none && m_clicked)
            m_clicked(button, x, y);
        return true;
    }

private:
    QVariant property(const QString& name) const {
        if (name == QLatin1String("Category"))
            return QStringLiteral("ApplicationStatus");
        if (name == QLatin1String("Id"))
            return m_id;
        if (name == QLatin1String("Title"))
            return m_tip;
        if (name == QLatin1String("Status"))
            return QStringLiteral("Active");
        if (name == QLatin1String("IconName"))
            return QStringLiteral("dialog-information");
        if (name == QLatin1String("ItemIsMenu"))
            return false;
        return {};
    }

    QString m_id;
    QString m_tip;
    Tray_click m_clicked;
};

class Sni_icon final : public Tray_icon {
public:
    Sni_icon(const std::string& id, const std::string& tip, Tray_click clicked)
        : m_object(QString::fromStdString(id), QString::fromStdString(tip), std::move(clicked)) {
        static std::atomic<int> serial{0};
        const int n = ++serial;
        m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(n);
        // A connection of its own per icon: each item lives at the one path hosts look at.
        m_connection = QStringLiteral("vq-tray-%1").arg(n);
    }
    ~Sni_icon() override {
        {
            QDBusConnection bus(m_connection);
            bus.unregisterService(m_service);
            bus.unregisterObject(QString::fromLatin1(item_path));
        }
        QDBusConnection::disconnectFromBus(m_connection);
    }

    bool publish() {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connection);
        if (!bus.isConnected())
            return false;
        if (!bus.registerVirtualObject(QString::fromLatin1(item_path), &m_object))
            return false;
        if (!bus.registerService(m_service)) {
            bus.unregisterObject(QString::fromLatin1(item_path));
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(watcher_service), QString::fromLatin1(watcher_path),
            QString::fromLatin1(watcher_service), QStringLiteral("RegisterStatusNotifierItem"));
        call << m_service;
        // Not waited for: the user-interface thread must not stall on another program.
        return bus.send(call);
    }

    Tray_host_kind kind() const override { return Tray_host_kind::status_notifier; }
    void set_tip(const std::string& utf8) override {
        m_object.set_tip(QString::fromStdString(utf8));
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(item_path), QString::fromLatin1(item_interface), QStringLiteral("NewTitle"));
        QDBusConnection(m_connection).send(signal);
    }
    bool geometry(ScreenArea&) const override { return false; }
    std::string address() const override { return m_service.toStdString(); }

private:
    Sni_object m_object;
    QString m_service;
    QString m_connection;
};

// ---- a window docked in an X tray --------------------------------------------------------------------

class Dock_window final : public QRasterWindow {
public:
    explicit Dock_window(Tray_click clicked) : m_clicked(std::move(clicked)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), height()), QColor(220, 220, 220));
        const int size = std::min(width(), height());
        p.translate((width() - size) / 2, (height() - size) / 2);
        draw_icon(p, size);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPointF at = e->globalPosition();
        if (m_clicked)
            m_clicked(detail::mouse_button_of(e->button()), static_cast<int>(at.x()),
                      static_cast<int>(at.y()));
    }

private:
    Tray_click m_clicked;
};

class Xembed_icon final : public Tray_icon {
public:
    Xembed_icon(const std::string& tip, Tray_click clicked) : m_window(std::move(clicked)) {
        m_window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        m_window.resize(22, 22);
        m_window.setTitle(QString::fromStdString(tip));
        m_window.create();
    }

    bool dock(xcb_connection_t* c, xcb_window_t manager) {
        const auto id = static_cast<xcb_window_t>(m_window.winId());
        // Version 0, mapped: the manager shows the window once it has taken it in.
        const xcb_atom_t info = intern(c, "_XEMBED_INFO");
        const uint32_t value[2] = {0, 1};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, info, info, 32, 2, value);
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = manager;
        ev.type = intern(c, "_NET_SYSTEM_TRAY_OPCODE");
        ev.data.data32[0] = XCB_CURRENT_TIME;
        ev.data.data32[1] = 0; // request dock
        ev.data.data32[2] = id;
        xcb_send_event(c, 0, manager, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
        m_window.show();
        return true;
    }

    Tray_host_kind kind() const override { return Tray_host_kind::xembed; }
    void set_tip(const std::string& utf8) override { m_window.setTitle(QString::fromStdString(utf8)); }
    bool geometry(ScreenArea& out) const override {
        xcb_connection_t* c = detail::x_connection();
        if (!c)
            return false;
        const auto id = static_cast<xcb_window_t>(m_window.winId());
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_translate_coordinates_reply_t* r =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr);
        if (!r)
            return false;
        out = {r->dst_x, r->dst_y, r->dst_x + m_window.width(), r->dst_y + m_window.height()};
        std::free(r);
        return true;
    }
    std::string address() const override {
        return std::to_string(static_cast<unsigned long>(m_window.winId()));
    }

private:
    Dock_window m_window;
};

} // namespace

Tray_host_kind tray_host_available() {
    if (watcher_present())
        return Tray_host_kind::status_notifier;
    if (xcb_connection_t* c = detail::x_connection(); c && tray_manager(c) != XCB_NONE)
        return Tray_host_kind::xembed;
    return Tray_host_kind::none;
}

std::unique_ptr<Tray_icon> create_tray_icon(const std::string& id, const std::string& tip,
                                            Tray_click clicked) {
    if (watcher_present()) {
        auto icon = std::make_unique<Sni_icon>(id, tip, clicked);
        if (icon->publish())
            return icon;
    }
    if (xcb_connection_t* c = detail::x_connection()) {
        if (const xcb_window_t manager = tray_manager(c); manager != XCB_NONE) {
            auto icon = std::make_unique<Xembed_icon>(tip, std::move(clicked));
            if (icon->dock(c, manager))
                return icon;
        }
    }
    return nullptr;
}

} // namespace display

namespace display {
bool on_display_thread() {
    detail::ensure_app();
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace display
