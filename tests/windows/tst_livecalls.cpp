// The live call page, the received-data page and the new-call notices, on a
// real database, with the main window's parts stood in by a harness.
#include "LiveCallsModel.h"
#include "LiveCallsPage.h"
#include "LiveMonitor.h"
#include "Notifier.h"
#include "ReceivedDataPage.h"
#include "StoredProc.h"
#include "SystemVersion.h"
#include "TestDb.h"
#include "Timer.h"
#include "UnitRelatedDBs.h"

#include <QAction>
#include <QLabel>
#include <QSemaphore>
#include <QTabWidget>
#include <QTest>

#include <atomic>

namespace {

struct Notice
{
    QString kind, title, body;
};

class FakeNotifier : public Notifier
{
public:
    QList<Notice> notices;
    bool fail = false;

    void showNotification(const QString &title, const QString &body) override { record(u"notification"_qs, title, body); }
    void showBalloon(const QString &title, const QString &body) override { record(u"balloon"_qs, title, body); }

private:
    void record(const QString &kind, const QString &title, const QString &body)
    {
        if (fail)
            throw std::runtime_error("no notification service");
        notices.append({kind, title, body});
    }
};

// The main window's parts that the live pages use.
struct Harness
{
    QTabWidget pager;
    QWidget *opCallsList = new QWidget;
    QWidget *opLogs = new QWidget;
    QWidget *opReports = new QWidget;
    QLabel counters[5];
    QAction show{u"show"_qs}, hide{u"hide"_qs};
    FakeNotifier notifier;
    int personId = 0;
    std::unique_ptr<LiveMonitor> monitor;

    Harness()
    {
        pager.addTab(opCallsList, u"calls"_qs);
        pager.addTab(opLogs, u"logs"_qs);
        pager.addTab(opReports, u"reports"_qs);
        hide.setVisible(false);
        hide.setEnabled(false);
        LiveMonitor::Parts parts;
        parts.pager = &pager;
        parts.opCallsList = opCallsList;
        parts.opLogs = opLogs;
        parts.LbCurrentDayCalls = &counters[0];
        parts.LbCurrentDayInCalls = &counters[1];
        parts.LbCurrentDayOutCalls = &counters[2];
        parts.LbCurrentDayInternalCalls = &counters[3];
        parts.LbCurrentDayMissCalls = &counters[4];
        parts.ShowCallNotifyAction = &show;
        parts.HideCallNotifyAction = &hide;
        monitor = std::make_unique<LiveMonitor>(parts, &notifier, [this] { return personId; });
    }
    Timer *load() const { return monitor->LoadTimer(); }
    Timer *check() const { return monitor->TimerCheck(); }
};

// New calls as the check query would return them, from a fixture procedure.
std::unique_ptr<StoredProc> newCallsFrom(const QString &procedure)
{
    auto sp = std::make_unique<StoredProc>(ConnStr[0]);
    sp->setProcName(procedure);
    sp->tryOpen();
    return sp;
}

} // namespace

Q_DECLARE_METATYPE(SystemVersion::Version)

