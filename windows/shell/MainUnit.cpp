/*
 * Runs the program's main window. The constructor builds the status panels, the navigation bar,
 * the tray icon and the window host's command rows, then FormCreate installs the application error
 * handler, applies the stored theme and creates the report and live pages. The first programmatic
 * show runs FormShow, which refreshes the user and version panels, applies rights and, guarded by
 * m_startApp, does the one-time sign-in, live-list fill and timer start. Closing goes through
 * FormClose, whose answer decides whether the close event is accepted and terminateRequested
 * emitted. Service commands wrap ServiceSetup calls in serviceStep, then refresh the Start/End
 * commands and panel 3.
 */
#include "MainUnit.h"
#include "ui_MainUnit.h"

#include "AboutUnit.h"
#include "shared/Application.h"
#include "settings/AsteriskSettingsUnit.h"
#include "exchange/CentralPhoneModel.h"
#include "users/ChangePass.h"
#include "Clock.h"
#include "users/DefGroups.h"
#include "users/DefUserAccessibility.h"
#include "users/DefUsers.h"
#include "FormatSettings.h"
#include "General.h"
#include "shared/GridExport.h"
#include "MsgKinds.h"
#include "ImageModuleUnit.h"
#include "calls/LiveCallsPage.h"
#include "calls/LiveMonitor.h"
#include "LoginUnit.h"
#include "addressbook/ManageAddressBook.h"
#include "catalogue/ManageCallCosts.h"
#include "catalogue/ManageExtensions.h"
#include "catalogue/ManageTrunks.h"
#include "NavBar.h"
#include "Notifier.h"
#include "Opener.h"
#include "exchange/PortSettingsUnit.h"
#include "PrivateDir.h"
#include "search/SearchPage.h"
#include "settings/SelectBackupPath.h"
#include "settings/SettingsUnit.h"
#include "stats/SurveyPage.h"
#include "stats/TrafficChartPage.h"
#include "ServiceSetup.h"
#include "stats/StatsPage.h"
#include "StoredProc.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "WindowHost.h"

#include <QTableView>
#include <QTableWidget>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

// The destructor clears this only when it still points at the window being destroyed, so a pointer
// set for another window is left alone.
TMainFrm *MainFrm = nullptr;

namespace {
// The window whose handler the application calls (the last one created).
TMainFrm *handlerOwner = nullptr;
} // namespace

// The same name is used to query the running state and for install, remove, start and stop, so all
// four commands and status panel 3 refer to one service.
const QString TMainFrm::ServiceName = QStringLiteral("VelmoraTirvantaService");
// InstallService resolves this against the application's own directory, not against AppDir.
const QString TMainFrm::ServiceProgram = QStringLiteral("TirvantaService");
// Help looks this up under AppDir, which FormCreate takes from the current working directory.
const QString TMainFrm::HelpFileName = QStringLiteral("VelmoraTirvanta.pdf");
const QString TMainFrm::WebSiteAddress = QStringLiteral("https://www.velmora.example/tirvanta");

