// The live call page, the received-data page and the new-call notices, on a
// real database, with the main window's parts stood in by a harness.
#include "TestMain.h"
#include "calls/LiveCallsModel.h"
#include "calls/LiveCallsPage.h"
#include "calls/LiveMonitor.h"
#include "shell/MainUnit.h"
#include "Notifier.h"
#include "calls/ReceivedDataPage.h"
#include "StoredProc.h"
#include "SystemVersion.h"
#include "ReplyDropper.h"
#include "TestDb.h"
#include "Timer.h"
#include "Clock.h"
#include "shared/CallRows.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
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

// Runs one refresh as the timer would and waits for it to end (the timer is
// switched on again at its end).
bool refresh(Harness &h)
{
    h.monitor->LoadTimerTimer();
    if (h.load()->isEnabled())
        return false; // must be off while its refresh runs
    return QTest::qWaitFor([&] { return h.load()->isEnabled(); });
}

QTableView *grid(Harness &h)
{
    return h.monitor->callsPage()->findChild<QTableView *>(u"AdvGridCallsLog"_qs);
}

QListWidget *lines(Harness &h)
{
    return h.monitor->logsPage()->findChild<QListWidget *>(u"lbDeviceData"_qs);
}

QLabel *staleNotice(Harness &h)
{
    return h.monitor->callsPage()->findChild<QLabel *>(u"LbCallsStale"_qs);
}

QString cell(Harness &h, int row, int column)
{
    return grid(h)->model()->index(row, column).data().toString();
}

// The call ids of the grid, top to bottom (the hidden last column).
QList<int> gridIds(Harness &h)
{
    QList<int> ids;
    const auto *model = static_cast<LiveCallsModel *>(grid(h)->model());
    for (int r = 0; r < model->callCount(); ++r)
        ids << cell(h, r, LiveCallsModel::ColId).toInt();
    return ids;
}

QStringList counters(Harness &h)
{
    QStringList texts;
    for (const QLabel &label : h.counters)
        texts << label.text();
    return texts;
}

const QDateTime Today(QDate(2024, 8, 2), QTime(15, 0)); // Persian 1403/05/12

// Every cell of the grid, top to bottom, with the icon of each row.
QStringList gridCells(const QAbstractItemModel &model)
{
    QStringList cells;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.index(r, c).data().toString();
        row << model.index(r, CallRows::ColCallTypeIcon).data(LiveCallsModel::ImageIndexRole).toString();
        cells << row.join(u'|');
    }
    return cells;
}

