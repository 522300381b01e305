#pragma once
// Short notices to the user outside the program's windows: the desktop's
// notification centre or a balloon of the program's notification-area icon.
// Windows talk to the interface; tests hand them a fake that records.

#include <QObject>
#include <QPointer>
#include <QString>

#include <QSystemTrayIcon>

class Notifier
{
public:
    virtual ~Notifier() = default;
    // A notice of the desktop's notification centre.
    virtual void showNotification(const QString &title, const QString &body) = 0;
    // A balloon of the notification-area icon.
    virtual void showBalloon(const QString &title, const QString &body) = 0;
};

// Both kinds go to the tray icon's message where a tray is there to show it,
// else to a freedesktop notification over the session bus. Where neither is
// there (a bare X server: no tray, no session bus or no notification server
// on it) the notice shows in a small window of its own at the bottom-left
// corner of the screen, above the other windows, for `PopupSeconds` or until
// clicked; it never takes the keyboard focus.
class DesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject *parent = nullptr);
    ~DesktopNotifier() override;
    // The program's notification-area icon; may be null or set later.
    void setTrayIcon(QSystemTrayIcon *tray) { m_tray = tray; }

    void showNotification(const QString &title, const QString &body) override;
    void showBalloon(const QString &title, const QString &body) override;

    // The notices shown in windows of their own, newest last.
    QList<QWidget *> popups() const;

    static const int PopupSeconds = 10, MaxPopups = 5;

private:
    enum class Server { Unknown, Present, Absent };
    void show(const QString &title, const QString &body);
    bool showOnTray(const QString &title, const QString &body);
    void showOnBus(const QString &title, const QString &body);
    void showOnScreen(const QString &title, const QString &body);
    void placePopups();

    QPointer<QSystemTrayIcon> m_tray;
    bool m_markup = false; // the notification server reads the body as markup
    Server m_server = Server::Unknown;
    QList<QPointer<QWidget>> m_popups;
};
