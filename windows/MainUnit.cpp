/*
 * Builds the application's main window and keeps its status bar current. The constructor first
 * fills the status bar with eight framed labels and starts a one-second clock. It then builds the
 * navigation bar and the tray icon, connects the show, hide and quit actions, and hides the report
 * tabs. Last, it creates the live-calls page from the window's own widgets. The tray has to exist
 * before that page is made, because its notifier is handed `m_tray`. Status tips from any action
 * or control land in the last panel through `event`.
 */
#include "MainUnit.h"
#include "ui_MainUnit.h"

#include "General.h"
#include "ImageModuleUnit.h"
#include "LiveCallsPage.h"
#include "LiveMonitor.h"
#include "NavBar.h"
#include "Notifier.h"
#include "UnitUsers.h"

#include <QDateTime>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

// The destructor clears this global only while it still points at this window, so other code never
// keeps a pointer to a destroyed window.
TMainFrm *MainFrm = nullptr;

namespace {

struct PanelLayout
{
    int width;
    Qt::Alignment alignment;
};

// Widths and alignments of the eight status panels; 0 clock, 1 server date,
// 2 workstation date, 3 capture service, 4 unused, 5 user, 6 version, 7 hint.
constexpr PanelLayout Panels[TMainFrm::StatusPanels] = {
    {120, Qt::AlignCenter}, {120, Qt::AlignCenter}, {120, Qt::AlignCenter}, {270, Qt::AlignCenter},
    {285, Qt::AlignLeading | Qt::AlignVCenter}, {225, Qt::AlignLeading | Qt::AlignVCenter},
    {90, Qt::AlignCenter}, {75, Qt::AlignLeading | Qt::AlignVCenter},
};

constexpr int UnusedPanel = 4;

const QString ServiceStoppedText = QStringLiteral("وضعیت: قطع ارتباط");

} // namespace

TMainFrm::TMainFrm(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TMainFrm), m_arguments(arguments)
{
    ui->setupUi(this);
    buildStatusBar();
    buildNavBar();
    buildTray();

    connect(ui->TerminateAction, &QAction::triggered, this, &QWidget::close);
    connect(ui->HideAppAction, &QAction::triggered, this, &TMainFrm::HideApp);
    connect(ui->ShowAppAction, &QAction::triggered, this, &TMainFrm::ShowApp);

    ui->AdvOfficePager1->setCurrentWidget(ui->opCallsList);
    // These tabs stay in the pager but their tabs are hidden by index; the calls list is made
    // current first so a hidden tab is never the one shown.
    for (QWidget *page : {ui->opReports, ui->opStatsReports, ui->opChartReports, ui->opSurveyReports})
        ui->AdvOfficePager1->setTabVisible(ui->AdvOfficePager1->indexOf(page), false);
    // This runs after `buildTray`, so the notifier is given an existing tray icon rather than a
    // null one.
    createPages();
}

TMainFrm::~TMainFrm()
{
    // A second window must not clear the pointer that belongs to another window.
    if (MainFrm == this)
        MainFrm = nullptr;
    delete ui;
}

void TMainFrm::placePage(QWidget *tab, QWidget *content)
{
    // The tab must already have a layout from the form; `layout()` is used unchecked.
    tab->layout()->addWidget(content);
}

void TMainFrm::createPages()
{
    // Each page class is created here and placed into its tab.
    auto *notices = new DesktopNotifier(this);
    notices->setObjectName(QStringLiteral("VELMORANotificationCenter"));
    notices->setTrayIcon(m_tray);
    LiveMonitor::Parts live;
    live.pager = ui->AdvOfficePager1;
    live.opCallsList = ui->opCallsList;
    live.opLogs = ui->opLogs;
    live.LbCurrentDayCalls = ui->LbCurrentDayCalls;
    live.LbCurrentDayInCalls = ui->LbCurrentDayInCalls;
    live.LbCurrentDayOutCalls = ui->LbCurrentDayOutCalls;
    live.LbCurrentDayInternalCalls = ui->LbCurrentDayInternalCalls;
    live.LbCurrentDayMissCalls = ui->LbCurrentDayMissCalls;
    live.ShowCallNotifyAction = ui->ShowCallNotifyAction;
    live.HideCallNotifyAction = ui->HideCallNotifyAction;
    // The lambda reads `CurUser` on every call, so a user who logs in after start-up is seen, and
    // it gives 0 while nobody is logged in.
    auto *liveMonitor = new LiveMonitor(live, notices, [] { return CurUser ? CurUser->Pid : 0; }, this);
    liveMonitor->setObjectName(QStringLiteral("LiveMonitor"));
    liveMonitor->callsPage()->setIconSource([](int image) {
        // Until `ImageModule` exists every image number maps to an empty icon.
        return ImageModule ? ImageModule->ImageList_Small.Icon(image) : QIcon();
    });
    setLivePage(liveMonitor);
}

