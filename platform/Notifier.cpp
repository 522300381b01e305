#include "Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, service, method);
}

// The notices carry Windows-style line breaks; the desktop wants plain ones.
QString plainLines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A server that reads markup would take "<" or "&" in a caller's name as
    // markup: learn once, without blocking, whether the body must be escaped.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QStringList> reply = *w;
        if (reply.isValid())
            m_markup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

void DesktopNotifier::showNotification(const QString &title, const QString &body)
{
    show(title, body);
}

void DesktopNotifier::showBalloon(const QString &title, const QString &body)
{
    show(title, body);
}

void DesktopNotifier::show(const QString &title, const QString &body)
{
    if (!showOnTray(title, body))
        showOnBus(title, body);
}

bool DesktopNotifier::showOnTray(const QString &title, const QString &body)
{
    if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()
        || !QSystemTrayIcon::supportsMessages())
        return false;
    m_tray->showMessage(title, plainLines(body), QSystemTrayIcon::Information);
    return true;
}

void DesktopNotifier::showOnBus(const QString &title, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = call(QStringLiteral("Notify"));
    const QString text = plainLines(body);
    message << QStringLiteral("VELMORA Tirvanta System") // application name
            << uint(0)                                   // replaces no earlier notice
            << QString()                                 // icon
            << title << (m_markup ? text.toHtmlEscaped() : text)
            << QStringList()                             // actions
            << QVariantMap()                             // hints
            << int(-1);                                  // the server's own time-out
    bus.send(message); // no reply awaited: a notice must never hold up the caller
}
