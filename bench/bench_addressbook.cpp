// Address-book import at scale: a sheet of 10,000 contacts (19 columns) read
// into the import window and added as the user runs it (batches of the
// window's size), beside its plain twin, one set-based insert of the same rows
// sent in one statement over the same kind of connection, and beside one
// "SP_AddressBook_Insert" a row (how the import used to add them). Each side
// starts from an empty address book; a checksum of the stored entries and of
// the numbers they name shows that all three store the same. Figures go to
// bench/README.md; this is not a test.
//
//   eval "$(scripts/db env)"; QT_QPA_PLATFORM=offscreen build/bench/bench_addressbook [--rows 10000] [--runs 5]

#include "BenchDb.h"
#include "General.h"
#include "addressbook/ImportAddressBook.h"
#include "ModalScript.h"
#include "TestDb.h"
#include "UnitAddressBook.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "XlsxFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using bench::BenchPassword;
using bench::BenchRole;
using bench::PgConn;

namespace {

// The stored entries (every field but the key and the date) and the numbers
// they name, in key order.
const char *Checksum = R"SQL(
    SELECT md5(string_agg(concat_ws(chr(31), pid, contacttype, firstname, lastname, mobilephone, email, hometel,
                                    homeaddress, companyname, businesstel, businessfax, businessaddress, description,
                                    mobilephone2, mobilephone3, hometel2, hometel3, businesstel2, businesstel3,
                                    businesstel4, businesstel5), chr(30) ORDER BY tblkey))
           || ' ' || (SELECT md5(string_agg(p.digits || '=' || p.name, ',' ORDER BY p.digits, p.name))
                      FROM addressbook_phone p)
    FROM addressbook
)SQL";

// The nineteen text columns in the grid's order, the same order as the field pointers of the
// one-a-row path below. The plain insert fills them from unnest in this order, so the list, the
// nineteen arrays and those pointers must line up column for column.
const char *Columns = "firstname, lastname, mobilephone, email, hometel, homeaddress, companyname, businesstel, "
                      "businessfax, businessaddress, description, mobilephone2, mobilephone3, hometel2, hometel3, "
                      "businesstel2, businesstel3, businesstel4, businesstel5";

// Writes a PostgreSQL text-array literal with every element in double quotes. Backslashes are
// doubled before quotes are escaped; done the other way round, the backslash added for a quote
// would be doubled again. For example, the texts a"b and c give {"a\"b","c"}. An empty text
// becomes "", an empty string rather than NULL.
QString arrayLiteral(const QStringList &texts)
{
    QStringList quoted;
    for (QString t : texts)
        quoted << u'"' + t.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    return u'{' + quoted.join(u',') + u'}';
}