namespace {

// One status panel's size and text alignment; buildStatusBar uses the width as both minimum and
// maximum width, except for the unused and hint panels.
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
// This panel gets a maximum width but no minimum width.
constexpr int UnusedPanel = 4;

// Used as the tray tooltip and as the title of every errorBox.
const QString AppTitle = QStringLiteral("VELMORA Tirvanta System");
// Set again on every programmatic show, in FormShow.
const QString WindowTitle = QStringLiteral("نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا");
const QString ServiceDisplayName = QStringLiteral("VELMORA Tirvanta Service");
// Text of panel 3 while the service runs; the stopped text is also the panel's first text, before
// any state check.
const QString ServiceRunningText = QStringLiteral("وضعیت: ارتباط با دستگاه");
const QString ServiceStoppedText = QStringLiteral("وضعیت: قطع ارتباط");
// Panel 5 shows this prefix followed by the signed-in user's name, or the bare prefix when there
// is no user.
const QString UserPanelPrefix = QStringLiteral("کاربر: ");
const QString ExitQuestionText = QStringLiteral("آیا میخواهید خارج شوید؟");
// Shown for a connection error whose SQLSTATE is anything other than CannotConnectState.
const QString NetworkErrorText = QStringLiteral("ارتباط با سرور مختل گردید. تجهیزات ارتباطی خود را چک نمایید.");
// Shown when the SQLSTATE equals CannotConnectState.
const QString ConnectionFailureText = QStringLiteral(
    "خطا در اتصال به بانک اطلاعاتی. لطفا پس از چک کردن تجهیزات ارتباطی مجددا عملیات خود را تکرار نموده و یا از برنامه خارج و مجددا وارد برنامه شوید.");
// Shown only when showing the longer text throws; the program is then asked to terminate.
const QString ConnectionFailureShortText = QStringLiteral("خطا در اتصال به بانک اطلاعاتی. مجددا وارد برنامه شوید.");
// Shown by AppException when showing an error itself raises a DbError.
const QString DatabaseErrorText = QStringLiteral("خطا در اتصال به بانک اطلاعاتی.");
// The service commands' own failure notices.
const QString InstallFailedText = QStringLiteral("نصب سرویس انجام نشد.");
const QString RemoveFailedText = QStringLiteral("حذف سرویس انجام نشد.");
const QString StartFailedText = QStringLiteral("شروع سرویس انجام نشد.");
const QString StopFailedText = QStringLiteral("قطع سرویس انجام نشد.");

// FormCreate compares the stored value with ServiceInstalled exactly, so UnInstalled, a missing
// value or any other text counts as not registered.
const QString ServiceStatusName = QStringLiteral("ServiceStatus");
const QString ServiceInstalled = QStringLiteral("Installed");
const QString ServiceUnInstalled = QStringLiteral("UnInstalled");

// SQLSTATE of a connection that could not be made at all (as opposed to one
// that broke while in use).
const QString CannotConnectState = QStringLiteral("08001");

// Window code written with every sign-in and sign-out log entry.
constexpr int ProgramWindowCode = 400;
// Action codes passed to SysParams->Logging: 0 at first showing, 1 on a confirmed exit.
constexpr int SignInAction = 0;
constexpr int SignOutAction = 1;

// Each command's picture: its index in the theme module's icon lists.
const struct
{
    // Object name of the action, found with findChild; a name with no matching action is skipped.
    const char *action;
    // Passed to ImageModule->CommandIcon.
    int icon;
} CommandIcons[] = {
    {"TerminateAction", 3}, {"HideAppAction", 61}, {"ShowAppAction", 7}, {"StartAction", 43},
    {"EndAction", 44}, {"InstallServiceAction", 16}, {"UnInstallServiceAction", 18},
    {"PortInfosAction", 35}, {"CentralPhoneModelAction", 52}, {"OptionsAction", 46},
    {"AsteriskSettingAction", 63}, {"BackupAction", 34}, {"TelephoneLinesAction", 52},
    {"InternalLinesAction", 59}, {"CallCostsAction", 49}, {"PhonebookAction", 26},
    {"DefUsersAction", 22}, {"DefGroupsAction", 33}, {"ChangePassAction", 32},
    {"ExtensionPermissionsAction", 60}, {"AboutAction", 20}, {"HelpAction", 19},
    {"ViewSiteAction", 42}, {"RestoreAction", 31}, {"ShowCallNotifyAction", 67},
    {"HideCallNotifyAction", 58}, {"ReportsAction", 8}, {"ReportCallsTodayAction", 66},
    {"ReportCallsYesterdayAction", 9}, {"ReportCallsWeekAction", 54}, {"ReportCallsMonthAction", 39},
    {"StatsReportsAction", 38}, {"ChartReportsAction", 41}, {"ReportSurveyAction", 40},
    {"PrintReportAction", 6}, {"PrintChartAction", 6}, {"DeleteLogAction", 2},
    {"ExportExcelAction", 29}, {"InvoiceInternalAction", 50}, {"InvoiceExternalAction", 50},
    {"PlayVoiceAction", 68},
};

// The settings window opens the one Asterisk settings window of the frame,
// and its answer reaches the frame's office labels and theme.
QWidget *makeSettings(TMainFrm *frame)
{
    // Each call makes a new settings window parented to the frame.
    auto *w = new TSettingsFrm(frame);
    // The Asterisk window is opened through the window host's row, so it takes that row's rights
    // and server condition.
    w->setAsteriskSettingsOpener([frame] { frame->windows()->open("AsteriskSettingAction"); });
    QObject::connect(w, &QDialog::finished, frame, [frame, w] {
        // Reads the shared DlgResult when finished fires, not the signal's argument; 1 means a
        // theme was chosen.
        const bool themeChosen = DlgResult == 1;
        // Office labels and rights are refreshed whatever the answer; only the theme depends on
        // it.
        frame->ShowOfficeInfo();
        // The Asterisk switch gates the Asterisk settings command.
        frame->ApplyUserPermissions();
        if (themeChosen)
            frame->ApplyTheme(w->ThemeIndex());
    });
    return w;
}

// The windows the commands open: one row per command, with the right that
// gates the command. A row without `create` is a window not built yet.
std::vector<WindowRow> WindowRows()
{
    // False when SysParams is absent; only the Asterisk row is given this condition.
    const auto asteriskServer = [] { return SysParams && SysParams->AsteriskSrv; };
    // The ChangePass, ExtensionPermissions and About rows give only the name, the factory and the
    // flag, leaving the remaining fields at WindowRow's defaults.
    return {
        {"PortInfosAction", [](QWidget *frame) { return new TPortSettingsFrm(frame); }, true, 100, Right::Read,
         Gate::Both},
        {"CentralPhoneModelAction", [](QWidget *frame) { return new TCentralPhoneModelFrm(frame); }, true, 100,
         Right::Read, Gate::Both},
        {"OptionsAction", [](QWidget *frame) { return makeSettings(qobject_cast<TMainFrm *>(frame)); }, true, 100,
         Right::Read, Gate::Both},
        {"BackupAction", [](QWidget *frame) { return new TSelectBackupPathFrm(frame); }, true, 100, Right::Read,
         Gate::Both},
        {"AsteriskSettingAction", [](QWidget *frame) { return new TAsteriskSettingsFrm(frame); }, true, 240,
         Right::Modify, Gate::Both, asteriskServer},
        {"TelephoneLinesAction", [](QWidget *frame) { return new TManageTrunksFrm(frame); }, true, 115,
         Right::Read, Gate::Visible},
        {"InternalLinesAction", [](QWidget *frame) { return new TManageExtensionsFrm(frame); }, true, 115,
         Right::Read, Gate::Visible},
        {"CallCostsAction", [](QWidget *frame) { return new TManageCallCostsFrm(frame); }, true, 115,
         Right::Read, Gate::Visible},
        {"PhonebookAction", [](QWidget *frame) { return new TManageAddressBookFrm(frame); }, true, 220, Right::Read,
         Gate::Visible},
        {"DefUsersAction", [](QWidget *frame) { return new TDefUsersFrm(frame); }, false, 101, Right::Read, Gate::Visible},
        {"DefGroupsAction", [](QWidget *frame) { return new TDefGroupsFrm(frame); }, false, 104, Right::Read, Gate::Visible},
        {"ChangePassAction", [](QWidget *frame) { return new TChgPasswordDlg(frame); }, false},
        {"ExtensionPermissionsAction", [](QWidget *frame) { return new TDefUserAccessibilityFrm(frame); }, true},
        {"AboutAction", [](QWidget *frame) { return new TAboutFrm(QUrl(TMainFrm::WebSiteAddress), frame); }, true},
    };
}

// Hours to look back for the first fill of the live list.
constexpr int FirstFillHours = 24;

} // namespace

