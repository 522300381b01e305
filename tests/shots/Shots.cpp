/*
 * Helpers shared by the scenes. freshProgram must run before office, since office writes into the
 * SysParams that freshProgram creates. check turns a false condition into Failed, which ends the
 * scene, and save, exposed and office report through it; waitFor and exposed block while letting
 * events run, and pdfPages hands the drawing to an outside program.
 */
#include "Shots.h"

#include "Clock.h"
#include "General.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "TestMain.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace Shots {

// Throws before touching any global state when there is no database.
void freshProgram(const QString &scene)
{
    if (!TestDb::available())
        throw Failed(QStringLiteral("no database: run scripts/db start and eval \"$(scripts/db env)\" first"));
    ProgramFixture::resetGlobals();
    Clock::reset();
    TestDb::create(QStringLiteral("shots_") + scene);
    SysParams = new TSysParams;
    CreateCurrentUser();
}

void office()
{
    SysParams->OfficeName = QStringLiteral("شرکت نمونه");
    QImage logo(120, 90, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    // QImage::save picks the format from the ".jpg" suffix.
    LogoFileName = TestEnvironment::root() + QStringLiteral("/LogoOffice1.jpg");
    check(logo.save(LogoFileName), QStringLiteral("the office logo was not written"));
}

void check(bool ok, const QString &why)
{
    if (!ok)
        throw Failed(why);
}

// Polls every 10 ms; done is tested before the deadline, so with ms of 0 one passing test still
// returns true.
bool waitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

void exposed(QWidget *window)
{
    check(QTest::qWaitForWindowExposed(window), window->metaObject()->className() + QStringLiteral(" not shown"));
}

bool grabTo(QWidget *window, const QString &dir, const QString &file)
{
    return window->grab().save(dir + u'/' + file);
}

void save(QWidget *window, const QString &dir, const QString &file)
{
    check(grabTo(window, dir, file), file + QStringLiteral(" not saved"));
}

void pdfPages(const QString &pdf, const QString &prefix, int dpi)
{
    const int exit = QProcess::execute(QStringLiteral("pdftoppm"),
                                       {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    // QProcess::execute gives -2 when pdftoppm cannot start and -1 when it crashes; both fail
    // here.
    check(exit == 0, QStringLiteral("pdftoppm could not turn %1 into pictures").arg(pdf));
}

} // namespace Shots
