// Every theme readable: the main window, each settings window and every
// window with a grid, list or tree rendered offscreen in each theme number
// (0 to 20), and every label, button, check box, group title, tab, header and
// status text measured against what lies under it, and each shown row of a
// grid, list or tree on its own (plain, alternate, selected, disabled). A
// text is found as the pixels that change when it is blanked (one text at a
// time, glyphs drawn without anti-aliasing, so each such pixel holds the
// text's own colour); its contrast is the median over those pixels
// of the ratio between the pixel with the text and the same pixel without it,
// and must reach 4.5:1.
// Disabled controls are left out: an inactive control asks for no contrast
// (a disabled row of an enabled grid is measured).
#include "TestMain.h"
#include "Widgets.h"
#include "addressbook/ManageAddressBook.h"
#include "catalogue/ManageExtensions.h"
#include "exchange/CentralPhoneModel.h"
#include "shared/Application.h"
#include "shared/SelectFromList.h"
#include "users/DefGroups.h"
#include "users/DefUserAccessibility.h"
#include "users/DefUsers.h"
#include "UnitTrunks.h"
#include "settings/AsteriskSettingsUnit.h"
#include "Clock.h"
#include "DateChoose.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "shell/MainUnit.h"
#include "shell/NavBar.h"
#include "exchange/PortSettingsUnit.h"
#include "ProgramFixture.h"
#include "settings/SelectBackupPath.h"
#include "settings/SettingsUnit.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QAction>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30));

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double ratio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Hides a model's texts (cells and headers, or the cells of one row) on
// demand, nothing else.
class Blanking : public QIdentityProxyModel
{
public:
    bool blank = false;
    QPersistentModelIndex blankRow; // a cell of the row whose texts are hidden
    QVariant data(const QModelIndex &index, int role) const override
    {
        const bool hidden = blank
            || (blankRow.isValid() && index.row() == blankRow.row() && index.parent() == blankRow.parent());
        return hidden && role == Qt::DisplayRole ? QVariant() : QIdentityProxyModel::data(index, role);
    }
    void setBlankRow(const QModelIndex &cell)
    {
        const QModelIndex was = blankRow;
        blankRow = cell;
        for (const QModelIndex &row : {was, cell})
            if (row.isValid())
                Q_EMIT dataChanged(row.sibling(row.row(), 0), row.sibling(row.row(), columnCount(row.parent()) - 1));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return blank && role == Qt::DisplayRole ? QVariant() : QIdentityProxyModel::headerData(section, o, role);
    }
    void setBlank(bool b)
    {
        blank = b;
        if (rowCount() > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
    }
};

// One text that can be blanked and put back: where it lies in the window.
struct Text
{
    Text(QString name, QWidget *widget, std::function<void()> hide, std::function<void()> restore, QRect area = {})
        : name(std::move(name)), widget(widget), hide(std::move(hide)), restore(std::move(restore)), area(area)
    {
    }
    QString name;
    QPointer<QWidget> widget;
    std::function<void()> hide, restore;
    QRect area; // in the window; the whole widget when empty
};

QString nameOf(QWidget *w)
{
    QString name = w->objectName();
    for (QWidget *p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName() + QStringLiteral(" > ") + QLatin1String(w->metaObject()->className());
    return name;
}

// The rows a view shows (a few from the top), each as one text, so that each
// is measured on its own colours: plain, alternate, selected or disabled.
// The view's selection and current row stay as the window left them.
void addRows(QWidget *window, QAbstractItemView *v, QList<Text> &texts, QList<std::function<void()>> &undo)
{
    constexpr int MaxRows = 4;
    auto *table = qobject_cast<QTableWidget *>(v);
    auto *tree = qobject_cast<QTreeWidget *>(v);
    Blanking *blanking = nullptr;
    if (!table && !tree) {
        // Its cells are blanked through a model in front of its own, which
        // takes over the selection as it was.
        QAbstractItemModel *model = v->model();
        const QModelIndexList selected = v->selectionModel() ? v->selectionModel()->selectedIndexes() : QModelIndexList();
        const QModelIndex current = v->currentIndex();
        blanking = new Blanking;
        blanking->setSourceModel(model);
        v->setModel(blanking);
        for (const QModelIndex &i : selected)
            v->selectionModel()->select(blanking->mapFromSource(i), QItemSelectionModel::Select);
        if (current.isValid())
            v->selectionModel()->setCurrentIndex(blanking->mapFromSource(current), QItemSelectionModel::NoUpdate);
        undo.append([v, model, blanking] {
            v->setModel(model);
            delete blanking;
        });
    }
    QCoreApplication::processEvents();
    const QRect port = v->viewport()->rect();
    QList<QPersistentModelIndex> rows;
    for (int y = port.top() + 2; y < port.bottom() && rows.size() < MaxRows; y += 3)
        for (int x : {port.left() + port.width() / 8, port.center().x(), port.right() - port.width() / 8}) {
            const QModelIndex at = v->indexAt(QPoint(x, y));
            if (!at.isValid())
                continue;
            const QPersistentModelIndex first = at.sibling(at.row(), 0);
            if (!rows.contains(first))
                rows.append(first);
            break;
        }
    QAbstractItemModel *model = v->model();
    for (const QPersistentModelIndex &first : rows) {
        const int row = first.row();
        QRect area;
        QString state;
        bool enabled = true, selected = false;
        for (int c = 0; c < model->columnCount(first.parent()); ++c) {
            const QModelIndex cell = first.sibling(row, c);
            if (auto *tv = qobject_cast<QTableView *>(v); tv && tv->isColumnHidden(c))
                continue;
            area |= v->visualRect(cell);
            enabled = enabled && (cell.flags() & Qt::ItemIsEnabled);
            selected = selected || (v->selectionModel() && v->selectionModel()->isSelected(cell));
        }
        area &= port;
        if (area.isEmpty())
            continue;
        if (selected)
            state = QStringLiteral("selected");
        else if (!enabled)
            state = QStringLiteral("disabled");
        else if (v->alternatingRowColors() && row % 2)
            state = QStringLiteral("alternate");
        else
            state = QStringLiteral("plain");
        const QString name = QStringLiteral("%1 row %2 (%3)").arg(nameOf(v)).arg(row).arg(state);
        std::function<void()> hide, restore;
        if (table) {
            QList<QPair<QTableWidgetItem *, QString>> items;
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem *i = table->item(row, c))
                    items.append({i, i->text()});
            hide = [items] { for (const auto &i : items) i.first->setText(QString()); };
            restore = [items] { for (const auto &i : items) i.first->setText(i.second); };
        } else if (tree) {
            QTreeWidgetItem *item = tree->itemAt(v->visualRect(first).center());
            if (!item)
                continue;
            QStringList was;
            for (int c = 0; c < item->columnCount(); ++c)
                was << item->text(c);
            hide = [item] { for (int c = 0; c < item->columnCount(); ++c) item->setText(c, QString()); };
            restore = [item, was] { for (int c = 0; c < was.size(); ++c) item->setText(c, was[c]); };
        } else {
            hide = [blanking, first] { blanking->setBlankRow(first); };
            restore = [blanking] { blanking->setBlankRow(QModelIndex()); };
        }
        // Measured as the text's own widget: the rows' area within the viewport.
        texts.append(Text(name, v->viewport(), hide, restore,
                          QRect(v->viewport()->mapTo(window, area.topLeft()), area.size())));
    }
}

// The texts of the window's visible, enabled controls. Icons of buttons go
// for the whole measure, so that only the text differs between the renders.
QList<Text> textsOf(QWidget *window, QList<std::function<void()>> &undo)
{
    QList<Text> texts;
    const auto shown = [window](QWidget *w) { return w->isVisibleTo(window) && w->isEnabled(); };
    for (QLabel *l : window->findChildren<QLabel *>()) {
        const QString t = l->text();
        if (shown(l) && !t.trimmed().isEmpty())
            texts.append({nameOf(l), l, [l] { l->setText(QStringLiteral(" ")); }, [l, t] { l->setText(t); }});
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        const QString t = b->text();
        if (!shown(b) || t.trimmed().isEmpty())
            continue;
        const QIcon icon = b->icon();
        b->setIcon(QIcon());
        undo.append([b, icon] { b->setIcon(icon); });
        texts.append({nameOf(b), b, [b] { b->setText(QStringLiteral(" ")); }, [b, t] { b->setText(t); }});
    }
    for (QGroupBox *g : window->findChildren<QGroupBox *>()) {
        const QString t = g->title();
        if (shown(g) && !t.isEmpty())
            texts.append({nameOf(g), g, [g] { g->setTitle(QStringLiteral(" ")); }, [g, t] { g->setTitle(t); }});
    }
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (!shown(bar))
            continue;
        // Drawn in no colour rather than emptied: the tabs keep their sizes.
        texts.append({nameOf(bar), bar,
                      [bar] { for (int i = 0; i < bar->count(); ++i) bar->setTabTextColor(i, Qt::transparent); },
                      [bar] { for (int i = 0; i < bar->count(); ++i) bar->setTabTextColor(i, QColor()); }});
    }
    for (QComboBox *c : window->findChildren<QComboBox *>()) {
        const int at = c->currentIndex();
        if (shown(c) && at >= 0 && !c->isEditable() && !c->currentText().isEmpty())
            texts.append({nameOf(c), c, [c] { c->setCurrentIndex(-1); }, [c, at] { c->setCurrentIndex(at); }});
    }
    // Rows first: a view that gets a blanking model hands it to its headers.
    const auto views = window->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *v : views)
        if (shown(v) && !qobject_cast<QHeaderView *>(v) && !qobject_cast<QComboBox *>(v->parentWidget()) && v->model())
            addRows(window, v, texts, undo);
    for (QAbstractItemView *v : views) {
        auto *header = qobject_cast<QHeaderView *>(v);
        if (!header || !shown(v) || !v->model())
            continue;
        if (auto *table = qobject_cast<QTableWidget *>(v->parentWidget())) {
            // Its model cannot be replaced: blank the header items themselves.
            QList<QPair<QTableWidgetItem *, QString>> items;
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem *i = table->horizontalHeaderItem(c))
                    items.append({i, i->text()});
            texts.append({nameOf(v), v, [items] { for (const auto &i : items) i.first->setText(QString()); },
                          [items] { for (const auto &i : items) i.first->setText(i.second); }});
            continue;
        }
        if (qobject_cast<QTreeWidget *>(v->parentWidget()))
            continue; // a tree's own header shows no text here
        QAbstractItemModel *model = v->model();
        auto *blanking = new Blanking;
        blanking->setSourceModel(model);
        v->setModel(blanking);
        undo.append([v, model, blanking] {
            v->setModel(model);
            delete blanking;
        });
        texts.append({nameOf(v), v, [blanking] { blanking->setBlank(true); }, [blanking] { blanking->setBlank(false); }});
    }
    return texts;
}

