// Every theme readable: the main window and each settings window rendered
// offscreen in each theme number (0 to 20), and every label, button, check
// box, group title, tab, list box and grid text measured against what lies
// under it. A text is found as the pixels that change when it is blanked
// (one text at a time, glyphs drawn without anti-aliasing, so each such pixel
// holds the text's own colour); its contrast is the median over those pixels
// of the ratio between the pixel with the text and the same pixel without it,
// and must reach 4.5:1.
// Disabled controls are left out: an inactive control asks for no contrast.
#include "TestMain.h"
#include "shared/Application.h"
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

// Hides a model's texts (cells and headers) on demand, nothing else.
class Blanking : public QIdentityProxyModel
{
public:
    bool blank = false;
    QVariant data(const QModelIndex &index, int role) const override
    {
        return blank && role == Qt::DisplayRole ? QVariant() : QIdentityProxyModel::data(index, role);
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
    QString name;
    QPointer<QWidget> widget;
    std::function<void()> hide, restore;
};

QString nameOf(QWidget *w)
{
    QString name = w->objectName();
    for (QWidget *p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName() + QStringLiteral(" > ") + QLatin1String(w->metaObject()->className());
    return name;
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
        QStringList t;
        for (int i = 0; i < bar->count(); ++i)
            t << bar->tabText(i);
        texts.append({nameOf(bar), bar,
                      [bar] { for (int i = 0; i < bar->count(); ++i) bar->setTabText(i, QStringLiteral(" ")); },
                      [bar, t] { for (int i = 0; i < bar->count(); ++i) bar->setTabText(i, t[i]); }});
    }
    for (QComboBox *c : window->findChildren<QComboBox *>()) {
        const int at = c->currentIndex();
        if (shown(c) && at >= 0 && !c->isEditable() && !c->currentText().isEmpty())
            texts.append({nameOf(c), c, [c] { c->setCurrentIndex(-1); }, [c, at] { c->setCurrentIndex(at); }});
    }
    for (QAbstractItemView *v : window->findChildren<QAbstractItemView *>()) {
        if (!shown(v) || qobject_cast<QComboBox *>(v->parentWidget()) || !v->model())
            continue;
        if (auto *table = qobject_cast<QTableWidget *>(v)) {
            // Its model cannot be replaced: blank the items themselves.
            QList<QPair<QTableWidgetItem *, QString>> items;
            for (int r = -1; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (QTableWidgetItem *i = r < 0 ? table->horizontalHeaderItem(c) : table->item(r, c))
                        items.append({i, i->text()});
            texts.append({nameOf(v), v, [items] { for (const auto &i : items) i.first->setText(QString()); },
                          [items] { for (const auto &i : items) i.first->setText(i.second); }});
            continue;
        }
        if (qobject_cast<QTreeWidget *>(v))
            continue; // none of these windows shows one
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
    const QRect area(t.widget->mapTo(window, QPoint(0, 0)), t.widget->size());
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
        SysParams = new TSysParams;
        QVERIFY(SysParams->Load());
        CreateCurrentUser();
        for (int code : {100, 101, 102, 103, 104, 109, 110, 113, 115, 200, 210, 220, 221, 230, 240, 245})
            *CurUser->UserUtils.byCode(code) = TPermission{true, true, true, true, true};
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
        for (const QString &f : failures)
            qWarning("%s", qPrintable(f));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 texts below 4.5:1").arg(failures.size())));
    }

    // In the dark theme ("Office 2016 Black") the pictures that carry meaning
    // follow its brightness and read at least 3:1 where they are shown: the
    // call kinds and the recording mark in a call grid, and the navigation
    // bar's pictures. Measured like the texts, as what the picture adds to
    // its cell or button, after a switch from a light theme.
    void darkThemePicturesAreReadable()
    {
        const int theme = 20, before = 1;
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
                window.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/DarkThemeCallKinds.png"));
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
                frm.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/DarkThemePictures.png"));
        }
        for (const QString &f : failures)
            qWarning("%s", qPrintable(f));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 pictures below 3:1").arg(failures.size())));
    }
};

TIRVANTA_TEST_MAIN(TstThemeContrast)
#include "tst_themecontrast.moc"
