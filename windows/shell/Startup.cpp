#include "Startup.h"

#include "General.h"
#include "MsgKinds.h"
#include "ImageModuleUnit.h"
#include "LoginUnit.h"
#include "MainUnit.h"
#include "SingleInstance.h"
#include "UnitEthernetAddress.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>

#include <functional>

const QString ApplicationTitle = QStringLiteral("VELMORA Tirvanta System");

namespace {

const QString AlreadyRunningText = QStringLiteral("نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا باز می باشد.");
const QString MainServerUnreachableText = QStringLiteral("امكان برقراری با سرویس دهنده اصلی میسر نمیباشد.");
const QString OneCopyGuardFailedText =
    QStringLiteral("جلوگیری از باز شدن همزمان نسخه دیگری از نرم افزار میسر نمیباشد:\n%1");

// Set by the start-up benchmark: the program ends as soon as the login window
// has painted once, as if it had been cancelled.
const char *const ExitAtLoginPaint = "TIRVANTA_EXIT_AT_LOGIN_PAINT";

void freeWindows()
{
    delete LoginFrm; // clears the global itself
    delete MainFrm;
}

int runMessageLoop()
{
    // The whole screen also where no window manager maximises it.
    if (QScreen *screen = MainFrm->screen())
        MainFrm->setGeometry(screen->availableGeometry());
    MainFrm->showMaximized();
    const int code = QApplication::exec();
    freeWindows();
    return code;
}

// Runs a piece of work once, right after the window's first paint has been
// handed to the screen (the queued call comes after the flush of that paint).
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> work) : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Dropped with the window when it goes first.
            QMetaObject::invokeMethod(this, [this] { m_work(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

// The login window, modally; true when someone signed in. The window shows
// first; `afterPaint` runs while it waits for the user.
bool signInThroughLoginWindow(const std::function<void()> &afterPaint)
{
    const bool created = !LoginFrm;
    if (created)
        LoginFrm = new TLoginFrm;
    if (created && qEnvironmentVariableIsSet(ExitAtLoginPaint))
        new AfterFirstPaint(LoginFrm, [] { LoginFrm->reject(); });
    else if (created)
        new AfterFirstPaint(LoginFrm, afterPaint);
    LoginFrm->exec();
    return DlgResult == 1;
}

// Sign-in from the command line: user id and the password in protected form.
// 1 signed in, 0 fall back to the login window, -1 the program ends.
int signInFromCommandLine(const QStringList &arguments)
{
    if (!SysParams)
        SysParams = new TSysParams;
    SysParams->CurrentMachine.IPAddr = GetLocalIPAddress();
    SysParams->CurrentMachine.EthernetAddress = GetEthernetAddress();
    if (SysParams->GetSysParams() == 3) {
        ShowMsg(MainServerUnreachableText, MsgOkOnly, IconError);
        return -1;
    }
    if (!CurUser)
        CurUser = new TUsers;
    const QString userId = arguments.at(0).toLower();
    const QString password = DecryptText(arguments.at(1));
    return CurUser->Validate(userId, password, true) == 1 ? 1 : 0;
}

} // namespace

int ProgramStartup(const QStringList &arguments)
{
    SingleInstance instance(ApplicationTitle);
    const bool anotherCopy = instance.anotherRunning();
    if (!ImageModule)
        ImageModule = new TImageModule;

    if (anotherCopy) {
        ShowMsg(AlreadyRunningText, MsgOkOnly, IconStop);
        instance.activateOther();
        return 0;
    }
    // The program ends when the main window says so, not when its last window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    // From here on this copy is the one that a later start finds.
    if (!instance.listen()) {
        if (instance.anotherRunning()) { // a copy started at the same moment answers first
            ShowMsg(AlreadyRunningText, MsgOkOnly, IconStop);
            instance.activateOther();
            return 0;
        }
        // This copy runs, but a later start will not find it: say so.
        ShowMsg(OneCopyGuardFailedText.arg(instance.errorString()), MsgOkOnly, IconError);
    }

    // The main window is built once the login window shows (or before a
    // command-line sign-in): the login window does not wait for it.
    auto buildMainWindow = [&arguments] {
        if (MainFrm)
            return;
        MainFrm = new TMainFrm(arguments);
        QObject::connect(MainFrm, &TMainFrm::terminateRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    // A later start brings this copy forward; until someone has signed in
    // that is the login window, never the main window behind it.
    bool signedIn = false;
    QObject::connect(&instance, &SingleInstance::showRequested, qApp, [&signedIn] {
        if (signedIn && MainFrm) {
            MainFrm->ShowApp();
        } else if (QWidget *login = QApplication::activeModalWidget()) {
            login->raise();
            login->activateWindow();
        }
    });
    auto run = [&signedIn] {
        signedIn = true;
        return runMessageLoop();
    };

    if (arguments.size() >= 2) {
        buildMainWindow();
        const int signedIn = signInFromCommandLine(arguments);
        if (signedIn < 0) {
            freeWindows();
            return 0;
        }
        if (signedIn == 1)
            return run(); // ExitWithPrompt stays off: closing asks nothing
        if (!signInThroughLoginWindow(buildMainWindow)) {
            freeWindows();
            return 0;
        }
        MainFrm->ExitWithPrompt = true;
        return run();
    }

    if (!signInThroughLoginWindow(buildMainWindow)) {
        freeWindows();
        return 0;
    }
    buildMainWindow(); // when the sign-in came before the login window's first paint
    return run();
}