// The median contrast of what a picture adds to `area` of `window`: the area
// grabbed with it and without it (`hide`, then `restore`); 0 when it draws nothing.
double pictureContrast(QWidget *window, const QRect &area, const std::function<void()> &hide,
                       const std::function<void()> &restore)
{
    const QImage with = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    hide();
    const QImage without = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    restore();
    QList<double> ratios;
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min(with.width(), without.width()); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ratios.append(ratio(with.pixel(x, y), without.pixel(x, y)));
    if (ratios.size() < 4)
        return 0;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// The median contrast of one text: its area rendered with the text and
// without it; 0 when nothing of it is drawn (scrolled away, covered).
double contrastOf(QWidget *window, Text &t)
{
    const QRect area = t.area.isEmpty() ? QRect(t.widget->mapTo(window, QPoint(0, 0)), t.widget->size()) : t.area;
    return pictureContrast(window, area, t.hide, t.restore);
}

// Each text whose median contrast is below 4.5:1, as "name 2.1:1".
QStringList unreadable(QWidget *window)
{
    QList<std::function<void()>> undo;
    QList<Text> texts = textsOf(window, undo);
    QCoreApplication::processEvents();
    QStringList failures;
    for (Text &t : texts) {
        if (!t.widget)
            continue;
        const double c = contrastOf(window, t);
        if (c > 0 && c < 4.5)
            failures << QStringLiteral("%1 %2:1").arg(t.name).arg(c, 0, 'f', 2);
    }
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
    return failures;
}

} // namespace

