// The import's batching against the real server, without a window: a row the
// server refuses in a later batch is counted as failed, and a batch whose
// reply was lost (and the server could not be asked) is asked about before
// the next run sends anything: it never goes in twice, and while the server
// cannot tell, its rows are held back.
#include "TestMain.h"
#include "AddressBookImporter.h"
#include "General.h"
#include "ReplyDropper.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <thread>

namespace {

constexpr int Rows = 600;
constexpr int IdBase = 1000; // ids apart from places, so that one is never taken for the other

QVector<TAddressBookImporter::Row> sheetRows(int refusedAt = -1)
{
    QVector<TAddressBookImporter::Row> rows;
    for (int r = 0; r < Rows; ++r)
        rows.push_back({IdBase + r, {r == refusedAt ? QStringLiteral("refused") : QStringLiteral("n%1").arg(r),
                                     QStringLiteral("نام خانوادگی")}});
    return rows;
}

QVector<int> ids(int from, int to)
{
    QVector<int> out;
    for (int r = from; r < to; ++r)
        out << IdBase + r;
    return out;
}

QVector<int> sorted(QVector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

void connectRights(bool on)
{
    TestDb::exec(QStringLiteral("%1 CONNECT ON DATABASE \"%2\" %3 tirvanta_app")
                     .arg(on ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"), TestDb::name(),
                          on ? QStringLiteral("TO") : QStringLiteral("FROM")));
}

// The server can be reached but cannot say what became of a batch.
void askingRights(bool on)
{
    TestDb::exec(QStringLiteral("%1 EXECUTE ON FUNCTION \"SP_AddressBook_ImportResult\"(text, integer) %2 tirvanta_app")
                     .arg(on ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"),
                          on ? QStringLiteral("TO") : QStringLiteral("FROM")));
}

int stored(const QString &where = QStringLiteral("true"))
{
    return TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook WHERE %1").arg(where)).toInt();
}

} // namespace

class TstAddressBookImporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void initTestCase() { TestDb::create(QStringLiteral("addressbookimporter")); }

    void init()
    {
        connectRights(true);
        askingRights(true);
        StoredProc::releaseIdleConnections();
        TestDb::exec(QStringLiteral("TRUNCATE addressbook CASCADE"));
    }

    void refusedRowOfALaterBatchIsNotAdded()
    {
        // The table refuses one row that the program finds well formed.
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION public.refuse_marked() RETURNS trigger LANGUAGE plpgsql AS $$
            BEGIN
                IF NEW.firstname = 'refused' THEN RAISE EXCEPTION 'refused'; END IF;
                RETURN NEW;
            END $$;
            CREATE TRIGGER refuse_marked BEFORE INSERT ON addressbook FOR EACH ROW EXECUTE FUNCTION public.refuse_marked();
        )SQL"));
        TAddressBookImporter importer(7, 1);
        QVector<int> progress;
        importer.progress = [&](int done, int total) {
            QCOMPARE(total, Rows);
            progress << done;
        };
        const auto report = importer.Run(sheetRows(400));
        TestDb::exec(QStringLiteral("DROP TRIGGER refuse_marked ON addressbook; DROP FUNCTION public.refuse_marked()"));

        QCOMPARE(report.failed, 1);
        QCOMPARE(sorted(report.added), ids(0, 400) + ids(401, Rows));
        QVERIFY(!report.cut);
        QVERIFY(report.unknown.isEmpty());
        QCOMPARE(progress, (QVector<int>{250, 500}));
        QCOMPARE(stored(), Rows - 1);
        QCOMPARE(stored(QStringLiteral("firstname = 'refused'")), 0);
    }

    // The reply to the second batch is lost and the server cannot be asked
    // within the wait: that batch is left unknown. At the next run the
    // server is asked first; when it tells, the batch counts as added and is
    // not sent again; while it cannot, its rows are held back and the others go.
    void batchLeftUnknownIsAskedFirst_data()
    {
        QTest::addColumn<bool>("serverTells");
        QTest::newRow("server tells") << true;
        QTest::newRow("server cannot tell") << false;
    }
    void batchLeftUnknownIsAskedFirst()
    {
        QFETCH(bool, serverTells);
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        const QString direct = ConnStr[0];
        ConnStr[0] = relay.through(direct);
        TAddressBookImporter importer(7, 0);
        importer.serverWaitMs = 0;
        importer.progress = [&](int done, int) {
            if (done == 250) { // the next batch goes in, its reply is lost, and no new session is let in
                relay.drop();
                connectRights(false);
            }
        };
        const QVector<TAddressBookImporter::Row> rows = sheetRows();
        const auto first = importer.Run(rows);
        QCOMPARE(relay.dropped(), 1);
        QVERIFY(first.cut);
        QCOMPARE(sorted(first.added), ids(0, 250));
        QCOMPARE(first.unknown, ids(250, 500));
        QCOMPARE(importer.unknownRows(), ids(250, 500));
        QCOMPARE(stored(), 500); // the lost batch did go in

        connectRights(true);
        if (!serverTells)
            askingRights(false);
        importer.progress = {};
        const auto second = importer.Run(rows.mid(250)); // what the window keeps
        ConnStr[0] = direct;
        askingRights(true);

        QVERIFY(!second.cut);
        QCOMPARE(second.failed, 0);
        QCOMPARE(stored(), Rows);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(DISTINCT firstname) FROM addressbook")).toInt(), Rows);
        if (serverTells) {
            QCOMPARE(sorted(second.added), ids(250, Rows));
            QVERIFY(second.unknown.isEmpty());
        } else {
            QCOMPARE(sorted(second.added), ids(500, Rows));
            QCOMPARE(second.unknown, ids(250, 500));
        }
    }

    // Asked about while its batch still runs (its connection broke, its
    // server process has not noticed), the server waits for the batch rather
    // than answer that it never went in, which would send it again.
    void batchStillRunningIsWaitedFor()
    {
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION public.slow_insert() RETURNS trigger LANGUAGE plpgsql AS $$
            BEGIN
                PERFORM pg_sleep(1.5);
                RETURN NEW;
            END $$;
            CREATE TRIGGER slow_insert BEFORE INSERT ON addressbook FOR EACH ROW EXECUTE FUNCTION public.slow_insert();
        )SQL"));
        TAddressBookImport import(7, 0);
        TAddressBook entry;
        entry.FirstName = QStringLiteral("slow");
        std::thread sender([&] { import.Send({entry}); });
        QElapsedTimer waited;
        waited.start();
        // The batch is under way once its insert sleeps.
        while (TestDb::scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = 'tirvanta_app' "
                                             "AND wait_event = 'PgSleep'"))
                   != u"1"
               && waited.elapsed() < 10000)
            QThread::msleep(20);
        const TAddressBookImport::Outcome outcome = import.Recall(1);
        sender.join();
        TestDb::exec(QStringLiteral("DROP TRIGGER slow_insert ON addressbook; DROP FUNCTION public.slow_insert()"));
        QCOMPARE(outcome.kind, TAddressBookImport::Outcome::Done);
        QCOMPARE(outcome.added, 1);
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstAddressBookImporter)
#include "tst_addressbookimporter.moc"
