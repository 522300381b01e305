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
const QString Day = QStringLiteral("1403/02/24");

template <class T> T *control(QWidget *page, const QString &name)
{
    T *found = page->findChild<T *>(name);
    check(found, QStringLiteral("no control ") + name);
    return found;
}

void searchPage(const QString &dir)
{
    freshProgram(QStringLiteral("searchpage"));
    Clock::setFixed(Now);
    office();
    TestDb::exec(QStringLiteral(R"SQL(
        INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
        INSERT INTO extension (extensionname, extensioncode, extensioncatid)
            VALUES ('فروش', 101, 1), ('O''Neil', 102, 1), ('انبار', 103, 1);
        INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
        INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
            VALUES ('خط یک', 1, '02155550001', 1), ('خط دو', 2, '02155550002', 1);
        INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command,
                           recordingfile, surveyresult) VALUES
            (1, '2024-05-13 08:00', 101, '02188776655', 65, 0, 1, 0, '', '', ''),
            (2, '2024-05-13 09:00', 101, '09121234567', 120, 1500.5, 1, 1, '', 'rec-2.wav', 'عالی'),
            (3, '2024-05-13 10:00', 102, '02133334444', 0, 0, 2, 0, '', '', ''),
            (4, '2024-05-13 11:00', 102, '103', 30, 0, 0, 2, '', '', ''),
            (5, '2024-05-13 23:59:30', 103, '021445566', 40, 300, 2, 1, '', '', '');
    )SQL"));
    SearchPage page;
    page.resize(1280, 760);
    page.show();
    page.activateWindow();
    exposed(&page);

    page.ResetSearchCriteria();
    control<QRadioButton>(&page, QStringLiteral("rbInOutType0"))->setChecked(true);
    control<QLineEdit>(&page, QStringLiteral("EditStartDate"))->setText(Day);
    control<QLineEdit>(&page, QStringLiteral("EditEndDate"))->setText(Day);
    control<QCheckBox>(&page, QStringLiteral("chkSearch1"))->click();
    control<QLineEdit>(&page, QStringLiteral("SearchEdit1"))->setText(QStringLiteral("101-103"));
    {
        ModalScript script;
        page.SearchAction->trigger();
        const QStringList said = script.messageTexts() + script.unexpected;
        check(said.isEmpty(), QStringLiteral("the search said: ") + said.join(QStringLiteral("; ")));
    }
    QCoreApplication::processEvents();
    save(&page, dir, QStringLiteral("SearchPage.png"));
}

void invoicePreviews(const QString &dir)
{
    freshProgram(QStringLiteral("invoices"));
    Clock::setFixed(Now);
    office();
    TestDb::exec(QStringLiteral(R"SQL(
        INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
        INSERT INTO extension (extensionname, extensioncode, extensioncatid)
            VALUES ('فروش', 101, 1), ('انبار', 105, 1), ('دفتر', 130, 1);
        INSERT INTO extension (extensionname, extensioncode, extensioncatid)
            SELECT 'واحد ' || g, g, 1 FROM generate_series(200, 260) g;
        INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
        INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 1, '02155550001', 1);
        INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype) VALUES
            (1, '2024-05-13 08:00', 101, '88776655', 60, 1000, 1, 1),
            (2, '2024-05-13 09:00', 101, '03112345678', 120, 25000, 1, 1),
            (3, '2024-05-13 10:00', 101, '09121234567', 30, 3500, 1, 1),
            (4, '2024-05-13 11:00', 105, '88776600', 45, 800, 1, 1),
            (5, '2024-05-13 12:00', 130, '09350000000', 10, 12345, 1, 1),
            (6, '2024-05-13 13:00', 101, '88770000', 50, 0, 1, 0);
    )SQL"));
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
    check(page.LoadSearchResults(QDateTime(QDate(2024, 5, 13), QTime()), QDateTime(QDate(2024, 5, 13), QTime(23, 59)),
                                 QString()),
          QStringLiteral("the day's calls were not loaded"));
    check(page.model()->callCount() == 6, QStringLiteral("the day's calls are not all in the grid"));

    const auto selectCall = [&page](int id) {
        for (int r = 0; r < page.model()->callCount(); ++r)
            if (page.model()->callId(r) == id)
                page.grid()->setCurrentIndex(page.model()->index(r, 1));
    };
    QLineEdit *box1 = control<QLineEdit>(&page, QStringLiteral("SearchEdit1"));
    PrintTarget::set(PrintTarget::Kind::Preview);
    const QList<std::pair<QString, std::function<void()>>> previews = {
        {QStringLiteral("PreviewSingle"), [&] { selectCall(2); internal.trigger(); }},
        {QStringLiteral("PreviewTrunk"), [&] { selectCall(4); external.trigger(); }},
        {QStringLiteral("PreviewTable"), [&] { box1->setText(QStringLiteral("100-130")); page.InvoiceInternalListAction->trigger(); }},
        {QStringLiteral("PreviewSheets"), [&] { box1->setText(QStringLiteral("100-130")); page.InvoiceInternalSheetAction->trigger(); }},
    };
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
            QTest::qWait(300);
            if (!grabTo(preview, dir, name + QStringLiteral(".png")))
                problem = name + QStringLiteral(".png not saved");
            // And scrolled to the foot of the last page.
            QScrollBar *bar = preview->view()->verticalScrollBar();
            bar->setValue(bar->maximum());
            QTest::qWait(100);
            if (!grabTo(preview, dir, name + QStringLiteral("-end.png")))
                problem = name + QStringLiteral("-end.png not saved");
            preview->reject();
        });
        command();
        check(problem.isEmpty(), name + QStringLiteral(": ") + problem);
        check(modal.finished() && modal.unexpected.isEmpty(),
              name + QStringLiteral(": no preview, or other windows: ") + modal.unexpected.join(QStringLiteral(", ")));
    }
}

} // namespace

QList<Scene> searchScenes()
{
    return {{QStringLiteral("SearchPage"), searchPage}, {QStringLiteral("InvoicePreviews"), invoicePreviews}};
}

} // namespace Shots
