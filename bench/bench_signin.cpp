// From the server's yes to the main window on the screen: a user who sees
// every extension signs in (the check of the password, as the login window
// runs it), then the main window, built beforehand as the program builds it
// while the login window waits, is shown maximised; timed to its first paint
// handed to the screen, and on to its live list filled (the calls of the last
// 24 hours); the clock runs through what the login window does after the
// yes (the system parameters loaded). The first sign-in of the process, with
// its cold caches and new connections, is given apart from the warm median.
// Beside it in turns, a bare Qt dialog of the same size shown to its first
// paint.
//
//   scripts/db start; eval "$(scripts/db env)"
//   QT_QPA_PLATFORM=offscreen build/bench/bench_signin [--calls 2000] [--runs 11]
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_signin

#include "BenchDb.h"
#include "TestMain.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "calls/LiveCallsModel.h"
#include "calls/LiveCallsPage.h"
#include "shell/MainUnit.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString Password = QStringLiteral("Bench#2024");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Calls `done` once the window's first paint has been handed to the screen
// (the queued call comes after the flush of that paint), as the program's
// start-up marks it.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window) : QObject(window) { window->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { painted = true; }, Qt::QueuedConnection);
        }
        return false;
    }
};

double sinceMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    int calls = 2000, runs = 11;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--calls")
            calls = args[++i].toInt();
        else if (args[i] == u"--runs")
            runs = args[++i].toInt();
    }
    TestEnvironment::isolate();
    QTemporaryDir units;
    qputenv("TIRVANTA_SYSTEMD_UNIT_DIR", units.path().toUtf8());
    TestDb::create(QStringLiteral("bench_signin"));
    ImageModule = new TImageModule;
    ProgramFixture::addUser(QStringLiteral("clerk"), Password, QStringLiteral("مریم"), QStringLiteral("کاظمی"));
    // The last 24 hours of an office: 150 extensions, 16 trunks, every call type.
    TestDb::seed(QStringLiteral("office150"));
    TestDb::exec(QStringLiteral(R"SQL(
        INSERT INTO extensionpermissions (pid, extensionid)
            SELECT p.pid, e.extensionid FROM personnel p, extension e WHERE p.userid = 'clerk';
        INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration, cost, command)
            SELECT localtimestamp(0) - g * (interval '86000 seconds' / %1), g % 3, 200 + g % 150,
                   CASE WHEN g % 3 = 2 THEN 0 ELSE g % 16 END,
                   CASE WHEN g % 3 = 2 THEN (200 + g * 7 % 150)::text ELSE '0912' || lpad((g * 7919 % 10000000)::text, 7, '0') END,
                   g % 900, CASE WHEN g % 3 = 1 THEN (g % 900) * 37.5 ELSE 0 END, CASE WHEN g % 11 = 0 THEN 'NA' ELSE '' END
            FROM generate_series(1, %1) g;
        ANALYZE;
    )SQL").arg(calls));

    std::vector<double> check, shown, listed, bare;
    std::vector<double> loaded;
    double coldParams = 0;
    double coldCheck = 0, coldShown = 0, coldListed = 0, coldBare = 0;
    int rows = 0;
    for (int run = 0; run <= runs; ++run) {
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        CurUser = new TUsers;
        auto *frm = new TMainFrm; // built while the login window waits
        const QRect screen = frm->screen() ? frm->screen()->availableGeometry() : QRect(0, 0, 1280, 800);

        QElapsedTimer t;
        t.start();
        if (CurUser->Validate(QStringLiteral("clerk"), Password, true) != 1) {
            std::fprintf(stderr, "the sign-in was refused\n");
            return 1;
        }
        const double yes = sinceMs(t);
        t.restart();
        // What the login window does after the server's yes, before it closes.
        SysParams->Load();
        const double params = sinceMs(t);
        auto *paint = new FirstPaint(frm);
        frm->setGeometry(screen);
        frm->showMaximized();
        bench::runUntil([&] { return paint->painted; });
        const double main = sinceMs(t);
        LiveCallsModel *model = frm->findChild<LiveCallsPage *>()->model();
        bench::runUntil([&] { return model->callCount() > 0; });
        const double list = sinceMs(t);
        rows = model->callCount();
        frm->ExitWithPrompt = false;
        delete frm;

        QDialog dialog;
        auto *dialogPaint = new FirstPaint(&dialog);
        t.restart();
        dialog.setGeometry(screen);
        dialog.show();
        bench::runUntil([&] { return dialogPaint->painted; });
        const double twin = sinceMs(t);
        if (run == 0) { // the first sign-in of the process: cold caches, new connections
            coldCheck = yes;
            coldParams = params;
            coldShown = main;
            coldListed = list;
            coldBare = twin;
        } else {
            check.push_back(yes);
            loaded.push_back(params);
            shown.push_back(main);
            listed.push_back(list);
            bare.push_back(twin);
        }
    }
    std::printf("sign-in, a user who sees every extension, %d calls in the live list; the first sign-in of the process (cold),\n"
                "then the median of %d more (warm):\n", rows, runs);
    std::printf("| step | cold | warm |\n|---|---:|---:|\n");
    std::printf("| password check (the server's yes) | %.1f ms | %.1f ms |\n", coldCheck, median(check));
    std::printf("| of which the system parameters loaded | %.1f ms | %.1f ms |\n", coldParams, median(loaded));
    std::printf("| yes to the main window painted (parameters loaded, window shown) | %.1f ms | %.1f ms |\n", coldShown, median(shown));
    std::printf("| yes to the live list filled | %.1f ms | %.1f ms |\n", coldListed, median(listed));
    std::printf("| bare Qt dialog of that size, to its paint | %.1f ms | %.1f ms |\n", coldBare, median(bare));
    return 0;
}
