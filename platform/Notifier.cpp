#include "Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

#include <cmath>
#include <memory>
#include <vector>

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

// A notice's text, every line whole: wrapped at the width it is given, a
// word longer than a line broken where it must (a caller's name may have no
// spaces), and as tall as its lines, up to `maxLines`; past that the last
// line shown ends in an ellipsis and the whole text is the tooltip.
// (QLabel neither breaks a long word nor takes its height for its width in
// a window of fixed width.)
class NoticeBody : public QLabel
{
public:
    NoticeBody(const QString &text, int width, int maxLines, QWidget *parent) : QLabel(text, parent)
    {
        setObjectName(QStringLiteral("NoticeBody"));
        setTextFormat(Qt::PlainText); // a caller's name is never markup
        setWordWrap(true);
        setMargin(4); // room for glyphs that reach past their advance
        setFixedWidth(width);
        const int room = width - 2 * margin();
        QTextOption option(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading));
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal y = 0;
        for (const QString &paragraph : text.split(u'\n')) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font());
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                if (int(m_shown.size()) == maxLines) {
                    m_elided = true;
                    break;
                }
                line.setLineWidth(room);
                line.setPosition(QPointF(0, y));
                y += line.height();
                m_shown.push_back({layout.get(), line.lineNumber()});
            }
            layout->endLayout();
            m_paragraphs.push_back(std::move(layout));
            if (m_elided)
                break;
        }
        if (m_elided)
            setToolTip(text);
        setFixedHeight(int(std::ceil(y)) + 2 * margin());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QPointF origin = contentsRect().topLeft();
        for (std::size_t i = 0; i < m_shown.size(); ++i) {
            const QTextLine line = m_shown[i].layout->lineAt(m_shown[i].line);
            if (m_elided && i + 1 == m_shown.size()) {
                // The last line shown says that more follows.
                const QString rest = m_shown[i].layout->text().mid(line.textStart());
                const QRectF box(origin + line.position(), QSizeF(line.width(), line.height()));
                painter.drawText(box, QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignVCenter,
                                 fontMetrics().elidedText(rest + QStringLiteral(" \u2026"), Qt::ElideRight,
                                                          int(line.width())));
            } else {
                line.draw(&painter, origin);
            }
        }
    }

private:
    struct ShownLine
    {
        const QTextLayout *layout;
        int line;
    };
    std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
    std::vector<ShownLine> m_shown; // at most the notice's limit
    bool m_elided = false;
};

// A notice in a window of its own; a click closes it.
class NoticePopup : public QFrame
{
public:
    // A sane limit: a notice taller than this hides too much of the screen.
    static constexpr int MaxBodyLines = 12;

    NoticePopup(const QString &title, const QString &body)
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("NoticePopup"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::Box);
        // Its own light colour, so its own dark text whatever the theme.
        setStyleSheet(QStringLiteral("#NoticePopup { background: #fffbe6; border: 1px solid #b89c3a; }\n"
                                     "#NoticePopup QLabel { color: #1f1f1f; }"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 10);
        auto *caption = new QLabel(title, this);
        caption->setObjectName(QStringLiteral("NoticeTitle"));
        caption->setTextFormat(Qt::PlainText);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        const int width = 360;
        layout->addWidget(caption);
        layout->addWidget(new NoticeBody(plainLines(body), width - 24, MaxBodyLines, this));
        setFixedWidth(width);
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
