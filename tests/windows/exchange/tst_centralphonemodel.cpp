// The exchange model layout editor against the real database: which model it
// opens on, what it shows and stores, how formats are matched, the boxes'
// ranges, the replacement pairs and the rights.
#include "TestMain.h"
#include "exchange/CentralPhoneModel.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitDevices.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

// Drives one shared TCentralPhoneModelFrm against a test database that is created and seeded once,
// so each test sees the rows earlier tests stored. A test picks a model by setting
// SysParams->CentralPhone.Model and re-showing the window, then works its child controls and
// actions by object name. It checks both the widgets and the devicessettings and
// devicessettings_replacement rows. ModalScript answers the message boxes that saving and deleting
// raise and records their text, icon and buttons. The metatype declaration lets TPermission be a
// QTest data column for the rights cases.
Q_DECLARE_METATYPE(TPermission)

namespace {

// Each shorthand finds a child of the given type by its object name, so renaming a control in the
// form breaks the lookups here.
QSpinBox *spin(QObject *w, const char *name) { return child<QSpinBox>(w, QLatin1String(name)); }
QComboBox *combo(QObject *w, const char *name) { return child<QComboBox>(w, QLatin1String(name)); }
QLineEdit *edit(QObject *w, const char *name) { return child<QLineEdit>(w, QLatin1String(name)); }
QAction *action(QObject *w, const char *name) { return child<QAction>(w, QLatin1String(name)); }
QTableWidget *grid(QObject *w) { return child<QTableWidget>(w, QStringLiteral("AdvGridReplacement")); }

// The column and model are pasted into the query text unquoted, so both must be plain names with
// no quote in them; the value comes back as text, so numbers compare as strings such as "11".
QString stored(const QString &column, const QString &model)
{
    return TestDb::scalar(QStringLiteral("SELECT %1 FROM devicessettings WHERE modelname = '%2'").arg(column, model));
}

// The tests compare each pair as "return|replacement", for example "تنها|ONE", in tblkey order.
QStringList pairs(const QString &model)
{
    return TestDb::rows(QStringLiteral("SELECT r.returnstr, r.replacementstr FROM devicessettings_replacement r "
                                       "JOIN devicessettings d USING (deviceid) WHERE d.modelname = '%1' ORDER BY tblkey")
                            .arg(model));
}

// Only the first three columns are read and a missing item counts as empty, so a row with no items
// gives "||" and the hidden fourth column never shows up.
QStringList gridRows(QTableWidget *g)
{
    QStringList rows;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    return rows;
}

// UserUtils is reset first, so every facility other than SystemManagement loses its rights; the
// new rights reach only windows built afterwards.
void grant(TPermission p)
{
    CurUser->UserUtils = TFacility();
    CurUser->UserUtils.SystemManagement = p;
}

} // namespace

