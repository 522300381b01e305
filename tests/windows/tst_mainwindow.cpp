// The main window's frame: pages, navigation panels, status panels, hints.
#include "MainUnit.h"
#include "NavBar.h"

#include <QLabel>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>

// Aborts the whole run through qFatal when the name is missing, so callers use the result without
// null checks.
template <typename T = QWidget>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QAction *action(QObject *frm, const char *name) { return child<QAction>(frm, name); }

class TstMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frameLayout()
    {
        TMainFrm frm;
        QTabWidget *pager = child<QTabWidget>(&frm, "AdvOfficePager1");
        // The window opens on the live calls page.
        QCOMPARE(pager->currentWidget(), child(&frm, "opCallsList"));
        // The live pages show; the others wait for the command that opens them.
        const QList<QPair<QWidget *, bool>> tabs = {
            {child(&frm, "opCallsList"), true}, {child(&frm, "opLogs"), true}, {child(&frm, "opReports"), false},
            {child(&frm, "opStatsReports"), false}, {child(&frm, "opChartReports"), false}, {child(&frm, "opSurveyReports"), false}};
        // Pages are checked by their visibility in the tab bar, looked up by index.
        for (const auto &[page, shown] : tabs)
            QCOMPARE(pager->isTabVisible(pager->indexOf(page)), shown);

        QStringList panels;
        for (QWidget *p : frm.navBar()->panels())
            panels << p->objectName();
        // Navigation panels in this exact order; the last one is the one open at start.
        QCOMPARE(panels, QStringList({"NavBarSettings", "NavBarUsers", "NavBarReports", "NavBarBaseData", "NavBarEntryData"}));
        QCOMPARE(frm.navBar()->activePanel()->objectName(), QStringLiteral("NavBarEntryData"));

        // Status panel 3 holds the connection status before any connection is made.
        QCOMPARE(frm.panelText(3), QStringLiteral("وضعیت: قطع ارتباط"));
        QVERIFY(!action(&frm, "EndAction")->isEnabled());
        QVERIFY(!action(&frm, "AsteriskSettingAction")->isVisible());
        QVERIFY(!action(&frm, "HideCallNotifyAction")->isVisible());
        // The window's minimum size is at least 1000 by 600.
        QVERIFY(frm.minimumSize().width() >= 1000 && frm.minimumSize().height() >= 600);
    }

    void hintsGoToTheirPanel()
    {
        TMainFrm frm;
        frm.show();
        QStatusTipEvent tip(action(&frm, "AboutAction")->statusTip());
        // Sends a status tip carrying the About action's hint, as hovering over it would.
        QApplication::sendEvent(&frm, &tip);
        QCOMPARE(frm.panelText(7), QStringLiteral("درباره سیستم"));
        // Only panel 7 takes the hint; panel 5 stays empty.
        QCOMPARE(frm.panelText(5), QString()); // the other panels keep their texts
    }

    void navigationButtonsFollowTheirCommands()
    {
        TMainFrm frm;
        frm.show();
        QWidget *button = frm.navBar()->findChild<QWidget *>(QStringLiteral("BackupActionButton"));
        QVERIFY(button);
        frm.navBar()->setActivePanel(frm.navBar()->panel(QStringLiteral("NavBarSettings")));
        // The button is shown only while its panel is the open one.
        QVERIFY(button->isVisible());
        action(&frm, "BackupAction")->setVisible(false);
        QVERIFY(!button->isVisible());
        action(&frm, "BackupAction")->setVisible(true);
        action(&frm, "BackupAction")->setEnabled(false);
        // A disabled command leaves its button shown but disabled, while a hidden command hides
        // it.
        QVERIFY(button->isVisible() && !button->isEnabled());
        // Hiding the open panel opens the last one still shown.
        frm.navBar()->setPanelShown(frm.navBar()->panel(QStringLiteral("NavBarSettings")), false);
        // With the settings panel hidden, the entry data panel opens, being the last panel still
        // shown.
        QCOMPARE(frm.navBar()->activePanel()->objectName(), QStringLiteral("NavBarEntryData"));
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
