#pragma once
// The main window: the frame of the running program. It holds the status bar,
// the navigation bar, the main menu and the commands, the page container with
// the pages, the general information box and the notification-area icon; it
// applies the theme and the signed-in user's rights, controls the capture
// service, and owns the program's error handler and its exit.
//
// Pages with logic of their own are widget classes in their own modules; the
// frame creates them in createPages() and places each into its tab
// (opCallsList, opLogs, opReports, ...), handing each the commands and labels
// of the frame it works with (the commands are the frame's, so that its menus,
// its navigation bar and its rights reach them). The live page also implements
// ILivePage, through which the frame's first showing and its exit reach it.
//
// Windows of their own (users, groups, settings, ...) are opened by their
// commands through the window host: one row per command in WindowRows.

#include "ImageModuleUnit.h"
#include "shared/LivePage.h"

#include <QMainWindow>
#include <QStringList>

#include <exception>
#include <memory>

class QDateTime;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class StoredProc;
class TNavBar;
class WindowHost;

namespace Ui {
class TMainFrm;
}

class TMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int StatusPanels = 8;
    static const QString ServiceName;     // the capture service's unit
    static const QString ServiceProgram;  // its program, in the program's own folder
    static const QString HelpFileName;    // in AppDir
    static const QString WebSiteAddress;

    // `arguments`: the program's command-line arguments (without the program).
    explicit TMainFrm(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TMainFrm() override;
    TFormStyler AdvFormStyler1{this};

    // Closing asks the exit question, may ask the password and writes the sign-out entry.
    bool ExitWithPrompt = false;

    void ApplyTheme(int n);
    // The office name, address and telephone of SysParams into the information box.
    void ShowOfficeInfo();
    void ApplyUserPermissions();
    void UpdateServiceState();
    // The application's error handler: every error that reaches the event loop.
    void AppException(std::exception_ptr error);
    // Exports the grid of the report page in front to a new workbook.
    void ExportExcelActionExecute();

    QLabel *statusPanel(int index) const { return m_panels[index]; }
    QString panelText(int index) const;
    TNavBar *navBar() const;
    // The windows that the commands open.
    WindowHost *windows() const { return m_windows; }
    bool started() const { return m_startApp; }

    // Puts a page's own widget into its tab.
    static void placePage(QWidget *tab, QWidget *content);
    void setLivePage(ILivePage *page) { m_livePage = page; }

signals:
    // The program is to end (the entry point ends the message loop).
    void terminateRequested();

public slots:
    void ShowHint(const QString &hint);
    void ShowApp();
    void HideApp();
    void InstallService();
    void UnInstallService();
    void StartService();
    void EndService();
    void Help();
    void ViewSite();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormClose();
    void FirstShowing();
    void setCommandIcons();
    void buildStatusBar();
    void buildNavBar();
    void buildTray();
    void createPages();
    void tickClock();
    void setServiceRegistered(bool registered);
    void showException(std::exception_ptr error);

    std::unique_ptr<Ui::TMainFrm> ui;
    WindowHost *m_windows = nullptr;
    QStringList m_arguments;
    bool m_startApp = false;
    QLabel *m_panels[StatusPanels] = {};
    QTimer *m_clock = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    ILivePage *m_livePage = nullptr;
};

// The one main window of the run (null before it is created and after it is freed).
extern TMainFrm *MainFrm;
