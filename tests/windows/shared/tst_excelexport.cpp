// Excel export through the main window's command, read back from the written
// file by openpyxl (a reader we did not write): the search grid's eleven
// columns, every column of the statistics and survey grids, plain numbers as
// numbers in the grid's format and every other text as it stands, the sheet
// right to left; where the workbook goes and how it is named; the desktop's
// own opener ("xdg-open") refusing and taking the file; and the paths that
// write nothing or fail.
#include "TestMain.h"
#include "AppCursor.h"
#include "Clock.h"
#include "General.h"
#include "shared/GridExport.h"
#include "ImageModuleUnit.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "MsgKinds.h"
#include "Opener.h"
#include "ProgramFixture.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "stats/StatsPage.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "XlsxContent.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30));
const QStringList SearchHeadings = {"ردیف",      "تاریخ",      "ساعت",       "کد داخلی", "نام داخلی", "پورت شهری",
                                    "شماره خط", "شماره تلفن", "مدت مکالمه", "نوع",      "هزینه"};

// The export folder and the name of a workbook exported at `Now` from the page.
const QString FolderName = QStringLiteral("VelmoraTirvanta");
const QString StatsFile = QStringLiteral("گزارشات آماری 1403-02-25 10-20-30.xlsx");

// A workbook as openpyxl reads it: the sheet's direction and each cell's
// type ("n" number, "s" text, "f" formula), value and number format.
struct Read
{
    struct Cell
    {
        QString type;
        QVariant value;
        QString format;
    };
    bool ok = false;
    bool rightToLeft = false;
    QMap<QPair<int, int>, Cell> cells; // (row, column), 1-based
    Cell at(int r, int c) const { return cells.value({r, c}); }
};

Read readWithOpenpyxl(const QString &path)
{
    static const char *script = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cells = [[c.row, c.column, c.data_type, c.value, c.number_format]
         for row in ws.iter_rows() for c in row if c.value is not None]
print(json.dumps({"rtl": bool(ws.sheet_view.rightToLeft), "cells": cells}))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    Read read;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("openpyxl: %s", p.readAllStandardError().constData());
        return read;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    read.ok = true;
    read.rightToLeft = o.value(QStringLiteral("rtl")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("cells")).toArray()) {
        const QJsonArray c = v.toArray();
        read.cells.insert({c[0].toInt(), c[1].toInt()}, {c[2].toString(), c[3].toVariant(), c[4].toString()});
    }
    return read;
}

// A message's text as it reads, without the marks that order a path inside
// a right-to-left sentence.
QString unmarked(QString text)
{
    static const QRegularExpression marks(QStringLiteral("[\u200e\u200f\u202a-\u202e\u2066-\u2069]"));
    return text.remove(marks);
}

} // namespace

class TstExcelExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainFrm> frm;
    QList<QUrl> opened;
    bool openerWorks = true;
    QTemporaryDir home; // the documents folder and the desktop's opener settings

    QTabWidget *pager() { return frm->findChild<QTabWidget *>(QStringLiteral("AdvOfficePager1")); }
    void show(const char *page) { pager()->setCurrentWidget(frm->findChild<QWidget *>(QLatin1String(page))); }
    QString folder() const { return home.filePath(QStringLiteral("Documents/") + FolderName); }
    QStringList exports() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Runs the command; the workbook it opened, read back.
    XlsxContent exportShown()
    {
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        if (opened.size() != 1)
            return {};
        return XlsxContent::read(opened.first().toLocalFile());
    }
    // Fills a plain grid: headings, then rows of "r,c" texts.
    static void fill(QTableWidget *g, const QStringList &headings, int rows)
    {
        g->clear();
        g->setColumnCount(int(headings.size()));
        g->setHorizontalHeaderLabels(headings);
        g->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            g->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
            for (int c = 1; c < headings.size(); ++c)
                g->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1,%2").arg(r + 1).arg(c)));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The desktop's documents folder, as the user's folder settings name it.
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(home.filePath(QStringLiteral("Documents"))) + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        QCOMPARE(GridExport::folder(), folder());
        TestDb::create(QStringLiteral("excelexport"));
        Clock::setFixed(Now);
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        CreateCurrentUser();
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('=1+1', 101, 1), ('فروش', 102, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 1, '02155550001', 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
                (1, '2024-05-14 08:00:05', 101, '02188776655', 125, 12500, 1, 1, ''),
                (2, '2024-05-14 09:00:00', 102, '09121234567', 60, 0, 1, 0, ''),
                (3, '2024-05-14 10:00:00', 101, '102', 30, 0, 0, 2, '');
        )SQL"));
        Opener::setHandler([this](const QUrl &url) {
            opened.append(url);
            return openerWorks;
        });
        frm = std::make_unique<TMainFrm>();
    }

    void cleanupTestCase()
    {
        frm.reset();
        Opener::setHandler({});
        Clock::reset();
    }

    void init()
    {
        openerWorks = true;
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
    }

    void searchGridKeepsElevenColumns()
    {
        frm->findChild<QAction *>(QStringLiteral("ReportCallsTodayAction"))->trigger();
        auto *search = frm->findChild<SearchPage *>();
        QTRY_VERIFY_WITH_TIMEOUT(!search->searching(), 60000);
        QCOMPARE(search->model()->callCount(), 3);
        const XlsxContent sheet = exportShown();
        QVERIFY(sheet.ok);
        QCOMPARE(opened.first().toLocalFile(), folder() + QStringLiteral("/گزارشات 1403-02-25 10-20-30.xlsx"));
        QCOMPARE(sheet.rowCount, 4);
        QCOMPARE(sheet.columnCount, 11);
        QCOMPARE(sheet.row(1), SearchHeadings);
        const int grid[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 12};
        for (int r = 2; r <= 4; ++r) {
            QCOMPARE(sheet.cell(r, 1).kind, QStringLiteral("n"));
            QCOMPARE(sheet.cell(r, 1).text, QString::number(r - 1));
            // Each cell in the grid column the heading names (a figure as the number it shows).
            for (int c = 2; c <= 11; ++c)
                QCOMPARE(sheet.cell(r, c).text, search->model()->cellText(r - 2, grid[c - 2]).remove(QLatin1Char(',')));
        }
        const Read read = readWithOpenpyxl(opened.first().toLocalFile());
        QVERIFY(read.ok);
        QVERIFY(read.rightToLeft);
        const int first = search->model()->callId(0) == 1 ? 2 : 3; // the first call's row, whatever the order
        const int costs = int(SearchHeadings.indexOf(QStringLiteral("هزینه"))) + 1;
        const int names = int(SearchHeadings.indexOf(QStringLiteral("نام داخلی"))) + 1;
        const int codes = int(SearchHeadings.indexOf(QStringLiteral("کد داخلی"))) + 1;
        const int phones = int(SearchHeadings.indexOf(QStringLiteral("شماره تلفن"))) + 1;
        const int durations = int(SearchHeadings.indexOf(QStringLiteral("مدت مکالمه"))) + 1;
        QCOMPARE(read.at(first, costs).type, QStringLiteral("n"));
        QCOMPARE(read.at(first, costs).value.toInt(), 12500);
        QCOMPARE(read.at(first, costs).format, QStringLiteral("#,##0"));
        QCOMPARE(read.at(first, codes).type, QStringLiteral("n"));
        QCOMPARE(read.at(first, codes).value.toInt(), 101);
        QCOMPARE(read.at(first, names).type, QStringLiteral("s"));
        QCOMPARE(read.at(first, names).value.toString(), QStringLiteral("=1+1"));
        QCOMPARE(read.at(first, phones).type, QStringLiteral("s"));
        QCOMPARE(read.at(first, phones).value.toString(), QStringLiteral("02188776655"));
        QCOMPARE(read.at(first, durations).type, QStringLiteral("s"));
        QCOMPARE(read.at(first, durations).value.toString(), search->model()->cellText(first - 2, 9));
        QVERIFY(!AppCursor::isBusy());
    }

    // Cells as a spreadsheet takes typed text: plain whole numbers become
    // numbers (grouped ones keep their grouping), everything else stays text.
    void cellsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("format");
        QTest::newRow("grouped") << "12,500" << "n" << 12500.0 << "#,##0";
        QTest::newRow("millions") << "1,234,567" << "n" << 1234567.0 << "#,##0";
        QTest::newRow("negative grouped") << "-12,500" << "n" << -12500.0 << "#,##0";
        QTest::newRow("plain") << "101" << "n" << 101.0 << "General";
        QTest::newRow("zero") << "0" << "n" << 0.0 << "General";
        QTest::newRow("negative") << "-3" << "n" << -3.0 << "General";
        QTest::newRow("fifteen digits") << "123456789012345" << "n" << 123456789012345.0 << "General";
        QTest::newRow("telephone") << "02188776655" << "s" << 0.0 << "";
        QTest::newRow("leading zero") << "0101" << "s" << 0.0 << "";
        QTest::newRow("duration") << "1:02:05" << "s" << 0.0 << "";
        QTest::newRow("bad grouping") << "1,2" << "s" << 0.0 << "";
        QTest::newRow("long group") << "12,5000" << "s" << 0.0 << "";
        QTest::newRow("decimal") << "12.5" << "s" << 0.0 << "";
        QTest::newRow("sixteen digits") << "1234567890123456" << "s" << 0.0 << "";
        QTest::newRow("formula") << "=1+1" << "s" << 0.0 << "";
        QTest::newRow("plus") << "+98912" << "s" << 0.0 << "";
        QTest::newRow("spaces") << " 12" << "s" << 0.0 << "";
        QTest::newRow("persian") << "فروش" << "s" << 0.0 << "";
    }
    void cellsAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(double, number);
        QFETCH(QString, format);
        QTableWidget *g = frm->findChild<StatsPage *>()->grid();
        fill(g, {"", "مقدار"}, 1);
        g->item(0, 1)->setText(text);
        show("opStatsReports");
        exportShown();
        QCOMPARE(opened.size(), 1);
        const Read read = readWithOpenpyxl(opened.first().toLocalFile());
        QVERIFY(read.ok);
        QCOMPARE(read.at(2, 2).type, type);
        if (type == u"n") {
            QCOMPARE(read.at(2, 2).value.toDouble(), number);
            QCOMPARE(read.at(2, 2).format, format);
        } else {
            QCOMPARE(read.at(2, 2).value.toString(), text);
        }
    }

    // A result of one call is exported (the blank row of an empty result is not).
    void oneRowIsExported()
    {
        auto *search = frm->findChild<SearchPage *>();
        QVERIFY(search->LoadSearchResults(Now.addDays(-1), Now, QStringLiteral("(C.CallType = 0)")));
        QCOMPARE(search->model()->callCount(), 1);
        show("opReports");
        const XlsxContent sheet = exportShown();
        QCOMPARE(sheet.rowCount, 2);
        QCOMPARE(sheet.cell(2, 4).text, QStringLiteral("102"));
    }

    // Modes 2 and 3: every column, the first holding the row numbers under the grid's first heading.
    void everyColumnOfStatsAndSurvey_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("statistics") << QStringLiteral("opStatsReports");
        QTest::newRow("survey") << QStringLiteral("opSurveyReports");
    }
    void everyColumnOfStatsAndSurvey()
    {
        QFETCH(QString, page);
        QWidget *tab = frm->findChild<QWidget *>(page);
        QTableWidget *g = page == u"opStatsReports" ? frm->findChild<StatsPage *>()->grid()
                                                    : tab->findChild<QTableWidget *>(QStringLiteral("AdvGridReportSurvey"));
        if (!g) { // the traffic page's grid, as it will stand there
            g = new QTableWidget(tab);
            g->setObjectName(QStringLiteral("AdvGridReportSurvey"));
        }
        const QStringList headings = {"شماره", "نام داخلی", "هزینه مکالمه", "=SUM(A1:A2)", "مدت"};
        fill(g, headings, 10);
        pager()->setCurrentWidget(tab);
        const XlsxContent sheet = exportShown();
        QVERIFY(sheet.ok);
        QCOMPARE(sheet.rowCount, 11);
        QCOMPARE(sheet.columnCount, 5);
        QCOMPARE(sheet.row(1), headings);
        QVERIFY(!sheet.cell(1, 4).formula);
        for (int r = 2; r <= 11; ++r) {
            QCOMPARE(sheet.cell(r, 1).kind, QStringLiteral("n"));
            QCOMPARE(sheet.cell(r, 1).text, QString::number(r - 1));
            QCOMPARE(sheet.cell(r, 3).kind, QStringLiteral("s"));
            QCOMPARE(sheet.cell(r, 3).text, QStringLiteral("%1,2").arg(r - 1));
        }
    }

    // Nothing to export: the message, no file, nothing opened.
    void nothingToExport_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("empty search") << QStringLiteral("opReports");
        QTest::newRow("empty statistics") << QStringLiteral("opStatsReports");
    }
    void nothingToExport()
    {
        QFETCH(QString, page);
        if (page == u"opReports")
            QVERIFY(frm->findChild<SearchPage *>()->LoadSearchResults(Now.addDays(-9), Now.addDays(-8), QString()));
        else
            fill(frm->findChild<StatsPage *>()->grid(), {"", "الف"}, 1), frm->findChild<StatsPage *>()->grid()->clearContents();
        pager()->setCurrentWidget(frm->findChild<QWidget *>(page));
        ModalScript modal;
        modal.add(modal.ok());
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].text, QStringLiteral("اطلاعاتی جهت تهیه فایل اکسل وجود ندارد."));
        QCOMPARE(modal.messages[0].icon, IconStop);
        QCOMPARE(modal.messages[0].buttons, MsgOkOnly);
        QVERIFY(opened.isEmpty());
        QVERIFY(exports().isEmpty());
    }

    void openerFails()
    {
        fill(frm->findChild<StatsPage *>()->grid(), {"", "الف"}, 2);
        show("opStatsReports");
        openerWorks = false;
        ModalScript modal;
        modal.add(modal.ok());
        exportShown();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].icon, IconError);
        QVERIFY(!AppCursor::isBusy());
        // The workbook is complete and the message gives its full path, on a
        // line of its own, left to right, and the date of its name in the
        // date's own order (isolated from the Persian words before it).
        QCOMPARE(exports(), QStringList {StatsFile});
        QCOMPARE(modal.messages[0].text,
                 QStringLiteral("برنامه صفحه گسترده باز نشد. فایل اکسل در این مسیر ذخیره شد:\n\u2066") + folder()
                     + QStringLiteral("/گزارشات آماری\u2066 1403-02-25 10-20-30.xlsx\u2069\u2069"));
        QCOMPARE(XlsxContent::read(folder() + u'/' + StatsFile).rowCount, 3);
    }

    // A second export in the same second takes a name of its own.
    void neverOverAnEarlierExport()
    {
        QTableWidget *g = frm->findChild<StatsPage *>()->grid();
        show("opStatsReports");
        fill(g, {"", "الف"}, 2);
        exportShown();
        fill(g, {"", "الف"}, 5);
        exportShown();
        const QString second = QStringLiteral("گزارشات آماری 1403-02-25 10-20-30 (2).xlsx");
        QCOMPARE(exports().size(), 2);
        QVERIFY(exports().contains(StatsFile) && exports().contains(second));
        QCOMPARE(opened.first().toLocalFile(), folder() + u'/' + second);
        QCOMPARE(XlsxContent::read(folder() + u'/' + StatsFile).rowCount, 3);
        QCOMPARE(XlsxContent::read(folder() + u'/' + second).rowCount, 6);
    }

    // The desktop's own opener: with no program for workbooks it refuses, and
    // the user is told where the file is; with one, that program gets the file.
    void desktopOpener_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("no program for workbooks") << false;
        QTest::newRow("a spreadsheet program") << true;
    }
    void desktopOpener()
    {
        QFETCH(bool, program);
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QFAIL("xdg-open (xdg-utils) is not installed");
        // The opener's own settings: its desktop files and a display name (the
        // opener looks for desktop files only where one is set; no X server
        // answers at that name, so nothing the machine has is started).
        QTemporaryDir desktop;
        const QString received = desktop.filePath(QStringLiteral("received"));
        QDir(desktop.path()).mkpath(QStringLiteral("data/applications"));
        QDir(desktop.path()).mkpath(QStringLiteral("none"));
        if (program) {
            // The stand-in for a spreadsheet program notes the file it was
            // given; the note appears whole (renamed into place), since the
            // test reads it as soon as it is there.
            const QString sheet = desktop.filePath(QStringLiteral("sheet"));
            QFile script(sheet);
            QVERIFY(script.open(QIODevice::WriteOnly));
            const QByteArray note = QFile::encodeName(received);
            script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + note + ".part' && mv '" + note + ".part' '" + note + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile entry(desktop.filePath(QStringLiteral("data/applications/sheet.desktop")));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Sheet\nExec=" + QFile::encodeName(sheet)
                        + " %f\nMimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
            entry.close();
            QFile apps(home.filePath(QStringLiteral("config/mimeapps.list")));
            QVERIFY(apps.open(QIODevice::WriteOnly));
            apps.write("[Default Applications]\n"
                       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=sheet.desktop\n");
        }
        const QList<QByteArray> names = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "DISPLAY"};
        QList<QPair<QByteArray, QByteArray>> saved;
        for (const QByteArray &n : names)
            saved.append({n, qgetenv(n.constData())});
        qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("data"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(desktop.filePath(QStringLiteral("none"))));
        qputenv("DISPLAY", ":7301");
        Opener::setHandler({});
        const auto restore = qScopeGuard([&] {
            Opener::setHandler([this](const QUrl &url) {
                opened.append(url);
                return openerWorks;
            });
            for (const auto &[n, v] : saved)
                v.isNull() ? qunsetenv(n.constData()) : qputenv(n.constData(), v);
            QFile::remove(home.filePath(QStringLiteral("config/mimeapps.list")));
        });

        fill(frm->findChild<StatsPage *>()->grid(), {"", "الف"}, 2);
        show("opStatsReports");
        ModalScript modal;
        if (!program)
            modal.add(modal.ok());
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();

        const QString path = folder() + u'/' + StatsFile;
        QCOMPARE(exports(), QStringList {StatsFile});
        QVERIFY(!AppCursor::isBusy());
        // The opener may answer after the command returned (a busy machine).
        if (program) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 60000);
            QVERIFY(modal.messages.isEmpty() && modal.unexpected.isEmpty());
            QFile got(received);
            QVERIFY(got.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(got.readAll()), path);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(modal.messages.size(), 1, 60000);
            QCOMPARE(modal.messages[0].icon, IconError);
            QVERIFY(unmarked(modal.messages[0].text).contains(path));
            QVERIFY(!QFile::exists(received));
        }
        QCOMPARE(XlsxContent::read(path).rowCount, 3);
    }

    // A grid the writer refuses, and a documents folder that cannot hold the
    // export folder: a message, nothing opened, nothing left behind.
    void writeFails_data()
    {
        QTest::addColumn<bool>("folderTaken");
        QTest::newRow("cell too long") << false;
        QTest::newRow("folder name taken by a file") << true;
    }
    void writeFails()
    {
        QFETCH(bool, folderTaken);
        QTableWidget *g = frm->findChild<StatsPage *>()->grid();
        fill(g, {"", "الف"}, 2);
        if (folderTaken) {
            QDir().mkpath(QFileInfo(folder()).absolutePath());
            QFile taken(folder());
            QVERIFY(taken.open(QIODevice::WriteOnly));
        } else {
            g->item(1, 1)->setText(QString(40000, QLatin1Char('x'))); // more than a cell holds
        }
        show("opStatsReports");
        ModalScript modal;
        modal.add(modal.ok());
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].icon, IconError);
        if (folderTaken)
            QVERIFY(unmarked(modal.messages[0].text).contains(folder()));
        QVERIFY(opened.isEmpty());
        if (!folderTaken)
            QVERIFY(exports().isEmpty());
        QVERIFY(!AppCursor::isBusy());
    }

    void otherPagesExportNothing()
    {
        show("opCallsList");
        ModalScript modal;
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        QVERIFY(modal.messages.isEmpty() && modal.unexpected.isEmpty());
        QVERIFY(opened.isEmpty());
    }

    // The statistics and survey grids share one menu with the export in it.
    void statsMenuHoldsTheExport()
    {
        QMenu *menu = frm->findChild<QMenu *>(QStringLiteral("PopupMenuSurvey"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().value(0), frm->findChild<QAction *>(QStringLiteral("ExportExcelAction")));
    }
};

TIRVANTA_TEST_MAIN(TstExcelExport)
#include "tst_excelexport.moc"
