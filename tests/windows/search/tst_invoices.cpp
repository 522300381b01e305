// Invoices against the real server: each printout rendered to PDF and read
// back (figures in every block and column, where " ریال" goes, date line and
// print date, header and footer on every page), the box-1 texts each command
// accepts, the trunk guard, failures and rights.
#include "TestMain.h"
#include "Clock.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "ModalScript.h"
#include "PdfText.h"
#include "MsgKinds.h"
#include "search/PrintInvoice.h"
#include "PrintPreview.h"
#include "PrintTarget.h"
#include "ProgramFixture.h"
#include "shared/ReportPage.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30)); // 1403/02/25
const QString Day = QStringLiteral("1403/02/24");
const QString Rial = QStringLiteral("ریال");

// Whether one line of the text holds every word of `figure` (pdftotext does
// not keep the order of words inside a right-to-left line, and may drop the
// blank between a number and a word or detach a colon).
bool shows(const QString &text, const QString &figure)
{
    QStringList words = figure.split(u' ', Qt::SkipEmptyParts);
    for (QString &w : words)
        w.remove(u':');
    const QStringList lines = text.split(u'\n');
    return std::any_of(lines.begin(), lines.end(), [&words](const QString &line) {
        return std::all_of(words.begin(), words.end(), [&line](const QString &w) { return line.contains(w); });
    });
}

// The page size pdfinfo reports, by name.
QString paper(const QString &file)
{
    const QString size = Pdf::info(file, "Page size");
    if (size.startsWith(QLatin1String("420 x 595")))
        return QStringLiteral("A5");
    if (size.startsWith(QLatin1String("842 x 595")))
        return QStringLiteral("A4 landscape");
    if (size.startsWith(QLatin1String("595 x 842")))
        return QStringLiteral("A4");
    return size;
}

// Cells of 2 × 2 mm of two pictures of one sheet (grey, the same resolution)
// whose mean greys differ by more than `tolerance`, over the area both cover:
// one renderer's anti-aliasing and hair lines against another's stay within
// 48, a word or figure that is not the same does not.
int differingCells(const QImage &one, const QImage &other, double dpi, int tolerance)
{
    const QImage a = one.convertToFormat(QImage::Format_Grayscale8), b = other.convertToFormat(QImage::Format_Grayscale8);
    const int cell = qRound(2 * dpi / 25.4);
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    int differing = 0;
    for (int y0 = 0; y0 + cell <= height; y0 += cell)
        for (int x0 = 0; x0 + cell <= width; x0 += cell) {
            int sa = 0, sb = 0;
            for (int y = y0; y < y0 + cell; ++y)
                for (int x = x0; x < x0 + cell; ++x) {
                    sa += a.constScanLine(y)[x];
                    sb += b.constScanLine(y)[x];
                }
            if (std::abs(sa - sb) > tolerance * cell * cell)
                ++differing;
        }
    return differing;
}

} // namespace

