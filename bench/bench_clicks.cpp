// Two clicks at scale, each through the program's own windows and beside a
// plain SQL query that returns the same data over a libpq connection of the
// same kind, in turns:
//
// - the invoice table of every extension over a year (the search page's
//   table command with box 1 empty): from the click to the preview standing
//   with its first page drawn on the screen; then until the preview has laid
//   out every page in the background. Plain: the invoice list's figures
//   computed from the calls.
// - searches of every call that find 1,000, 12,000, 50,000 and 100,000 calls
//   (--search-sizes): from the click to the grid filled, its totals shown
//   and its columns fitted. Plain: the same rows with the same names and
//   order, and the totals counted from the calls.
//
// Every run compares both sides value by value (a checksum of the rows; the
// search: the call keys in the grid's order and the totals shown against the
// plain rows' keys and the plain totals) and stops on a difference.
//
//   eval "$(scripts/db env)"; build/bench/bench_calls --sizes 5000000   # once: makes bench_calls_5000000
//   QT_QPA_PLATFORM=offscreen build/bench/bench_clicks [--size 5000000] [--runs 11]
//       [--search-sizes 1000,12000,50000,100000] [--no-invoice]
#include "TestMain.h"
#include "BenchDb.h"
#include "General.h"
#include "ModalScript.h"
#include "search/PrintInvoice.h"
#include "PrintPreview.h"
#include "PrintTarget.h"
#include "ProgramFixture.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "StoredProc.h"
#include "UnitRelatedDBs.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using bench::PlainInvoiceList;

using bench::plainInfo;
using bench::superuserInfo;
using bench::Rows;
using bench::rowsOf;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

QString ts(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray checksum(const Rows &rows)
{
    return bench::checksum(rows, QCryptographicHash::Sha1, 16);
}

Rows rowsOf(PGresult *r)
{
    Rows rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        for (int j = 0; j < PQnfields(r); ++j)
            row << QString::fromUtf8(PQgetvalue(r, i, j));
        rows.push_back(row);
    }
    PQclear(r);
    return rows;
}

// ---- the plain queries -------------------------------------------------------------



// The search grid's rows in call order.
const QByteArray PlainSearch = QByteArray(bench::PlainRow) + "WHERE c.calldatetime >= $1 AND c.calldatetime < $2 ORDER BY c.calldatetime, c.id";

// The totals as the search page shows them.
const char *PlainTotals =
    "SELECT count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1),"
    " count(*) FILTER (WHERE calltype = 2), count(*) FILTER (WHERE calltype = 0 AND (secduration = 0 OR command = 'NA')),"
    " " DURATION("coalesce(sum(secduration), 0)") ", " DURATION("coalesce(sum(secduration) FILTER (WHERE calltype = 0), 0)") ","
    " " DURATION("coalesce(sum(secduration) FILTER (WHERE calltype = 1), 0)") ", " DURATION("coalesce(sum(secduration) FILTER (WHERE calltype = 2), 0)")
    " FROM calls WHERE calldatetime >= $1 AND calldatetime < $2";

struct Figure
{
    QString name;
    int rows = 0;
    double ours = 0, plain = 0;
    QByteArray sum{};
    int agreed = 0, runs = 0;
};

// A tenth of a millisecond matters below 100 ms: the smallest search is about 10.
QByteArray msText(double v)
{
    return QByteArray::number(v, 'f', v < 100 ? 1 : 0) + " ms";
}

void report(const Figure &f)
{
    std::printf("| %s | %d | %s | %s | %.2f | %s | %d/%d |\n", qPrintable(f.name), f.rows, msText(f.ours).constData(),
                msText(f.plain).constData(), f.ours / f.plain, f.sum.constData(), f.agreed, f.runs);
    std::fflush(stdout);
}

