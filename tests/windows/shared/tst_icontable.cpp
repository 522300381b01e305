// The icon table of the theme module against the windows themselves: every
// command in a toolbar, menu, navigation bar or button row that shows a
// picture of the icon lists shows the index the table gives it, and every
// command the table names for a window is there with that picture.
#include "TestMain.h"
#include "shared/Application.h"
#include "DateChoose.h"
#include "users/DefGroups.h"
#include "users/DefUserAccessibility.h"
#include "users/DefUsers.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "shell/MainUnit.h"
#include "addressbook/ManageAddressBook.h"
#include "catalogue/ManageCallCosts.h"
#include "catalogue/ManageExtensions.h"
#include "catalogue/ManageTrunks.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<QWidget *()>)

namespace {

// The index of the lists whose picture (as the current theme shows it) the icon is, or -1.
int listIndexOf(const QIcon &icon)
{
    const TImageList *lists[] = {&ImageModule->ImageList_Small, &ImageModule->ImageList_Medium,
                                 &ImageModule->ImageList_Large};
    for (const TImageList *list : lists) {
        const QImage shown = icon.pixmap(QSize(list->Width(), list->Height())).toImage();
        for (int i = 0; i < list->Count(); ++i)
            if (shown == list->ThemedPixmap(i).toImage())
                return i;
    }
    return -1;
}

bool shows(const QIcon &icon, int index)
{
    const TImageList *lists[] = {&ImageModule->ImageList_Small, &ImageModule->ImageList_Medium,
                                 &ImageModule->ImageList_Large};
    for (const TImageList *list : lists)
        if (icon.pixmap(QSize(list->Width(), list->Height())).toImage() == list->ThemedPixmap(index).toImage())
            return true;
    return false;
}

// The window's class and the classes it is made from, most derived first.
QStringList classesOf(const QObject *window)
{
    QStringList classes;
    for (const QMetaObject *m = window->metaObject(); m; m = m->superClass())
        classes << QLatin1String(m->className());
    return classes;
}

// The table's index for a command of the window, or -1.
int tableIndex(const QObject *window, const QString &command)
{
    for (const QString &c : classesOf(window))
        if (const int i = TImageModule::IconOf(c + u'.' + command); i >= 0)
            return i;
    return -1;
}

// The commands the user sees: actions of toolbars, menus (and their
// sub-menus), the window's own actions, and buttons (a button with a
// command stands for that command).
QList<QPair<QString, QIcon>> commandsOf(QWidget *window)
{
    QList<QPair<QString, QIcon>> commands;
    QSet<QAction *> seen;
    std::function<void(const QList<QAction *> &)> take = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (seen.contains(a))
                continue;
            seen.insert(a);
            if (QMenu *sub = a->menu())
                take(sub->actions());
            if (!a->isSeparator() && !a->objectName().isEmpty())
                commands.append({a->objectName(), a->icon()});
        }
    };
    take(window->actions());
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        take(bar->actions());
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        take(bar->actions());
    for (QMenu *menu : window->findChildren<QMenu *>())
        take(menu->actions());
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        auto *tool = qobject_cast<QToolButton *>(b);
        if (tool && tool->defaultAction())
            take({tool->defaultAction()});
        else if (!b->objectName().isEmpty())
            commands.append({b->objectName(), b->icon()});
    }
    return commands;
}

} // namespace

class TstIconTable : public QObject
{
    Q_OBJECT

