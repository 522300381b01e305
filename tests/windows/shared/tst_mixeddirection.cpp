// Texts of the other direction in the program's right-to-left views and
// printouts: a name or title without Persian letters keeps its own order in a
// grid, a tree or a printed cell, and a Persian text keeps its right-to-left
// order. Each text is drawn by the real view or printout and compared, ink
// for ink, with the same text laid out alone in the direction it should read.
#include "TestMain.h"
#include "ImageModuleUnit.h"
#include "shared/ReportPage.h"

#include <QApplication>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <QTreeWidget>

namespace {

QFont plainFont()
{
    QFont f = QApplication::font();
    f.setPointSize(11);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The inked part of an image: pixels darker than mid-grey, cropped to their bounds.
QImage ink(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return image.copy(bounds).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// `text` laid out on its own line in `direction`.
QImage alone(const QString &text, Qt::LayoutDirection direction)
{
    QImage image(600, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QTextLayout layout(text, plainFont(), &image);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(580);
    layout.endLayout();
    layout.draw(&painter, QPointF(10, 10));
    return ink(image);
}

bool inked(const QImage &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

// Share of the inked pixels of `a` and `b` (aligned at their top left) that
// have no inked pixel in the other image within one pixel: rounding moves a
// glyph by a pixel, a wrong order moves whole words.
double difference(const QImage &a, const QImage &b)
{
    int ink = 0, lone = 0;
    const auto count = [&](const QImage &from, const QImage &to) {
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x) {
                if (!inked(from, x, y))
                    continue;
                ++ink;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = inked(to, x + dx, y + dy);
                lone += !near;
            }
    };
    count(a, b);
    count(b, a);
    return ink ? double(lone) / ink : 1;
}

} // namespace

class TstMixedDirection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!ImageModule)
            ImageModule = new TImageModule;
    }

    void cellsKeepTheirOwnOrder_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leftToRight");
        for (const char *view : {"tree", "grid", "model grid", "printout"}) {
            const QString v = QString::fromLatin1(view);
            QTest::newRow(qPrintable(v + QStringLiteral(": code and Latin name"))) << v << QStringLiteral("099: QA Tariff") << true;
            QTest::newRow(qPrintable(v + QStringLiteral(": signs only"))) << v << QStringLiteral("=1+2") << true;
            QTest::newRow(qPrintable(v + QStringLiteral(": Persian with Latin"))) << v << QStringLiteral("خط QA Tariff 2") << false;
        }
    }

    void cellsKeepTheirOwnOrder()
    {
        QFETCH(QString, view);
        QFETCH(QString, text);
        QFETCH(bool, leftToRight);

        const QImage own = alone(text, leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
        const QImage other = alone(text, leftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY2(difference(own, other) > 0.05, "the fixture does not tell the two orders apart");

        if (view == u"printout") {
            QImage sheet(800, 200, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            {
                const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter);
                ReportPage page(&sheet, layout);
                page.text(page.box(20, 5, 150, 10), text, Qt::AlignRight, plainFont());
            }
            const double d = difference(ink(sheet), own);
            QVERIFY2(d < 0.02, qPrintable(QStringLiteral("%1 printed differs from its own order by %2").arg(text).arg(d)));
            return;
        }

        std::unique_ptr<QAbstractItemView> shown;
        QStandardItemModel model(1, 1);
        if (view == u"tree") {
            auto *tree = new QTreeWidget;
            tree->setHeaderHidden(true);
            tree->addTopLevelItem(new QTreeWidgetItem({text}));
            tree->setRootIsDecorated(false);
            shown.reset(tree);
        } else if (view == u"grid") {
            auto *grid = new QTableWidget(1, 1);
            grid->setItem(0, 0, new QTableWidgetItem(text));
            grid->setShowGrid(false);
            shown.reset(grid);
        } else {
            auto *grid = new QTableView;
            model.setItem(0, 0, new QStandardItem(text));
            grid->setModel(&model);
            grid->setShowGrid(false);
            shown.reset(grid);
        }
        if (auto *table = qobject_cast<QTableView *>(shown.get())) {
            table->horizontalHeader()->hide();
            table->verticalHeader()->hide();
            table->setColumnWidth(0, 400);
        }
        shown->setFont(plainFont());
        shown->setFocusPolicy(Qt::NoFocus);
        shown->resize(460, 120);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        shown->clearSelection();
        QCOMPARE(shown->layoutDirection(), Qt::RightToLeft);

        const QModelIndex cell = shown->model()->index(0, 0);
        const QRect r = shown->visualRect(cell).adjusted(1, 1, -1, -1);
        const QImage drawn = ink(shown->viewport()->grab(r).toImage());
        const double d = difference(drawn, own);
        QVERIFY2(d < 0.02, qPrintable(QStringLiteral("%1 drawn differs from its own order by %2 (size %3×%4, own %5×%6)")
                                          .arg(text).arg(d).arg(drawn.width()).arg(drawn.height())
                                          .arg(own.width()).arg(own.height())));
    }
};

TIRVANTA_TEST_MAIN(TstMixedDirection)
#include "tst_mixeddirection.moc"
