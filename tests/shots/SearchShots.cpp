// The search page: its grid after a search, and each invoice preview as the
// user gets it (maximised, at the page width), at its head and at its foot.
#include "Shots.h"

#include "Clock.h"
#include "ModalScript.h"
#include "PrintPreview.h"
#include "PrintTarget.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "TestDb.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace Shots {

namespace {

// Tuesday 1403/02/25; the calls are of the day before.
const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30));
// The same text goes into both date boxes, so every search here spans one day.
const QString Day = QStringLiteral("1403/02/24");

void searchPage(const QString &dir)
{
    freshProgram(QStringLiteral("searchpage"));
    Clock::setFixed(Now);
    office();
    TestDb::seed(QStringLiteral("searchpage"));
    SearchPage page;
    page.resize(1280, 760);
    page.show();
    page.activateWindow();
    exposed(&page);

    // The reset comes first so that only the settings below shape the search; click() toggles the
    // check box, so enabling box 1 this way relies on the reset having left it unchecked.
    page.ResetSearchCriteria();
    control<QRadioButton>(&page, QStringLiteral("rbInOutType0"))->setChecked(true);
    control<QLineEdit>(&page, QStringLiteral("EditStartDate"))->setText(Day);
    control<QLineEdit>(&page, QStringLiteral("EditEndDate"))->setText(Day);
    control<QCheckBox>(&page, QStringLiteral("chkSearch1"))->click();
    control<QLineEdit>(&page, QStringLiteral("SearchEdit1"))->setText(QStringLiteral("101-103"));
    {
        // The script exists before the search is triggered, so any message box the search raises
        // is caught; the wait allows 120000 ms (two minutes), and a search still running then ends
        // the whole program through qFatal rather than failing only this scene.
        ModalScript script;
        page.SearchAction->trigger();
        if (!QTest::qWaitFor([&] { return !page.searching(); }, 120000))
            qFatal("the search did not end");
        // Any message text or unexpected window fails the scene, with all of them joined into the
        // reason.
        const QStringList said = script.messageTexts() + script.unexpected;
        check(said.isEmpty(), QStringLiteral("the search said: ") + said.join(QStringLiteral("; ")));
    }
    // Lets pending repaints of the grid run before the picture is taken.
    QCoreApplication::processEvents();
    save(&page, dir, QStringLiteral("SearchPage.png"));
}

// The page takes its two invoice actions from the local QActions through FrameActions; both are
// declared before the page, so they are destroyed after it.
void invoicePreviews(const QString &dir)
{
    freshProgram(QStringLiteral("invoices"));
    Clock::setFixed(Now);
    office();
    TestDb::seed(QStringLiteral("invoices"));
    QAction internal(QStringLiteral("صورتحساب خط داخلی"));
    QAction external(QStringLiteral("صورتحساب پورت شهری"));
    SearchPage page;
    SearchPage::FrameActions frame;
    frame.InvoiceInternalAction = &internal;
    frame.InvoiceExternalAction = &external;
    page.useFrameActions(frame);
    page.resize(1280, 760);
    page.show();
    control<QLineEdit>(&page, QStringLiteral("EditStartDate"))->setText(Day);
    control<QLineEdit>(&page, QStringLiteral("EditEndDate"))->setText(Day);
    // 2024-05-13 from 00:00 to 23:59 is the day that Day names; the seeded data must then put
    // exactly 6 calls in the grid.
    check(page.LoadSearchResults(QDateTime(QDate(2024, 5, 13), QTime()), QDateTime(QDate(2024, 5, 13), QTime(23, 59)),
                                 QString()),
          QStringLiteral("the day's calls were not loaded"));
    check(page.model()->callCount() == 6, QStringLiteral("the day's calls are not all in the grid"));

    // Makes column 1 of the row holding call `id` current; with no match the current row stays as
    // it was, and with repeated ids the last match wins.
    const auto selectCall = [&page](int id) {
        for (int r = 0; r < page.model()->callCount(); ++r)
            if (page.model()->callId(r) == id)
                page.grid()->setCurrentIndex(page.model()->index(r, 1));
    };
    QLineEdit *box1 = control<QLineEdit>(&page, QStringLiteral("SearchEdit1"));
    // Set before any command runs, so each invoice command opens a PrintPreview instead of
    // printing.
    PrintTarget::set(PrintTarget::Kind::Preview);
    const QList<std::pair<QString, std::function<void()>>> previews = {
        {QStringLiteral("PreviewSingle"), [&] { selectCall(2); internal.trigger(); }},
        {QStringLiteral("PreviewTrunk"), [&] { selectCall(4); external.trigger(); }},
        {QStringLiteral("PreviewTable"), [&] { box1->setText(QStringLiteral("100-130")); page.InvoiceInternalListAction->trigger(); }},
        {QStringLiteral("PreviewSheets"), [&] { box1->setText(QStringLiteral("100-130")); page.InvoiceInternalSheetAction->trigger(); }},
    };
    // The step is added before command() runs because the preview is modal: command() returns only
    // once the step has closed it.
    for (const auto &[name, command] : previews) {
        // The preview runs its own loop: its step notes what went wrong and
        // always closes it, so that the loop ends.
        QString problem;
        ModalScript modal;
        modal.add([&, name = name](QWidget *window) {
            auto *preview = qobject_cast<PrintPreview *>(window);
            if (!preview || !QTest::qWaitForWindowExposed(preview)) {
                problem = QStringLiteral("no preview shown");
                window->close();
                return;
            }
            // The pause gives the preview time to draw its pages before the first grab, as the 100
            // ms pause does after scrolling.
            QTest::qWait(300);
            if (!grabTo(preview, dir, name + QStringLiteral(".png")))
                problem = name + QStringLiteral(".png not saved");
            // And scrolled to the foot of the last page.
            QScrollBar *bar = preview->view()->verticalScrollBar();
            bar->setValue(bar->maximum());
            QTest::qWait(100);
            if (!grabTo(preview, dir, name + QStringLiteral("-end.png")))
                problem = name + QStringLiteral("-end.png not saved");
            // Rejecting the preview ends its loop, so command() returns.
            preview->reject();
        });
        command();
        check(problem.isEmpty(), name + QStringLiteral(": ") + problem);
        // finished() false means the step never ran, meaning no modal window appeared.
        check(modal.finished() && modal.unexpected.isEmpty(),
              name + QStringLiteral(": no preview, or other windows: ") + modal.unexpected.join(QStringLiteral(", ")));
    }
}

} // namespace

// The names are what the command line matches to choose scenes.
QList<Scene> searchScenes()
{
    return {{QStringLiteral("SearchPage"), searchPage}, {QStringLiteral("InvoicePreviews"), invoicePreviews}};
}

} // namespace Shots