    // Each walked window: its commands' icons against the table, and the
    // table's commands of that window against the window.
    // `listsOnly`: the window takes every icon from the lists, so any list
    // picture it shows must be in the table (others mix in theme icons, some
    // of them the same pictures as list entries).
    void check(QWidget *window, bool listsOnly)
    {
        QStringList faults;
        const QList<QPair<QString, QIcon>> commands = commandsOf(window);
        QSet<QString> names;
        for (const auto &[name, icon] : commands) {
            names.insert(name);
            if (icon.isNull())
                continue;
            const int expected = tableIndex(window, name);
            if (expected >= 0 && !shows(icon, expected))
                faults << QStringLiteral("%1 shows index %2, the table gives %3").arg(name).arg(listIndexOf(icon)).arg(expected);
            if (listsOnly && expected < 0 && listIndexOf(icon) >= 0)
                faults << QStringLiteral("%1 shows index %2, which the table does not list for it").arg(name).arg(listIndexOf(icon));
        }
        const QStringList classes = classesOf(window);
        for (const TIconUse &use : TImageModule::IconUses()) {
            const QString entry = QLatin1String(use.use);
            const qsizetype dot = entry.indexOf(u'.');
            if (dot < 0 || !classes.contains(entry.left(dot)))
                continue;
            const QString name = entry.mid(dot + 1);
            // A command on no menu is looked up by name; one not there at all
            // belongs to a sibling (the three catalogue windows share a class).
            QObject *o = window->findChild<QObject *>(name);
            if (!names.contains(name) && !o)
                continue;
            QIcon icon;
            for (const auto &[n, i] : commands)
                if (n == name)
                    icon = i;
            if (icon.isNull()) {
                if (auto *a = qobject_cast<QAction *>(o))
                    icon = a->icon();
                else if (auto *b = qobject_cast<QAbstractButton *>(o))
                    icon = b->icon();
            }
            if (!shows(icon, use.index))
                faults << QStringLiteral("%1 does not show index %2").arg(entry).arg(use.index);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("icontable"));
        InitWindowResources();
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        QVERIFY(SysParams->Load());
        CreateCurrentUser();
        for (int code : {100, 101, 102, 103, 104, 109, 110, 113, 115, 200, 210, 220, 221, 230, 240, 245})
            *CurUser->UserUtils.byCode(code) = TPermission{true, true, true, true, true};
    }

    // Each index the table lists is one picture for all its uses, and every
    // use names its window.
    void tableIsWhole()
    {
        const QVector<TIconUse> uses = TImageModule::IconUses();
        QVERIFY(!uses.isEmpty());
        for (const TIconUse &use : uses) {
            QVERIFY2(use.index >= 0 && use.index < TImageModule::IconCount, use.use);
            QVERIFY2(QByteArray(use.use).startsWith('T'), use.use);
            QVERIFY2(!ImageModule->ImageList_Small.Pixmap(use.index).isNull(), use.use);
        }
    }

    void windowsShowTheTable_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::addColumn<bool>("listsOnly");
        QTest::newRow("main window") << std::function<QWidget *()>([] { return new TMainFrm; }) << false;
        QTest::newRow("trunks") << std::function<QWidget *()>([] { return new TManageTrunksFrm; }) << true;
        QTest::newRow("extensions") << std::function<QWidget *()>([] { return new TManageExtensionsFrm; }) << true;
        QTest::newRow("tariffs") << std::function<QWidget *()>([] { return new TManageCallCostsFrm; }) << true;
        QTest::newRow("groups") << std::function<QWidget *()>([] { return new TDefGroupsFrm; }) << true;
        QTest::newRow("users") << std::function<QWidget *()>([] { return new TDefUsersFrm; }) << true;
        QTest::newRow("extension access") << std::function<QWidget *()>([] { return new TDefUserAccessibilityFrm; }) << true;
        QTest::newRow("address book") << std::function<QWidget *()>([] { return new TManageAddressBookFrm; }) << true;
        QTest::newRow("date picker") << std::function<QWidget *()>([] { return new TDateChooseFrm; }) << false;
    }
    void windowsShowTheTable()
    {
        QFETCH(std::function<QWidget *()>, make);
        QFETCH(bool, listsOnly);
        std::unique_ptr<QWidget> window(make());
        check(window.get(), listsOnly);
    }
};

TIRVANTA_TEST_MAIN(TstIconTable)
#include "tst_icontable.moc"