// The search panel from `from` to the end of the minute `to` (whole days: 00:00 to 23:59).
void setPanel(SearchPage &page, const QDateTime &from, const QDateTime &to)
{
    page.findChild<QLineEdit *>(QStringLiteral("EditStartDate"))->setText(GregorianToPersian(from));
    page.findChild<QLineEdit *>(QStringLiteral("EditEndDate"))->setText(GregorianToPersian(to));
    page.findChild<QTimeEdit *>(QStringLiteral("EditFromTime"))->setTime(from.time());
    page.findChild<QTimeEdit *>(QStringLiteral("EditToTime"))->setTime(to.time().isNull() ? QTime(23, 59) : to.time());
    page.findChild<QLineEdit *>(QStringLiteral("SearchEdit1"))->clear();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    qint64 size = 5000000;
    int runs = 11;
    std::vector<int> searchSizes{1000, 12000, 50000, 100000};
    bool invoice = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == u"--no-invoice") {
            invoice = false;
            continue;
        }
        if (args[i] == u"--size")
            size = value.toLongLong();
        else if (args[i] == u"--runs")
            runs = std::max(1, value.toInt());
        else if (args[i] == u"--search-sizes") {
            searchSizes.clear();
            for (const QString &n : value.split(u','))
                searchSizes.push_back(std::max(1, n.toInt()));
        }
        ++i;
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    const QString db = QStringLiteral("bench_calls_%1").arg(size);
    try {
        bench::PgConn su(superuserInfo(db));
        bench::seedRelatedDb(su, db);
        bench::PgConn plain(plainInfo(db));
        TestEnvironment::isolate();
        qputenv("TIRVANTA_DB_NAME", db.toUtf8());
        ConnStr[0] = TRelatedDBs().builtInConnectionString();
        std::printf("%s: %s calls, %s extensions; parallel workers per gather %s\n", qPrintable(db),
                    qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM calls"))),
                    qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM extension"))),
                    qPrintable(plain.exec(QStringLiteral("SHOW max_parallel_workers_per_gather"))));

        // "Today" is the day of the newest call; the searches start two weeks before it.
        const QDate today = QDate::fromString(su.exec(QStringLiteral("SELECT max(calldatetime)::date FROM calls")), Qt::ISODate);

        SearchPage page;
        page.resize(1280, 760);
        page.show();
        QTemporaryDir tmp;

        // ---- the invoice table, click to preview ----
        if (invoice) {
            setPanel(page, QDateTime(today.addYears(-1), QTime()), QDateTime(today, QTime()));
            Figure shown{QStringLiteral("invoice table, every extension, a year: click to the first page shown")};
            Figure all{QStringLiteral("invoice table: click to every page laid out")};
            Figure pdf{QStringLiteral("invoice table: every page drawn into a PDF (printing)")};
            std::vector<double> tShown, tAll, tPdf, tPlain;
            int pages = 0;
            for (int run = 0; run <= runs; ++run) {
                PrintTarget::set(PrintTarget::Kind::Preview);
                QElapsedTimer t;
                Rows ours;
                QDateTime from, to;
                bool lazy = false;
                ModalScript modal({[&](QWidget *window) {
                    auto *preview = qobject_cast<PrintPreview *>(window);
                    if (!preview) {
                        window->close();
                        return;
                    }
                    lazy = true;
                    preview->view()->viewport()->grab(); // the pages in sight drawn
                    const double first = ms(t);
                    while (preview->pagesLaidOut() < preview->pageCount())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    const double every = ms(t);
                    if (run > 0) {
                        tShown.push_back(first);
                        tAll.push_back(every);
                    }
                    pages = preview->pageCount();
                    const StoredProc &sp = page.invoiceWindow()->list();
                    ours = rowsOf(sp);
                    from = sp.paramValue(QStringLiteral("@FromDate")).toDateTime();
                    to = sp.paramValue(QStringLiteral("@ToDate")).toDateTime();
                    preview->close();
                }});
                t.start();
                page.InvoiceInternalListAction->trigger();
                if (!modal.finished() || !modal.unexpected.isEmpty() || !lazy)
                    throw std::runtime_error("the invoice table showed no page-by-page preview");

                t.restart();
                const Rows plainRows = rowsOf(plain.run(PlainInvoiceList, {ts(from), ts(to)}));
                if (run > 0)
                    tPlain.push_back(ms(t));
                shown.rows = all.rows = int(ours.size());
                shown.sum = checksum(ours);
                ++shown.runs;
                if (shown.sum != checksum(plainRows))
                    throw std::runtime_error(QStringLiteral("invoice table: the plain query returned other rows (%1 against %2)")
                                                 .arg(ours.size()).arg(plainRows.size()).toStdString());
                ++shown.agreed;

                // Printing: the same printout into a PDF, every page drawn.
                TPrintInvoiceFrm &f = *page.invoiceWindow();
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(tmp.filePath(QStringLiteral("table.pdf")));
                printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                  QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
                t.restart();
                f.PaintQuickRep2(&printer);
                if (run > 0)
                    tPdf.push_back(ms(t));
            }
            all.sum = pdf.sum = shown.sum;
            all.agreed = pdf.agreed = shown.agreed;
            all.runs = pdf.runs = shown.runs;
            pdf.rows = shown.rows;
            shown.ours = median(tShown);
            all.ours = median(tAll);
            pdf.ours = median(tPdf);
            shown.plain = all.plain = pdf.plain = median(tPlain);
            std::printf("\n%d rows on %d pages; medians of %d runs after one warm-up\n\n", shown.rows, pages, runs);
            std::printf("| click | rows | ours | plain | ratio | checksum | agreed |\n|---|---:|---:|---:|---:|---|---:|\n");
            report(shown);
            report(all);
            report(pdf);
        }

        // ---- the search, click to grid and totals, at each size ----
        std::printf("\n| click | rows | ours | plain | ratio | checksum | agreed |\n|---|---:|---:|---:|---:|---|---:|\n");
        for (int size : searchSizes) {
            // From midnight two weeks back to the end of the minute of the
            // size-th call after it.
            const QDateTime from(today.addDays(-14), QTime());
            const QDateTime last = QDateTime::fromString(
                su.exec(QStringLiteral("SELECT to_char(date_trunc('minute', calldatetime), 'YYYY-MM-DD HH24:MI:SS') FROM calls "
                                       "WHERE calldatetime >= '%1' ORDER BY calldatetime OFFSET %2 LIMIT 1").arg(ts(from)).arg(size - 1)),
                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QDateTime until = last.addSecs(60);
            setPanel(page, from, last);
            Figure search{QStringLiteral("search, every call, %1 rows asked: click to grid and totals").arg(size)};
            std::vector<double> tOurs, tPlain;
            const QStringList labels{QStringLiteral("LbTotalCalls"), QStringLiteral("LbInCalls"), QStringLiteral("LbOutCalls"),
                                     QStringLiteral("LbInternalCalls"), QStringLiteral("LbMissCalls"),
                                     QStringLiteral("LbTotalDuration"), QStringLiteral("LbInCallsDuration"),
                                     QStringLiteral("LbOutCallsDuration"), QStringLiteral("LbInternalCallsDuration")};
            for (int run = 0; run <= runs; ++run) {
                // The clock stops when the page says the search is done (grid
                // filled, totals shown, columns sized), not when the wait next
                // looks: the paint that follows is in bench_searchgrid.
                QElapsedTimer t;
                double a = 0;
                const auto finished = QObject::connect(&page, &SearchPage::searchFinished, [&] { a = ms(t); });
                t.start();
                page.Search();
                bench::runUntil([&] { return !page.searching(); });
                QObject::disconnect(finished);
                t.restart();
                const Rows plainRows = rowsOf(plain.run(PlainSearch, {ts(from), ts(until)}));
                const Rows plainTotals = rowsOf(plain.run(PlainTotals, {ts(from), ts(until)}));
                const double b = ms(t);
                if (run > 0) {
                    tOurs.push_back(a);
                    tPlain.push_back(b);
                }
                // The grid's calls in its order and the totals shown, against the plain ones.
                Rows ours, theirs;
                const SearchCallsModel *model = page.model();
                for (int r = 0; r < model->callCount(); ++r)
                    ours.push_back({QString::number(model->callId(r))});
                for (const QStringList &row : plainRows)
                    theirs.push_back({row.value(0)});
                QStringList shownTotals;
                for (const QString &label : labels)
                    shownTotals << page.findChild<QLabel *>(label)->text();
                ours.push_back(shownTotals);
                theirs.push_back(plainTotals.at(0));
                search.rows = model->callCount();
                search.sum = checksum(ours);
                ++search.runs;
                if (search.sum != checksum(theirs))
                    throw std::runtime_error(QStringLiteral("search: the grid or its totals differ from the plain query (%1 rows, plain %2; totals %3 against %4)")
                                                 .arg(model->callCount()).arg(plainRows.size())
                                                 .arg(shownTotals.join(u' '), plainTotals.at(0).join(u' ')).toStdString());
                ++search.agreed;
            }
            search.ours = median(tOurs);
            search.plain = median(tPlain);
            report(search);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
