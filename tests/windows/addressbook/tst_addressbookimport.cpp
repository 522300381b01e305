// The address-book import when the connection goes mid-way: the server stops
// between two batches (its sessions ended as a shutdown ends them, new ones
// refused) and comes back or stays away, or a batch's reply is lost after the
// server did the work. Each time the import stops at once, the message says
// what went in, the grid keeps what did not, and nothing goes in twice.
#include "TestMain.h"
#include "General.h"
#include "addressbook/ImportAddressBook.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "ReplyDropper.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "XlsxFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr int Rows = 1000;
constexpr int TooLongRow = 9; // its first name does not fit: an error of its own

// The server, as the program sees it, stops: every session of the program's
// login ends as a shutdown ends it, and no new one is let in.
void serverStops()
{
    TestDb::exec(QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM tirvanta_app").arg(TestDb::name()));
    TestDb::scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity "
                                  "WHERE usename = 'tirvanta_app' AND datname = current_database()"));
}

void serverBack()
{
    TestDb::exec(QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO tirvanta_app").arg(TestDb::name()));
}

// Runs `action` once, as soon as the window's progress reads `progress`:
// before the next batch goes.
class AtProgress : public QObject
{
public:
    AtProgress(TImportAddressBookFrm *window, const QString &progress, std::function<void()> action)
    {
        connect(window, &TImportAddressBookFrm::progressed, this, [this, progress, action](int done, int total) {
            if (!m_done && QStringLiteral("%1 / %2").arg(done).arg(total) == progress) {
                m_done = true;
                action();
            }
        });
    }

private:
    bool m_done = false;
};

QString name(int row)
{
    return QStringLiteral("n%1").arg(row + 1, 4, 10, QChar(u'0'));
}

int count(const QString &sql)
{
    return TestDb::scalar(sql).toInt();
}

// Confirms and waits for the import's report: the rows go on a worker.
void confirm(TImportAddressBookFrm &imp)
{
    imp.findChild<QPushButton *>(QStringLiteral("ConfirmBtn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!imp.importing(), 120000);
}

} // namespace

class TstAddressBookImport : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString sheet;
    int me = 0;

    QString message(int added, int rest, int unknown, bool logged) const
    {
        QString text = QStringLiteral("ارتباط با سرور قطع شد و ورود اطلاعات متوقف گردید.\n"
                                      "تعداد %1 ردیف ثبت گردید و %2 ردیف باقیمانده ثبت نشد.\n"
                                      "تعداد 1 خطا در ثبت اطلاعات.")
                           .arg(added)
                           .arg(rest);
        if (unknown)
            text += QStringLiteral("\n") + unknownLine(unknown);
        text += QStringLiteral("\nردیف‌های ثبت‌نشده در جدول مانده‌اند.");
        text += logged ? QStringLiteral("\nرویداد در گزارش ثبت گردید.")
                       : QStringLiteral("\nرویداد در گزارش ثبت نشد: سرور در دسترس نیست.");
        return text;
    }

    static QString unknownLine(int rows)
    {
        return QStringLiteral("معلوم نیست %1 ردیف علامت‌خورده ثبت شده است یا نه؛ "
                              "تایید بعدی پیش از هر ارسالی وضعیت آنها را از سرور می‌پرسد و آنها دوباره ثبت نمی‌شوند.")
            .arg(rows);
    }

    QStringList gridNames(QTableWidget *g) const
    {
        QStringList names;
        for (int r = 0; r < g->rowCount(); ++r)
            names << (g->item(r, 0) ? g->item(r, 0)->text() : QString());
        return names;
    }

private Q_SLOTS:

    void initTestCase()
    {
        TestDb::create(QStringLiteral("addressbookimport"));
        SysParams = new TSysParams;
        CreateCurrentUser();
        me = ProgramFixture::addUser(QStringLiteral("importer"), QStringLiteral("Pass@1234"), QStringLiteral("سارا"),
                                     QStringLiteral("نیکو"), false);
        CurUser->Pid = me;

        QList<QStringList> rows{TImportAddressBookFrm::ImportHeaders()};
        for (int r = 0; r < Rows; ++r)
            rows << QStringList{r == TooLongRow ? QString(31, u'x') : name(r), QStringLiteral("نام خانوادگی"),
                                QStringLiteral("0912%1").arg(r, 7, 10, QChar(u'0'))};
        sheet = tmp.filePath(QStringLiteral("contacts.xlsx"));
        QVERIFY(XlsxFixture::writeXlsx(sheet, XlsxFixture::sheet(XlsxFixture::rowsOf(rows))));
    }

    void init()
    {
        serverBack();
        StoredProc::releaseIdleConnections();
        TestDb::exec(QStringLiteral("TRUNCATE addressbook CASCADE"));
        TImportAddressBookFrm::ServerWaitMs = 20000;
        DlgResult = 0;
    }

    // Stopped after two batches, back while the window waits: what went in
    // is said and logged, the grid keeps the rest, and confirming again adds
    // just that.
    void serverStopsAndComesBack()
    {
        TImportAddressBookFrm imp;
        imp.ContactType = 1;
        imp.show();
        QVERIFY(imp.LoadFile(sheet));
        const int logs = ProgramFixture::logEntries(me, 220, 3);
        // Back once the window says it waits for the server: a fixed delay
        // would run out before the next send on a slow machine.
        QLabel *note = imp.findChild<QLabel *>(QStringLiteral("Panel0"));
        QTimer back;
        connect(&back, &QTimer::timeout, &back, [&] {
            if (note->text().contains(QStringLiteral("در انتظار سرور"))) {
                back.stop();
                serverBack();
            }
        });
        AtProgress stop(&imp, QStringLiteral("500 / 1000"), [&] {
            serverStops();
            back.start(20);
        });
        ModalScript script;
        script.add(script.okAfterShot(QStringLiteral("ImportCutShort")));
        confirm(imp);

        QCOMPARE(script.messageTexts(), QStringList{message(499, 500, 0, true)});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), 499);
        QCOMPARE(ProgramFixture::logEntries(me, 220, 3), logs + 1);
        QVERIFY(imp.isVisible());
        QStringList rest{QString(31, u'x')};
        for (int r = 500; r < Rows; ++r)
            rest << name(r);
        QCOMPARE(gridNames(imp.grid()), rest);
        QCOMPARE(imp.findChild<QLabel *>(QStringLiteral("Panel0"))->text(), QStringLiteral("تعداد: 501"));
        QVERIFY(imp.findChild<QPushButton *>(QStringLiteral("ConfirmBtn"))->isEnabled());

        ModalScript again;
        again.add(again.ok());
        confirm(imp);
        QCOMPARE(again.messageTexts(), QStringList{QStringLiteral("اطلاعات ثبت گردید. تعداد 1 خطا در ثبت اطلاعات.")});
        QVERIFY(!imp.isVisible());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), Rows - 1);
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT firstname) FROM addressbook WHERE firstname ~ '^n[0-9]{4}$'")),
                 Rows - 1);
        QCOMPARE(ProgramFixture::logEntries(me, 220, 3), logs + 2);
    }

    // The server stays away: the batch that found no connection was never
    // sent and waits in the grid with the rest; the message says the log
    // could not be written, and it was not.
    void serverStaysAway()
    {
        TImportAddressBookFrm::ServerWaitMs = 1500;
        TImportAddressBookFrm imp;
        imp.ContactType = 0;
        imp.show();
        QVERIFY(imp.LoadFile(sheet));
        const int logs = ProgramFixture::logEntries(me, 220, 3);
        AtProgress stop(&imp, QStringLiteral("250 / 1000"), [] { serverStops(); });
        ModalScript script;
        script.add(script.ok());
        confirm(imp);
        serverBack();

        QCOMPARE(script.messageTexts(), QStringList{message(249, 750, 0, false)});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook WHERE contacttype = 0")), 249);
        QCOMPARE(ProgramFixture::logEntries(me, 220, 3), logs);
        QCOMPARE(imp.grid()->rowCount(), Rows - 249);
        QCOMPARE(gridNames(imp.grid()).mid(0, 2), (QStringList{QString(31, u'x'), name(250)}));

        // Closed without going on, the address book still reloads what went in.
        DlgResult = 0;
        imp.close();
        QCOMPARE(DlgResult, 1);
    }

    // The server carried out a batch but its reply was lost: the batch is
    // not sent again. When the server answers, it is asked and the batch
    // counts as added; while it does not, the batch is reported as unknown
    // and stays in the grid.
    void lostReplyIsAskedAbout_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("server answers") << true;
        QTest::newRow("server stays away") << false;
    }
    void lostReplyIsAskedAbout()
    {
        QFETCH(bool, answers);
        TImportAddressBookFrm::ServerWaitMs = 1500;
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        const QString direct = ConnStr[0];
        ConnStr[0] = relay.through(direct);
        TImportAddressBookFrm imp;
        imp.ContactType = 1;
        imp.show();
        QVERIFY(imp.LoadFile(sheet));
        const int logs = ProgramFixture::logEntries(me, 220, 3);
        AtProgress drop(&imp, QStringLiteral("250 / 1000"), [&] {
            relay.drop();
            if (!answers) // no new session; the one in use carries the next batch
                TestDb::exec(QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM tirvanta_app").arg(TestDb::name()));
        });
        ModalScript script;
        script.add(script.ok());
        confirm(imp);
        ConnStr[0] = direct;
        serverBack();

        QCOMPARE(relay.dropped(), 1);
        QCOMPARE(script.messageTexts(), QStringList{answers ? message(499, 500, 0, true) : message(249, 500, 250, false)});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), 499); // the batch did go in
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT firstname) FROM addressbook")), 499);
        QCOMPARE(ProgramFixture::logEntries(me, 220, 3), logs + (answers ? 1 : 0));
        QCOMPARE(imp.grid()->rowCount(), answers ? Rows - 499 : Rows - 249);
        QCOMPARE(gridNames(imp.grid()).mid(0, 2), (QStringList{QString(31, u'x'), name(answers ? 500 : 250)}));
    }

    // A batch left unknown is marked in the grid and held back. The next
    // confirm asks the server first: the rows that went in leave the grid
    // and are not stored twice; while the server cannot say (it may not be
    // asked), they stay marked and unsent and the others go.
    void batchLeftUnknownIsNotStoredTwice_data()
    {
        QTest::addColumn<bool>("serverTells");
        QTest::newRow("server tells") << true;
        QTest::newRow("server cannot tell") << false;
    }
    void batchLeftUnknownIsNotStoredTwice()
    {
        QFETCH(bool, serverTells);
        TImportAddressBookFrm::ServerWaitMs = 0;
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        const QString direct = ConnStr[0];
        ConnStr[0] = relay.through(direct);
        TImportAddressBookFrm imp;
        imp.ContactType = 1;
        imp.resize(1280, 800);
        imp.show();
        QVERIFY(imp.LoadFile(sheet));
        AtProgress drop(&imp, QStringLiteral("250 / 1000"), [&] {
            relay.drop();
            TestDb::exec(QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM tirvanta_app").arg(TestDb::name()));
        });
        ModalScript script;
        script.add(script.okAfterShot(QStringLiteral("ImportUnknownBatch")));
        confirm(imp);
        ConnStr[0] = direct;
        serverBack();
        QCOMPARE(script.messageTexts(), QStringList{message(249, 500, 250, false)});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), 499); // the lost batch went in

        // The grid: the refused row, the 250 rows in doubt (marked), the 500 never sent.
        QTableWidget *g = imp.grid();
        QCOMPARE(g->rowCount(), Rows - 249);
        const QString tip = QStringLiteral("معلوم نیست این ردیف ثبت شده است یا نه؛ تا سرور پاسخ ندهد فرستاده نمی‌شود.");
        for (int r : {0, 1, 250, 251}) {
            const bool inDoubt = r == 1 || r == 250;
            QCOMPARE(imp.rowMarked(r), inDoubt);
            QCOMPARE(g->item(r, 2)->toolTip(), inDoubt ? tip : QString());
            QCOMPARE(g->item(r, 2)->background().style() != Qt::NoBrush, inDoubt);
        }
        const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            g->scrollToTop();
            QTest::qWait(300);
            imp.grab().save(dir + QStringLiteral("/ImportMarkedRows.png"));
        }

        if (!serverTells)
            TestDb::exec(QStringLiteral(
                "REVOKE EXECUTE ON FUNCTION \"SP_AddressBook_ImportResult\"(text, integer) FROM tirvanta_app"));
        ModalScript again;
        again.add(again.ok());
        confirm(imp);
        TestDb::exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"SP_AddressBook_ImportResult\"(text, integer) TO tirvanta_app"));

        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), Rows - 1);
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT firstname) FROM addressbook")), Rows - 1);
        const QString stored = QStringLiteral("اطلاعات ثبت گردید. تعداد 1 خطا در ثبت اطلاعات.");
        if (serverTells) {
            QCOMPARE(again.messageTexts(), QStringList{stored});
            QVERIFY(!imp.isVisible());
        } else {
            QCOMPARE(again.messageTexts(),
                     QStringList{stored + QStringLiteral("\n") + unknownLine(250)
                                 + QStringLiteral("\nردیف‌های ثبت‌نشده در جدول مانده‌اند.")});
            QVERIFY(imp.isVisible());
            QStringList left{QString(31, u'x')};
            for (int r = 250; r < 500; ++r)
                left << name(r);
            QCOMPARE(gridNames(g), left);
            QVERIFY(imp.rowMarked(250) && !imp.rowMarked(0));
        }
    }

    // The link goes silent while a batch is on its way: the sends run on a
    // worker, so the program goes on answering (here: the timer that brings
    // the link back) while the window says it is busy and refuses to close.
    // Every row then goes in, and the success carries the information icon.
    void silentLinkLeavesTheProgramAnswering()
    {
        QList<QStringList> rows{TImportAddressBookFrm::ImportHeaders()};
        for (int r = 0; r < 600; ++r)
            rows << QStringList{name(r), QStringLiteral("نام خانوادگی")};
        const QString clean = tmp.filePath(QStringLiteral("clean.xlsx"));
        QVERIFY(XlsxFixture::writeXlsx(clean, XlsxFixture::sheet(XlsxFixture::rowsOf(rows))));
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        const QString direct = ConnStr[0];
        ConnStr[0] = relay.through(direct);
        TImportAddressBookFrm imp;
        imp.ContactType = 1;
        imp.show();
        QVERIFY(imp.LoadFile(clean));
        QLabel *busy = imp.findChild<QLabel *>(QStringLiteral("Panel1"));
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(20);
        bool shot = false;
        connect(&ticker, &QTimer::timeout, [&] {
            // A second of the program answering while the batch waits.
            if (++ticks == 50) {
                QCOMPARE(busy->text(), TImportAddressBookFrm::BusyText);
                QVERIFY(!imp.findChild<QPushButton *>(QStringLiteral("ConfirmBtn"))->isEnabled());
                imp.reject();
                QVERIFY(imp.isVisible());
                const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
                if (!dir.isEmpty())
                    shot = imp.grab().save(dir + QStringLiteral("/ImportBusy.png"));
                relay.resume();
            }
        });
        AtProgress silence(&imp, QStringLiteral("250 / 600"), [&] {
            relay.withhold();
            ticker.start();
        });
        ModalScript script;
        script.add(script.ok());
        confirm(imp);
        ConnStr[0] = direct;
        QVERIFY(ticks >= 50);
        Q_UNUSED(shot);
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("اطلاعات با موفقیت ثبت گردید.")});
        QCOMPARE(script.messages[0].icon, 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), 600);
        QVERIFY(!imp.isVisible());
    }

    // A workbook of some tens of kilobytes whose one shared string of 50
    // million characters fills 2,000 first names: it is read with the texts
    // cut, the columns keep a readable width, and every row is refused as
    // too long rather than stored cut.
    void hugeSharedStringIsReadCut()
    {
        QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Firstname</t></is></c></row>";
        for (int r = 2; r <= 2001; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
                    + "\" t=\"s\"><v>1</v></c><c r=\"B" + QByteArray::number(r) + "\" t=\"s\"><v>0</v></c></row>";
        const QString path = tmp.filePath(QStringLiteral("huge.xlsx"));
        QVERIFY(XlsxFixture::writeXlsxShared(path, XlsxFixture::sheet(rows), {QStringLiteral("نام خانوادگی")},
                                             QByteArray(1000, 'a'), 50'000));
        TImportAddressBookFrm imp;
        imp.ContactType = 1;
        imp.show();
        QVERIFY(imp.LoadFile(path));
        QTableWidget *g = imp.grid();
        QCOMPARE(g->rowCount(), 2000);
        QCOMPARE(g->item(1999, 0)->text(), QString(1024, u'a'));
        QVERIFY(g->columnWidth(0) <= 405);

        ModalScript script;
        script.add(script.ok());
        confirm(imp);
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("اطلاعات ثبت گردید. تعداد 2000 خطا در ثبت اطلاعات.")});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addressbook")), 0);
    }

    // A LibreOffice .xls: its active sheet, formula results and empty text
    // cells reach the grid; an OpenDocument file is refused with the kinds
    // that are read.
    void libreOfficeFiles()
    {
        TImportAddressBookFrm imp;
        imp.resize(1280, 800);
        imp.show();
        QVERIFY(imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("lo-active-formulas.xls")));
        QCOMPARE(gridNames(imp.grid()), (QStringList{QStringLiteral("مریم"), QStringLiteral("علی")}));
        QCOMPARE(imp.grid()->item(0, 2)->text(), QStringLiteral("09121234567"));

        ModalScript script;
        script.add(script.okAfterShot(QStringLiteral("ImportOds")));
        QVERIFY(!imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("lo-contacts.ods")));
        QCOMPARE(script.messageTexts(),
                 QStringList{QStringLiteral("این نوع فایل خوانده نمی‌شود؛ تنها فایل‌های Excel با پسوند xls یا xlsx خوانده می‌شوند.")});
        QVERIFY(!imp.findChild<QPushButton *>(QStringLiteral("ConfirmBtn"))->isEnabled());

        QVERIFY(imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("lo-empty-text.xls")));
        QCOMPARE(gridNames(imp.grid()), (QStringList{QStringLiteral("سارا"), QString()}));
    }
};

TIRVANTA_TEST_MAIN(TstAddressBookImport)
#include "tst_addressbookimport.moc"
