#include "Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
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

// A notice in a window of its own; a click closes it.
class NoticePopup : public QFrame
{
public:
    NoticePopup(const QString &title, const QString &body)
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("NoticePopup"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::Box);
        setStyleSheet(QStringLiteral("#NoticePopup { background: #fffbe6; border: 1px solid #b89c3a; }"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 10);
        auto *caption = new QLabel(title, this);
        caption->setObjectName(QStringLiteral("NoticeTitle"));
        caption->setTextFormat(Qt::PlainText);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        auto *text = new QLabel(plainLines(body), this);
        text->setObjectName(QStringLiteral("NoticeBody"));
        text->setTextFormat(Qt::PlainText); // a caller's name is never markup
        text->setWordWrap(true);
        layout->addWidget(caption);
        layout->addWidget(text);
        setFixedWidth(360);
        adjustSize();
        QTimer::singleShot(DesktopNotifier::PopupSeconds * 1000, this, &QWidget::close);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { close(); }
};
} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_server = Server::Absent;
        return;
    }
    // A server that reads markup would take "<" or "&" in a caller's name as
    // markup: learn once, without blocking, whether the body must be escaped,
    // and whether a server answers at all (a bus without one drops notices).
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QStringList> reply = *w;
        m_server = reply.isValid() ? Server::Present : Server::Absent;
        if (reply.isValid())
            m_markup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

DesktopNotifier::~DesktopNotifier()
{
    for (const auto &p : std::as_const(m_popups))
        if (p)
            p->close();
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
    if (showOnTray(title, body))
        return;
    if (m_server == Server::Absent)
        showOnScreen(title, body);
    else
        showOnBus(title, body);
}

QList<QWidget *> DesktopNotifier::popups() const
{
    QList<QWidget *> shown;
    for (const auto &p : m_popups)
        if (p)
            shown << p;
    return shown;
}

void DesktopNotifier::showOnScreen(const QString &title, const QString &body)
{
    m_popups.removeAll(nullptr);
    while (m_popups.size() >= MaxPopups) // a burst of calls keeps the newest
        if (QWidget *oldest = m_popups.takeFirst())
            oldest->close();
    auto *popup = new NoticePopup(title, body);
    m_popups.append(popup);
    connect(popup, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &DesktopNotifier::placePopups); });
    placePopups();
    popup->show();
}

// Stacks the notices upwards from the bottom-left corner, newest lowest.
void DesktopNotifier::placePopups()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int margin = 12;
    int bottom = area.bottom() - margin;
    for (auto it = m_popups.crbegin(); it != m_popups.crend(); ++it) {
        if (!*it)
            continue;
        QWidget *p = *it;
        p->move(area.left() + margin, bottom - p->height() + 1);
        bottom -= p->height() + margin / 2;
    }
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