// Order matters: setCommandIcons needs the actions that setupUi creates, buildTray must come
// before createPages because the notifier takes m_tray, and the rows must be in m_windows before
// ApplyUserPermissions calls applyRights.
TMainFrm::TMainFrm(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TMainFrm), m_arguments(arguments)
{
    InitWindowResources();
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/Tirvanta.svg")));
    AdvFormStyler1.SetStyle(tsOffice2007Luna); // the layout's style until a theme is applied
    setCommandIcons();
    buildStatusBar();
    buildNavBar();
    buildTray();
    // The host is parented to the frame and lives as long as it.
    m_windows = new WindowHost(this);
    for (const WindowRow &row : WindowRows())
        m_windows->add(row);

    // The tray menu's terminate command also goes through close(), so it runs closeEvent and the
    // exit flow.
    connect(ui->TerminateAction, &QAction::triggered, this, &QWidget::close);
    connect(ui->HideAppAction, &QAction::triggered, this, &TMainFrm::HideApp);
    connect(ui->ShowAppAction, &QAction::triggered, this, &TMainFrm::ShowApp);
    connect(ui->InstallServiceAction, &QAction::triggered, this, &TMainFrm::InstallService);
    connect(ui->UnInstallServiceAction, &QAction::triggered, this, &TMainFrm::UnInstallService);
    connect(ui->StartAction, &QAction::triggered, this, &TMainFrm::StartService);
    connect(ui->EndAction, &QAction::triggered, this, &TMainFrm::EndService);
    connect(ui->HelpAction, &QAction::triggered, this, &TMainFrm::Help);
    connect(ui->ViewSiteAction, &QAction::triggered, this, &TMainFrm::ViewSite);
    // RestoreAction is on no menu and does nothing.

    FormCreate();
}

