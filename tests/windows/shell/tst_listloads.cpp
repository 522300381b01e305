// Every window and picker that shows a list, opened while the server is
// silent (a relay that keeps the link up and answers nothing) or stopped
// (nothing listens): the window shows itself at once, busy, while the
// program keeps turning; then it says that the list could not be read, in
// the one text for it, counts nothing, and reads again or closes on request.
#include "TestMain.h"
#include "addressbook/ManageAddressBook.h"
#include "catalogue/ManageCallCosts.h"
#include "catalogue/ManageExtensions.h"
#include "catalogue/ManageTrunks.h"
#include "exchange/CentralPhoneModel.h"
#include "exchange/PortSettingsUnit.h"
#include "shared/SelectFromList.h"
#include "users/DefGroups.h"
#include "users/DefUserAccessibility.h"
#include "users/DefUsers.h"
#include "users/FacilitiesList.h"
#include "users/SelectGroup.h"
#include "DataCall.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "ListLoad.h"
#include "ProgramFixture.h"
#include "ReplyDropper.h"
#include "TestDb.h"
#include "UnitExtension.h"
#include "UnitRelatedDBs.h"
#include "UnitUsers.h"
#include "Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

using Open = std::function<QWidget *()>;

// The windows, each made and shown as its command does, but shown rather than
// run modally, so that the test keeps the loop.
const std::map<QString, Open> &windows()
{
    static const std::map<QString, Open> all = {
        {QStringLiteral("users"), [] { return new TDefUsersFrm; }},
        {QStringLiteral("groups"), [] { return new TDefGroupsFrm; }},
        {QStringLiteral("extension access"), [] { return new TDefUserAccessibilityFrm; }},
        {QStringLiteral("select group"), [] { return new TSelectGroupFrm; }},
        {QStringLiteral("group candidates"),
         [] {
             auto *w = new TFacilitiesListFrm;
             w->LoadUsers(1);
             return w;
         }},
        {QStringLiteral("extensions"), [] { return new TManageExtensionsFrm; }},
        {QStringLiteral("trunks"), [] { return new TManageTrunksFrm; }},
        {QStringLiteral("call costs"), [] { return new TManageCallCostsFrm; }},
        {QStringLiteral("exchange model"), [] { return new TCentralPhoneModelFrm; }},
        {QStringLiteral("port settings"), [] { return new TPortSettingsFrm; }},
        {QStringLiteral("address book"), [] { return new TManageAddressBookFrm; }},
        {QStringLiteral("pick one"),
         [] {
             auto *w = new TSelectFromListFrm;
             w->load([] { return TExtension().GetAll(); }, QStringLiteral("ExtensionCode"),
                     QStringLiteral("ExtensionDesc"));
             return w;
         }},
    };
    return all;
}

// A count anywhere in the window ("... تعداد: 0").
QString shownCount(QWidget *w)
{
    static const QRegularExpression count(QStringLiteral("تعداد[^\\n]*\\d"));
    QStringList texts{w->windowTitle()};
    for (const QLabel *label : w->findChildren<QLabel *>())
        texts << label->text();
    for (const QString &text : texts)
        if (count.match(text).hasMatch())
            return text;
    return {};
}

bool panelShows(QWidget *w, const QString &text)
{
    const ListLoad *lists = ListLoad::of(w);
    return lists && lists->panel()->isVisible() && child<QLabel>(lists->panel(), QStringLiteral("ListLoadText"))->isVisible()
        && child<QLabel>(lists->panel(), QStringLiteral("ListLoadText"))->text() == text;
}

// With TIRVANTA_SCREENSHOT_DIR set, the window as it is now, for a person to look at.
void shoot(QWidget *w, const QString &window, const QString &state)
{
    const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/listload-") + QString(window).replace(u' ', u'-') + u'-' + state
                       + QStringLiteral(".png"));
}

} // namespace

class TstListLoads : public QObject
{
    Q_OBJECT

    QString direct;

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("listloads"));
        direct = ConnStr[0];
        if (!ImageModule)
            ImageModule = new TImageModule;
        ProgramFixture::resetGlobals();
        CurUser = new TUsers;
        CurUser->Pid = 1;
        TestDb::exec(QStringLiteral("INSERT INTO extensioncategory (extensioncatname) VALUES ('داخلی ها')"));
        // A silent server answers nothing: every read here ends by its time-out.
        DataCall::setDefaultTimeout(1);
    }

    void cleanupTestCase()
    {
        ConnStr[0] = direct;
        DataCall::setDefaultTimeout(StoredProc::DefaultTimeout);
        ProgramFixture::resetGlobals();
    }

    void failedRead_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("silent");
        for (const auto &[name, open] : windows()) {
            QTest::addRow("%s, server silent", qPrintable(name)) << name << true;
            QTest::addRow("%s, server stopped", qPrintable(name)) << name << false;
        }
    }

    void failedRead()
    {
        QFETCH(QString, window);
        QFETCH(bool, silent);

        std::optional<ReplyDropper> relay(std::in_place, quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        ConnStr[0] = relay->through(direct);
        if (silent) {
            // A connection kept from an earlier call, as a running program has
            // one: the request goes out and nothing comes back.
            QVERIFY(DataCall::open(QStringLiteral("SP_Groups_GetAll"))->lastError() == nullptr);
            relay->withhold();
        } else {
            relay.reset(); // nothing listens on its port any more
        }

        bool turned = false;
        QTimer::singleShot(0, this, [&] { turned = true; });
        std::unique_ptr<QWidget> w(windows().at(window)());
        w->show();
        const ListLoad *lists = ListLoad::of(w.get());
        QVERIFY(lists);
        if (silent) {
            // Back at once, the read still waiting on the server.
            QVERIFY(lists->busy());
            QTRY_VERIFY(turned);
            QVERIFY(lists->busy());
            QTRY_VERIFY(panelShows(w.get(), ListLoad::BusyText));
            QVERIFY(shownCount(w.get()).isEmpty());
            shoot(w.get(), window, QStringLiteral("busy"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(lists->failed(), 60000);
        QVERIFY(panelShows(w.get(), ListLoad::FailedText));
        QCOMPARE(shownCount(w.get()), QString());
        QPushButton *retry = child<QPushButton>(lists->panel(), QStringLiteral("ListLoadRetry"));
        QVERIFY(retry->isVisible());
        if (silent)
            shoot(w.get(), window, QStringLiteral("failed"));

        // Read again once the server answers: the list comes and the panel goes.
        if (relay)
            relay->resume();
        ConnStr[0] = direct;
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(lists->state() == ListLoad::State::Idle, 30000);
        QVERIFY(!lists->panel()->isVisible());
    }

    // Closing from the panel closes the window; the read left running hands
    // its lists to nobody once the window has gone.
    void closeWhileBusy()
    {
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        ConnStr[0] = relay.through(direct);
        QVERIFY(DataCall::open(QStringLiteral("SP_Groups_GetAll"))->lastError() == nullptr);
        relay.withhold();
        auto w = std::make_unique<TDefUsersFrm>();
        w->show();
        const ListLoad *lists = ListLoad::of(w.get());
        QTRY_VERIFY(panelShows(w.get(), ListLoad::BusyText));
        QPushButton *close = child<QPushButton>(lists->panel(), QStringLiteral("ListLoadClose"));
        QVERIFY(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        w.reset();
        relay.resume();
        ConnStr[0] = direct;
    }
};

TIRVANTA_TEST_MAIN(TstListLoads)
#include "tst_listloads.moc"
