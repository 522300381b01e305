/*
 * Shows a Persian month as a grid with Saturday first, where the user picks a day, changes month
 * or year, or picks from a Gregorian calendar instead. Execute creates the Persian calendar and
 * runs the dialog, and done() destroys it, so the month, year and calendar handlers act only
 * during a run. Every route to a new month ends in ShowMonth. Confirming writes the current cell,
 * month and year into SelectedDate, and cancelling empties it.
 */
#include "DateChoose.h"

#include "Clock.h"
#include "KeyPreview.h"
#include "UnitDueDate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>

TDateChooseFrm *DateChooseFrm = nullptr;

namespace {

// Zero-pads to two digits: 5 gives "05".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

TDateChooseFrm::TDateChooseFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TDateChooseFrm>())
{
    ui->setupUi(this);
    setFixedSize(size());
    ui->AdvCalendar->hide();
    ui->AdvGridDay->horizontalHeader()->setFixedHeight(18);
    // The longest day names must fit a 43-pixel column.
    QFont headerFont = ui->AdvGridDay->horizontalHeader()->font();
    headerFont.setPointSizeF(7);
    ui->AdvGridDay->horizontalHeader()->setFont(headerFont);
    ui->AdvGridDay->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->AdvGridDay->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every cell gets its item here, so later item() calls never return null; the cells can be
    // selected but not edited.
    for (int row = 0; row < ui->AdvGridDay->rowCount(); ++row)
        for (int col = 0; col < ui->AdvGridDay->columnCount(); ++col) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            ui->AdvGridDay->setItem(row, col, item);
        }
    // The year changes with the spin buttons and arrow keys only.
    if (auto *edit = ui->spYear->findChild<QLineEdit *>())
        edit->setReadOnly(true);
    if (ImageModule)
        ui->ChangeBtn->setIcon(ImageModule->ImageList_Small.Icon(39));
    ui->OKBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    ui->CancelBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));

    connect(ui->cbMonth, &QComboBox::currentIndexChanged, this, &TDateChooseFrm::cbMonthChange);
    connect(ui->spYear, &QSpinBox::valueChanged, this, &TDateChooseFrm::cbMonthChange);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TDateChooseFrm::confirm);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TDateChooseFrm::cancel);
    connect(ui->ChangeBtn, &QPushButton::clicked, this, &TDateChooseFrm::changeClick);
    connect(ui->AdvCalendar, &QCalendarWidget::activated, this, &TDateChooseFrm::confirm);
    // Follows every change of the Gregorian selection, by mouse or by keys.
    connect(ui->AdvCalendar, &QCalendarWidget::selectionChanged, this, &TDateChooseFrm::calendarSelection);
    connect(ui->AdvGridDay, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        // Empty cells hold "", so only a cell showing a day confirms on double-click.
        if (ui->AdvGridDay->item(row, col)->text().size() == 2)
            confirm();
    });
    TKeyPreview::confirmCancel(
        this, [this] { confirm(); }, [this] { cancel(); });
}

TDateChooseFrm::~TDateChooseFrm() = default;

void TDateChooseFrm::Execute()
{
    AdvFormStyler1.CopyFrom(AppStyler());
    pCalendar = std::make_unique<TPersianCalendar>();
    try {
        // If converting the preset or laying out the month throws, the calendar is dropped before
        // the exception goes on, so no handler acts on a dialog that never opened.
        ShowMonth(SelectedDate.isEmpty() ? Clock::now() : pCalendar->ConvertToGregorian(SelectedDate));
    } catch (...) {
        pCalendar.reset();
        throw;
    }
    exec();
}

void TDateChooseFrm::done(int r)
{
    // Every way of closing passes here, so the calendar lives only while the dialog runs.
    pCalendar.reset();
    QDialog::done(r);
}

void TDateChooseFrm::ClearGrid()
{
    for (int row = 0; row < ui->AdvGridDay->rowCount(); ++row)
        for (int col = 0; col < ui->AdvGridDay->columnCount(); ++col) {
            QTableWidgetItem *item = ui->AdvGridDay->item(row, col);
            item->setText(QString());
            item->setToolTip(QString());
            item->setIcon(QIcon());
            // Column 6 is Friday, because the grid starts on Saturday.
            item->setBackground(col == 6 ? FridayColour : QColor(Qt::white));
        }
}