QString TMainFrm::panelText(int index) const
{
    // `index` must lie in 0..StatusPanels-1, since the array is indexed without a check.
    return m_panels[index]->text();
}

TNavBar *TMainFrm::navBar() const
{
    return ui->AdvNavBar1;
}

void TMainFrm::buildStatusBar()
{
    for (int i = 0; i < StatusPanels; ++i) {
        auto *label = new QLabel(ui->MainStatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(Panels[i].alignment);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        // The unused panel gives way on a narrow screen and the hint panel
        // takes what is left, so that a hint can be read.
        if (i != UnusedPanel)
            label->setMinimumWidth(Panels[i].width);
        // Every panel but the last is capped at its width. The last is added with stretch 1, so it
        // takes all spare width.
        if (i != StatusPanels - 1)
            label->setMaximumWidth(Panels[i].width);
        // The panel at `UnusedPanel` has a maximum of 285 but no minimum, so it shrinks first when
        // the bar is narrow.
        ui->MainStatusBar->addWidget(label, i == StatusPanels - 1 ? 1 : 0);
        m_panels[i] = label;
    }
    // Panel 3 starts in the disconnected state until something else writes to it.
    m_panels[3]->setText(ServiceStoppedText);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TMainFrm::tickClock);
    m_clock->start();
    // Called once by hand so the clock and date are not blank for the first second.
    tickClock();
}

void TMainFrm::tickClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Only panels 0 and 2 are written here; panel 1 is left to other code.
    m_panels[0]->setText(now.toString(QStringLiteral("HH:mm:ss")));
    m_panels[2]->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
}

void TMainFrm::buildNavBar()
{
    TNavBar *bar = ui->AdvNavBar1;
    // Panels appear top to bottom in call order, and within each panel the buttons follow the
    // order of the action list.
    bar->addPanel(QStringLiteral("NavBarSettings"), QStringLiteral("تنظیمات سیستم"),
                  {ui->AsteriskSettingAction, ui->CentralPhoneModelAction, ui->PortInfosAction, ui->OptionsAction,
                   ui->BackupAction});
    bar->addPanel(QStringLiteral("NavBarUsers"), QStringLiteral("کاربران"),
                  {ui->ExtensionPermissionsAction, ui->DefUsersAction, ui->DefGroupsAction, ui->ChangePassAction});
    bar->addPanel(QStringLiteral("NavBarReports"), QStringLiteral("گزارشات"),
                  {ui->ReportSurveyAction, ui->ReportsAction, ui->ReportCallsWeekAction, ui->ReportCallsYesterdayAction,
                   ui->ReportCallsTodayAction, ui->ReportCallsMonthAction, ui->StatsReportsAction,
                   ui->ChartReportsAction});
    bar->addPanel(QStringLiteral("NavBarBaseData"), QStringLiteral("ورود اطلاعات"),
                  {ui->PhonebookAction, ui->CallCostsAction, ui->InternalLinesAction, ui->TelephoneLinesAction});
    QWidget *entry = bar->addPanel(QStringLiteral("NavBarEntryData"), QStringLiteral("دریافت اطلاعات"),
                                   {ui->HideCallNotifyAction, ui->StartAction, ui->EndAction, ui->ShowCallNotifyAction});
    // The data-entry panel is the one open at start.
    bar->setActivePanel(entry);
}

void TMainFrm::buildTray()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("AdvPopupMenu1"));
    // The tray menu reuses the window's own actions, so show and quit behave the same from both
    // places.
    m_trayMenu->addAction(ui->ShowAppAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(ui->TerminateAction);
    // `windowIcon()` is read after `setupUi`, so the tray shows the icon the form set.
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(QStringLiteral("VELMORA Tirvanta System"));
    m_tray->setContextMenu(m_trayMenu);
}

void TMainFrm::ShowHint(const QString &hint)
{
    m_panels[7]->setText(hint);
}

bool TMainFrm::event(QEvent *event)
{
    // Hints of commands and controls go to their own panel, not over the others.
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
        // Returning true stops `QMainWindow` from handling the tip itself.
        return true;
    }
    return QMainWindow::event(event);
}

void TMainFrm::HideApp()
{
    // Without a notification area there is no icon to come back through:
    // the window is minimised instead of hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable() && m_tray->isVisible())
        hide();
    else
        showMinimized();
}

void TMainFrm::ShowApp()
{
    // A visible, unminimised window keeps its size. Only a minimised or hidden one is maximised,
    // and then it is brought to the front either way.
    if (isMinimized() || !isVisible())
        showMaximized();
    raise();
    activateWindow();
}