// Clears the globals only when they refer to this window.
TMainFrm::~TMainFrm()
{
    if (MainFrm == this)
        MainFrm = nullptr;
    if (handlerOwner == this) {
        // An empty handler stops the application from calling back into a destroyed window.
        TApplication::setExceptionHandler({});
        handlerOwner = nullptr;
    }
}

void TMainFrm::FormCreate()
{
    BusyCursor();
    // The handler captures this; handlerOwner records it so the destructor can remove it. A later
    // window replaces both.
    TApplication::setExceptionHandler([this](std::exception_ptr error) { AppException(error); });
    handlerOwner = this;

    // AppDir is the working directory at start, which may differ from the program's folder.
    AppDir = QDir::currentPath();
    SaveInstallDir(AppDir);
    // TempPath may come back empty; FirstShowing then skips writing the logo.
    TempPath = PrivateDir::tempPath(100);

    // A stored theme that is not a number leaves the layout's style.
    const QString theme = ReadRegString(QStringLiteral("Theme"));
    bool isNumber = false;
    const int themeNumber = theme.trimmed().toInt(&isNumber);
    if (theme.isEmpty()) {
        ApplyTheme(1);
        WriteRegString(QStringLiteral("Theme"), QStringLiteral("1"));
    } else if (isNumber) {
        ApplyTheme(themeNumber);
    }

    // False here so the first FormShow runs FirstShowing.
    m_startApp = false;
    ui->AdvOfficePager1->setCurrentWidget(ui->opCallsList);
    // The report tabs stay hidden until their page emits showRequested.
    for (QWidget *page : {ui->opReports, ui->opStatsReports, ui->opChartReports, ui->opSurveyReports})
        ui->AdvOfficePager1->setTabVisible(ui->AdvOfficePager1->indexOf(page), false);
    createPages();

    setServiceRegistered(ReadServiceRegString(ServiceStatusName) == ServiceInstalled);
    // FormShow turns this on when m_arguments has fewer than two entries: with none or one the
    // exit asks, with two or more it closes at once.
    ExitWithPrompt = false;
    NormalCursor();
}

// The tab must already have a layout from the form; content is appended after anything already in
// it.
void TMainFrm::placePage(QWidget *tab, QWidget *content)
{
    tab->layout()->addWidget(content);
}

