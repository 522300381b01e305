// System parameters, activity log, office logo and backups against the real server.
#include "TestMain.h"
#include "FormatSettings.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// Builds a connection string like the application's but aimed at port 1 of the local host, where
// the tests expect nothing to answer, so every call made through it fails to connect.
QString closedServer()
{
    return ConnectionInfo::build(qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), QStringLiteral("tirvanta_app"),
                                 TestDb::name(), QStringLiteral("127.0.0.1,1"));
}

// The folder where the server may write backups, as configured with the database.
QString backupRoot()
{
    // The root is read from the database's own configuration, so the tests place their folders
    // wherever the server has been set up to accept them.
    return TestDb::scalar(QStringLiteral("SELECT root FROM backupconfig"));
}

// A fresh folder that the server's user may write to.
QString serverFolder(const QString &path)
{
    // Removing the folder first means a file left by an earlier run cannot make a check pass.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot make the backup folder");
    // Under root the folder is handed to the postgres account so the server process can write into
    // it; otherwise it stays owned by the test's user and is assumed to be writable by the server
    // already.
    if (geteuid() == 0)
        if (const passwd *pg = getpwnam("postgres"); !pg || chown(QFile::encodeName(path).constData(), pg->pw_uid, pg->pw_gid) != 0)
            throw std::runtime_error("cannot hand the backup folder to the server's user");
    return path;
}

QByteArray checksum(const QString &path)
{
    QFile f(path);
    // An empty result stands for a file that could not be opened, so a caller can tell a missing
    // file from a real checksum.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() : QByteArray();
}

// A fresh folder under the backup root that the server's user may write to.
QString backupFolder(const QString &name)
{
    // The name is appended with a plain slash, so a name holding a space, such as "daily copies",
    // is kept inside the root as one folder.
    return serverFolder(backupRoot() + u'/' + name);
}

QString dumpName()
{
    // The date comes from the server rather than the client clock, so the name matches the file
    // the server writes; for a database named x the result is "x YYYY-MM-DD.bak".
    return TestDb::name() + u' ' + TestDb::scalar(QStringLiteral("SELECT to_char(current_date, 'YYYY-MM-DD')")) + QStringLiteral(".bak");
}

} // namespace

class TstSysParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestDb::create(QStringLiteral("sysparams")); }

    // Several tests point slot 0 at the closed server; resetting it before every test keeps that
    // from leaking into the next one.
    void init() { ConnStr[0] = TestDb::appConnectionString(); }

    void constructorSetsFormatsAndConnectionStrings()
    {
        // A second related database: its slot is filled in the server's order.
        TestDb::exec(QStringLiteral("INSERT INTO relateddbs VALUES (5, 'Other', 'دیگری', '%1', '%2', '%3')")
                         .arg(EncryptText(QStringLiteral("db.example,1433")), EncryptText(QStringLiteral("reader")),
                              EncryptText(QStringLiteral("pw;x"))));
        // Slots 0 and 1 are emptied so the constructor must fill them itself; slot 2 holds a
        // marker to show that a slot with no related database behind it is left alone.
        ConnStr[0].clear();
        ConnStr[1].clear();
        ConnStr[2] = QStringLiteral("untouched");
        // Non-default formats are set first so that each value the constructor resets can be seen
        // to change.
        FormatSettings = TFormatSettings{QStringLiteral("dd.MM.yyyy"), QStringLiteral("."), QStringLiteral("h:mm"), QStringLiteral(" ")};

        TSysParams sp;
        QCOMPARE(sp.ErrHandler.ErrType, short(-1));
        QCOMPARE(FormatSettings.ShortDateFormat, QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(FormatSettings.DateSeparator, QStringLiteral("/"));
        QCOMPARE(FormatSettings.LongTimeFormat, QStringLiteral("HH:mm:ss"));
        QCOMPARE(FormatSettings.ThousandSeparator, QStringLiteral(","));
        // The time is written with the format in force before the constructor ran.
        QCOMPARE(sp.CurTime.count(u':'), 1);
        QCOMPARE(ConnStr[0], TestDb::appConnectionString());
        QCOMPARE(ConnStr[1], ConnectionInfo::build(QStringLiteral("pw;x"), QStringLiteral("reader"), QStringLiteral("Other"),
                                                   QStringLiteral("db.example,1433")));
        QCOMPARE(ConnStr[2], QStringLiteral("untouched"));
        QCOMPARE(sp.OfficeCode, 1);
        QCOMPARE(sp.EOfficeName, QStringLiteral("VELMORA Tirvanta System"));
        QCOMPARE(sp.PasswordLenght, short(4));
        TestDb::exec(QStringLiteral("DELETE FROM relateddbs WHERE dbtype = 5"));
    }

    void constructorErrors()
    {
        // The server cannot be reached.
        const QByteArray server = qgetenv("TIRVANTA_DB_SERVER");
        // The server variable is aimed at port 1, so the constructor below cannot connect and must
        // report the failure through ErrHandler.
        qputenv("TIRVANTA_DB_SERVER", "127.0.0.1,1");
        {
            TSysParams sp;
            QCOMPARE(sp.ErrHandler.ErrType, short(2));
            QCOMPARE(sp.ErrHandler.ErrNo, 100);
            QCOMPARE(sp.ErrHandler.ErrMsg, QStringLiteral("خطا در فراخوانی"));
        }
        // The variable is restored before the second case so that only the broken function causes
        // the next failure.
        qputenv("TIRVANTA_DB_SERVER", server);

        // The list fails inside the database.
        TestDb::exec(QStringLiteral("ALTER FUNCTION \"SP_RelatedDBs_GetAll\"() RENAME TO keep_getall;"
                                    "CREATE FUNCTION \"SP_RelatedDBs_GetAll\"() RETURNS TABLE (\"DBName\" text) LANGUAGE plpgsql "
                                    "AS $$ BEGIN RAISE EXCEPTION 'broken list'; END $$;"
                                    "GRANT EXECUTE ON FUNCTION \"SP_RelatedDBs_GetAll\"() TO tirvanta_app;"));
        TSysParams sp;
        // The real function is put back before any comparison, because a failing QCOMPARE returns
        // at once and would otherwise leave the broken function in place for later tests.
        TestDb::exec(QStringLiteral("DROP FUNCTION \"SP_RelatedDBs_GetAll\"();"
                                    "ALTER FUNCTION keep_getall() RENAME TO \"SP_RelatedDBs_GetAll\";"));
        QCOMPARE(sp.ErrHandler.ErrType, short(2));
        QCOMPARE(sp.ErrHandler.ErrNo, 100);
        QCOMPARE(sp.ErrHandler.ErrMsg, QStringLiteral("خطا در برقراری ارتباط با سرور. RelatedDB"));
    }

    void parametersRoundTrip()
    {
        // The version is written straight into the table; because AppVersion is set to "not
        // written" below and still reads back as "2.5.1", Update is shown not to write that
        // column.
        TestDb::exec(QStringLiteral("UPDATE sysparams SET appversion = '%1'").arg(EncryptText(QStringLiteral("2.5.1"))));
        TSysParams w;
        w.OfficeName = QStringLiteral("شرکت نمونه");
        w.EOfficeName = QStringLiteral("Sample Co.");
        w.OfficeAddress = QStringLiteral("تهران، خیابان آزادی");
        w.OfficeTel = QStringLiteral("021-1234");
        w.OfficeFax = QStringLiteral("021-5678");
        w.PasswordComplex = false;
        w.PasswordLenght = 8;
        w.PasswordHistory = 5;
        w.PasswordAge = 90;
        w.CentralPhone = TCentralPhone{4, 1, QStringLiteral("127.0.0.1"), 2300, QStringLiteral("admin"), QStringLiteral("p@ss")};
        w.InternalNoLength = 4;
        w.RemoveChar = QStringLiteral("*");
        w.AsteriskSrv = true;
        w.AppVersion = QStringLiteral("not written");
        QVERIFY(w.Update());

        TSysParams r;
        QVERIFY(r.Load());
        QCOMPARE(r.OfficeName, w.OfficeName);
        QCOMPARE(r.EOfficeName, w.EOfficeName);
        QCOMPARE(r.OfficeAddress, w.OfficeAddress);
        QCOMPARE(r.OfficeTel, w.OfficeTel);
        QCOMPARE(r.OfficeFax, w.OfficeFax);
        QCOMPARE(r.AppVersion, QStringLiteral("2.5.1"));
        QCOMPARE(r.PasswordComplex, false);
        QCOMPARE(r.PasswordLenght, short(8));
        QCOMPARE(r.PasswordHistory, short(5));
        QCOMPARE(r.PasswordAge, short(90));
        QCOMPARE(r.CentralPhone.Model, 4);
        QCOMPARE(r.CentralPhone.PortType, (unsigned short)1);
        QCOMPARE(r.CentralPhone.IPAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(r.CentralPhone.PortNo, 2300);
        QCOMPARE(r.CentralPhone.UserID, QStringLiteral("admin"));
        QCOMPARE(r.CentralPhone.Password, QStringLiteral("p@ss"));
        QCOMPARE(r.InternalNoLength, short(4));
        QCOMPARE(r.RemoveChar, QStringLiteral("*"));
        QCOMPARE(r.AsteriskSrv, true);
        // The server's own date by the Persian rule, and its year.
        QCOMPARE(r.CurDate, TestDb::scalar(QStringLiteral("SELECT persian_date(current_date)")));
        // CurYear is the first four characters of the server's Persian date.
        QCOMPARE(r.CurYear, r.CurDate.left(4));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$")).match(r.CurTime).hasMatch(), qPrintable(r.CurTime));
        QCOMPARE(r.GetSysParams(), 0);

        // Over-long texts and out-of-range numbers fail; nothing is cut.
        w.OfficeTel = QString(31, u'1');
        // A 31-character telephone number is over the column's limit, and Update fails instead of
        // cutting it.
        QVERIFY(!w.Update());
        w.OfficeTel.clear();
        w.CentralPhone.PortType = 0;
        // With OfficeCode 2 there is no row to update, so Update reports failure even though every
        // field is within its limits.
        w.OfficeCode = 2; // no such row
        QVERIFY(!w.Update());
    }

    void nullsAndFailuresOnLoad()
    {
        // Columns read as NULL must come back as zero or as an empty string rather than making
        // Load fail.
        TestDb::exec(QStringLiteral("UPDATE sysparams SET passwordlenght = NULL, internalnolength = NULL, officename = NULL"));
        TSysParams r;
        QVERIFY(r.Load());
        QCOMPARE(r.PasswordLenght, short(0));
        QCOMPARE(r.InternalNoLength, short(0));
        QCOMPARE(r.OfficeName, QString());

        ConnStr[0] = closedServer();
        TSysParams down;
        // The constructor writes slot 0 again, so the closed server has to be set a second time
        // for the calls below to fail.
        ConnStr[0] = closedServer(); // the constructor filled it again
        QVERIFY(!down.Load());
        // After a failed Load, GetSysParams answers 3, where it answered 0 after a good one, and
        // CurYear stays empty.
        QCOMPARE(down.GetSysParams(), 3);
        QCOMPARE(down.CurYear, QString());
        QVERIFY(!down.Update());
        QVERIFY(!down.Backup(backupRoot()));
    }

    void activityLog()
    {
        TSysParams sp;
        // The machine's address and Ethernet address are stamped onto every entry that follows, as
        // the row check below shows.
        sp.CurrentMachine = TMachineInfo{QStringLiteral("192.168.10.25"), QStringLiteral("00-AB-05-1F-EE-10")};
        sp.Logging(1, 101, 3, QStringLiteral("کاربر جدید: علی"));
        sp.Logging(1, 400, 0, QString());
        // Rows are joined with "|", so the empty description of the second entry shows up as an
        // empty field between two bars.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT pid, logform, logaction, logdesc, ipaddress, ethernetaddress "
                                             "FROM logging ORDER BY logid")),
                 (QStringList{QStringLiteral("1|101|3|کاربر جدید: علی|192.168.10.25|00-AB-05-1F-EE-10"),
                              QStringLiteral("1|400|0||192.168.10.25|00-AB-05-1F-EE-10")}));

        // A failed entry is ignored and changes nothing.
        sp.Logging(1, 101, 4, QString(401, u'x'));
        // Three different failures follow: a 401-character description, an embedded NUL, and an
        // unreachable server; Logging reports none of them, and the count staying at 2 is the only
        // sign.
        sp.Logging(1, 101, 4, QStringLiteral("kept") + QChar(0) + QStringLiteral("lost")); // refused, not cut
        ConnStr[0] = closedServer();
        sp.Logging(1, 101, 4, QStringLiteral("unreachable"));
        ConnStr[0] = TestDb::appConnectionString();
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging")), QStringLiteral("2"));

        // The server's local time is used so that the by-date queries look at the server's day and
        // not the client's.
        const QDateTime now = QDateTime::fromString(TestDb::scalar(QStringLiteral("SELECT to_char(localtimestamp, 'YYYY-MM-DD\"T\"HH24:MI:SS')")),
                                                    Qt::ISODate);
        QVERIFY(now.isValid());
        QCOMPARE(sp.GetLogging_ByDate(now)->recordCount(), 2);
        QCOMPARE(sp.GetLogging_ByDate(now.addDays(-2))->recordCount(), 0);
        // The search runs from a day back to now, looks for the text "جدید" and is limited to
        // person 1; only the first entry holds that text.
        auto found = sp.GetLogging_ByCriteria(now.addDays(-1), now, QStringLiteral("جدید"), 1);
        QCOMPARE(found->recordCount(), 1);
        QCOMPARE(found->value(QStringLiteral("EthernetAddress")).toString(), QStringLiteral("00-AB-05-1F-EE-10"));
        // Person 0 matches both entries while 99 matches none, so 0 is taken as any person.
        QCOMPARE(sp.GetLogging_ByCriteria(now, now, QString(), 0)->recordCount(), 2);
        QCOMPARE(sp.GetLogging_ByCriteria(now, now, QString(), 99)->recordCount(), 0);
        // "%" is a character like any other in the looked-for text.
        QCOMPARE(sp.GetLogging_ByCriteria(now, now, QStringLiteral("%"), 0)->recordCount(), 0);
        TestDb::exec(QStringLiteral("DELETE FROM logging"));
    }

    void officeLogo()
    {
        // The temporary folder and everything in it are removed when the test ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("LogoOffice1.jpg"));
        TSysParams sp;

        // No logo stored: no file written, an existing one left alone.
        QFile old(file);
        // A file with known content is written first, so it can be seen that SaveLogo leaves it
        // untouched when no logo is stored.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous");
        old.close();
        sp.SaveLogo(file);
        QVERIFY(sp.OfficeLogo.isEmpty());
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("previous"));
        kept.close();

        // Every byte value, and more than one network packet's worth.
        QByteArray logo;
        // For i from 0 to 255, i*7 modulo 256 takes every byte value once because 7 is odd, and
        // 70000 bytes go well past a single packet.
        for (int i = 0; i < 70000; ++i)
            logo.append(char((i * 7 + i / 256) & 0xff));
        logo.prepend(QByteArray("\xff\xd8\xff\xe0\x00\x00", 6));
        sp.OfficeLogo = logo;
        // The logo is read back by a second object so that the bytes come from the database and
        // not from memory.
        QVERIFY(sp.SetLogo());
        TSysParams reader;
        reader.SaveLogo(file);
        QCOMPARE(reader.OfficeLogo, logo);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), logo);

        // A file that cannot be written is the caller's to handle.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, reader.SaveLogo(dir.filePath(QStringLiteral("missing/logo.jpg"))));

        ConnStr[0] = closedServer();
        QVERIFY(!reader.SetLogo());
        reader.SaveLogo(file); // the logo cannot be read: it is cleared and nothing is written
        QVERIFY(reader.OfficeLogo.isEmpty());
    }

    void backupWritesADumpIntoAPermittedFolder()
    {
        // The folder name holds a space on purpose, so the path passed to the backup is not a
        // single shell word.
        const QString folder = backupFolder(QStringLiteral("daily copies"));
        TSysParams sp;
        // Backup is called once with a trailing slash and once without, and both write the same
        // file name.
        QVERIFY(sp.Backup(folder + u'/'));
        QFile dump(folder + u'/' + dumpName());
        QVERIFY2(dump.open(QIODevice::ReadOnly), qPrintable(dump.fileName()));
        QCOMPARE(dump.read(5), QByteArray("PGDMP")); // a pg_dump archive
        dump.close();

        // The same day again replaces the file; the related-database backup names it alike.
        QVERIFY(sp.Backup(folder));
        // The related-database backup with 0 writes under the same name, so the folder still holds
        // exactly one file afterwards.
        QVERIFY(TRelatedDBs().CreateBackup(folder, 0));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{dumpName()});
        QDir(folder).removeRecursively();
    }

    // A dump that fails (here pg_dump cannot sign in) leaves the day's
    // earlier backup byte for byte, and no partial file beside it.
    void failedDumpKeepsTheEarlierFile()
    {
        const QString folder = backupFolder(QStringLiteral("kept copies"));
        const QString file = folder + u'/' + dumpName();
        TSysParams sp;
        QVERIFY(sp.Backup(folder));
        const QByteArray earlier = checksum(file);
        QVERIFY(!earlier.isEmpty());

        // A role that does not exist makes pg_dump fail to sign in; the setting is restored before
        // the checks so that a failed check does not leave it broken.
        TestDb::exec(QStringLiteral("UPDATE backupconfig SET dbuser = 'no_such_role'"));
        const bool done = sp.Backup(folder);
        TestDb::exec(QStringLiteral("UPDATE backupconfig SET dbuser = DEFAULT"));
        QVERIFY(!done);
        QCOMPARE(checksum(file), earlier);
        // Hidden entries are listed too, so a dot-named leftover of the failed dump would also
        // make the list differ.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{dumpName()});
        QDir(folder).removeRecursively();
    }

    // A failed dump tells the program only that it failed: the command's
    // paths, socket, port and superuser go to the server log alone.
    void failedBackupSaysNoMore()
    {
        const QString missing = backupRoot() + QStringLiteral("/never made");
        // SP_Backup is called directly through the application's connection, so the raw DbError it
        // raises can be checked.
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Backup"));
        // The path parameter holds at most 100 characters, the same limit that the "longer than
        // 100" row tests.
        sp.addParam(QStringLiteral("@Path"), FieldType::WideString, ParamDir::In, 100, missing);
        try {
            sp.execProc();
            QFAIL("a backup into a missing folder was reported as done");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Database);
            QCOMPARE(e.message(), QStringLiteral("backup failed"));
        }
        // The server log is taken from the folder that holds the socket path given in
        // TIRVANTA_PG_SOCKET.
        QFile log(QFileInfo(qEnvironmentVariable("TIRVANTA_PG_SOCKET")).dir().filePath(QStringLiteral("server.log")));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        // The database's name is in the log, while the message checked above says only "backup
        // failed".
        QVERIFY(log.readAll().contains("SP_Backup of database " + TestDb::name().toUtf8() + " failed"));
    }

    void backupRefusesUnsafeFolders_data()
    {
        QTest::addColumn<QString>("path");
        const QString root = backupRoot();
        // Every row names a folder that Backup must refuse; paths with shell characters, Persian
        // letters or more than 100 characters are refused even when they lie under the root.
        QTest::newRow("outside the root") << QDir::tempPath();
        // A sibling whose name starts with the root's shows that a plain string-prefix match on
        // the root is not what decides.
        QTest::newRow("beside the root") << root + QStringLiteral("-other");
        // The ".." climbs out of the root, even though the text begins with it.
        QTest::newRow("climbing out") << root + QStringLiteral("/../pg");
        QTest::newRow("relative") << QStringLiteral("backups");
        QTest::newRow("empty") << QString();
        QTest::newRow("quote") << root + QStringLiteral("/x'; touch /tmp/tirvanta-pwned; '");
        QTest::newRow("command substitution") << root + QStringLiteral("/$(touch /tmp/tirvanta-pwned)");
        QTest::newRow("backquote") << root + QStringLiteral("/`id`");
        QTest::newRow("semicolon") << root + QStringLiteral("/a;b");
        QTest::newRow("newline") << root + QStringLiteral("/a\nb");
        QTest::newRow("backslash") << root + QStringLiteral("/a\\b");
        QTest::newRow("persian letters") << root + QStringLiteral("/پشتیبان");
        QTest::newRow("longer than 100") << root + u'/' + QString(101, u'a');
    }
    void backupRefusesUnsafeFolders()
    {
        QFETCH(QString, path);
        TSysParams sp;
        // Besides returning false, the backup must leave no marker file from the shell rows and no
        // dump in the temporary folder.
        QVERIFY(!sp.Backup(path));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/tirvanta-pwned")));
        QVERIFY(!QFile::exists(QDir::tempPath() + u'/' + dumpName()));
    }

    // A folder beside the root whose name begins with the root's: there,
    // writable by the server, and still refused.
    void backupRefusesAFolderBesideTheRoot()
    {
        const QString beside = serverFolder(backupRoot() + QStringLiteral("-beside"));
        // The scope guard removes the folder even when a QVERIFY below returns early.
        const auto cleanup = qScopeGuard([&] { QDir(beside).removeRecursively(); });
        TSysParams sp;
        QVERIFY(!sp.Backup(beside));
        // The folder exists and the server can write to it, so an empty folder shows the refusal
        // came from the path check and not from a write error.
        QVERIFY(QDir(beside).isEmpty());
    }

    void onlyTheBackupRoleMayRunPrograms()
    {
        // The backup function belongs to a role of its own; the owner of
        // everything else cannot run server programs, nor can the program's login.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT proowner::regrole::text FROM pg_proc WHERE proname = 'SP_Backup'")),
                 QStringLiteral("tirvanta_backup"));
        // The backup role owns no tables, so owning the backup function is all it holds.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relowner = 'tirvanta_backup'::regrole")),
                 QStringLiteral("0"));
        // Each of these roles must lack pg_execute_server_program; pg_has_role answers "f" for
        // that.
        for (const char *role : {"tirvanta_owner", "tirvanta_app", "tirvanta_search"})
            QCOMPARE(TestDb::scalar(QStringLiteral("SELECT pg_has_role('%1', 'pg_execute_server_program', 'USAGE')")
                                        .arg(QLatin1String(role))),
                     QStringLiteral("f"));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstSysParams)
#include "tst_sysparams.moc"