class TstInvoices : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    SearchPage *page = nullptr;
    QAction internal {QStringLiteral("صورتحساب خط داخلی")};
    QAction external {QStringLiteral("صورتحساب پورت شهری")};
    QString pdf;

    QLineEdit *box1() { return page->findChild<QLineEdit *>(QStringLiteral("SearchEdit1")); }
    // Runs a command with the print target on a fresh PDF; the messages it gave.
    QStringList run(const std::function<void()> &command)
    {
        static int n = 0;
        pdf = tmp.filePath(QStringLiteral("invoice-%1.pdf").arg(++n));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        ModalScript modal;
        for (int i = 0; i < 3; ++i)
            modal.add(modal.ok());
        command();
        return modal.messageTexts();
    }
    bool printed() const { return QFile::exists(pdf); }
    // With TIRVANTA_SCREENSHOT_DIR set, the printout's first page as a picture to look at.
    void snap(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                           QStringLiteral("1"), pdf, dir + u'/' + name});
    }
    int count(const QString &text, const QString &word) const { return int(text.count(word)); }
    void selectCall(int id)
    {
        for (int r = 0; r < page->model()->callCount(); ++r)
            if (page->model()->callId(r) == id)
                page->grid()->setCurrentIndex(page->model()->index(r, 1));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("invoices"));
        Clock::setFixed(Now);
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        SysParams->OfficeName = QStringLiteral("شرکت نمونه");
        CreateCurrentUser();
        TestDb::seed(QStringLiteral("invoices"));
        page = new SearchPage;
        SearchPage::FrameActions frame;
        frame.InvoiceInternalAction = &internal;
        frame.InvoiceExternalAction = &external;
        page->useFrameActions(frame);
        page->resize(1280, 760);
        page->show();
        page->findChild<QLineEdit *>(QStringLiteral("EditStartDate"))->setText(Day);
        page->findChild<QLineEdit *>(QStringLiteral("EditEndDate"))->setText(Day);
        QVERIFY(page->LoadSearchResults(QDateTime(QDate(2024, 5, 13), QTime()), QDateTime(QDate(2024, 5, 13), QTime(23, 59)),
                                        QString()));
        QCOMPARE(page->model()->callCount(), 6);
    }

    void cleanupTestCase()
    {
        delete page;
        PrintTarget::set(PrintTarget::Kind::Preview);
        Clock::reset();
    }

    // One extension, from the pop-up's command: every figure, " ریال" after all four costs.
    void singleExtensionInvoice()
    {
        selectCall(2);
        QVERIFY(run([this] { internal.trigger(); }).isEmpty());
        QVERIFY(printed());
        QCOMPARE(paper(pdf), QStringLiteral("A5"));
        const QString text = Pdf::text(pdf, 1);
        for (const char *figure : {"1,000 ریال", "25,000 ریال", "3,500 ریال", "29,500 ریال", "0h03m30s", "0h02m00s",
                                   "فروش", "101", "از تاریخ 1403/02/24 تا تاریخ 1403/02/24", "تاریخ چاپ: 1403/02/25",
                                   "شرکت نمونه", "h: ساعت", "تعداد تماسهای بین شهری:"})
            QVERIFY2(shows(text, QString::fromUtf8(figure)), figure);
        QCOMPARE(count(text, Rial), 4);
        snap(QStringLiteral("InvoiceSingle"));
    }

    // The trunk of the selected call: " ریال" only after the inter-city and mobile costs.
    void trunkInvoice()
    {
        selectCall(4);
        QVERIFY(run([this] { external.trigger(); }).isEmpty());
        QCOMPARE(paper(pdf), QStringLiteral("A5"));
        const QString text = Pdf::text(pdf, 1);
        for (const char *figure : {"42,645", "1,800", "25,000 ریال", "15,845 ریال", "02155550001"})
            QVERIFY2(shows(text, QString::fromUtf8(figure)), figure);
        QVERIFY(!shows(text, QStringLiteral("42,645 ریال")));
        QCOMPARE(count(text, Rial), 2);
    }

    void trunkInvoiceNeedsARow()
    {
        SearchPage empty;
        SearchPage::FrameActions frame;
        QAction ext;
        frame.InvoiceExternalAction = &ext;
        empty.useFrameActions(frame);
        QVERIFY(run([&ext] { ext.trigger(); }).isEmpty());
        QVERIFY(!printed());
    }

    // The table: only the range's extensions, no currency anywhere.
    void tableOfARange()
    {
        box1()->setText(QStringLiteral("100-120"));
        QVERIFY(run([this] { page->InvoiceInternalListAction->trigger(); }).isEmpty());
        QCOMPARE(paper(pdf), QStringLiteral("A4 landscape"));
        QCOMPARE(Pdf::info(pdf, "Pages"), QStringLiteral("1"));
        const QString text = Pdf::text(pdf, 1);
        for (const char *figure : {"29,500", "25,000", "800", "فروش", "انبار", "تعداد بین شهری", "هزینه کل"})
            QVERIFY2(shows(text, QString::fromUtf8(figure)), figure);
        QVERIFY(!text.contains(QStringLiteral("دفتر")));
        QVERIFY(!text.contains(QStringLiteral("12,345")));
        QCOMPARE(count(text, Rial), 0);
    }

    void tableHeaderAndFooterOnEveryPage()
    {
        box1()->setText(QStringLiteral("200-260"));
        QVERIFY(run([this] { page->InvoiceInternalListAction->trigger(); }).isEmpty());
        const int pages = Pdf::info(pdf, "Pages").toInt();
        QVERIFY(pages >= 2);
        for (int p = 1; p <= pages; ++p) {
            const QString text = Pdf::text(pdf, p);
            for (const char *part : {"صورتحساب", "از تاریخ 1403/02/24", "تاریخ چاپ:", "تعداد موبایل", "شرکت نمونه",
                                     "h: ساعت"})
                QVERIFY2(shows(text, QString::fromUtf8(part)), qPrintable(QStringLiteral("page %1: %2").arg(p).arg(QString::fromUtf8(part))));
        }
        QVERIFY(shows(Pdf::text(pdf, pages), QStringLiteral("واحد 260")));
        snap(QStringLiteral("InvoiceTable"));
    }

    // The preview of the table of every extension (three pages) shows the
    // pages of the PDF: each of its pages drawn as the screen draws it,
    // against the same page of the PDF drawn by poppler, at 100 dpi.
    void tablePreviewShowsThePdfPages()
    {
        box1()->clear();
        QVERIFY(run([this] { page->InvoiceInternalListAction->trigger(); }).isEmpty());
        QCOMPARE(Pdf::info(pdf, "Pages"), QStringLiteral("3"));
        QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                                                 QStringLiteral("-png"), pdf, tmp.filePath(QStringLiteral("table"))}),
                 0);
        PrintTarget::set(PrintTarget::Kind::Preview);
        QList<QImage> shown;
        ModalScript modal({[&shown](QWidget *window) {
            auto *preview = qobject_cast<PrintPreview *>(window);
            QVERIFY(preview);
            for (int p = 0; p < preview->pageCount(); ++p)
                shown << preview->pageImage(p, 100);
            preview->reject();
        }});
        page->InvoiceInternalListAction->trigger();
        QVERIFY(modal.finished() && modal.unexpected.isEmpty());
        QCOMPARE(shown.size(), 3);
        QList<QImage> printed;
        for (int p = 1; p <= 3; ++p)
            printed << QImage(tmp.filePath(QStringLiteral("table-%1.png").arg(p)));
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) {
                QVERIFY(!printed[q].isNull());
                // The other pages share the bands and headings: their rows differ.
                const int differing = differingCells(shown[p], printed[q], 100, 48);
                QVERIFY2(p == q ? differing == 0 : differing > 0,
                         qPrintable(QStringLiteral("preview page %1 against PDF page %2: %3 cells differ").arg(p + 1).arg(q + 1).arg(differing)));
            }
    }

    // A page is laid out when it is shown: recording the printout draws
    // nothing (the printer's file is not even made), the first page is laid
    // out for its first showing, and the others follow while the preview waits.
    void previewLaysOutPagesWhenShown()
    {
        box1()->clear();
        QVERIFY(run([this] { page->InvoiceInternalListAction->trigger(); }).isEmpty());
        TPrintInvoiceFrm &f = *page->invoiceWindow();
        QVERIFY(f.listRows() > 0); // the list stays for the preview's repaints
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
        PageRecorder recorder;
        const QString untouched = tmp.filePath(QStringLiteral("recorded.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(untouched);
            printer.setPageLayout(layout);
            const PageRecorder::Scope recording(&recorder);
            f.PaintQuickRep2(&printer);
        }
        QVERIFY(!QFile::exists(untouched));
        QCOMPARE(int(recorder.pages().size()), 3);

        PrintPreview preview(QStringLiteral("table"), layout, recorder.pages(), {});
        preview.resize(1000, 600);
        preview.show();
        QCOMPARE(preview.pagesLaidOut(), 0);
        QCOMPARE(preview.zoomMode(), PrintPreview::FitToWidth);
        preview.view()->viewport()->grab(); // the view painted: its first page alone in sight
        QCOMPARE(preview.pagesLaidOut(), 1);
        QTRY_COMPARE(preview.pagesLaidOut(), 3);
        // Zoomed to the width: the sheet fills the view but for its margins.
        QVERIFY(qAbs(preview.scale() * 297 + 24 - preview.view()->viewport()->width()) < 1);
        preview.showPage(2);
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(preview.findChild<QSpinBox *>(QStringLiteral("PreviewPageNumber"))->value(), 3);
        // Every command of the preview's bar shows its picture.
        for (QAction *command : preview.findChild<QToolBar *>(QStringLiteral("PreviewToolBar"))->actions())
            if (!command->isSeparator() && !command->objectName().isEmpty())
                QVERIFY2(!command->icon().isNull(), qPrintable(command->objectName()));
    }

    // The sheets: a block per extension, two to a row, only the total with the currency.
    void sheetsOfARange()
    {
        box1()->setText(QStringLiteral("100-120"));
        QVERIFY(run([this] { page->InvoiceInternalSheetAction->trigger(); }).isEmpty());
        QCOMPARE(paper(pdf), QStringLiteral("A4"));
        const QString text = Pdf::text(pdf, 1);
        QCOMPARE(count(text, QStringLiteral("هزینه کل:")), 2);
        QCOMPARE(count(text, Rial), 2);
        for (const char *figure : {"29,500 ریال", "800 ریال", "25,000", "0h02m00s", "فروش", "انبار", "شرکت نمونه"})
            QVERIFY2(shows(text, QString::fromUtf8(figure)), figure);
        QVERIFY(!text.contains(QStringLiteral("دفتر")));
        // Both blocks share the first row: the two names on one line.
        QVERIFY(shows(text, QStringLiteral("فروش انبار")));
        snap(QStringLiteral("InvoiceSheets"));
    }

    // Long names and Latin names, in every printout: a name too long for its
    // box is set smaller or wrapped, never cut with an ellipsis, and a name
    // without Persian letters keeps its own order.
    void namesPrintedWhole_data()
    {
        QTest::addColumn<QString>("box1");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("sheetSize");
        QTest::newRow("single invoice") << QStringLiteral("140") << true << QStringLiteral("A5");
        QTest::newRow("table") << QStringLiteral("140-143") << false << QStringLiteral("A4 landscape");
        QTest::newRow("sheets") << QStringLiteral("140-143") << true << QStringLiteral("A4");
    }
    void namesPrintedWhole()
    {
        QFETCH(QString, box1);
        QFETCH(bool, sheet);
        QFETCH(QString, sheetSize);
        const QString office = QStringLiteral("شرکت بازرگانی و خدمات مهندسی ارتباطات نوین پارس آریا تهران");
        const QString longName = QStringLiteral("واحد پشتیبانی فنی و خدمات مشترکین شعبه مرکزی");
        const QString latinName = QStringLiteral("International Business Development and Partnership"); // the longest kept
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extension (extensionname, extensioncode, extensioncatid)
                VALUES ('%1', 140, 1), ('=1+2', 141, 1), ('QA (Main) Desk', 142, 1), ('%2', 143, 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype) VALUES
                (40, '2024-05-13 14:00', 140, '88776655', 60, 1000, 1, 1),
                (41, '2024-05-13 14:10', 141, '88776655', 60, 1000, 1, 1),
                (42, '2024-05-13 14:20', 142, '88776655', 60, 1000, 1, 1);
        )SQL").arg(longName, latinName));
        const QString savedOffice = SysParams->OfficeName;
        SysParams->OfficeName = office;
        const auto restore = qScopeGuard([&] {
            SysParams->OfficeName = savedOffice;
            TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id IN (40, 41, 42); "
                                        "DELETE FROM extension WHERE extensioncode IN (140, 141, 142, 143);"));
        });
        page->findChild<QLineEdit *>(QStringLiteral("SearchEdit1"))->setText(box1);
        QVERIFY(run([&] { (sheet ? page->InvoiceInternalSheetAction : page->InvoiceInternalListAction)->trigger(); })
                    .isEmpty());
        QCOMPARE(paper(pdf), sheetSize);
        const QString text = Pdf::text(pdf, 1);
        if (const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !dir.isEmpty()) {
            const QString name = dir + QStringLiteral("/Names-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                                                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                           QStringLiteral("1"), pdf, name});
            QFile::remove(name + QStringLiteral(".pdf"));
            QFile::copy(pdf, name + QStringLiteral(".pdf"));
        }
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        for (const QString &name : {office, longName})
            for (const QString &word : name.split(u' '))
                QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" missing from ") + name));
        // (pdftotext puts a Latin name inside a right-to-left line in its own
        // order only when it is one run; "=1+2" it gives in either order, so
        // the order printed is read from the glyphs' places.)
        // No name is set below 6 pt: a long one wraps, and its block or row grows.
        QStringList names{longName};
        if (box1.contains(u'-')) {
            QVERIFY2(text.contains(QStringLiteral("QA (Main) Desk")), qPrintable(text));
            QVERIFY(Pdf::printedLeftToRight(pdf, QStringLiteral("=1+2")));
            names << latinName;
        }
        const QStringList small = Pdf::smallerThan(pdf, names, ReportPage::font(6));
        QVERIFY2(small.isEmpty(), qPrintable(small.join(u'\n')));
        const QStringList over = Pdf::overprinted(pdf);
        QVERIFY2(over.isEmpty(), qPrintable(over.join(u'\n')));
    }

    // Box 1 × command: which printout, or which message and nothing printed.
    void boxOneTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("result"); // paper, or "message"
        QTest::newRow("one extension, sheet command") << QStringLiteral("105") << true << QStringLiteral("A5");
        QTest::newRow("range, sheet command") << QStringLiteral("100-120") << true << QStringLiteral("A4");
        QTest::newRow("list, sheet command") << QStringLiteral("101,105") << true << QStringLiteral("A4");
        QTest::newRow("list, table") << QStringLiteral("101, 105") << false << QStringLiteral("A4 landscape");
        QTest::newRow("empty, table") << QString() << false << QStringLiteral("A4 landscape");
        QTest::newRow("empty, sheet command") << QString() << true << QStringLiteral("message");
        QTest::newRow("letters, table") << QStringLiteral("abc") << false << QStringLiteral("message");
        QTest::newRow("quote, sheet command") << QStringLiteral("1',2") << true << QStringLiteral("message");
        QTest::newRow("51 characters, table") << QString(51, u'1') << false << QStringLiteral("message");
        QTest::newRow("not a number, single") << QStringLiteral("10a") << true << QStringLiteral("message");
    }
    void boxOneTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, sheet);
        QFETCH(QString, result);
        box1()->setText(text);
        // Typing keeps most refused characters out of the box; the commands check again.
        const bool typed = box1()->text() == text;
        const QStringList messages = run([&] {
            if (typed)
                (sheet ? page->InvoiceInternalSheetAction : page->InvoiceInternalListAction)->trigger();
            else
                page->PrintExtensionInvoice(!sheet ? 2 : text.contains(u'-') || text.contains(u',') ? 3 : 1, text);
        });
        if (result == u"message") {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains(QStringLiteral("شماره داخلی")), qPrintable(messages[0]));
            QVERIFY(!printed());
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
            QCOMPARE(paper(pdf), result);
        }
    }

    // A range or list that matches no extension is said, not printed empty.
    void nothingFoundIsSaid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("range, table") << QStringLiteral("900-950") << false;
        QTest::newRow("list, sheets") << QStringLiteral("901,902") << true;
    }
    void nothingFoundIsSaid()
    {
        QFETCH(QString, text);
        QFETCH(bool, sheet);
        box1()->setText(text);
        const QStringList messages =
            run([&] { (sheet ? page->InvoiceInternalSheetAction : page->InvoiceInternalListAction)->trigger(); });
        QCOMPARE(messages, QStringList{QStringLiteral("شماره داخلی: هیچ خط داخلی با «\u2066%1\u2069» یافت نشد.").arg(text)});
        QVERIFY(!printed());
    }

    // The server failing on the invoice list is said, and nothing is printed.
    void listServerFailureIsSaid()
    {
        const QString rename = QStringLiteral(
            "ALTER FUNCTION tirvanta.\"%1\"(timestamp, timestamp, text) RENAME TO \"%2\"");
        TestDb::exec(rename.arg(QStringLiteral("SP_Calls_GetInvoiceList"), QStringLiteral("SP_Gone")));
        box1()->setText(QStringLiteral("101-103"));
        const QStringList messages = run([&] { page->InvoiceInternalListAction->trigger(); });
        TestDb::exec(rename.arg(QStringLiteral("SP_Gone"), QStringLiteral("SP_Calls_GetInvoiceList")));
        QCOMPARE(messages, QStringList{QStringLiteral("صورتحساب تهیه نشد: اطلاعات آن از بانک اطلاعاتی خوانده نشد.")});
        QVERIFY(!printed());
    }

    // The sheet command's single invoice names the typed extension, not the selected call's.
    void singleFromSheetCommandNamesTheTypedLine()
    {
        selectCall(1); // extension 101
        box1()->setText(QStringLiteral("105"));
        QVERIFY(run([this] { page->InvoiceInternalSheetAction->trigger(); }).isEmpty());
        const QString text = Pdf::text(pdf, 1);
        QVERIFY(text.contains(QStringLiteral("انبار")));
        QVERIFY(!text.contains(QStringLiteral("فروش")));
        QVERIFY(shows(text, QStringLiteral("800 ریال")));
    }

    // A failed query is said, never printed as zeros.
    void failedQuery()
    {
        const QString saved = ConnStr[0];
        const QString server = TestDb::scalar(QStringLiteral("SELECT servername FROM relateddbs WHERE dbtype = 0"));
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                                                       QStringLiteral("127.0.0.1,1"));
        TestDb::exec(QStringLiteral("UPDATE relateddbs SET servername = '%1' WHERE dbtype = 0")
                         .arg(EncryptText(QStringLiteral("127.0.0.1,1"))));
        selectCall(2);
        box1()->setText(QStringLiteral("100-120"));
        const QList<std::function<void()>> commands = {[this] { internal.trigger(); }, [this] { external.trigger(); },
                                                       [this] { page->InvoiceInternalListAction->trigger(); }};
        for (const auto &command : commands) {
            const QStringList messages = run(command);
            QCOMPARE(messages.size(), 1);
            QVERIFY(!printed());
        }
        ConnStr[0] = saved;
        TestDb::exec(QStringLiteral("UPDATE relateddbs SET servername = '%1' WHERE dbtype = 0").arg(server));
    }

    // The table and sheets follow the print right, like the single invoices.
    void rightsAndMenu()
    {
        auto *button = page->findChild<QPushButton *>(QStringLiteral("InvoiceInternalBtn"));
        QVERIFY(button->menu());
        QCOMPARE(button->menu()->actions(), (QList<QAction *> {page->InvoiceInternalListAction, page->InvoiceInternalSheetAction}));
        QCOMPARE(page->InvoiceInternalListAction->text(), QStringLiteral("چاپ جدولی صورتحساب"));
        QCOMPARE(page->InvoiceInternalListAction->toolTip(), QStringLiteral("صورتحساب خط داخلی - چاپ جدولی"));
        QCOMPARE(page->InvoiceInternalSheetAction->toolTip(), QStringLiteral("صورتحساب خط داخلی - چاپ برگهای"));
        internal.setEnabled(false);
        QVERIFY(!page->InvoiceInternalListAction->isEnabled());
        QVERIFY(!page->InvoiceInternalSheetAction->isEnabled());
        QVERIFY(!button->isEnabled());
        internal.setEnabled(true);
        QVERIFY(page->InvoiceInternalSheetAction->isEnabled());
    }
};

TIRVANTA_TEST_MAIN(TstInvoices)
#include "tst_invoices.moc"