// Sorts a copy and takes the upper middle for an even count: {3, 1, 4, 2} sorts to {1, 2, 3, 4}
// and gives 3. An empty list gives 0.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The first three fields of /proc/loadavg (the 1, 5 and 15 minute load averages), or an empty text
// where the file cannot be opened.
QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int rows = 10000;
    int runs = 5;
    const QStringList args = app.arguments();
    // A flag with no value after it and any unknown argument are passed over; a value that is not
    // a number reads as 0.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == u"--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
    }
    if (!TestDb::available()) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    // Both sides store the current user's pid in every entry, and the checksum covers pid, so the
    // plain insert below is given this same pid.
    const QString db = TestDb::create(QStringLiteral("bench_addressbook"));
    SysParams = new TSysParams;
    CreateCurrentUser();
    const int pid = CurUser->Pid;

    PgConn su(bench::superuserInfo(db));
    // Roles belong to the whole server and outlive each database, and CREATE ROLE has no IF NOT
    // EXISTS, so the role is made only where pg_roles lacks it.
    su.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                           "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; END $$")
                .arg(QLatin1String(BenchRole), QLatin1String(BenchPassword)));
    // SELECT is granted as well as INSERT because the plain insert uses RETURNING, which needs it.
    su.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT USAGE ON SCHEMA tirvanta TO %2;"
                           "GRANT SELECT, INSERT ON addressbook TO %2")
                .arg(db, QLatin1String(BenchRole)));
    PgConn plain(bench::plainInfo(db));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.xlsx"));
    // A header row, then rows of eleven filled cells and eight empty ones (19 in all). Numbers are
    // padded to width, so row 42 gets 09120000042. Companies repeat every 500 rows, and the ninth
    // cell (the business fax) stays empty.
    QList<QStringList> sheet{TImportAddressBookFrm::ImportHeaders()};
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        row << QStringLiteral("نام %1").arg(r) << QStringLiteral("نام خانوادگی %1").arg(r)
            << QStringLiteral("0912%1").arg(r, 7, 10, QChar(u'0')) << QStringLiteral("p%1@example.com").arg(r)
            << QStringLiteral("2200%1").arg(r, 4, 10, QChar(u'0')) << QStringLiteral("تهران، خیابان %1").arg(r)
            << QStringLiteral("شرکت %1").arg(r % 500) << QStringLiteral("8800%1").arg(r, 4, 10, QChar(u'0'))
            << QString() << QStringLiteral("نشانی محل کار %1").arg(r) << QStringLiteral("توضیح");
        row << QStringList(8, QString());
        sheet << row;
    }
    if (!XlsxFixture::writeXlsx(path, XlsxFixture::sheet(XlsxFixture::rowsOf(sheet)))) {
        std::fprintf(stderr, "cannot write the sheet\n");
        return 1;
    }

    TImportAddressBookFrm window;
    window.ContactType = 1;
    window.resize(1280, 760);
    window.show();
    QElapsedTimer t;
    t.start();
    window.LoadFile(path);
    std::printf("read into the grid: %d rows in %.0f ms\n", window.grid()->rowCount(), double(t.nsecsElapsed()) / 1e6);

    // The plain twin's parameters: one array a column, the grid's rows in order.
    QStringList columnArrays;
    // The arrays are read back from the grid rather than from the sheet, so the twin stores
    // exactly what the window read; a missing cell gives an empty text.
    for (int c = 0; c < 19; ++c) {
        QStringList texts;
        for (int r = 0; r < rows; ++r) {
            const QTableWidgetItem *item = window.grid()->item(r, c);
            texts << (item ? item->text() : QString());
        }
        columnArrays << arrayLiteral(texts);
    }
    // $1 is the pid and $2 to $20 the column arrays. unnest over several arrays of equal length
    // yields one row per index, so row r of every array becomes one entry.
    QStringList unnestArgs;
    for (int c = 0; c < 19; ++c)
        unnestArgs << QStringLiteral("$%1::text[]").arg(c + 2);
    // RETURNING 1 makes the insert return rows: PgConn::run throws unless the status is
    // PGRES_TUPLES_OK, and a bare INSERT would give PGRES_COMMAND_OK.
    const QByteArray plainInsert =
        QStringLiteral("INSERT INTO addressbook (pid, contacttype, %1) SELECT $1::int, 1, * FROM unnest(%2) "
                       "RETURNING 1")
            .arg(QLatin1String(Columns), unnestArgs.join(u','))
            .toUtf8();

    QVector<double> program, twin, oneByOne;
    QStringList sums;
    // Each side starts from a truncated address book; CASCADE also empties the tables whose
    // foreign keys point at it.
    for (int run = 0; run < runs; ++run) {
        // The program: the window's confirm, rows in batches.
        su.exec(QStringLiteral("TRUNCATE addressbook CASCADE"));
        // The sheet is read again before each confirm, so every run starts from the same grid.
        window.show();
        window.LoadFile(path);
        ModalScript answer;
        answer.add(answer.ok());
        // The timer stops when click() returns, so only the work done inside the click is counted.
        t.restart();
        window.findChild<QPushButton *>(QStringLiteral("ConfirmBtn"))->click();
        program << double(t.nsecsElapsed()) / 1e6;
        // Every label is eight characters long ("program ", "twin    ", "per row "), which the
        // mid(8) below depends on.
        sums << QStringLiteral("program ") + su.exec(QLatin1String(Checksum));
        if (run == 0)
            std::printf("program: %s entries; message: %s\n",
                        qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM addressbook"))),
                        qPrintable(answer.messageTexts().join(u' ')));

        // The plain twin: one set-based insert of the same rows.
        su.exec(QStringLiteral("TRUNCATE addressbook CASCADE"));
        t.restart();
        PQclear(plain.run(plainInsert, QStringList{QString::number(pid)} + columnArrays));
        twin << double(t.nsecsElapsed()) / 1e6;
        sums << QStringLiteral("twin    ") + su.exec(QLatin1String(Checksum));

        // One call a row, as the import used to add them.
        if (run == 0) {
            su.exec(QStringLiteral("TRUNCATE addressbook CASCADE"));
            window.show();
            window.LoadFile(path);
            t.restart();
            for (int r = 0; r < rows; ++r) {
                TAddressBook entry;
                entry.Pid = pid;
                entry.ContactType = 1;
                QString *fields[19] = {&entry.FirstName, &entry.LastName, &entry.MobilePhone, &entry.Email,
                                       &entry.HomeTel, &entry.HomeAddress, &entry.CompanyName, &entry.BusinessTel,
                                       &entry.BusinessFax, &entry.BusinessAddress, &entry.Description,
                                       &entry.MobilePhone2, &entry.MobilePhone3, &entry.HomeTel2, &entry.HomeTel3,
                                       &entry.BusinessTel2, &entry.BusinessTel3, &entry.BusinessTel4,
                                       &entry.BusinessTel5};
                for (int c = 0; c < 19; ++c) {
                    const QTableWidgetItem *item = window.grid()->item(r, c);
                    *fields[c] = item ? item->text() : QString();
                }
                entry.Insert();
            }
            oneByOne << double(t.nsecsElapsed()) / 1e6;
            sums << QStringLiteral("per row ") + su.exec(QLatin1String(Checksum));
            window.hide();
        }
    }
    // Identical labelled lines collapse, so when every run agrees the list holds one line for each
    // side.
    sums.removeDuplicates();
    std::printf("checksums (entries, named numbers):\n  %s\n", qPrintable(sums.join(QStringLiteral("\n  "))));
    QSet<QString> distinct;
    for (const QString &s : sums)
        distinct.insert(s.mid(8)); // without the side's name
    const bool same = distinct.size() == 1;
    std::printf("same rows stored: %s\n", same ? "yes" : "NO");
    std::printf("%d rows, median of %d runs (load %s):\n", rows, runs, qPrintable(load()));
    std::printf("  import window (batches of %d)  %8.0f ms\n", TImportAddressBookFrm::BatchSize, median(program));
    std::printf("  plain twin (one insert)        %8.0f ms   ratio %.2f\n", median(twin), median(program) / median(twin));
    std::printf("  one call a row (1 run)         %8.0f ms   ratio %.2f\n", median(oneByOne), median(oneByOne) / median(twin));
    // The exit code is 1 when the stored rows differ.
    return same ? 0 : 1;
}
