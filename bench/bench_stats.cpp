// How long the statistics page holds the window for each report type over a
// year of the demo calls (the query and the grid's fill, as LoadStatsReport
// runs them), and how long the Excel export of a 50,000-row search result
// takes (the sheet built from the grid and the workbook written). Then the
// invoice table of every demo extension over the demo year: the list query,
// the pages drawn, and the whole command up to the preview on the screen.
//
//   scripts/db start && scripts/db demo && eval "$(scripts/db env)"
//   QT_QPA_PLATFORM=offscreen build/bench/bench_stats [DEMO_DATABASE]
#include "TestMain.h"
#include "General.h"
#include "shared/GridExport.h"
#include "ModalScript.h"
#include "Opener.h"
#include "PrintPreview.h"
#include "search/PrintInvoice.h"
#include "PrintTarget.h"
#include "ProgramFixture.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "stats/StatsPage.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "XlsxWriter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Runs = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// The busiest line of the pick-one list: its first row with a code.
ModalScript::Step pickFirst()
{
    return [](QWidget *w) {
        auto *list = w->findChild<QTableWidget *>(QStringLiteral("AdvGridList"));
        list->setCurrentCell(0, 1);
        w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    };
}

void benchReports(const QString &demoDb)
{
    qputenv("TIRVANTA_DB_NAME", demoDb.toUtf8());
    ConnStr[0] = TRelatedDBs().builtInConnectionString();

    StatsPage page;
    page.resize(1280, 700);
    page.show();
    // The demo year: a custom range from a year back to today.
    const QDate today = QDate::currentDate();
    page.findChild<QLineEdit *>(QStringLiteral("EditStartDate2"))->setText(GregorianToPersian(QDateTime(today.addYears(-1), QTime())));
    page.findChild<QLineEdit *>(QStringLiteral("EditEndDate2"))->setText(GregorianToPersian(QDateTime(today, QTime())));
    page.findChild<QRadioButton *>(QStringLiteral("rbStatsReportDuration5"))->click();

    std::printf("| report type | rows | load (query + fill), median of %d |\n|---|---:|---:|\n", Runs);
    for (int type = 0; type < 12; ++type) {
        auto *radio = page.findChild<QRadioButton *>(QStringLiteral("rbStatsReportType%1").arg(type));
        {
            QSignalBlocker b(radio->group());
            radio->setChecked(true);
        }
        if (type == StatsPage::ExtensionReport || type == StatsPage::TrunkReport) {
            ModalScript modal({pickFirst()});
            page.SelectLineAction->trigger();
        }
        std::vector<double> load;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer t;
            t.start();
            page.LoadStatsReport();
            load.push_back(ms(t));
        }
        std::printf("| %d %s | %d | %.1f ms |\n", type, qPrintable(radio->text()), page.grid()->rowCount(), median(load));
    }
}

void benchExport()
{
    TestDb::create(QStringLiteral("bench_export"));
    TestDb::exec(QStringLiteral(R"SQL(
        INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
        INSERT INTO extension (extensionname, extensioncode, extensioncatid)
            SELECT 'داخلی واحد ' || g, 200 + g, 1 FROM generate_series(0, 149) g;
        INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
        INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
            SELECT 'خط ' || g, g, '021' || (44000000 + g), 1 FROM generate_series(1, 16) g;
        INSERT INTO calls (calldatetime, extension, dialednumber, secduration, cost, trunk, calltype)
            SELECT timestamp '2024-05-13 00:00' + g * interval '1.7 seconds', 200 + g % 150,
                   '0912' || lpad((g * 7919 % 10000000)::text, 7, '0'), g % 900, (g % 900) * 37.5, 1 + g % 16, g % 2
            FROM generate_series(1, 50000) g;
        ANALYZE calls;
    )SQL"));
    SearchPage page;
    page.LoadSearchResults(QDateTime(QDate(2024, 5, 13), QTime()), QDateTime(QDate(2024, 5, 13), QTime(23, 59)), QString());
    const QAbstractItemModel &grid = *page.grid()->model();
    std::vector<double> build, write, whole;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        const XlsxWriter::Rows rows = GridExport::sheetRows(grid, GridExport::SearchGrid);
        build.push_back(ms(t));
        t.restart();
        const QString path = XlsxWriter::writeNew(QDir::tempPath() + QStringLiteral("/tirvanta-bench"), QStringLiteral("bench"), {}, rows);
        write.push_back(ms(t));
        QFile::remove(path);
        QString opened;
        Opener::setHandler([&opened](const QUrl &url) { opened = url.toLocalFile(); return true; });
        t.restart();
        ExportGridToExcel(&grid, GridExport::SearchGrid);
        whole.push_back(ms(t));
        QFile::remove(opened);
    }
    std::printf("\nExport of %d search rows (median of %d): sheet built %.0f ms, workbook written %.0f ms, "
                "whole command %.0f ms\n", grid.rowCount(), Runs, median(build), median(write), median(whole));
}

