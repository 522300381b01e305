// The pick-one list against the real server: loading a result set, the
// answers of OK, a double click and Cancel, and sorting that keeps each code
// with its title.
#include "TestMain.h"
#include "General.h"
#include "ModalScript.h"
#include "shared/SelectFromList.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitTrunks.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <functional>

class TstSelectFromList : public QObject
{
    Q_OBJECT

private:
    // The trunk categories as the catalogue windows list them (by name).
    static std::function<std::unique_ptr<StoredProc>()> categories()
    {
        return [] { return TTrunksCategory().GetAll(); };
    }
    static QTableWidget *grid() { return SelectFromListFrm->AdvGridList(); }
    static QString cell(int row, int column)
    {
        const QTableWidgetItem *item = grid()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // Runs the list modally with `step` answering it.
    static bool pick(const QString &header, std::function<std::unique_ptr<StoredProc>()> list, ModalScript::Step step,
                     QWidget *caller = nullptr)
    {
        ModalScript script({std::move(step)});
        const bool chosen = SelectFromList(caller, header, std::move(list), QStringLiteral("TrunkCatID"),
                                           QStringLiteral("TrunkCatName"));
        if (!script.unexpected.isEmpty())
            qWarning() << script.unexpected;
        return chosen;
    }
    static void clickHeader(int column)
    {
        QHeaderView *header = grid()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    static void doubleClickCell(int row, int column)
    {
        const QRect r = grid()->visualRect(grid()->model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    }

    int m_b = 0, m_a = 0, m_c = 0; // category keys by name

private slots:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("selectfromlist"));
        // Inserted out of name order, so the list's order is the server's.
        m_b = TestDb::scalar(QStringLiteral("INSERT INTO trunkscategory (trunkcatname) VALUES ('ب دوم') RETURNING trunkcatid")).toInt();
        m_c = TestDb::scalar(QStringLiteral("INSERT INTO trunkscategory (trunkcatname) VALUES ('پ سوم') RETURNING trunkcatid")).toInt();
        m_a = TestDb::scalar(QStringLiteral("INSERT INTO trunkscategory (trunkcatname) VALUES ('الف اول') RETURNING trunkcatid")).toInt();
    }

    void loadsOneRowPerRecordAndFreesTheSet()
    {
        const QString header = QStringLiteral("عنوان گروه");
        pick(header, categories(), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(grid()->horizontalHeaderItem(1)->text(), header);
        QVERIFY(grid()->isColumnHidden(2));
        QVERIFY(!grid()->isColumnHidden(1));
        QCOMPARE(grid()->columnWidth(0), 15);
        const QStringList expected{QStringLiteral("الف اول|%1").arg(m_a), QStringLiteral("ب دوم|%1").arg(m_b),
                                   QStringLiteral("پ سوم|%1").arg(m_c)};
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(row, 1) + QLatin1Char('|') + cell(row, 2), expected[row]);
        QVERIFY(!(grid()->editTriggers() & ~QAbstractItemView::NoEditTriggers));
        QCOMPARE(SelectFromListFrm->windowTitle(), QStringLiteral("انتخاب از لیست"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("byOk");       // OK button, else a double click on the cell
        QTest::addColumn<int>("dlgResult");
        QTest::addColumn<QString>("code");    // "" for the integer 0 of "nothing chosen"
        QTest::addColumn<QString>("title");
        QTest::newRow("OK on the second row") << 1 << 1 << true << 1 << "b" << QStringLiteral("ب دوم");
        QTest::newRow("double click on a title") << 2 << 1 << false << 1 << "c" << QStringLiteral("پ سوم");
        QTest::newRow("double click on the fixed column") << 2 << 0 << false << 0 << "" << QString();
    }
    void answers()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, byOk);
        QFETCH(int, dlgResult);
        QFETCH(QString, code);
        QFETCH(QString, title);
        SearchValue.HiddenVal = QStringLiteral("left over");
        pick(QStringLiteral("عنوان گروه"), categories(), [&](QWidget *w) {
            grid()->setCurrentCell(row, 1);
            if (byOk) {
                w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
                return;
            }
            doubleClickCell(row, column);
            if (w->isVisible()) // nothing happened: leave by Cancel
                w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        QCOMPARE(DlgResult, dlgResult);
        const int key = code == QLatin1String("b") ? m_b : code == QLatin1String("c") ? m_c : 0;
        if (key) {
            QCOMPARE(SearchValue.CodeVal.toString(), QString::number(key));
            QCOMPARE(SearchValue.HiddenVal, QString());
        } else {
            QCOMPARE(SearchValue.CodeVal.typeId(), QMetaType::Int);
            QCOMPARE(SearchValue.CodeVal.toInt(), 0);
        }
        QCOMPARE(SearchValue.DescVal, title);
    }

    void doubleClickOnTheHeaderDoesNothing()
    {
        pick(QStringLiteral("عنوان گروه"), categories(), [](QWidget *w) {
            QHeaderView *header = grid()->horizontalHeader();
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                               QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
            QVERIFY(w->isVisible());
            w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        QCOMPARE(DlgResult, 0);
        QCOMPARE(SearchValue.CodeVal, QVariant(0));
        QCOMPARE(SearchValue.DescVal, QString());
    }

    // Sorting moves whole rows: OK answers the row the user sees as current.
    void okAfterSortingAnswersTheRowOnScreen()
    {
        pick(QStringLiteral("عنوان گروه"), categories(), [&](QWidget *w) {
            grid()->setCurrentCell(0, 1); // "الف اول"
            clickHeader(1);               // ascending: no change
            clickHeader(1);               // descending: "پ سوم" first
            QCOMPARE(cell(0, 1), QStringLiteral("پ سوم"));
            QCOMPARE(cell(0, 2), QString::number(m_c));
            QCOMPARE(grid()->horizontalHeader()->sortIndicatorSection(), 1);
            QCOMPARE(grid()->currentRow(), 2); // the current row moved with its title
            grid()->setCurrentCell(0, 1);
            w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        QCOMPARE(DlgResult, 1);
        QCOMPARE(SearchValue.CodeVal.toString(), QString::number(m_c));
        QCOMPARE(SearchValue.DescVal, QStringLiteral("پ سوم"));
    }

    // The next load restores the set's order and overwrites every row.
    void reloadAfterSortingKeepsTheSetsOrder()
    {
        pick(QStringLiteral("عنوان گروه"), categories(), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        QCOMPARE(cell(0, 1), QStringLiteral("الف اول"));
        QCOMPARE(cell(2, 1), QStringLiteral("پ سوم"));
    }

    void searchLineFindsAndMovesOn()
    {
        pick(QStringLiteral("عنوان گروه"), categories(), [](QWidget *w) {
            auto *find = w->findChild<QLineEdit *>(QStringLiteral("EditFind"));
            auto *next = w->findChild<QPushButton *>(QStringLiteral("FindNextBtn"));
            QCOMPARE(next->text(), QStringLiteral("بعدی"));
            find->setText(QStringLiteral("م"));        // "دوم" and "سوم"
            QCOMPARE(grid()->currentRow(), 1);
            next->click();
            QCOMPARE(grid()->currentRow(), 2);
            next->click();                              // round to the first match again
            QCOMPARE(grid()->currentRow(), 1);
            find->setText(QStringLiteral("نیست"));     // no match: the row stays
            QCOMPARE(grid()->currentRow(), 1);
            static_cast<QDialog *>(w)->reject();
        });
    }

    // An empty set leaves one empty row; confirming it answers an empty code.
    void emptySetLeavesOneEmptyRow()
    {
        pick(QStringLiteral("عنوان گروه"), [] { return TTrunksCategory().GetAllTrunks(-1); }, [](QWidget *w) {
            QCOMPARE(grid()->rowCount(), 1);
            QCOMPARE(cell(0, 1), QString());
            w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        QCOMPARE(DlgResult, 1);
        QCOMPARE(SearchValue.CodeVal, QVariant(QString()));
        QCOMPARE(SearchValue.DescVal, QString());
    }

    void closingFromTheSystemMenuAnswersNothing()
    {
        pick(QStringLiteral("عنوان گروه"), categories(), [](QWidget *w) { w->close(); });
        QCOMPARE(DlgResult, 0);
        QCOMPARE(SearchValue.CodeVal, QVariant(0));
    }

    // The list opens over the window of the widget that asked, centred on it,
    // and goes with that window; the next caller gets a list of its own.
    void opensOverTheCallersWindow()
    {
        // Another window is the active one: the list must not go there.
        QWidget elsewhere;
        elsewhere.setGeometry(900, 600, 200, 100);
        elsewhere.show();
        for (const QRect &place : {QRect(40, 30, 700, 500), QRect(500, 200, 600, 450)}) {
            auto caller = std::make_unique<QWidget>();
            caller->setGeometry(place);
            auto *inner = new QLineEdit(caller.get());
            caller->show();
            QVERIFY(QTest::qWaitForWindowExposed(caller.get()));
            QApplication::setActiveWindow(&elsewhere);
            QPoint centre;
            QWidget *owner = nullptr;
            pick(QStringLiteral("عنوان گروه"), categories(), [&](QWidget *w) {
                owner = w->parentWidget();
                centre = w->frameGeometry().center();
                static_cast<QDialog *>(w)->reject();
            }, inner);
            QCOMPARE(owner, caller.get());
            QVERIFY2((centre - caller->frameGeometry().center()).manhattanLength() <= 4,
                     qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
            caller.reset();
            QVERIFY(!SelectFromListFrm); // went with its window
        }
    }

    // A long title is shown whole: the list widens for it (within the
    // screen) rather than leaving "150 - …" with the name gone.
    void longTitleShownWhole()
    {
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION "SP_Test_LongTitles"() RETURNS TABLE ("Code" text, "Title" text) LANGUAGE sql AS $$
                VALUES ('149', '149 - انبار'),
                       ('150', '150 - واحد توسعه کسب و کار، روابط عمومی و امور بین الملل شعبه مرکزی تهران'),
                       ('151', '151 - ' || repeat('بسیار بلند ', 60)) $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_LongTitles"() TO tirvanta_app;
        )SQL"));
        auto set = std::make_unique<StoredProc>(ConnStr[0]);
        set->setProcName(QStringLiteral("SP_Test_LongTitles"));
        QVERIFY(set->tryOpen());
        TSelectFromListFrm list;
        list.LoadDataToGrid(std::move(set), QStringLiteral("Code"), QStringLiteral("Title"));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTableWidget *g = list.AdvGridList();
        const QString title = g->item(1, TSelectFromListFrm::TitleColumn)->text();
        QVERIFY(title.startsWith(QStringLiteral("150 - ")));
        QVERIFY(g->fontMetrics().horizontalAdvance(title) > 360); // wider than the list's design
        QVERIFY2(g->visualItemRect(g->item(1, TSelectFromListFrm::TitleColumn)).width()
                     >= g->fontMetrics().horizontalAdvance(title) + 6,
                 qPrintable(QString::number(g->columnWidth(TSelectFromListFrm::TitleColumn))));
        // The longest one cannot fit: the list stops within the screen.
        QVERIFY(list.frameGeometry().width() <= list.screen()->availableGeometry().width());
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            list.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/SelectFromList.png"));
    }
};

TIRVANTA_TEST_MAIN(TstSelectFromList)
#include "tst_selectfromlist.moc"