void TDateChooseFrm::ShowMonth(const QDateTime &gDate)
{
    // Setting the year and month below would otherwise fire cbMonthChange and lay the month out
    // again.
    const QSignalBlocker yearBlocker(ui->spYear);
    const QSignalBlocker monthBlocker(ui->cbMonth);
    ClearGrid();
    const QString text = pCalendar->GetDate(gDate);
    const int y = text.left(4).toInt();
    const int m = text.mid(5, 2).toInt();
    const int d = text.mid(8, 2).toInt();

    // Weekday of the month's first day, Saturday 0 ... Friday 6, from
    // gDate's weekday counted Sunday 1 ... Saturday 7.
    int w = gDate.date().dayOfWeek() % 7 + 1;
    if (d != 1) {
        // Steps back from gDate's weekday to the weekday of the 1st. Example: the 10th is a
        // Tuesday, so w = 3 and 3 + 1 - 10 % 7 = 1, which is Sunday; the 3rd is also a Tuesday,
        // and the 1st falls two days before it. A result of 0 or less gains 7.
        w = d <= 7 ? w + (8 - d) : w + 1 - (d % 7);
        if (w <= 0)
            w += 7;
    }
    // Reduced mod 7, Saturday's 7 becomes column 0, while Sunday 1 to Friday 6 keep their numbers.
    const int c0 = w % 7;

    const QString prefix = QString::number(y) + QLatin1Char('/') + twoDigits(m) + QLatin1Char('/');
    const int last = pCalendar->LastDay(m, y);
    for (int day = 1; day <= last; ++day) {
        // The highest cell is c0 = 6 plus 31 days, which is cell 36 in row 5, the last day row.
        const int p = c0 + day - 1;
        QTableWidgetItem *item = ui->AdvGridDay->item(p / 7, p % 7);
        item->setText(twoDigits(day));
        item->setToolTip(prefix + twoDigits(day));
    }
    const int p = c0 + d - 1;
    ui->AdvGridDay->setCurrentCell(p / 7, p % 7);
    ui->spYear->setValue(y);
    ui->cbMonth->setCurrentIndex(m - 1);
}

void TDateChooseFrm::cbMonthChange()
{
    if (!pCalendar)
        return;
    const int month = ui->cbMonth->currentIndex() + 1;
    // Month 1 is entered at its 5th day and the others at their 1st, and that day ends up
    // selected.
    const QString text = QString::number(ui->spYear->value()) + QLatin1Char('/') + twoDigits(month)
        + (month == 1 ? QStringLiteral("/05") : QStringLiteral("/01"));
    ShowMonth(pCalendar->ConvertToGregorian(text));
}

void TDateChooseFrm::takeSelection()
{
    const QTableWidgetItem *item = ui->AdvGridDay->currentItem();
    // StrDay is empty when no cell is current or the current cell is empty.
    StrDay = item ? item->text().left(2) : QString();
    SelectedDate = QString::number(ui->spYear->value()) + QLatin1Char('/') + twoDigits(ui->cbMonth->currentIndex() + 1)
        + QLatin1Char('/') + StrDay;
}

void TDateChooseFrm::confirm()
{
    takeSelection();
    accept();
}

void TDateChooseFrm::cancel()
{
    // An empty answer makes ChooseDate return its default.
    SelectedDate.clear();
    reject();
}

void TDateChooseFrm::changeClick()
{
    if (ui->AdvCalendar->isVisible()) {
        ui->AdvCalendar->hide();
        return;
    }
    takeSelection();
    const QDateTime gregorian = TPersianCalendar().ConvertToGregorian(SelectedDate);
    {
        // Blocked so that this preset does not lay out the grid again through calendarSelection.
        const QSignalBlocker blocker(ui->AdvCalendar);
        ui->AdvCalendar->setSelectedDate(gregorian.date());
    }
    ui->AdvCalendar->show();
    ui->AdvCalendar->raise();
    ui->AdvCalendar->setFocus();
}

void TDateChooseFrm::calendarSelection()
{
    // Each Gregorian selection, by mouse or by keys, lays out its Persian month and selects its
    // day, so confirming afterwards reads the grid.
    if (pCalendar)
        ShowMonth(ui->AdvCalendar->selectedDate().startOfDay());
}
