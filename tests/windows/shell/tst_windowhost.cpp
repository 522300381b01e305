// The window host: a command makes its window once and brings the same one
// back, modal or not, styled by the program's theme; the commands follow the
// rights they are given, also when the rights change.
#include "TestMain.h"
#include "ImageModuleUnit.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// A frame with one command per name, as the main window has them.
struct Frame
{
    // Tests of WindowHost, each built on a Frame whose widget owns one named QAction per command.
    // A test gives the host entries of command name, optional window factory, modal flag,
    // facility, right, gate and switch. It then triggers the action or calls open() and checks
    // that the window is built once and reused, that a modal one runs and returns hidden, that its
    // style sheet follows the ImageModule theme on each opening, and that applyRights() sets each
    // action's visibility and enabled state.
    QWidget widget;
    explicit Frame(const QStringList &commands)
    {
        for (const QString &name : commands) {
            auto *a = new QAction(name, &widget);
            a->setObjectName(name);
        }
    }
    // findChild() matches on objectName, which is why the constructor sets it to the command's
    // name.
    QAction *action(const char *name) { return widget.findChild<QAction *>(QLatin1String(name)); }
};

} // namespace

class TestWindowHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The global ImageModule must exist before any test runs, because the host styles its windows
    // from it; cleanupTestCase deletes it and resets it to null.
    void initTestCase() { ImageModule = new TImageModule; }
    void cleanupTestCase()
    {
        delete ImageModule;
        ImageModule = nullptr;
    }

    void aCommandMakesItsWindowOnceAndBringsItBack()
    {
        Frame frame({QStringLiteral("OpenAction")});
        WindowHost host(&frame.widget);
        int made = 0;
        host.add({"OpenAction", [&](QWidget *parent) {
                      ++made;
                      return new QWidget(parent);
                  }});
        QVERIFY(!host.window("OpenAction"));

        frame.action("OpenAction")->trigger();
        QPointer<QWidget> first = host.window("OpenAction");
        // The window is parented to the frame, yet the host still shows it as a top-level window.
        QVERIFY(first && first->isVisible() && first->isWindow());
        QCOMPARE(first->parentWidget(), &frame.widget);

        // Closing only hides it: the QPointer stays non-null, so the second trigger must return
        // this same widget and leave the factory count at 1.
        first->close();
        frame.action("OpenAction")->trigger();
        QCOMPARE(host.window("OpenAction"), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(made, 1);
    }

    void aModalWindowReturnsWhenClosedAndIsKept()
    {
        Frame frame({QStringLiteral("DialogAction")});
        WindowHost host(&frame.widget);
        int made = 0, shown = 0;
        host.add({"DialogAction", [&](QWidget *parent) {
                      ++made;
                      return new QDialog(parent);
                  },
                  true});
        for (int i = 0; i < 2; ++i) {
            // The single shot is queued before open() and fires inside the dialog's own event
            // loop, where it finds and accepts the active modal dialog so that open() can return.
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                ++shown;
                dialog->accept();
            });
            QWidget *w = host.open("DialogAction");
            // After a modal run, open() returns the kept dialog, already hidden again.
            QVERIFY(w && !w->isVisible());
        }
        QCOMPARE(shown, 2);
        QCOMPARE(made, 1);
    }

    void theWindowTakesTheThemeChosenSinceItsLastShowing()
    {
        Frame frame({QStringLiteral("OpenAction")});
        WindowHost host(&frame.widget);
        host.add({"OpenAction", [](QWidget *parent) { return new QWidget(parent); }});
        ImageModule->SetAppTheme(2);
        QWidget *w = host.open("OpenAction");
        const QString first = w->styleSheet();
        QCOMPARE(first, LookOf(StyleForTheme(2)).styleSheet);
        ImageModule->SetAppTheme(12);
        // A theme change does not restyle a window that is already open; only the next open()
        // applies the sheet for theme 12.
        QCOMPARE(w->styleSheet(), first); // nothing reaches it until it is shown again
        host.open("OpenAction");
        QCOMPARE(w->styleSheet(), LookOf(StyleForTheme(12)).styleSheet);
    }

    void aCommandWithoutAWindowOpensNothing()
    {
        Frame frame({QStringLiteral("LaterAction")});
        WindowHost host(&frame.widget);
        // An entry with no factory: triggering it does nothing and open() returns null, as it does
        // for a name never added.
        host.add({"LaterAction"});
        frame.action("LaterAction")->trigger();
        QVERIFY(!host.open("LaterAction"));
        QVERIFY(!host.open("NoSuchAction"));
    }

    void commandsFollowTheRights_data()
    {
        QTest::addColumn<int>("facility");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("gate");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        const int read = int(Right::Read), modify = int(Right::Modify), print = int(Right::Print);
        const int both = int(Gate::Both), shown = int(Gate::Visible), usable = int(Gate::Enabled);
        QTest::newRow("open to all") << 0 << read << both << true << false << true << true;
        QTest::newRow("granted") << 101 << read << both << true << true << true << true;
        QTest::newRow("refused, both") << 101 << read << both << true << false << false << false;
        // A hidden command is disabled too (Qt's rule).
        QTest::newRow("refused, visibility only") << 115 << read << shown << true << false << false << false;
        QTest::newRow("refused, enabled only") << 210 << print << usable << true << false << true << false;
        QTest::newRow("granted, switch off") << 240 << modify << both << false << true << false << false;
        QTest::newRow("granted, switch on") << 240 << modify << both << true << true << true << true;
    }
    void commandsFollowTheRights()
    {
        QFETCH(int, facility);
        QFETCH(int, right);
        QFETCH(int, gate);
        QFETCH(bool, switchOn);
        QFETCH(bool, granted);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);

        Frame frame({QStringLiteral("GatedAction")});
        WindowHost host(&frame.widget);
        host.add({"GatedAction", {}, false, facility, Right(right), Gate(gate), [=] { return switchOn; }});

        TFacility rights;
        // When byCode() yields no permission, the rights stay as TFacility() built them.
        if (TPermission *p = rights.byCode(facility)) {
            // Every flag but the one the row asks for, unless granted.
            *p = TPermission{true, true, true, true, true};
            if (!granted) {
                // The array is indexed by the Right value, so its order must match that enum's
                // numbers; for example, Print clears pPrint.
                bool *flags[] = {&p->pRead, &p->pWrite, &p->pModify, &p->pDelete, &p->pPrint};
                *flags[right] = false;
            }
        }
        QAction *a = frame.action("GatedAction");
        host.applyRights(rights);
        QCOMPARE(a->isVisible(), visible);
        QCOMPARE(a->isEnabled(), enabled);

        // Rights that change are followed: all granted, then none.
        if (facility != 0) {
            // Rows with facility 0 are open to all, so they skip the check on changing rights.
            TFacility all;
            if (TPermission *p = all.byCode(facility))
                *p = TPermission{true, true, true, true, true};
            host.applyRights(all);
            // Once everything is granted, the command is both visible and enabled exactly when its
            // switch returns true; the "switch off" row therefore gives false.
            QCOMPARE(a->isVisible() && a->isEnabled(), switchOn);
            host.applyRights(TFacility());
            QVERIFY(!a->isEnabled());
            // With no rights at all, the command is hidden only if its gate has the Visible bit:
            // Both hides it, while Enabled alone leaves it shown but disabled.
            QCOMPARE(a->isVisible(), !(gate & int(Gate::Visible)));
        }
    }
};

TIRVANTA_TEST_MAIN(TestWindowHost)
#include "tst_windowhost.moc"