// Pages are built after the tray and status bar, and receive the frame's own actions so that
// ApplyUserPermissions and the navigation bar reach them.
void TMainFrm::createPages()
{
    // Each page class is created here and placed into its tab.
    auto *notices = new DesktopNotifier(this);
    notices->setObjectName(QStringLiteral("VELMORANotificationCenter"));
    // The notifier shows its notices through the tray icon built in buildTray.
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
    // The user id is read on each call, so the monitor sees the current user; 0 when no user is
    // signed in.
    auto *liveMonitor = new LiveMonitor(live, notices, [] { return CurUser ? CurUser->Pid : 0; }, this);
    liveMonitor->setObjectName(QStringLiteral("LiveMonitor"));
    // Returns an empty icon while ImageModule is absent.
    liveMonitor->callsPage()->setIconSource([](int image) {
        return ImageModule ? ImageModule->ImageList_Small.Icon(image) : QIcon();
    });
    // FirstShowing and FormClose reach the live page only through m_livePage and skip it when it
    // is null.
    setLivePage(liveMonitor);

    auto *search = new SearchPage(this);
    search->setObjectName(QStringLiteral("SearchPage"));
    placePage(ui->opReports, search);
    SearchPage::FrameActions commands;
    commands.ReportsAction = ui->ReportsAction;
    commands.ReportCallsTodayAction = ui->ReportCallsTodayAction;
    commands.ReportCallsYesterdayAction = ui->ReportCallsYesterdayAction;
    commands.ReportCallsWeekAction = ui->ReportCallsWeekAction;
    commands.ReportCallsMonthAction = ui->ReportCallsMonthAction;
    commands.PrintReportAction = ui->PrintReportAction;
    commands.DeleteLogAction = ui->DeleteLogAction;
    commands.ExportExcelAction = ui->ExportExcelAction;
    commands.InvoiceInternalAction = ui->InvoiceInternalAction;
    commands.InvoiceExternalAction = ui->InvoiceExternalAction;
    commands.PlayVoiceAction = ui->PlayVoiceAction;
    // Sharing the frame's actions means the rights gates and menus apply to the search page's
    // commands.
    search->useFrameActions(commands);
    // Unhides the report tab, which FormCreate hid, and brings it to the front.
    connect(search, &SearchPage::showRequested, this, [this] {
        const int tab = ui->AdvOfficePager1->indexOf(ui->opReports);
        ui->AdvOfficePager1->setTabVisible(tab, true);
        ui->AdvOfficePager1->setCurrentIndex(tab);
    });
    // A double-click in the live grid is handed on to the search page.
    connect(liveMonitor->callsPage(), &LiveCallsPage::AdvGridCallsLogDblClickCell, search,
            &SearchPage::AdvGridCallsLogDblClickCell);

    auto *stats = new StatsPage(this);
    stats->setObjectName(QStringLiteral("StatsPage"));
    placePage(ui->opStatsReports, stats);
    stats->useFrameActions({ui->StatsReportsAction, ui->ExportExcelAction});
    connect(stats, &StatsPage::showRequested, this, [this] {
        const int tab = ui->AdvOfficePager1->indexOf(ui->opStatsReports);
        ui->AdvOfficePager1->setTabVisible(tab, true);
        ui->AdvOfficePager1->setCurrentIndex(tab);
    });

    // Does the same unhide-and-select as the search and stats handlers, for the remaining two
    // tabs.
    const auto bringForward = [this](QWidget *tab) {
        const int index = ui->AdvOfficePager1->indexOf(tab);
        ui->AdvOfficePager1->setTabVisible(index, true);
        ui->AdvOfficePager1->setCurrentIndex(index);
    };
    auto *traffic = new TrafficChartPage(this);
    traffic->setObjectName(QStringLiteral("TrafficChartPage"));
    placePage(ui->opChartReports, traffic);
    traffic->useFrameActions({ui->ChartReportsAction, ui->PrintChartAction});
    connect(traffic, &TrafficChartPage::showRequested, this, [this, bringForward] { bringForward(ui->opChartReports); });
    auto *survey = new SurveyPage(this);
    survey->setObjectName(QStringLiteral("SurveyPage"));
    placePage(ui->opSurveyReports, survey);
    survey->useFrameAction(ui->ReportSurveyAction);
    survey->setChartMenu(traffic->PopupMenuChart); // its commands act on the traffic chart
    connect(survey, &SurveyPage::showRequested, this, [this, bringForward] { bringForward(ui->opSurveyReports); });
    survey->setGridMenu(stats->popupMenu()); // the result grids' menu: export, grouping
    // The export handler picks its grid from the tab in front, so one action serves every report
    // page.
    connect(ui->ExportExcelAction, &QAction::triggered, this, &TMainFrm::ExportExcelActionExecute);
}

// The grid of the report page in front: the search result, the statistics
// table or the survey table (found by name: the traffic page owns it).
void TMainFrm::ExportExcelActionExecute()
{
    // Mode stays 0 when the front tab is not a report tab, for example the calls list, and nothing
    // is exported.
    QWidget *shown = ui->AdvOfficePager1->currentWidget();
    const QAbstractItemView *grid = nullptr;
    int mode = 0;
    if (shown == ui->opReports) {
        grid = shown->findChild<SearchPage *>()->grid();
        mode = GridExport::SearchGrid;
    } else if (shown == ui->opStatsReports) {
        grid = shown->findChild<StatsPage *>()->grid();
        mode = GridExport::StatsGrid;
    } else if (shown == ui->opSurveyReports) {
        grid = shown->findChild<QAbstractItemView *>(QStringLiteral("AdvGridReportSurvey"));
        mode = GridExport::SurveyGrid;
    }
    if (mode != 0)
        ExportGridToExcel(grid ? grid->model() : nullptr, mode);
}

// ---- showing ---------------------------------------------------------------

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show, raised by the window system such as a restore from the taskbar, skips
    // FormShow; a show from code, such as ShowApp after HideApp, runs it again.
    if (!event->spontaneous())
        FormShow();
}

void TMainFrm::FormShow()
{
    BusyCursor();
    // The short date format is set on every show.
    FormatSettings.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    if (m_arguments.size() < 2)
        ExitWithPrompt = true;
    SetKeyboardLayout(1);
    m_panels[5]->setText(UserPanelPrefix + (CurUser ? CurUser->FLName : QString()));
    m_panels[6]->setText(SysParams ? SysParams->AppVersion : QString());
    setWindowTitle(WindowTitle);
    ApplyUserPermissions();
    // If FirstShowing throws, the cursor is restored and the error goes on to the application
    // handler; when it throws before m_startApp is set, the next show runs it again.
    if (!m_startApp) {
        try {
            FirstShowing();
        } catch (...) {
            NormalCursor();
            throw;
        }
    }
    NormalCursor();
}

