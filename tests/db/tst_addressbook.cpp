// Address-book entries against the real server: the five procedures and their
// NULL rules, owner and kind kept by a change, the two lists, and the names
// that public entries give to outside numbers on the call rows.
#include "TestMain.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitAddressBook.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include <QTest>
#include <QThread>

namespace {

// Every field of an entry, in declared order, as one text.
QString dump(const TAddressBook &a)
{
    return QStringList{QString::number(a.Pid), a.FirstName, a.LastName, a.Email, a.Description,
                       QString::number(a.ContactType), a.HomeAddress, a.HomeTel, a.MobilePhone, a.CompanyName,
                       a.BusinessAddress, a.BusinessTel, a.BusinessFax, a.HomeTel2, a.HomeTel3, a.MobilePhone2,
                       a.MobilePhone3, a.BusinessTel2, a.BusinessTel3, a.BusinessTel4, a.BusinessTel5}
        .join(u'|');
}

TAddressBook full(int pid, unsigned short kind)
{
    TAddressBook a;
    a.Pid = pid;
    a.ContactType = kind;
    a.FirstName = QStringLiteral("علی");
    a.LastName = QStringLiteral("رضایی");
    a.Email = QStringLiteral("ali@example.com");
    a.Description = QStringLiteral("توضیح\nدو سطر");
    a.HomeAddress = QStringLiteral("تهران، خیابان یک");
    a.HomeTel = QStringLiteral("22001100");
    a.MobilePhone = QStringLiteral("09120000001");
    a.CompanyName = QStringLiteral("شرکت نمونه");
    a.BusinessAddress = QStringLiteral("تهران، خیابان دو");
    a.BusinessTel = QStringLiteral("88001100");
    a.BusinessFax = QStringLiteral("88001101");
    a.HomeTel2 = QStringLiteral("h2");
    a.HomeTel3 = QStringLiteral("h3");
    a.MobilePhone2 = QStringLiteral("m2");
    a.MobilePhone3 = QStringLiteral("m3");
    a.BusinessTel2 = QStringLiteral("b2");
    a.BusinessTel3 = QStringLiteral("b3");
    a.BusinessTel4 = QStringLiteral("b4");
    a.BusinessTel5 = QStringLiteral("b5");
    return a;
}

int add(int pid, unsigned short kind, const QString &first, const QString &last = {}, const QString &company = {})
{
    TAddressBook a;
    a.Pid = pid;
    a.ContactType = kind;
    a.FirstName = first;
    a.LastName = last;
    a.CompanyName = company;
    if (!a.Insert() || a.TblKey <= 0)
        qFatal("fixture: entry");
    return a.TblKey;
}

// One column of a list, top to bottom.
QString column(StoredProc &set, const char *name)
{
    QStringList values;
    const int c = set.fieldIndex(QString::fromLatin1(name));
    for (int r = 0; r < set.recordCount(); ++r)
        values << set.text(r, c);
    return values.join(u',');
}

// The name the search list gives to each call of the day, by call id.
QString namesOfDay()
{
    auto set = TCalls().GetBy(QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 5, 1), QTime(23, 59)), {});
    if (!set->isOpen())
        return QStringLiteral("error");
    QStringList names;
    for (int r = 0; r < set->recordCount(); ++r)
        names << set->text(r, set->fieldIndex(QStringLiteral("ID"))) + u'=' + set->text(r, set->fieldIndex(QStringLiteral("DialedName")));
    return names.join(u',');
}

void oneCall(const QString &number, int type = 1)
{
    TestDb::exec(QStringLiteral("TRUNCATE calls; INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber)"
                                " VALUES (1, '2024-05-01 10:00', %1, 101, %2, '%3')")
                     .arg(type).arg(type == 2 ? 0 : 5).arg(number));
}

QString nameOfTheCall()
{
    const QString all = namesOfDay();
    return all.startsWith(QStringLiteral("1=")) ? all.mid(2) : all;
}

} // namespace

class TstAddressBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void initTestCase()
    {
        TestDb::create(QStringLiteral("addressbook"));
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('مدیر', 101, 1), ('منشی', 102, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط', 5, '22334400', 1);
        )SQL"));
    }

    void init() { TestDb::exec(QStringLiteral("TRUNCATE addressbook CASCADE; TRUNCATE calls")); }

    void insertLoadUpdateDelete()
    {
        TAddressBook a = full(7, 0);
        QVERIFY(a.Insert());
        QVERIFY(a.TblKey > 0);

        TAddressBook b;
        b.TblKey = a.TblKey;
        QVERIFY(b.Load());
        QCOMPARE(dump(b), dump(a));
        QVERIFY(b.CreateDate.isValid());

        // A change by someone else, asking for another owner and kind, keeps both.
        b.Pid = 99;
        b.ContactType = 1;
        b.FirstName = QStringLiteral("رضا");
        b.BusinessTel5 = QString();
        QVERIFY(b.Update());
        TAddressBook c;
        c.TblKey = a.TblKey;
        QVERIFY(c.Load());
        QCOMPARE(c.Pid, 7);
        QCOMPARE(c.ContactType, 0);
        QCOMPARE(c.FirstName, QStringLiteral("رضا"));
        QCOMPARE(c.BusinessTel5, QString());
        QCOMPARE(c.LastName, a.LastName);
        QCOMPARE(c.CreateDate, b.CreateDate);

        QVERIFY(c.Delete());
        TAddressBook gone;
        gone.TblKey = a.TblKey;
        QVERIFY(gone.Load()); // no entry: NULL outputs, still true
        QCOMPARE(dump(gone), dump(TAddressBook()));
        QVERIFY(gone.CreateDate.isNull());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook")), QStringLiteral("0"));
    }

    void loadOfMissingKeyEmptiesEveryField()
    {
        TAddressBook a = full(3, 1);
        a.TblKey = 123456;
        QVERIFY(a.Load());
        QCOMPARE(dump(a), dump(TAddressBook()));
        QCOMPARE(a.TblKey, 123456);
    }

    // Over-long texts, a kind the table refuses, and an unreachable server
    // give false, store nothing and leave the fields as they were.
    void refusedWrites_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("first name of 31") << "first";
        QTest::newRow("fax of 31") << "fax";
        QTest::newRow("description of 501") << "description";
        QTest::newRow("kind 2") << "kind";
    }
    void refusedWrites()
    {
        QFETCH(QString, what);
        TAddressBook a = full(1, 1);
        if (what == u"first")
            a.FirstName = QString(31, u'ن');
        else if (what == u"fax")
            a.BusinessFax = QString(31, u'1');
        else if (what == u"description")
            a.Description = QString(501, u'x');
        else
            a.ContactType = 2;
        a.TblKey = -5;
        QVERIFY(!a.Insert());
        QCOMPARE(a.TblKey, -5);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook")), QStringLiteral("0"));
    }

    void updateOfOverLongTextChangesNothing()
    {
        TAddressBook a = full(1, 1);
        QVERIFY(a.Insert());
        a.FirstName = QStringLiteral("کوتاه");
        a.MobilePhone = QString(16, u'9');
        QVERIFY(!a.Update());
        TAddressBook b;
        b.TblKey = a.TblKey;
        QVERIFY(b.Load());
        QCOMPARE(b.FirstName, QStringLiteral("علی"));
    }

    void insertWithoutKeyIsStillTrue()
    {
        // A trigger that drops the row leaves the procedure without a key.
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION test_drop_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$;
            CREATE TRIGGER t_drop BEFORE INSERT ON addressbook FOR EACH ROW EXECUTE FUNCTION test_drop_row();
        )SQL"));
        TAddressBook a = full(1, 1);
        a.TblKey = 44;
        const bool ok = a.Insert();
        TestDb::exec(QStringLiteral("DROP TRIGGER t_drop ON addressbook; DROP FUNCTION test_drop_row()"));
        QVERIFY(ok);
        QCOMPARE(a.TblKey, 0);
    }

    // A batch keeps the outcome of one insert a row: a row the table refuses
    // stays out, the others go in, in order, every field where Insert puts it
    // and named on the call rows as one inserted by Insert would be.
    void importBatchKeepsEachRowsOutcome()
    {
        TAddressBookImport import(7, 1);
        TAddressBook first = full(0, 0), tooLong = full(0, 0), last = full(0, 0);
        first.FirstName = QStringLiteral("اول");
        first.BusinessTel = QStringLiteral("021-8854 1201");
        tooLong.FirstName = QString(31, u'ن'); // past Fits(), as a changed column size would be
        last.FirstName = QStringLiteral("آخر");
        QVERIFY(TAddressBookImport::Fits(first));
        QVERIFY(!TAddressBookImport::Fits(tooLong));
        const auto outcome = import.Send({first, tooLong, last});
        QCOMPARE(outcome.kind, TAddressBookImport::Outcome::Done);
        QCOMPARE(outcome.added, 2);
        QCOMPARE(outcome.failed, QVector<int>{1});
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT string_agg(firstname, ',' ORDER BY tblkey) FROM addressbook")),
                 QStringLiteral("اول,آخر"));

        TAddressBook stored;
        stored.TblKey = TestDb::scalar(QStringLiteral("SELECT min(tblkey) FROM addressbook")).toInt();
        QVERIFY(stored.Load());
        TAddressBook expected = first;
        expected.Pid = 7;
        expected.ContactType = 1;
        QCOMPARE(dump(stored), dump(expected));
        oneCall(QStringLiteral("02188541201"));
        QCOMPARE(nameOfTheCall(), QStringLiteral("اول رضایی"));

        // A kind the table refuses fails every row, and nothing goes in.
        TAddressBookImport wrongKind(7, 2);
        const auto refused = wrongKind.Send({first, last});
        QCOMPARE(refused.added, 0);
        QCOMPARE(refused.failed, (QVector<int>{0, 1}));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook")), QStringLiteral("2"));
    }

    // What became of a batch is asked, never found by sending it again; a
    // batch number already done cannot go in a second time.
    void importBatchRecalledNotResent()
    {
        TAddressBookImport import(7, 0);
        TAddressBook a = full(0, 0);
        QCOMPARE(import.Recall().kind, TAddressBookImport::Outcome::Refused); // nothing sent yet
        QCOMPARE(import.Send({a, a}).added, 2);
        const auto recalled = import.Recall();
        QCOMPARE(recalled.kind, TAddressBookImport::Outcome::Done);
        QCOMPARE(recalled.added, 2);
        QCOMPARE(recalled.failed, QVector<int>{});

        QString refusal;
        try {
            TestDb::exec(QStringLiteral("SELECT * FROM \"SP_AddressBook_Import\"('%1', 1, 7, 0, '[[\"again\"]]')")
                             .arg(import.key()));
        } catch (const std::runtime_error &e) {
            refusal = QString::fromUtf8(e.what());
        }
        QVERIFY2(refusal.contains(QStringLiteral("addressbook_import_pkey")), qPrintable(refusal));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook")), QStringLiteral("2"));

        // Another import's batch 1 is its own.
        TAddressBookImport other(7, 0);
        QCOMPARE(other.Recall().kind, TAddressBookImport::Outcome::Refused);
        QCOMPARE(other.Send({a}).added, 1);
    }

    void emptyEntryIsStored()
    {
        TAddressBook a;
        a.ContactType = 0;
        QVERIFY(a.Insert());
        QVERIFY(a.TblKey > 0);
    }

    // Public: every public entry whoever added it; personal: only the
    // person's own. Sorted by first name, last name, company, then key.
    void lists()
    {
        const int b = add(1, 1, QStringLiteral("بهرام"));
        const int a2 = add(2, 1, QStringLiteral("آرش"), QStringLiteral("کاظمی"));
        const int a1 = add(1, 1, QStringLiteral("آرش"), QStringLiteral("احمدی"));
        const int company = add(3, 1, {}, {}, QStringLiteral("پارس"));
        const int mine1 = add(1, 0, QStringLiteral("ژاله"));
        const int mine2 = add(1, 0, QStringLiteral("پری"));
        add(2, 0, QStringLiteral("دیگری"));

        TAddressBook book;
        auto pub = book.GetPublicAddress();
        QVERIFY(pub->isOpen());
        QCOMPARE(column(*pub, "TblKey"), QStringLiteral("%1,%2,%3,%4").arg(company).arg(a1).arg(a2).arg(b));
        pub->first();
        for (const char *name : {"FirstName", "LastName", "CompanyName", "BusinessTel", "BusinessFax", "MobilePhone",
                                 "EMail", "BusinessAddress", "TblKey"})
            QVERIFY2(pub->fieldIndex(QString::fromLatin1(name)) >= 0, name);

        auto mine = book.GetPrivateAddress(1);
        QCOMPARE(column(*mine, "TblKey"), QStringLiteral("%1,%2").arg(mine2).arg(mine1));
        QCOMPARE(book.GetPrivateAddress(5)->recordCount(), 0);
        QCOMPARE(book.GetPrivateAddress(0)->recordCount(), 0);
    }

    void listOfUnreachableServerReadsEmpty()
    {
        const QString saved = ConnStr[0];
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("nobody"), QStringLiteral("nodb"),
                                           QStringLiteral("127.0.0.1,1"));
        auto set = TAddressBook().GetPublicAddress();
        TAddressBook a = full(1, 1);
        const bool inserted = a.Insert();
        ConnStr[0] = saved;
        QVERIFY(!set->isOpen());
        QVERIFY(set->eof());
        QVERIFY(!inserted);
    }

    // ---- Names on the call rows ----

    // Each of the twelve telephone columns names the number, compared on
    // digits only whichever side carries the separators.
    void dialedNameFromEveryColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("dialed");
        const char *names[] = {"HomeTel", "HomeTel2", "HomeTel3", "MobilePhone", "MobilePhone2", "MobilePhone3",
                               "BusinessTel", "BusinessTel2", "BusinessTel3", "BusinessTel4", "BusinessTel5", "BusinessFax"};
        for (int i = 0; i < 12; ++i) {
            QTest::addRow("%s plain", names[i]) << i << QStringLiteral("02188541201") << QStringLiteral("02188541201");
            QTest::addRow("%s stored with separators", names[i]) << i << QStringLiteral("021-8854 1201") << QStringLiteral("02188541201");
        }
        QTest::newRow("dialled with separators") << 0 << QStringLiteral("09121234567") << QStringLiteral("0912-123-4567");
        QTest::newRow("Persian digits stored") << 3 << QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷") << QStringLiteral("09121234567");
    }
    void dialedNameFromEveryColumn()
    {
        QFETCH(int, column);
        QFETCH(QString, stored);
        QFETCH(QString, dialed);
        TAddressBook a;
        a.ContactType = 1;
        a.FirstName = QStringLiteral("سارا");
        a.LastName = QStringLiteral("نیکو");
        QString *numbers[] = {&a.HomeTel, &a.HomeTel2, &a.HomeTel3, &a.MobilePhone, &a.MobilePhone2, &a.MobilePhone3,
                              &a.BusinessTel, &a.BusinessTel2, &a.BusinessTel3, &a.BusinessTel4, &a.BusinessTel5,
                              &a.BusinessFax};
        *numbers[column] = stored;
        QVERIFY(a.Insert());
        oneCall(dialed);
        QCOMPARE(nameOfTheCall(), QStringLiteral("سارا نیکو"));
        oneCall(dialed.left(dialed.size() - 1)); // one digit short: another number
        QCOMPARE(nameOfTheCall(), QString());
    }

    void dialedNameRules()
    {
        auto withNumber = [](int pid, unsigned short kind, const QString &first, const QString &last,
                             const QString &company, const QString &tel) {
            TAddressBook a;
            a.Pid = pid;
            a.ContactType = kind;
            a.FirstName = first;
            a.LastName = last;
            a.CompanyName = company;
            a.BusinessTel = tel;
            if (!a.Insert())
                qFatal("fixture");
            return a.TblKey;
        };
        // Personal entries never name a number, even when no public one does.
        withNumber(1, 0, QStringLiteral("شخصی"), {}, {}, QStringLiteral("111111"));
        // Company when there are no names; a nameless entry names nothing and
        // leaves the number to the next.
        withNumber(1, 1, {}, {}, {}, QStringLiteral("222222"));
        withNumber(1, 1, {}, {}, QStringLiteral("شرکت البرز"), QStringLiteral("222222"));
        // Several entries: the first added wins.
        const int first = withNumber(1, 1, QStringLiteral("اول"), {}, QStringLiteral("x"), QStringLiteral("333333"));
        withNumber(1, 1, QStringLiteral("دوم"), {}, {}, QStringLiteral("333333"));
        // Only a last name.
        withNumber(1, 1, {}, QStringLiteral("فقط‌نام‌خانوادگی"), {}, QStringLiteral("444444"));

        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber) VALUES
                (1, '2024-05-01 10:00', 0, 101, 5, '111111'),
                (2, '2024-05-01 10:01', 1, 101, 5, '222222'),
                (3, '2024-05-01 10:02', 1, 101, 5, '333333'),
                (4, '2024-05-01 10:03', 0, 101, 5, '444444'),
                (5, '2024-05-01 10:04', 2, 101, 0, '102'),
                (6, '2024-05-01 10:05', 1, 101, 5, '');
        )SQL"));
        QCOMPARE(namesOfDay(), QStringLiteral("1=,2=شرکت البرز,3=اول,4=فقط‌نام‌خانوادگی,5=منشی,6="));

        // An internal call's number keeps the extension's name even when a
        // public entry holds the same digits.
        withNumber(1, 1, QStringLiteral("همنام"), {}, {}, QStringLiteral("102"));
        QVERIFY(namesOfDay().contains(QStringLiteral("5=منشی")));

        // A change renames; a delete forgets.
        TAddressBook a;
        a.TblKey = first;
        QVERIFY(a.Load());
        a.FirstName = QStringLiteral("اول تازه");
        QVERIFY(a.Update());
        QVERIFY(namesOfDay().contains(QStringLiteral("3=اول تازه")));
        a.BusinessTel = QStringLiteral("999");
        QVERIFY(a.Update());
        QVERIFY(namesOfDay().contains(QStringLiteral("3=دوم")));
        QVERIFY(a.Delete());
        QVERIFY(namesOfDay().contains(QStringLiteral("3=دوم")));
    }

    // The look-up goes through the index, not a scan of the entries.
    void dialedNameUsesTheIndex()
    {
        const QString plan = TestDb::rows(QStringLiteral(
            "EXPLAIN SELECT addressbook_name_of('021 8854 1201') FROM (SELECT 1) o")).join(u'\n')
            + TestDb::rows(QStringLiteral("SET enable_seqscan = off; EXPLAIN SELECT p.name FROM addressbook_phone p"
                                          " WHERE p.digits = addressbook_digits('1') ORDER BY p.tblkey LIMIT 1")).join(u'\n');
        QVERIFY2(plan.contains(QStringLiteral("addressbook_phone_pkey")), qPrintable(plan));
    }

    // The new-call check hands the notice the entry's name.
    void newCallCarriesTheName()
    {
        add(1, 1, QStringLiteral("تماس"), QStringLiteral("گیرنده"));
        TestDb::exec(QStringLiteral("UPDATE addressbook SET mobilephone = '09351112233'"));
        auto check = [] {
            QString found;
            QThread *worker = QThread::create([&] {
                StoredProc::setApplicationName(QStringLiteral("ws-addressbook"));
                auto set = TCalls().CheckReceiveCall();
                found = set->isOpen() && set->recordCount() == 1
                            ? set->text(0, set->fieldIndex(QStringLiteral("DialedName")))
                            : QStringLiteral("rows: %1").arg(set->recordCount());
                set.reset();
            });
            worker->start();
            worker->wait();
            delete worker;
            return found;
        };
        check(); // the first check only marks the newest call
        TestDb::exec(QStringLiteral("INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber)"
                                    " VALUES ('2024-05-01 11:00', 0, 101, 5, '0935 111 2233')"));
        const QString found = check();
        QCOMPARE(found, QStringLiteral("تماس گیرنده"));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstAddressBook)
#include "tst_addressbook.moc"