// frm lives for the whole run; init hides it so each show() starts from a hidden window and loads
// again.
class TstCentralPhoneModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TCentralPhoneModelFrm> frm;

    // Shows the editor with the stored model `model` (the 1-based place).
    void show(int model)
    {
        SysParams->CentralPhone.Model = model;
        // Hiding first makes the show run again even when the window is already visible, so the
        // newly set model is read.
        frm->hide();
        frm->show();
        listsSettled(&*frm);
        // Gives posted events one turn before the checks run.
        QTest::qWait(1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The globals are reset after seeding and before SysParams and CurUser are made, so the
        // form built last sees these new objects.
        TestDb::create(QStringLiteral("centralphonemodel"));
        ImageModule = new TImageModule;
        TestDb::seed(QStringLiteral("exchangemodels"));
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        CurUser = new TUsers;
        // Full rights keep every command enabled for the editing tests; frm is built only after
        // this because it reads rights when made.
        grant({true, true, true, true, true});
        frm = std::make_unique<TCentralPhoneModelFrm>();
    }

    void cleanupTestCase()
    {
        // The window goes first, while the globals it was built against still exist.
        frm.reset();
        ProgramFixture::resetGlobals();
    }

    void init() { frm->hide(); }

    // The combo index is the stored place minus one, so 3 gives 2; 0 and 4, with three models
    // listed, match nothing and give -1.
    void opensOnTheStoredModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("third") << 3 << 2;
        QTest::newRow("none") << 0 << -1;
        QTest::newRow("beyond the list") << 4 << -1;
    }
    void opensOnTheStoredModel()
    {
        QFETCH(int, model);
        QFETCH(int, chosen);
        // Showing Beta first puts "Beta" in EditModelName, which the rows with no match expect to
        // stay there.
        show(2); // something else shown first
        show(model);
        QCOMPARE(combo(frm.get(), "cbCentralPhoneModel")->count(), 3);
        QCOMPARE(combo(frm.get(), "cbCentralPhoneModel")->currentIndex(), chosen);
        // With no model chosen the controls keep what they showed.
        const QString name = chosen >= 0 ? combo(frm.get(), "cbCentralPhoneModel")->itemText(chosen) : QStringLiteral("Beta");
        QCOMPARE(edit(frm.get(), "EditModelName")->text(), name);
    }

    // The output grid's captions stand over the middle of their columns, read
    // from where their glyphs are drawn.
    void captionsStandOverTheirColumns_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("control");
        QTest::newRow("position") << "Label11" << "spTimeOutPOS";
        QTest::newRow("format") << "Label12" << "cbTimeOutFORMAT";
        QTest::newRow("kind") << "Label13" << "cbTimeOutEQUAL";
        QTest::newRow("position of a length") << "Label14" << "spExtensionOutPOS";
        QTest::newRow("length") << "Label15" << "spExtensionOutLENGHT";
    }
    void captionsStandOverTheirColumns()
    {
        QFETCH(QString, caption);
        QFETCH(QString, control);
        show(1);
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
        auto *label = child<QLabel>(frm.get(), caption);
        QWidget *below = child<QWidget>(frm.get(), control);
        const QImage shown = frm->grab(QRect(label->mapTo(frm.get(), QPoint()), label->size())).toImage();
        // The top-left pixel is taken as the label's background colour.
        const QRgb paper = shown.pixel(0, 0);
        int left = shown.width(), right = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qAbs(qGray(shown.pixel(x, y)) - qGray(paper)) > 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // At least one ink pixel must be found, or the caption drew nothing.
        QVERIFY(right >= left);
        // The middle of the leftmost and rightmost ink columns, mapped into form coordinates.
        const int inkCentre = label->mapTo(frm.get(), QPoint((left + right) / 2, 0)).x();
        const int controlCentre = below->mapTo(frm.get(), below->rect().center()).x();
        // The allowed offset is a quarter of the control's width: an 80-pixel box allows 20 pixels
        // either way.
        QVERIFY2(std::abs(inkCentre - controlCentre) <= below->width() / 4,
                 qPrintable(QStringLiteral("%1 against %2").arg(inkCentre).arg(controlCentre)));
        // A screenshot is written only when the variable names a directory.
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            frm->grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/CentralPhoneModel-captions.png"));
    }

    // An exact match wins, so "HH:mm:ss" and "hh:mm:ss" keep separate indexes; "HH:MM" has no
    // exact match and finds "hh:mm" with case ignored; empty and unknown text give -1.
    void formatsAreMatchedExactlyThenByLetters_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        const QStringList &times = TCentralPhoneModelFrm::TimeFormats;
        QTest::newRow("exact, capital") << "HH:mm:ss" << int(times.indexOf(QStringLiteral("HH:mm:ss")));
        QTest::newRow("exact, small") << "hh:mm:ss" << int(times.indexOf(QStringLiteral("hh:mm:ss")));
        QTest::newRow("other case") << "HH:MM" << int(times.indexOf(QStringLiteral("hh:mm")));
        QTest::newRow("unknown") << "h.m" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void formatsAreMatchedExactlyThenByLetters()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QCOMPARE(TCentralPhoneModelFrm::FormatIndex(TCentralPhoneModelFrm::TimeFormats, stored), index);
    }

    void showsTheLayout()
    {
        show(1);
        QCOMPARE(combo(frm.get(), "cbTimeOutFORMAT")->currentText(), QStringLiteral("HH:mm:ss"));
        QCOMPARE(combo(frm.get(), "cbTimeOutEQUAL")->currentText(), QStringLiteral("IsTime"));
        QCOMPARE(spin(frm.get(), "spTimeOutPOS")->value(), 5);
        // Boxes that keep to 0..200 clamp, the three others do not.
        QCOMPARE(spin(frm.get(), "spExtensionOutPOS")->value(), 200);
        QCOMPARE(spin(frm.get(), "spFilterPos2")->value(), 250);
        QCOMPARE(spin(frm.get(), "spMaxStringLen")->value(), 300);
        QCOMPARE(edit(frm.get(), "EditRecognizeOutSTRING")->text(), QStringLiteral("OUT"));
        // The first column holds each pair's stored key, not its place, which is why numbers
        // survive deletions below.
        QCOMPARE(gridRows(grid(frm.get())), (QStringList{QStringLiteral("1|داخلی|EXT"), QStringLiteral("2|شهری|CO")}));
        QVERIFY(grid(frm.get())->isColumnHidden(3));
        QVERIFY(edit(frm.get(), "EditModelName")->isReadOnly());
        QVERIFY(edit(frm.get(), "EditReturnStr")->isReadOnly());
    }

    void savingStoresTheControls()
    {
        show(1);
        spin(frm.get(), "spTimeOutPOS")->setValue(11);
        spin(frm.get(), "spNumberOutLENGHT")->setValue(17);
        // 999 is accepted because this box does not keep to 0..200.
        spin(frm.get(), "spMinStringLen")->setValue(999);
        combo(frm.get(), "cbDateOutFORMAT")->setCurrentText(QStringLiteral("ddMMyyyy"));
        // The kind combo is stored as its index, so index 2 reads back as "2".
        combo(frm.get(), "cbDurationOutEQUAL")->setCurrentIndex(2);
        edit(frm.get(), "EditFilterEqual1")->setText(QStringLiteral("**"));
        ModalScript script;
        // One OK answer is queued for the message the save shows.
        script.add(script.ok());
        action(frm.get(), "PostAction")->trigger();
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages[0].text, QStringLiteral("تغییرات ثبت گردید."));
        QCOMPARE(script.messages[0].icon, 2);
        QCOMPARE(script.messages[0].buttons, 1);

        const QString m = QStringLiteral("Alpha");
        QCOMPARE(stored("timepos", m), QStringLiteral("11"));
        QCOMPARE(stored("numberlenght", m), QStringLiteral("17"));
        QCOMPARE(stored("minstringlen", m), QStringLiteral("999"));
        QCOMPARE(stored("dateformat", m), QStringLiteral("ddMMyyyy"));
        QCOMPARE(stored("durationequal", m), QStringLiteral("2"));
        QCOMPARE(stored("filterequal1", m), QStringLiteral("**"));
        // Kept as stored: the exact format, a clamped box now at its limit.
        QCOMPARE(stored("timeformat", m), QStringLiteral("HH:mm:ss"));
        QCOMPARE(stored("extensionpos", m), QStringLiteral("200"));
        QCOMPARE(stored("filterpos2", m), QStringLiteral("250"));
        QCOMPARE(stored("modelname", m), m);
    }

    void valuesTheListsLackAreKept()
    {
        show(2); // "yyyy-MM-dd" and kind 9 are in no list
        QCOMPARE(combo(frm.get(), "cbDateOutFORMAT")->currentIndex(), -1);
        QCOMPARE(combo(frm.get(), "cbTimeOutEQUAL")->currentIndex(), -1);
        QCOMPARE(combo(frm.get(), "cbTimeOutFORMAT")->currentText(), QStringLiteral("hh:mm:ss")); // by letters
        ModalScript script;
        script.add(script.ok());
        action(frm.get(), "PostAction")->trigger();
        // Values shown with no list entry are written back exactly as they were stored.
        QCOMPARE(stored("dateformat", QStringLiteral("Beta")), QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(stored("timeequal", QStringLiteral("Beta")), QStringLiteral("9"));
        QCOMPARE(stored("timeformat", QStringLiteral("Beta")), QStringLiteral("hh:mm:ss"));
    }

    void aFailedSaveSaysSoAndKeepsTheValues()
    {
        show(3);
        spin(frm.get(), "spTimeOutPOS")->setValue(42);
        edit(frm.get(), "EditRecognizeInSTRING")->setText(QStringLiteral("12345678901")); // over the column's size
        // The edit limits input to 10 characters, so setText cuts the 11-character string.
        QCOMPARE(edit(frm.get(), "EditRecognizeInSTRING")->text().size(), 10); // cannot be typed longer
        // The check rejects the update, making the save fail.
        TestDb::exec(QStringLiteral("ALTER TABLE devicessettings ADD CONSTRAINT t_refuse CHECK (timepos <> 42)"));
        ModalScript script;
        script.add(script.ok());
        action(frm.get(), "PostAction")->trigger();
        // Dropped before any comparison, so a failing check cannot leave the constraint in place
        // for later tests.
        TestDb::exec(QStringLiteral("ALTER TABLE devicessettings DROP CONSTRAINT t_refuse"));
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("خطا در ثبت اطلاعات.")});
        QCOMPARE(script.messages[0].icon, 1);
        QCOMPARE(spin(frm.get(), "spTimeOutPOS")->value(), 42);
        QVERIFY(frm->isVisible());
        // The row still holds its seeded value, so the refused save changed nothing.
        QCOMPARE(stored("timepos", QStringLiteral("Gamma")), QStringLiteral("1"));
    }

    void pairsAreAddedAndDeleted()
    {
        show(3);
        QTableWidget *g = grid(frm.get());
        QCOMPARE(gridRows(g), QStringList{QStringLiteral("1|تنها|ONE")});

        // A click shows the row; "تایید" without "افزودن" adds the same pair again.
        g->setCurrentCell(0, 1);
        emit g->cellClicked(0, 1);
        QCOMPARE(edit(frm.get(), "EditReplacementStr")->text(), QStringLiteral("ONE"));
        // Posting without adding inserts the shown pair again, giving two identical rows.
        action(frm.get(), "PostReplanementStrAction")->trigger();
        QCOMPARE(pairs(QStringLiteral("Gamma")), (QStringList{QStringLiteral("تنها|ONE"), QStringLiteral("تنها|ONE")}));

        action(frm.get(), "AddReplanementStrAction")->trigger();
        QVERIFY(!edit(frm.get(), "EditReturnStr")->isReadOnly());
        edit(frm.get(), "EditReturnStr")->setText(QStringLiteral("نو"));
        edit(frm.get(), "EditReplacementStr")->setText(QStringLiteral("NEW"));
        action(frm.get(), "PostReplanementStrAction")->trigger();
        // Keys 1 and 2 are taken, so the new pair gets 3.
        QCOMPARE(gridRows(g).last(), QStringLiteral("3|نو|NEW"));
        QVERIFY(edit(frm.get(), "EditReturnStr")->isReadOnly());

        // Cancelled question: nothing; confirmed: the row goes, the others keep their numbers.
        g->setCurrentCell(0, 1);
        {
            ModalScript script;
            script.add(script.cancel());
            action(frm.get(), "DelReplanementStrAction")->trigger();
            QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("مورد انتخاب شده حذف گردد؟")});
            QCOMPARE(script.messages[0].icon, 4);
        }
        // The cancelled question leaves all three rows.
        QCOMPARE(g->rowCount(), 3);
        // Deleting row 0 twice removes both "تنها|ONE" pairs, leaving the one with key 3.
        for (int i = 0; i < 2; ++i) {
            g->setCurrentCell(0, 1);
            ModalScript script;
            script.add(script.ok());
            action(frm.get(), "DelReplanementStrAction")->trigger();
        }
        QCOMPARE(gridRows(g), QStringList{QStringLiteral("3|نو|NEW")});
        // The only pair: its row is emptied, and one empty row stays.
        g->setCurrentCell(0, 1);
        {
            ModalScript script;
            script.add(script.ok());
            action(frm.get(), "DelReplanementStrAction")->trigger();
        }
        // The last pair is removed from the database, yet the grid keeps one empty row.
        QCOMPARE(gridRows(g), QStringList{QStringLiteral("||")});
        QVERIFY(pairs(QStringLiteral("Gamma")).isEmpty());
    }

    void aPairGoesOnlyToTheModelShown()
    {
        show(3);
        // The chosen model vanishes: its layout cannot load, so nothing is added to the one shown.
        TestDb::exec(QStringLiteral("UPDATE devicessettings SET modelname = 'Alpha2' WHERE modelname = 'Alpha'"));
        combo(frm.get(), "cbCentralPhoneModel")->setCurrentIndex(0);
        TestDb::exec(QStringLiteral("UPDATE devicessettings SET modelname = 'Alpha' WHERE modelname = 'Alpha2'"));
        // The fields still hold Gamma's layout after the failed load.
        QCOMPARE(edit(frm.get(), "EditModelName")->text(), QStringLiteral("Gamma"));
        action(frm.get(), "AddReplanementStrAction")->trigger();
        edit(frm.get(), "EditReturnStr")->setText(QStringLiteral("x"));
        action(frm.get(), "PostReplanementStrAction")->trigger();
        // Neither the model shown nor the model chosen received the new pair.
        QVERIFY(!pairs(QStringLiteral("Gamma")).contains(QStringLiteral("x|")));
        QVERIFY(!pairs(QStringLiteral("Alpha")).join(u',').contains(QStringLiteral("x|")));
    }

    // Change commands need write or modify; delete needs modify and delete together, and read
    // alone enables nothing.
    void rightsGateTheCommands_data()
    {
        QTest::addColumn<TPermission>("rights");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("remove");
        QTest::newRow("none") << TPermission{} << false << false;
        QTest::newRow("read") << TPermission{true, false, false, false, false} << false << false;
        QTest::newRow("write") << TPermission{true, true, false, false, false} << true << false;
        QTest::newRow("modify") << TPermission{true, false, true, false, false} << true << false;
        QTest::newRow("delete alone") << TPermission{true, false, false, true, false} << false << false;
        QTest::newRow("modify and delete") << TPermission{true, false, true, true, false} << true << true;
    }
    void rightsGateTheCommands()
    {
        QFETCH(TPermission, rights);
        QFETCH(bool, change);
        QFETCH(bool, remove);
        grant(rights);
        // A window built here picks up the rights just granted, unlike the shared frm.
        TCentralPhoneModelFrm w; // rights are read when the window is made
        for (const char *name : {"PostAction", "CancelAction", "AddReplanementStrAction", "PostReplanementStrAction",
                                 "CancelReplanementStrAction"})
            QVERIFY2(action(&w, name)->isEnabled() == change, name);
        QCOMPARE(action(&w, "DelReplanementStrAction")->isEnabled(), remove);
        // Full rights are put back for the tests that follow.
        grant({true, true, true, true, true});
    }
};

TIRVANTA_TEST_MAIN(TstCentralPhoneModel)
#include "tst_centralphonemodel.moc"