class TstThemeContrast : public QObject
{
    Q_OBJECT

    int m_boss = 0;

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("themecontrast"));
        Clock::setFixed(Now);
        InitWindowResources();
        if (!ImageModule)
            ImageModule = new TImageModule;
        // Glyph pixels in the text's own colour, so that each can be measured.
        QFont font = QApplication::font();
        font.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(font);
        TestDb::exec(QStringLiteral(R"SQL(
            UPDATE sysparams SET officename = 'دفتر نمونه', officeaddress = 'تهران، خیابان نمونه', officetel = '021-55550000';
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('فروش', 101, 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
                (1, '2024-05-14 08:00:05', 101, '02188776655', 125, 12500, 1, 1, '');
        )SQL"));
        // Rows of every kind for the windows' grids: inactive users among
        // the active, entries on both address-book pages, trunk categories.
        m_boss = ProgramFixture::addUser(QStringLiteral("boss"), QStringLiteral("Boss#2024"), QStringLiteral("مینا"),
                                         QStringLiteral("احمدی"));
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO personnel (userid, passwordhash, firstname, lastname, accountstatus, gender) VALUES
                ('sara', '-', 'سارا', 'رضایی', false, false), ('omid', '-', 'امید', 'کریمی', true, true),
                ('neda', '-', 'ندا', 'صالحی', false, false);
            INSERT INTO trunkscategory (trunkcatname) VALUES ('شهری'), ('همراه'), ('بین الملل');
        )SQL"));
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO addressbook (pid, firstname, lastname, contacttype, mobilephone) VALUES
                (0, 'رضا', 'نادری', 1, '09121112222'), (0, 'لیلا', 'مرادی', 1, '09123334444'),
                (0, 'حسن', 'توکلی', 1, '09125556666'), (%1, 'مریم', 'شریفی', 0, '09127778888');
        )SQL").arg(m_boss));
        SysParams = new TSysParams;
        QVERIFY(SysParams->Load());
        CurUser = new TUsers;
        QCOMPARE(CurUser->Validate(QStringLiteral("boss"), QStringLiteral("Boss#2024"), true), 1);
    }

    void cleanupTestCase() { Clock::reset(); }

    void everyTextIsReadable_data()
    {
        QTest::addColumn<int>("theme");
        for (int theme = 0; theme <= 20; ++theme)
            QTest::newRow(qPrintable(QStringLiteral("theme %1").arg(theme))) << theme;
    }
    void everyTextIsReadable()
    {
        QFETCH(int, theme);
        // As a user meets them: each window first shown in a theme of the
        // other brightness, then the theme chosen.
        const int before = theme == 20 ? 1 : 20;
        ImageModule->SetAppTheme(before);
        QStringList failures;
        const auto measure = [&](QWidget *w, const QString &window) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // A list that arrives while the rows are measured would replace
            // the rows being measured.
            QVERIFY(listsSettled(w));
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
                w->grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR")
                               + QStringLiteral("/%1-theme%2.png").arg(window).arg(theme));
            for (const QString &f : unreadable(w))
                failures << window + QStringLiteral(": ") + f;
        };
        const auto shownBefore = [&](QWidget *w) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            w->hide();
        };
        {
            TMainFrm frm;
            frm.ShowOfficeInfo();
            frm.resize(1280, 800);
            frm.ApplyTheme(before);
            shownBefore(&frm);
            frm.ApplyTheme(theme);
            // Each page in turn, the hidden ones too.
            auto *pager = frm.findChild<QTabWidget *>(QStringLiteral("AdvOfficePager1"));
            QVERIFY(pager);
            for (int page = 0; page < pager->count(); ++page) {
                pager->setTabVisible(page, true);
                pager->setCurrentIndex(page);
                measure(&frm, QStringLiteral("main window, ") + pager->widget(page)->objectName());
            }
        }
        TSettingsFrm settings;
        TAsteriskSettingsFrm asterisk;
        TSelectBackupPathFrm backup;
        for (QWidget *w : std::initializer_list<QWidget *>{&settings, &asterisk, &backup})
            shownBefore(w);
        ImageModule->SetAppTheme(theme);
        measure(&settings, QStringLiteral("settings"));
        measure(&asterisk, QStringLiteral("Asterisk settings"));
        measure(&backup, QStringLiteral("backup"));
        {
            TPortSettingsFrm w; // takes the theme once, when it is made
            measure(&w, QStringLiteral("port settings"));
        }
        {
            // The date picker takes the theme when it opens; its month and
            // year boxes sit on the picker's shaded panel.
            TDateChooseFrm picker;
            picker.AdvFormStyler1.CopyFrom(AppStyler());
            measure(&picker, QStringLiteral("date picker"));
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
                picker.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR")
                                   + QStringLiteral("/DatePicker-theme%1.png").arg(theme));
        }
        // Every other window with a grid or a list, on rows of its own: the
        // users (active and inactive), groups, extension rights, the address
        // book with its counts, a catalogue tree, the exchange model's
        // replacements and the pick-one list.
        {
            TDefUsersFrm w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.findChild<QAction *>(QStringLiteral("ShowAllUserItem"))->trigger();
            measure(&w, QStringLiteral("users"));
        }
        {
            TDefGroupsFrm w;
            measure(&w, QStringLiteral("groups"));
        }
        {
            TDefUserAccessibilityFrm w;
            w.show();
            w.LoadAvailableExtensions(m_boss);
            w.LoadUserExtensions(m_boss);
            measure(&w, QStringLiteral("extension rights"));
        }
        {
            TManageAddressBookFrm w;
            measure(&w, QStringLiteral("address book"));
        }
        {
            TManageExtensionsFrm w;
            measure(&w, QStringLiteral("extensions"));
        }
        {
            TCentralPhoneModelFrm w;
            measure(&w, QStringLiteral("exchange model"));
        }
        {
            TSelectFromListFrm w;
            w.LoadDataToGrid(TTrunksCategory().GetAll(), QStringLiteral("TrunkCatID"), QStringLiteral("TrunkCatName"));
            measure(&w, QStringLiteral("pick-one list"));
        }
        for (const QString &f : failures)
            qWarning("%s", qPrintable(f));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 texts below 4.5:1").arg(failures.size())));
    }

    // In every theme the pictures that carry meaning follow its brightness
    // and read at least 3:1 where they are shown: the call kinds and the
    // recording mark in a call grid, and the navigation bar's pictures.
    // Measured like the texts, as what the picture adds to its cell or
    // button, after a switch from a theme of the other brightness.
    void picturesAreReadable_data() { everyTextIsReadable_data(); }
    void picturesAreReadable()
    {
        QFETCH(int, theme);
        const int before = theme == 20 ? 1 : 20;
        QStringList failures;
        const auto check = [&](const QString &name, double c) {
            if (c > 0 && c < 3)
                failures << QStringLiteral("%1 %2:1").arg(name).arg(c, 0, 'f', 2);
        };
        {
            // A call grid's picture cells, as the call lists show them.
            ImageModule->SetAppTheme(before);
            QWidget window;
            TFormStyler styler(&window);
            styler.SetStyle(StyleForTheme(before));
            auto *grid = new QTableWidget(5, 1, &window);
            grid->setGeometry(0, 0, 200, 160);
            const struct { int image; const char *name; } pictures[] = {
                {55, "incoming call"}, {56, "outgoing call"}, {57, "unanswered call"}, {59, "internal call"},
                {68, "recording"}};
            for (int r = 0; r < 5; ++r) {
                auto *item = new QTableWidgetItem;
                item->setIcon(ImageModule->ImageList_Small.Icon(pictures[r].image));
                grid->setItem(r, 0, item);
            }
            // No row current or selected: the plain cell is the background.
            grid->setFocusPolicy(Qt::NoFocus);
            grid->setSelectionMode(QAbstractItemView::NoSelection);
            grid->setCurrentItem(nullptr);
            window.resize(220, 180);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            ImageModule->SetAppTheme(theme);
            styler.SetStyle(StyleForTheme(theme));
            QCoreApplication::processEvents();
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
                window.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/CallKinds-theme%1.png").arg(theme));
            for (int r = 0; r < 5; ++r) {
                QTableWidgetItem *item = grid->item(r, 0);
                const QIcon icon = item->icon();
                const QRect cell = grid->visualItemRect(item).translated(grid->viewport()->mapTo(&window, QPoint()));
                check(QStringLiteral("call grid: ") + QLatin1String(pictures[r].name),
                      pictureContrast(&window, cell, [item] { item->setIcon(QIcon()); },
                                      [item, icon] { item->setIcon(icon); }));
            }
        }
        {
            TMainFrm frm;
            frm.resize(1280, 800);
            frm.ApplyTheme(before);
            frm.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frm));
            frm.ApplyTheme(theme);
            QCoreApplication::processEvents();
            auto *bar = frm.findChild<TNavBar *>();
            QVERIFY(bar);
            int measured = 0;
            for (QWidget *panel : bar->panels()) {
                panel->show();
                bar->setActivePanel(panel);
                QCoreApplication::processEvents();
                for (QToolButton *b : panel->findChildren<QToolButton *>()) {
                    if (!b->isVisibleTo(&frm) || !b->isEnabled() || b->icon().isNull())
                        continue;
                    const QIcon icon = b->icon();
                    const QRect area(b->mapTo(&frm, QPoint()), b->size());
                    const double c =
                        pictureContrast(&frm, area, [b] { b->setIcon(QIcon()); }, [b, icon] { b->setIcon(icon); });
                    measured += c > 0;
                    check(QStringLiteral("navigation bar: ") + b->objectName(), c);
                }
            }
            QVERIFY2(measured > 10, qPrintable(QString::number(measured)));
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
                frm.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/Pictures-theme%1.png").arg(theme));
        }
        for (const QString &f : failures)
            qWarning("%s", qPrintable(f));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 pictures below 3:1").arg(failures.size())));
    }
};

TIRVANTA_TEST_MAIN(TstThemeContrast)
#include "tst_themecontrast.moc"
