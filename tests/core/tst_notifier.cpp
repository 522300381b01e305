// The desktop notifier without a tray: notices reach a notification server
// on a session bus of the test's own, with the texts as given; without a
// server they show in windows of their own.
#include "TestMain.h"
#include "Notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QVariantMap>

class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList capabilities;
    struct Notice { QString app, summary, body; };
    QList<Notice> notices;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        notices.append({app, summary, body});
        return uint(notices.size());
    }
};

class TstNotifier : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    FakeNotificationServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // The bus's socket goes to this test's own temporary folder, not to the
        // shared one that the session configuration names.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--address=unix:dir=") + QDir::tempPath(),
                                                    QStringLiteral("--print-address")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed (scripts/setup installs it)");
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QByteArray address = m_bus.readLine().trimmed();
        // Read on first use of the session bus, which nothing has touched yet.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("server"));
        QVERIFY(server.isConnected());
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_server,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.interface()->registerService(QStringLiteral("org.freedesktop.Notifications")).value()
                == QDBusConnectionInterface::ServiceRegistered);
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        m_bus.terminate(); // the bus removes its socket as it ends
        m_bus.waitForFinished();
    }

    void init() { m_server.notices.clear(); }

    void plainServerGetsTextAsIs()
    {
        m_server.capabilities = {QStringLiteral("body")};
        DesktopNotifier notifier;
        notifier.showNotification(QStringLiteral("VELMORA Tirvanta System"),
                                  QStringLiteral("تماس ورودی: 0912<1>\r\nنام: A & B"));
        notifier.showBalloon(QStringLiteral("تماس جدید"), QStringLiteral("تماس ورودی: 44"));
        QTRY_COMPARE(m_server.notices.size(), 2);
        QCOMPARE(m_server.notices[0].summary, QStringLiteral("VELMORA Tirvanta System"));
        QCOMPARE(m_server.notices[0].body, QStringLiteral("تماس ورودی: 0912<1>\nنام: A & B"));
        QCOMPARE(m_server.notices[1].summary, QStringLiteral("تماس جدید"));
        QCOMPARE(m_server.notices[1].body, QStringLiteral("تماس ورودی: 44"));
    }

    // A server that reads markup must get a caller's name escaped, or a "<"
    // in it would be taken as markup.
    void markupServerGetsEscapedText()
    {
        m_server.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
        DesktopNotifier notifier;
        QTRY_VERIFY_WITH_TIMEOUT((notifier.showNotification(QStringLiteral("t"), QStringLiteral("<b>")),
                                  !m_server.notices.isEmpty() && m_server.notices.last().body == u"&lt;b&gt;"),
                                 5000);
    }

    // A bus without a notification server would swallow every notice: they
    // show on the screen instead, the newest few, never taking the focus.
    void withoutServerNoticesShowOnScreen()
    {
        QDBusConnection server(QStringLiteral("server"));
        const QString name = QStringLiteral("org.freedesktop.Notifications");
        QVERIFY(server.interface()->unregisterService(name).value());
        DesktopNotifier notifier;
        QTRY_VERIFY((notifier.showNotification(QStringLiteral("VELMORA Tirvanta System"),
                                               QStringLiteral("تماس ورودی: 0912<1>\r\nنام: A & B")),
                     !notifier.popups().isEmpty()));
        QWidget *popup = notifier.popups().constLast();
        QVERIFY(popup->isVisible());
        QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("NoticeTitle"))->text(), QStringLiteral("VELMORA Tirvanta System"));
        auto *body = popup->findChild<QLabel *>(QStringLiteral("NoticeBody"));
        QCOMPARE(body->text(), QStringLiteral("تماس ورودی: 0912<1>\nنام: A & B"));
        QCOMPARE(body->textFormat(), Qt::PlainText);

        for (int i = 1; i <= DesktopNotifier::MaxPopups + 2; ++i)
            notifier.showBalloon(QStringLiteral("تماس جدید"), QString::number(i));
        const QList<QWidget *> shown = notifier.popups();
        QCOMPARE(shown.size(), int(DesktopNotifier::MaxPopups));
        QCOMPARE(shown.constLast()->findChild<QLabel *>(QStringLiteral("NoticeBody"))->text(),
                 QString::number(DesktopNotifier::MaxPopups + 2));
        // Stacked, not on top of one another.
        QVERIFY(shown.constLast()->geometry().top() > shown.constFirst()->geometry().bottom());

        QVERIFY(server.interface()->registerService(name).value() == QDBusConnectionInterface::ServiceRegistered);
    }

    // The notice is there to say who calls: each line of a three-line body
    // drawn whole, a name without spaces broken over lines rather than cut;
    // a body past the notice's height limit ends in an ellipsis, with the
    // whole text in the tooltip. "Whole" is read from the drawn pixels: no
    // glyph touches an edge of the body's area, which is as tall as its lines.
    void noticeShowsItsTextWhole()
    {
        QDBusConnection server(QStringLiteral("server"));
        const QString name = QStringLiteral("org.freedesktop.Notifications");
        QVERIFY(server.interface()->unregisterService(name).value());
        auto reregister = qScopeGuard([&] { server.interface()->registerService(name); });
        // Right to left, as the program lays out its windows.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        auto leftToRight = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        DesktopNotifier notifier;
        const QString longName = QStringLiteral("BusinessDevelopmentDepartmentOfTheNorthernRegionalOffice");
        const QString body = QStringLiteral("تماس ورودی: 09121234567\r\nنام: علی رضایی\r\n") + longName;
        QTRY_VERIFY((notifier.showNotification(QStringLiteral("VELMORA Tirvanta System"), body),
                     !notifier.popups().isEmpty()));
        QWidget *popup = notifier.popups().constLast();
        auto *text = popup->findChild<QLabel *>(QStringLiteral("NoticeBody"));
        QVERIFY(text);
        const QFontMetrics metrics(text->font());
        QVERIFY(metrics.horizontalAdvance(longName) > text->width()); // it must break
        // Three lines and at least two for the long name.
        QVERIFY2(text->height() >= 4 * metrics.height(), qPrintable(QString::number(text->height())));
        const auto inkAtEdges = [](QWidget *area) {
            const QImage shown = area->window()->grab(area->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb paper = shown.pixel(0, 0);
            int ink = 0, atEdge = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (qAbs(qGray(shown.pixel(x, y)) - qGray(paper)) > 60) {
                        ++ink;
                        atEdge += x == 0 || y == 0 || x == shown.width() - 1 || y == shown.height() - 1;
                    }
            return std::pair{ink, atEdge};
        };
        const auto [ink, atEdge] = inkAtEdges(text);
        QVERIFY(ink > 100);
        QCOMPARE(atEdge, 0);
        QVERIFY(text->toolTip().isEmpty());
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            popup->grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/Notice.png"));

        // Forty lines: the notice stops at a sane height, its lines still whole.
        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines << QStringLiteral("خط %1").arg(i);
        notifier.showNotification(QStringLiteral("VELMORA Tirvanta System"), lines.join(QStringLiteral("\r\n")));
        QWidget *tall = notifier.popups().constLast();
        auto *tallText = tall->findChild<QLabel *>(QStringLiteral("NoticeBody"));
        QVERIFY(tall->height() <= tall->screen()->availableGeometry().height() / 2);
        QVERIFY(tallText->height() >= 5 * metrics.height());
        QCOMPARE(tallText->toolTip(), lines.join(u'\n'));
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            tall->grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/NoticeTall.png"));
        QCOMPARE(inkAtEdges(tallText).second, 0);
    }
};

TIRVANTA_TEST_MAIN(TstNotifier)
#include "tst_notifier.moc"