// The grid as a full read of today's list would fill it now.
QStringList fullRead(int pid)
{
    const QDateTime now = Clock::now();
    LiveCallsModel model;
    model.load(*TCalls().GetAll(QDateTime(now.date(), QTime(0, 0)), now, pid));
    return gridCells(model);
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
            CREATE FUNCTION "SP_Test_SignName"() RETURNS TABLE ("DialedNumber" text, "DialedName" text)
            LANGUAGE sql AS $$ VALUES ('44', '=1+2') $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_SignName"() TO tirvanta_app;
            CREATE FUNCTION "SP_Test_OddCalls"() RETURNS TABLE ("Number" text)
            LANGUAGE sql AS $$ VALUES ('1') $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_ThreeCalls"(), "SP_Test_OddCalls"() TO tirvanta_app;
            CREATE FUNCTION "SP_Test_NotACallList"() RETURNS TABLE ("X" integer) LANGUAGE sql AS $$ VALUES (1) $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_NotACallList"() TO tirvanta_app;

            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid)
                VALUES (1, 'فروش', 201, 1), (2, 'انبار', 202, 1), (3, 'مدیریت', 203, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 5, '02144001122', 1);
            -- person 7 sees extension 201, person 8 all three, person 9 none
            INSERT INTO personnel (pid, userid, passwordhash) VALUES (7, 'u7', '-'), (8, 'u8', '-'), (9, 'u9', '-');
            INSERT INTO extensionpermissions (extensionid, pid) VALUES (1, 7), (1, 8), (2, 8), (3, 8);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
                (1, '2024-08-02 09:00', 201, '09121234567', 3725, 1234.5, 5, 0, ''),
                (2, '2024-08-02 09:10', 201, '02188776655', 59, 1234.4, 5, 1, ''),
                (3, '2024-08-02 09:20', 202, '203', 0, 0, 0, 2, ''),
                (4, '2024-08-02 09:30', 203, '09350001111', 90000, 999999.5, 5, 1, ''),
                (5, '2024-08-02 09:40', 201, '02122223333', 0, 0.5, 5, 1, 'NA'),
                (6, '2024-08-02 09:50', 202, '02155556666', 86400, 2.4999, 5, 0, ''),
                (8, '2024-08-02 10:00', 203, '02177778888', 0, 0, 5, 0, 'NA'),
                (9, '2024-08-01 22:00', 201, '02111112222', 10, 1, 5, 0, '');
            INSERT INTO callslog (logdate, calllog) VALUES
                ('2024-08-01 23:59', 'yesterday'),
                ('2024-08-02 09:00:01', '08/02/24 09:00 201 05 09121234567      01:02:05'),
                ('2024-08-02 09:10:01', '08/02/24 09:10 201 05 02188776655      00:00:59'),
                ('2024-08-02 09:20:01', '08/02/24 09:20 202    203              00:00:00');
        )SQL"_qs);
    }

    void init() { Clock::setFixed(Today); }

    void cleanup()
    {
        SystemVersion::setReported({});
        LiveMonitor::StaleAfterMs = 30000;
        Clock::reset();
        ConnStr[0] = TestDb::appConnectionString();
    }

    // The main window holds both pages in its tabs and switches the notices
    // off through its own command.
    void wiredIntoMainWindow()
    {
        TMainFrm frm;
        QVERIFY(frm.findChild<QWidget *>(u"opCallsList"_qs)->findChild<QTableView *>(u"AdvGridCallsLog"_qs));
        QVERIFY(frm.findChild<QWidget *>(u"opLogs"_qs)->findChild<QListWidget *>(u"lbDeviceData"_qs));
        QVERIFY(frm.findChild<QObject *>(u"VELMORANotificationCenter"_qs));
        auto *check = frm.findChild<Timer *>(u"TimerCheck"_qs);
        QVERIFY(check && frm.findChild<Timer *>(u"LoadTimer"_qs));
        frm.findChild<QAction *>(u"ShowCallNotifyAction"_qs)->trigger();
        QVERIFY(check->isArmed());
        frm.findChild<QAction *>(u"HideCallNotifyAction"_qs)->trigger();
        QCOMPARE(check->interval(), 0);
        QVERIFY(!check->isArmed());
    }

    // Each call's duration, cost and icon as the grid shows them.
    void gridFormats_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<int>("image");
        QTest::newRow("incoming, 3725 s, half up") << 1 << "01:02:05" << "1,235" << 55;
        QTest::newRow("outgoing, below half") << 2 << "00:00:59" << "1,234" << 56;
        QTest::newRow("internal, nothing") << 3 << "00:00:00" << "0" << 59;
        QTest::newRow("over a day wraps, new digit group") << 4 << "01:00:00" << "1,000,000" << 56;
        QTest::newRow("outgoing NA: handset") << 5 << "00:00:00" << "1" << 57;
        QTest::newRow("one day exactly, just below half") << 6 << "00:00:00" << "2" << 55;
        QTest::newRow("incoming NA: handset") << 8 << "00:00:00" << "0" << 57;
    }

    void gridFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, duration);
        QFETCH(QString, cost);
        QFETCH(int, image);
        Harness h;
        h.personId = 8;
        QVERIFY(refresh(h));
        const int row = gridIds(h).indexOf(id);
        QVERIFY(row >= 0);
        QCOMPARE(cell(h, row, CallRows::ColDuration), duration);
        QCOMPARE(cell(h, row, CallRows::ColCost), cost);
        QCOMPARE(grid(h)->model()->index(row, CallRows::ColCallTypeIcon).data(LiveCallsModel::ImageIndexRole).toInt(),
                 image);
    }

    // Every column of two calls, the row numbers, the hidden id and the order
    // (newest first, today only).
    void gridRows()
    {
        Harness h;
        h.personId = 8;
        QVERIFY(refresh(h));
        QCOMPARE(gridIds(h), (QList<int>{8, 6, 5, 4, 3, 2, 1}));
        QVERIFY(grid(h)->isColumnHidden(LiveCallsModel::ColId));
        QCOMPARE(grid(h)->model()->columnCount(), 14);
        const QStringList incoming = {u"7"_qs, u"1403/05/12"_qs, u"09:00:00"_qs, u"201"_qs, u"فروش"_qs, u"5"_qs,
                                      u"02144001122"_qs, u"09121234567"_qs, u""_qs, u"01:02:05"_qs, u"ورودی"_qs,
                                      u""_qs, u"1,235"_qs, u"1"_qs};
        const QStringList internal = {u"5"_qs, u"1403/05/12"_qs, u"09:20:00"_qs, u"202"_qs, u"انبار"_qs, u"0"_qs,
                                      u""_qs, u"203"_qs, u"مدیریت"_qs, u"00:00:00"_qs, u"داخلی"_qs,
                                      u""_qs, u"0"_qs, u"3"_qs};
        for (int c = 0; c < 14; ++c) {
            QCOMPARE(cell(h, 6, c), incoming[c]);
            QCOMPARE(cell(h, 4, c), internal[c]);
        }
        QCOMPARE(grid(h)->model()->index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // The server limits the list to the user's extensions; today's counters
    // count every call whoever looks.
    void perUserListAndCounters_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("one extension") << 7 << QList<int>{5, 2, 1};
        QTest::newRow("all three") << 8 << QList<int>{8, 6, 5, 4, 3, 2, 1};
        QTest::newRow("no grants") << 9 << QList<int>{};
    }

    void perUserListAndCounters()
    {
        QFETCH(int, pid);
        QFETCH(QList<int>, ids);
        Harness h;
        h.personId = pid;
        QVERIFY(refresh(h));
        QCOMPARE(gridIds(h), ids);
        // all, incoming, outgoing, internal, missed
        QCOMPARE(counters(h), (QStringList{u"7"_qs, u"3"_qs, u"3"_qs, u"1"_qs, u"1"_qs}));
    }

    // The main window's first list: the last 24 hours (yesterday evening's
    // call too) and today's counters, read on a worker, so the call returns
    // before anything is read; the first refresh then reads today's in full.
    void firstListReadOnWorker()
    {
        Harness h;
        h.personId = 8;
        h.monitor->LoadFirstCallsList(Today.addDays(-1), Today, 8);
        QCOMPARE(h.monitor->callsPage()->model()->callCount(), 0);
        QCOMPARE(h.counters[0].text(), QString());
        QTRY_COMPARE(gridIds(h), (QList<int>{8, 6, 5, 4, 3, 2, 1, 9}));
        QCOMPARE(counters(h), (QStringList{u"7"_qs, u"3"_qs, u"3"_qs, u"1"_qs, u"1"_qs}));
        QVERIFY(staleNotice(h)->isHidden());
        QVERIFY(refresh(h));
        QCOMPARE(gridIds(h), (QList<int>{8, 6, 5, 4, 3, 2, 1}));
    }

    void emptyDay()
    {
        Clock::setFixed(Today.addDays(1));
        Harness h;
        h.personId = 8;
        QVERIFY(refresh(h));
        QCOMPARE(grid(h)->model()->rowCount(), 1); // one blank row
        for (int c = 0; c < 14; ++c)
            QVERIFY(cell(h, 0, c).isEmpty());
        QCOMPARE(grid(h)->model()->index(0, CallRows::ColCallTypeIcon).data(LiveCallsModel::ImageIndexRole).toInt(), -1);
        QCOMPARE(counters(h), QStringList(5, u"0"_qs));
        QVERIFY(staleNotice(h)->isHidden());
    }

    // A refresh that cannot read the list keeps the refreshes going and says
    // that the page is not up to date, until a refresh works again.
    void failedRefreshSaysSoAndGoesOn()
    {
        Harness h;
        h.personId = 8;
        QVERIFY(refresh(h));
        QVERIFY(staleNotice(h)->isHidden());

        ConnStr[0] = ConnectionInfo::build(u"x"_qs, u"tirvanta_app"_qs, u"no_such_database"_qs, u"127.0.0.1"_qs);
        QVERIFY(refresh(h));
        QVERIFY(h.load()->isArmed());
        QVERIFY(!staleNotice(h)->isHidden());
        QVERIFY(staleNotice(h)->text().contains(u"15:00:00"_qs)); // the last refresh that worked
        QCOMPARE(grid(h)->model()->rowCount(), 1);
        // The counters keep what they last read, greyed and saying since when: not zero calls.
        QCOMPARE(counters(h), (QStringList{u"7"_qs, u"3"_qs, u"3"_qs, u"1"_qs, u"1"_qs}));
        for (const QLabel &counter : h.counters) {
            QVERIFY(!counter.isEnabled());
            QVERIFY(counter.toolTip().contains(u"15:00:00"_qs));
        }

        ConnStr[0] = TestDb::appConnectionString();
        QVERIFY(refresh(h));
        QVERIFY(staleNotice(h)->isHidden());
        QVERIFY(h.counters[0].isEnabled());
        QCOMPARE(gridIds(h).size(), 7);

        // A list of the wrong shape leaves the rows as they were.
        h.monitor->LoadCallsList(newCallsFrom(u"SP_Test_NotACallList"_qs));
        QCOMPARE(gridIds(h).size(), 7);
        QVERIFY(!staleNotice(h)->isHidden());
    }

    // The link goes silent (a relay that keeps TCP up and passes nothing
    // back): the page says it is not up to date while the refresh still
    // waits for its answer, not a time-out or more later; once the link
    // carries again, the held answer fills the page and the notice goes.
    void silentLinkIsToldWhileTheRefreshWaits()
    {
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        ConnStr[0] = relay.through(TestDb::appConnectionString());
        Harness h;
        h.personId = 8;
        QVERIFY(refresh(h));
        QVERIFY(staleNotice(h)->isHidden());

        LiveMonitor::StaleAfterMs = 1000;
        relay.withhold();
        h.monitor->LoadTimerTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!staleNotice(h)->isHidden(), 20000);
        QVERIFY(!h.load()->isEnabled()); // the refresh still waits
        QVERIFY(staleNotice(h)->text().contains(u"15:00:00"_qs));
        QVERIFY(!h.counters[0].isEnabled());
        QCOMPARE(gridIds(h).size(), 7); // what was read stays

        relay.resume();
        QTRY_VERIFY_WITH_TIMEOUT(h.load()->isEnabled(), 60000);
        QVERIFY(staleNotice(h)->isHidden());
        QVERIFY(h.counters[0].isEnabled());
    }

    // New calls arrive at the top: the call the user selected stays
    // selected, and the sideways scroll stays where the user left it.
    void selectionFollowsItsCall()
    {
        Harness h;
        h.personId = 8;
        QTableView *g = grid(h);
        h.pager.resize(420, 200); // small enough to scroll both ways
        h.pager.show();
        QVERIFY(refresh(h));
        const int row = gridIds(h).indexOf(4);
        g->setCurrentIndex(g->model()->index(row, CallRows::ColExtension)); // as a click does
        QVERIFY(g->horizontalScrollBar()->maximum() > 0);
        const int left = g->horizontalScrollBar()->maximum() / 2;
        g->horizontalScrollBar()->setValue(left);
        QVERIFY(g->verticalScrollBar()->maximum() > 0);
        const int top = g->verticalScrollBar()->maximum();
        g->verticalScrollBar()->setValue(top);

        TestDb::exec(uR"SQL(INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command)
                            VALUES (20, '2024-08-02 14:00', 201, '02100000020', 5, 1, 5, 1, ''),
                                   (21, '2024-08-02 14:01', 202, '02100000021', 5, 1, 5, 1, ''))SQL"_qs);
        const bool refreshed = refresh(h);
        TestDb::exec(u"DELETE FROM calls WHERE id IN (20, 21)"_qs);
        QVERIFY(refreshed);
        QCOMPARE(gridIds(h).indexOf(4), row + 2);
        QCOMPARE(cell(h, g->currentIndex().row(), LiveCallsModel::ColId), u"4"_qs);
        QCOMPARE(g->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(g->horizontalScrollBar()->value(), left);
        QCOMPARE(g->verticalScrollBar()->value(), top);
        // The row numbers are the grid's fixed column: not scrolled with the rest.
        QVERIFY(g->isColumnHidden(CallRows::ColRowNo));
        QVERIFY(g->verticalHeader()->isVisible());
        QCOMPARE(g->model()->headerData(row + 2, Qt::Vertical).toString(), QString::number(row + 3));
        QCOMPARE(g->findChild<QAbstractButton *>(u"RowNoCaption"_qs)->text(), u"ردیف"_qs);
    }

    // Between full reads the list grows by the calls after its newest one;
    // whatever happened meanwhile, it shows what a full read shows: new calls
    // (one stored late with an earlier time among them), a call taken away,
    // the person's grants changed, another person, a new day. A call changed
    // in place shows at the next full read, at the latest a minute on.
    void growingListEqualsFullReload_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("otherPid");
        QTest::newRow("sees every extension") << 10 << 11;
        QTest::newRow("sees one extension") << 11 << 10;
    }

    void growingListEqualsFullReload()
    {
        QFETCH(int, pid);
        QFETCH(int, otherPid);
        struct Tidy
        {
            ~Tidy()
            {
                TestDb::exec(u"DELETE FROM calls WHERE id BETWEEN 100 AND 199;"
                             "DELETE FROM extensionpermissions WHERE pid IN (10, 11); DELETE FROM personnel WHERE pid IN (10, 11)"_qs);
            }
        } tidy;
        TestDb::exec(uR"SQL(
            INSERT INTO personnel (pid, userid, passwordhash) VALUES (10, 'u10', '-'), (11, 'u11', '-');
            INSERT INTO extensionpermissions (extensionid, pid) VALUES (1, 10), (2, 10), (3, 10), (1, 11);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
                (100, '2024-08-19 23:59', 201, '02100000100', 5, 1, 5, 1, ''),
                (101, '2024-08-20 09:00', 201, '02100000101', 5, 1, 5, 0, ''),
                (102, '2024-08-20 09:10', 202, '02100000102', 65, 10, 5, 1, ''),
                (103, '2024-08-20 09:20', 201, '203', 7, 0, 0, 2, ''),
                (104, '2024-08-20 09:30', 203, '02100000104', 0, 0, 5, 0, 'NA'))SQL"_qs);
        QDateTime now(QDate(2024, 8, 20), QTime(10, 0));
        auto tick = [&](int seconds) {
            now = now.addSecs(seconds);
            Clock::setFixed(now);
        };
        tick(0);
        Harness h;
        h.personId = pid;
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));
        QVERIFY(gridIds(h).contains(101));

        TestDb::exec(uR"SQL(INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
            (105, '2024-08-20 09:45', 201, '02100000105', 3600, 2500, 5, 1, ''),
            (106, '2024-08-20 09:05', 201, '02100000106', 1, 1, 5, 0, ''),
            (107, '2024-08-20 09:50', 203, '201', 2, 0, 0, 2, ''),
            (108, '2024-08-20 09:30', 201, '02100000108', 0, 0, 5, 0, 'NA'))SQL"_qs);
        tick(4);
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));

        // Changed in place: the grown list does not look back ...
        TestDb::exec(u"UPDATE calls SET dialednumber = '02199999999' WHERE id = 105;"
                     "INSERT INTO calls (id, calldatetime, extension, dialednumber, calltype) VALUES (109, '2024-08-20 09:58', 201, '02100000109', 1)"_qs);
        tick(40);
        QVERIFY(refresh(h));
        QVERIFY(gridIds(h).contains(109));
        QCOMPARE(cell(h, gridIds(h).indexOf(105), CallRows::ColDialedNumber), u"02100000105"_qs);
        // ... until its next full read, a minute after the last.
        tick(20);
        QVERIFY(refresh(h));
        QCOMPARE(cell(h, gridIds(h).indexOf(105), CallRows::ColDialedNumber), u"02199999999"_qs);
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));

        TestDb::exec(u"DELETE FROM calls WHERE id = 101"_qs);
        tick(4);
        QVERIFY(refresh(h));
        QVERIFY(!gridIds(h).contains(101));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));

        TestDb::exec(u"DELETE FROM extensionpermissions WHERE pid = %1 AND extensionid = 1"_qs.arg(pid));
        tick(4);
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));
        TestDb::exec(u"INSERT INTO extensionpermissions (extensionid, pid) VALUES (1, %1)"_qs.arg(pid));
        tick(4);
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));

        h.personId = otherPid;
        tick(4);
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(otherPid));
        h.personId = pid;
        tick(4);
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));

        // A new day within the minute of a full read starts a list of its own.
        now = QDateTime(QDate(2024, 8, 20), QTime(23, 59, 50));
        tick(0);
        QVERIFY(refresh(h));
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));
        TestDb::exec(u"INSERT INTO calls (id, calldatetime, extension, dialednumber, calltype) VALUES (110, '2024-08-21 00:00:05', 201, '02100000110', 1)"_qs);
        tick(20);
        QVERIFY(refresh(h));
        QCOMPARE(gridIds(h), QList<int>{110});
        QCOMPARE(gridCells(*grid(h)->model()), fullRead(pid));
    }

    // Today's raw lines, left to right, the last one selected; showing the
    // page loads it at once, also while reading is stopped; any other page
    // resumes reading.
    void receivedData()
    {
        Harness h;
        QListWidget *list = lines(h);
        QCOMPARE(list->layoutDirection(), Qt::LeftToRight);
        h.monitor->StartTimers();
        h.pager.setCurrentWidget(h.opLogs);
        QTRY_COMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), u"08/02/24 09:00 201 05 09121234567      01:02:05"_qs);
        QCOMPARE(list->currentRow(), 2);

        h.monitor->StopReadDataAction()->trigger();
        QVERIFY(!h.load()->isEnabled());
        QVERIFY(h.monitor->StartReadDataAction()->isVisible() && !h.monitor->StopReadDataAction()->isVisible());

        TestDb::exec(u"INSERT INTO callslog (logdate, calllog) VALUES ('2024-08-02 14:00', 'new line')"_qs);
        h.pager.setCurrentWidget(h.opReports);
        QVERIFY(h.load()->isEnabled()); // resumed
        QVERIFY(!h.monitor->StartReadDataAction()->isVisible() && h.monitor->StopReadDataAction()->isVisible());
        h.monitor->StopReadDataAction()->trigger();
        h.pager.setCurrentWidget(h.opLogs);
        QTRY_COMPARE(list->count(), 4);
        QVERIFY(!h.load()->isEnabled()); // still stopped
        TestDb::exec(u"DELETE FROM callslog WHERE calllog = 'new line'"_qs);
    }

    void copyLine()
    {
        Harness h;
        h.pager.setCurrentWidget(h.opLogs);
        QListWidget *list = lines(h);
        QTRY_COMPARE(list->count(), 3);
        list->setCurrentRow(1);
        auto *copy = h.monitor->logsPage()->findChild<QAction *>(u"CopyMenuItem"_qs);
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), list->item(1)->text());

        // An empty list: nothing is copied, nothing breaks.
        Clock::setFixed(Today.addDays(1));
        h.pager.setCurrentWidget(h.opCallsList);
        h.pager.setCurrentWidget(h.opLogs);
        QTRY_COMPARE(list->count(), 0);
        QGuiApplication::clipboard()->setText(u"before"_qs);
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_qs);
    }

    // New incoming calls from the server's check: the first check only marks
    // where this workstation stands; then each new incoming call gives one
    // notice, in call order, and no call is told twice.
    void newCallsFromTheServer()
    {
        Harness h;
        auto check = [&] {
            h.monitor->TimerCheckTimer();
            return QTest::qWaitFor([&] { return h.check()->isEnabled(); });
        };
        QVERIFY(check());
        QVERIFY(h.notifier.notices.isEmpty());
        TestDb::exec(uR"SQL(
            INSERT INTO calls (id, calldatetime, extension, dialednumber, calltype) VALUES
                (101, '2024-09-01 10:00', 201, '09120000001', 0),
                (102, '2024-09-01 10:01', 202, '09120000002', 0),
                (103, '2024-09-01 10:02', 202, '02100000003', 1),
                (104, '2024-09-01 10:03', 203, '09120000004', 0);
        )SQL"_qs);
        QVERIFY(check());
        QCOMPARE(h.notifier.notices.size(), 3);
        const QStringList numbers = {u"09120000001"_qs, u"09120000002"_qs, u"09120000004"_qs};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(h.notifier.notices[i].title, u"VELMORA Tirvanta System"_qs);
            QCOMPARE(h.notifier.notices[i].body, u"تماس ورودی: "_qs + numbers[i]);
        }
        QVERIFY(check());
        QCOMPARE(h.notifier.notices.size(), 3);
        TestDb::exec(u"DELETE FROM calls WHERE id > 100"_qs);
    }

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

    // A caller named "=1+2" reads "=1+2" in the right-to-left notice, not
    // with its signs moved round: read from the notice as drawn, the name's
    // leftmost glyph is the "=" (two bars one over the other).
    void signNameKeepsItsOrder()
    {
        Harness h;
        SystemVersion::setReported({10, 0});
        h.monitor->setCheckQuery([] { return newCallsFrom(u"SP_Test_SignName"_qs); });
        h.monitor->TimerCheckTimer();
        QTRY_COMPARE(h.notifier.notices.size(), 1);
        QVERIFY(h.notifier.notices[0].body.contains(u"=1+2"_qs));

        // Right to left as in the program; no session bus here, so the notice
        // shows in a window of its own.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        auto leftToRight = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        DesktopNotifier screen;
        screen.showNotification(h.notifier.notices[0].title, h.notifier.notices[0].body);
        QTRY_VERIFY(!screen.popups().isEmpty());
        QWidget *popup = screen.popups().constLast();
        auto *text = popup->findChild<QLabel *>(u"NoticeBody"_qs);
        QVERIFY(text && text->isRightToLeft());
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            popup->grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + u"/NoticeSignName.png"_qs);
        // The name's line: the lower half of the body's two lines.
        const QRect area = text->geometry();
        const QImage shown = popup->grab(QRect(area.left(), area.center().y(), area.width(), area.height() / 2))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QRgb paper = shown.pixel(0, 0);
        const auto ink = [&](int x, int y) { return qAbs(qGray(shown.pixel(x, y)) - qGray(paper)) > 100; };
        const auto inkInColumn = [&](int x) {
            for (int y = 0; y < shown.height(); ++y)
                if (ink(x, y))
                    return true;
            return false;
        };
        int left = 0;
        while (left < shown.width() && !inkInColumn(left))
            ++left;
        int right = left;
        while (right < shown.width() && inkInColumn(right))
            ++right;
        QVERIFY(left < shown.width());
        // Rows of the leftmost glyph that hold ink, counted as separate runs.
        int runs = 0;
        bool inRun = false;
        for (int y = 0; y < shown.height(); ++y) {
            bool any = false;
            for (int x = left; x < right; ++x)
                any = any || ink(x, y);
            runs += any && !inRun;
            inRun = any;
        }
        QCOMPARE(runs, 2);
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

TIRVANTA_TEST_MAIN(TstLiveCalls)
#include "tst_livecalls.moc"