class TstLiveCalls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(u"livecalls"_qs);
        TestDb::exec(uR"SQL(
            CREATE FUNCTION "SP_Test_ThreeCalls"() RETURNS TABLE ("DialedNumber" text, "DialedName" text)
            LANGUAGE sql AS $$ VALUES ('09121110000', 'علی رضایی'), ('02144556677', ''), ('44', NULL) $$;
            CREATE FUNCTION "SP_Test_OddCalls"() RETURNS TABLE ("Number" text)
            LANGUAGE sql AS $$ VALUES ('1') $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_ThreeCalls"(), "SP_Test_OddCalls"() TO tirvanta_app;
        )SQL"_qs);
    }

    void cleanup() { SystemVersion::setReported({}); }

    // One notice per new call, in row order, with its own text; the refresh
    // slows to 5 s and the check is armed again.
    void newCallsGiveOneNoticeEach_data()
    {
        QTest::addColumn<SystemVersion::Version>("version");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("notification centre") << SystemVersion::Version{10, 0} << "notification" << "VELMORA Tirvanta System";
        QTest::newRow("older system: balloon") << SystemVersion::Version{6, 3} << "balloon" << "تماس جدید";
    }

    void newCallsGiveOneNoticeEach()
    {
        QFETCH(SystemVersion::Version, version);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Harness h;
        SystemVersion::setReported(version);
        h.monitor->setCheckQuery([] { return newCallsFrom(u"SP_Test_ThreeCalls"_qs); });
        h.monitor->StartTimers();
        h.monitor->TimerCheckTimer();
        QVERIFY(!h.check()->isEnabled()); // off while its check runs
        QTRY_COMPARE(h.notifier.notices.size(), 3);
        const QStringList bodies = {u"تماس ورودی: 09121110000\r\nنام: علی رضایی"_qs, u"تماس ورودی: 02144556677"_qs,
                                    u"تماس ورودی: 44"_qs};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(h.notifier.notices[i].kind, kind);
            QCOMPARE(h.notifier.notices[i].title, title);
            QCOMPARE(h.notifier.notices[i].body, bodies[i]);
        }
        QVERIFY(h.check()->isArmed());
        QCOMPARE(h.check()->interval(), LiveMonitor::CheckInterval);
        QCOMPARE(h.load()->interval(), LiveMonitor::RefreshIntervalAfterCalls);
    }

    // A failed query is no new calls: no notice, the refresh keeps its pace
    // and the check is armed again as it was.
    void failedCheckIsQuiet()
    {
        Harness h;
        h.monitor->setCheckQuery([] { return newCallsFrom(u"SP_No_Such_Procedure"_qs); });
        h.monitor->StartTimers();
        h.monitor->TimerCheckTimer();
        QTRY_VERIFY(h.check()->isEnabled());
        QVERIFY(h.notifier.notices.isEmpty());
        QCOMPARE(h.check()->interval(), LiveMonitor::CheckInterval);
        QCOMPARE(h.load()->interval(), LiveMonitor::RefreshInterval);
    }

    // An error inside the hand-over slows the check to every 10 seconds until
    // the notices are switched off and on again.
    void handOverErrorSlowsTheCheck_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("notifierFails");
        QTest::newRow("notifier fails") << "SP_Test_ThreeCalls" << true;
        QTest::newRow("rows without the number") << "SP_Test_OddCalls" << false;
    }

    void handOverErrorSlowsTheCheck()
    {
        QFETCH(QString, procedure);
        QFETCH(bool, notifierFails);
        Harness h;
        h.notifier.fail = notifierFails;
        h.monitor->setCheckQuery([procedure] { return newCallsFrom(procedure); });
        h.monitor->StartTimers();
        h.monitor->TimerCheckTimer();
        QTRY_VERIFY(h.check()->isEnabled());
        QCOMPARE(h.check()->interval(), LiveMonitor::CheckIntervalAfterError);
        QVERIFY(h.check()->isArmed());

        h.show.trigger(); // still shown: the notices were never switched off by hand
        QCOMPARE(h.check()->interval(), LiveMonitor::CheckInterval);
        QVERIFY(!h.show.isVisible() && !h.show.isEnabled());
        QVERIFY(h.hide.isVisible() && h.hide.isEnabled());
    }

    // Switching the notices off while a check runs: the hand-over still shows
    // what it found and switches the timer on, but at interval 0 it never fires.
    void switchOffWhileCheckRuns()
    {
        Harness h;
        QSemaphore release;
        std::atomic<int> checks{0};
        h.monitor->setCheckQuery([&] {
            ++checks;
            release.acquire();
            return newCallsFrom(u"SP_Test_ThreeCalls"_qs);
        });
        h.monitor->StartTimers();
        h.show.trigger();
        h.monitor->TimerCheckTimer();
        h.hide.trigger();
        QVERIFY(h.show.isVisible() && !h.hide.isVisible());
        release.release();
        QTRY_COMPARE(h.notifier.notices.size(), 3);
        QTRY_COMPARE(TWorkerThread::instances(), 0);
        QVERIFY(h.check()->isEnabled());
        QCOMPARE(h.check()->interval(), 0);
        QVERIFY(!h.check()->isArmed());
        QTest::qWait(50);
        QCOMPARE(checks.load(), 1);
    }

    // Closing while a check is still waiting on the server: the close does not
    // wait for it for long, and its rows, when they come, reach no one.
    void closeWhileCheckRuns()
    {
        QSemaphore release;
        {
            Harness h;
            h.monitor->setCheckQuery([&] {
                release.acquire();
                return newCallsFrom(u"SP_Test_ThreeCalls"_qs);
            });
            h.monitor->TimerCheckTimer();
            QCOMPARE(TWorkerThread::instances(), 1);
        } // the monitor and the notifier are freed here
        release.release();
        QTRY_COMPARE(TWorkerThread::instances(), 0);
    }
};

QTEST_MAIN(TstLiveCalls)
#include "tst_livecalls.moc"