// The invoice table (box 1 empty: every extension) over the demo year, as
// the table command builds it: the list query on the server, the pages drawn
// (into a PDF, as printing does), and the whole command up to the preview
// standing on the screen with every page drawn.
void benchInvoiceTable(const QString &demoDb)
{
    qputenv("TIRVANTA_DB_NAME", demoDb.toUtf8());
    ConnStr[0] = TRelatedDBs().builtInConnectionString();
    SearchPage page;
    const QDate today = QDate::currentDate();
    page.findChild<QLineEdit *>(QStringLiteral("EditStartDate"))->setText(GregorianToPersian(QDateTime(today.addYears(-1), QTime())));
    page.findChild<QLineEdit *>(QStringLiteral("EditEndDate"))->setText(GregorianToPersian(QDateTime(today, QTime())));
    page.findChild<QTimeEdit *>(QStringLiteral("EditFromTime"))->setTime(QTime(0, 0));
    page.findChild<QTimeEdit *>(QStringLiteral("EditToTime"))->setTime(QTime(23, 59));
    page.findChild<QLineEdit *>(QStringLiteral("SearchEdit1"))->clear();

    std::vector<double> query, paint, first, whole;
    int rows = 0, pages = 0;
    QTemporaryDir tmp;
    for (int run = 0; run < Runs; ++run) {
        // The whole command, to the preview with the pages in sight drawn,
        // then until it has laid out every page.
        PrintTarget::set(PrintTarget::Kind::Preview);
        QElapsedTimer t;
        t.start();
        ModalScript modal({[&](QWidget *window) {
            if (auto *preview = qobject_cast<PrintPreview *>(window)) {
                preview->view()->viewport()->grab();
                first.push_back(ms(t));
                while (preview->pagesLaidOut() < preview->pageCount())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            whole.push_back(ms(t));
            window->close();
        }});
        page.InvoiceInternalListAction->trigger();

        // Its parts: the query alone, then the pages drawn into a PDF.
        TPrintInvoiceFrm &f = *page.invoiceWindow();
        const QDateTime from = f.list().paramValue(QStringLiteral("@FromDate")).toDateTime();
        const QDateTime to = f.list().paramValue(QStringLiteral("@ToDate")).toDateTime();
        const QString extensions = f.list().paramValue(QStringLiteral("@Extension")).toString();
        t.restart();
        f.LoadList(from, to, extensions);
        query.push_back(ms(t));
        rows = f.listRows();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tmp.filePath(QStringLiteral("table.pdf")));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                          QPageLayout::Millimeter));
        t.restart();
        f.PaintQuickRep2(&printer);
        paint.push_back(ms(t));
        pages = f.pageCount();
    }
    std::printf("\nInvoice table, every extension over the year (median of %d): %d rows on %d pages; query %.0f ms, "
                "pages drawn (PDF) %.0f ms, click to the first page shown %.0f ms, to every page laid out %.0f ms\n",
                Runs, rows, pages, median(query), median(paint), first.empty() ? -1.0 : median(first), median(whole));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    TestEnvironment::isolate();
    const QString demoDb = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("TirvantaDB");
    benchExport();
    benchReports(demoDb);
    benchInvoiceTable(demoDb);
    return 0;
}
