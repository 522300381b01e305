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
// else to a freedesktop notification over the session bus; with neither the
// notice is dropped (there is nobody to show it to).
class DesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject *parent = nullptr);
    // The program's notification-area icon; may be null or set later.
    void setTrayIcon(QSystemTrayIcon *tray) { m_tray = tray; }

    void showNotification(const QString &title, const QString &body) override;
    void showBalloon(const QString &title, const QString &body) override;

private:
    void show(const QString &title, const QString &body);
    bool showOnTray(const QString &title, const QString &body);
    void showOnBus(const QString &title, const QString &body);

    QPointer<QSystemTrayIcon> m_tray;
    bool m_markup = false; // the notification server reads the body as markup
};