void TMainFrm::FirstShowing()
{
    // 0 when no user is signed in; also passed to the live page's first fill.
    const int pid = CurUser ? CurUser->Pid : 0;
    if (SysParams)
        SysParams->Logging(pid, ProgramWindowCode, SignInAction, QString());

    if (SysParams)
        m_panels[1]->setText(SysParams->CurDate);
    ShowOfficeInfo();
    // HideApp hides the window only while this icon is visible.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();

    // The list and today's counters are read off the interface thread: the
    // window stands at once and they follow, where reading thousands of calls
    // first would hold back its first paint.
    const QDateTime now = Clock::now();
    if (m_livePage)
        m_livePage->LoadFirstCallsList(now.addSecs(-FirstFillHours * 3600), now, pid);

    // Set before the timers start; a later show does not repeat the sign-in or the fill.
    m_startApp = true;
    if (m_livePage)
        m_livePage->StartTimers();
    UpdateServiceState();

    // The printouts take the office logo from this file. Without a private
    // folder there is nowhere safe to put it.
    if (SysParams && !TempPath.isEmpty()) {
        // TempPath is joined with no separator added: for a TempPath ending in a slash and office
        // code 7 the file is that folder's LogoOffice7.jpg.
        LogoFileName = TempPath + QStringLiteral("LogoOffice") + QString::number(SysParams->OfficeCode) + QStringLiteral(".jpg");
        SysParams->SaveLogo(LogoFileName);
    }
}

// ---- closing ---------------------------------------------------------------

void TMainFrm::closeEvent(QCloseEvent *event)
{
    event->ignore(); // an error inside the exit flow keeps the program running
    if (FormClose()) {
        event->accept();
        // Emitted only after the event is accepted, so a cancelled exit leaves the loop running.
        emit terminateRequested();
    }
}

bool TMainFrm::FormClose()
{
    // Without the prompt the close is accepted at once, with no sign-out entry and no keyboard
    // layout change.
    if (!ExitWithPrompt)
        return true;
    ShowMsg(ExitQuestionText, MsgOkCancel, IconQuestion);
    // Any answer but OK (1) cancels the close.
    if (DlgResult != 1)
        return false;
    // Notifications are hidden before the password question, and stay hidden if it is refused.
    if (m_livePage)
        m_livePage->HideCallNotify();
    if (ReadRegBool(QStringLiteral("EnterPassInExit"))) {
        // The login window is created on first need and reused.
        if (!LoginFrm)
            LoginFrm = new TLoginFrm;
        // Any result other than 1 cancels the exit.
        if (LoginFrm->ConfirmExit() != 1)
            return false;
    }
    if (SysParams)
        SysParams->Logging(CurUser ? CurUser->Pid : 0, ProgramWindowCode, SignOutAction, QString());
    // Layout 2 on exit, where FormShow sets layout 1.
    SetKeyboardLayout(2);
    return true;
}

// ---- error handler ---------------------------------------------------------

void TMainFrm::AppException(std::exception_ptr error)
{
    // Restored first, because an error can arrive in the middle of a busy step.
    NormalCursor();
    try {
        showException(error);
    } catch (const DbError &) {
        try {
            ShowMsg(DatabaseErrorText, MsgOkOnly, IconStop);
        } catch (...) {
        }
    } catch (...) {
        // Nothing more can be shown (out of resources, or the box itself failed).
    }
}

// The standard error box, its text shown as given: an error's text is never markup.
static void errorBox(QWidget *parent, const QString &text)
{
    // Modal: exec returns only when the box is closed.
    QMessageBox box(QMessageBox::Critical, AppTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TMainFrm::showException(std::exception_ptr error)
{
    try {
        // Rethrown so that the catch clauses can dispatch on the error's type.
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Connection) {
            // A connection error with any state other than 08001 gets the network notice; 08001
            // gets the longer failure text.
            if (e.sqlState() != CannotConnectState) {
                ShowMsg(NetworkErrorText, MsgOkOnly, IconStop);
                return;
            }
            try {
                ShowMsg(ConnectionFailureText, MsgOkOnly, IconStop);
            } catch (...) {
                // Showing the long text failed in any way: the short text is tried and the program
                // asked to end.
                ShowMsg(ConnectionFailureShortText, MsgOkOnly, IconStop);
                emit terminateRequested();
            }
            return;
        }
        // A DbError of any other kind shows its own message.
        errorBox(this, e.message());
    } catch (const std::bad_alloc &) {
        // Passed on to AppException, which shows nothing for it.
        throw;
    } catch (const std::exception &e) {
        errorBox(this, QString::fromUtf8(e.what()));
    } catch (...) {
        errorBox(this, QStringLiteral("Unexpected error"));
    }
}

// ---- theme and rights ------------------------------------------------------

void TMainFrm::ShowOfficeInfo()
{
    // Without SysParams the labels keep their old text.
    if (!SysParams)
        return;
    ui->LbOfficeName->setText(SysParams->OfficeName);
    ui->LbOfficeAddress->setText(SysParams->OfficeAddress);
    ui->LbOfficeTel->setText(SysParams->OfficeTel);
}

void TMainFrm::ApplyTheme(int n)
{
    const TTMSStyle style = StyleForTheme(n);
    // The image module is optional; the form style is applied either way.
    if (ImageModule)
        ImageModule->SetAppTheme(n);
    AdvFormStyler1.SetStyle(style);
}

void TMainFrm::ApplyUserPermissions()
{
    // Without a user every gate uses a default-constructed TFacility.
    const TFacility rights = CurUser ? CurUser->UserUtils : TFacility();
    // Bit mask: Both (3) sets visibility and enabled state; Visible or Enabled alone touch one.
    enum Sets { Visible = 1, Enabled = 2, Both = 3 };
    const auto gate = [](std::initializer_list<QAction *> actions, int sets, bool value) {
        for (QAction *a : actions) {
            if (sets & Visible)
                a->setVisible(value);
            if (sets & Enabled)
                a->setEnabled(value);
        }
    };
    // Deleting log entries needs both delete rights.
    gate({ui->DeleteLogAction}, Both, rights.TirvantaSys.pDelete && rights.SystemManagement.pDelete);
    gate({ui->PrintReportAction, ui->PrintChartAction}, Both, rights.Reports.pPrint);
    gate({ui->ExportExcelAction}, Both, rights.Reports.pWrite);
    // The invoice commands stay visible and are only enabled or disabled.
    gate({ui->InvoiceInternalAction, ui->InvoiceExternalAction}, Enabled, rights.Reports.pPrint);
    gate({ui->ReportSurveyAction}, Both, rights.ReportSurvey.pRead);
    // The host gates its own commands by each row's right.
    m_windows->applyRights(rights);

    TNavBar *bar = ui->AdvNavBar1;
    // Panels are looked up by the names given in buildNavBar; the users and entry-data panels are
    // not gated here.
    bar->setPanelShown(bar->panel(QStringLiteral("NavBarBaseData")), rights.AddressBook.pRead || rights.BaseTables.pRead);
    bar->setPanelShown(bar->panel(QStringLiteral("NavBarReports")), rights.Reports.pRead);
    bar->setPanelShown(bar->panel(QStringLiteral("NavBarSettings")),
                       rights.SystemManagement.pModify || rights.SystemManagement.pWrite);
}

// ---- capture service -------------------------------------------------------

void TMainFrm::setServiceRegistered(bool registered)
{
    // Exactly one of install and uninstall is visible at a time.
    ui->InstallServiceAction->setVisible(!registered);
    ui->UnInstallServiceAction->setVisible(registered);
}

void TMainFrm::UpdateServiceState()
{
    // The state is queried anew on each call, so the commands follow the service's real state.
    const bool running = IsServiceRunning(QString(), ServiceName);
    ui->EndAction->setEnabled(running);
    ui->StartAction->setEnabled(!running);
    m_panels[3]->setText(running ? ServiceRunningText : ServiceStoppedText);
}

namespace {

// Runs one service step with the busy cursor; a failure is logged and told.
bool serviceStep(const std::function<ServiceSetup::Outcome()> &step, const QString &failedText)
{
    // The busy cursor covers only the step; the failure notice is shown with the normal cursor.
    BusyCursor();
    const ServiceSetup::Outcome outcome = step();
    NormalCursor();
    if (outcome.ok)
        return true;
    // The detailed error goes to the log; the user sees only failedText.
    qWarning("capture service: %s", qPrintable(outcome.error));
    ShowMsg(failedText, MsgOkOnly, IconError);
    return false;
}

} // namespace

void TMainFrm::InstallService()
{
    // The service program lives beside this program, wherever it was started from.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(ServiceProgram);
    const bool ok = serviceStep(
        [&] {
            // A missing or non-executable file fails without calling install, and the logged error
            // names the path.
            if (!QFileInfo(program).isExecutable())
                return ServiceSetup::Outcome{false, program + QStringLiteral(": no such program")};
            return ServiceSetup::install(ServiceName, ServiceDisplayName, program);
        },
        InstallFailedText);
    if (!ok)
        return;
    // The status is stored and the commands switched only after a successful install.
    WriteServiceRegString(ServiceStatusName, ServiceInstalled);
    setServiceRegistered(true);
}

void TMainFrm::UnInstallService()
{
    if (!serviceStep([] { return ServiceSetup::remove(ServiceName); }, RemoveFailedText))
        return;
    WriteServiceRegString(ServiceStatusName, ServiceUnInstalled);
    setServiceRegistered(false);
}

void TMainFrm::StartService()
{
    // Both commands are disabled during the step so it cannot be started twice.
    ui->StartAction->setEnabled(false);
    ui->EndAction->setEnabled(false);
    serviceStep([] { return ServiceSetup::start(ServiceName); }, StartFailedText);
    // Runs whether or not the step succeeded, re-enabling the commands by the service's real
    // state.
    UpdateServiceState();
}

void TMainFrm::EndService()
{
    ui->StartAction->setEnabled(false);
    ui->EndAction->setEnabled(false);
    serviceStep([] { return ServiceSetup::stop(ServiceName); }, StopFailedText);
    UpdateServiceState();
}

// ---- help and web site -----------------------------------------------------

void TMainFrm::Help()
{
    const QString file = QDir(AppDir).filePath(HelpFileName);
    // A missing help file does nothing and shows no message.
    if (QFileInfo::exists(file))
        Opener::open(QUrl::fromLocalFile(file));
}

void TMainFrm::ViewSite()
{
    BusyCursor();
    Opener::open(QUrl(WebSiteAddress));
    NormalCursor();
}

// ---- frame -----------------------------------------------------------------

QString TMainFrm::panelText(int index) const
{
    // The index is not checked; it must be between 0 and StatusPanels - 1.
    return m_panels[index]->text();
}

TNavBar *TMainFrm::navBar() const
{
    return ui->AdvNavBar1;
}

void TMainFrm::buildStatusBar()
{
    // Examples: panel 0 is fixed at 120; panel 4 has at most 285 and no minimum; panel 7 has at
    // least 75, no maximum, and stretch 1.
    for (int i = 0; i < StatusPanels; ++i) {
        auto *label = new QLabel(ui->MainStatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setTextFormat(Qt::PlainText); // the user's name is stored text, never markup
        label->setAlignment(Panels[i].alignment);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        // The unused panel gives way on a narrow screen and the hint panel
        // takes what is left, so that a hint can be read.
        if (i != UnusedPanel)
            label->setMinimumWidth(Panels[i].width);
        if (i != StatusPanels - 1)
            label->setMaximumWidth(Panels[i].width);
        ui->MainStatusBar->addWidget(label, i == StatusPanels - 1 ? 1 : 0);
        m_panels[i] = label;
    }
    // Until UpdateServiceState runs in FirstShowing, the panel reports the service as stopped.
    m_panels[3]->setText(ServiceStoppedText);
    m_clock = new QTimer(this);
    // Ticks once a second; the direct call fills the panels without waiting for the first tick.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TMainFrm::tickClock);
    m_clock->start();
    tickClock();
}

void TMainFrm::tickClock()
{
    const QDateTime now = Clock::now();
    // Panel 0 shows the time and panel 2 the workstation date; panel 1, the server date, is set
    // only in FirstShowing.
    m_panels[0]->setText(now.toString(QStringLiteral("HH:mm:ss")));
    m_panels[2]->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
}

void TMainFrm::setCommandIcons()
{
    // Without the image module the actions keep the icons from the form, and this runs only from
    // the constructor.
    if (!ImageModule)
        return;
    for (const auto &[name, index] : CommandIcons) {
        QAction *a = findChild<QAction *>(QLatin1String(name));
        if (!a)
            continue;
        // Menus take the small picture, the navigation bar the large one.
        a->setIcon(ImageModule->CommandIcon(index));
    }
}

void TMainFrm::buildNavBar()
{
    TNavBar *bar = ui->AdvNavBar1;
    // ApplyUserPermissions finds the settings, reports and base-data panels by these names.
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
    // The entry-data panel is open at start.
    bar->setActivePanel(entry);
}

void TMainFrm::buildTray()
{
    // The tray menu offers show and terminate, the second going through close().
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("AdvPopupMenu1"));
    m_trayMenu->addAction(ui->ShowAppAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(ui->TerminateAction);
    // Uses the window icon set in the constructor before buildTray runs.
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(AppTitle);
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
        // Consumed here, so QMainWindow's own handling does not put the tip into the status bar's
        // message area over the panels.
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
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
    // A minimised or hidden window comes back maximised, whatever its size before.
    if (isMinimized() || !isVisible())
        showMaximized();
    raise();
    activateWindow();
}
