/*
 * Connects the live-call table view to its model and keeps the view steady across reloads. The
 * constructor sets fixed row heights, hides the id column and installs a delegate that centres the
 * call-type icon. LoadCallsList reloads the model while keeping the current row and the scroll
 * positions, and fitColumns then sizes the visible columns from their longest texts. Double-clicks
 * are passed on as a signal with a 1-based row number.
 */
#include "LiveCallsPage.h"

#include "LiveCallsModel.h"
#include "StoredProc.h"
#include "ui_LiveCallsPage.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Fixed width of the row-number column; ExtraWidth is padding added to each fitted column.
constexpr int RowNoWidth = 38;
constexpr int ExtraWidth = 8;
// Rows measured per column when fitting widths: the longest texts, not all rows.
constexpr int MeasuredRows = 6;

// Paints the call-type icon in the middle of its cell.
class CentredIconDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws the background and selection with the icon removed, so it is not drawn
        // in its usual place; the icon is then painted centred by hand.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QIcon icon = plain.icon;
        plain.features &= ~QStyleOptionViewItem::HasDecoration;
        plain.icon = QIcon();
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);
        if (icon.isNull())
            return;
        const QSize size = option.decorationSize;
        // decorationSize centred on the cell: a 40x20 cell at (0,0) has centre (19,9), so a 16x16
        // icon starts at (11,1).
        const QRect target(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
        icon.paint(painter, target, Qt::AlignCenter,
                   option.state & QStyle::State_Selected ? QIcon::Selected : QIcon::Normal);
    }
};

} // namespace

LiveCallsPage::LiveCallsPage(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::LiveCallsPage>()), m_model(new LiveCallsModel(this))
{
    ui->setupUi(this);
    QTableView *grid = ui->AdvGridCallsLog;
    grid->setModel(m_model);
    grid->setItemDelegateForColumn(CallRows::ColCallTypeIcon, new CentredIconDelegate(grid));
    grid->setIconSize(QSize(16, 16));
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(16);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Font height plus 8, fixed, so rows cannot be resized by hand.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setColumnWidth(CallRows::ColRowNo, RowNoWidth);
    grid->setColumnHidden(LiveCallsModel::ColId, true);
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Row plus 1 so receivers get 1-based rows; the column stays 0-based.
        Q_EMIT AdvGridCallsLogDblClickCell(index.row() + 1, index.column(), index.data().toString());
    });
}

LiveCallsPage::~LiveCallsPage() = default;

void LiveCallsPage::LoadCallsList(std::unique_ptr<StoredProc> calls)
{
    QTableView *grid = ui->AdvGridCallsLog;
    // The rows are rewritten in place, as far as the user can tell: the
    // selected row and the scrolled-to place stay where they were.
    const int currentRow = grid->currentIndex().row();
    const int top = grid->verticalScrollBar()->value(), left = grid->horizontalScrollBar()->value();
    // Every column is shown while the model resets; the id column is hidden again afterwards on
    // both the success and the failure path.
    for (int c = 0; c < LiveCallsModel::ColumnCount; ++c)
        grid->setColumnHidden(c, false);
    try {
        m_model->load(*calls);
    } catch (...) {
        grid->setColumnHidden(LiveCallsModel::ColId, true);
        // Rethrown so the caller sees the load error; the old rows are still in the model.
        throw;
    }
    grid->setColumnHidden(LiveCallsModel::ColId, true);
    fitColumns();
    if (currentRow >= 0)
        grid->setCurrentIndex(m_model->index(qMin(currentRow, m_model->rowCount() - 1), 1));
    // Restored after fitColumns, once the column widths have changed.
    grid->verticalScrollBar()->setValue(top);
    grid->horizontalScrollBar()->setValue(left);
}

void LiveCallsPage::fitColumns()
{
    QTableView *grid = ui->AdvGridCallsLog;
    QHeaderView *header = grid->horizontalHeader();
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    option.decorationSize = grid->iconSize();
    option.features |= QStyleOptionViewItem::HasDisplay;
    // Only the columns between the row number and the id: the row-number width stays fixed and the
    // id stays hidden.
    for (int c = CallRows::ColRowNo + 1; c < LiveCallsModel::ColId; ++c) {
        // The header's size hint is the starting width, so no column gets narrower than its
        // heading.
        int width = header->sectionSizeHint(c);
        if (c == CallRows::ColCallTypeIcon) {
            // The icon column measures no text: at least the icon width plus 12.
            grid->setColumnWidth(c, qMax(width, grid->iconSize().width() + 12) + ExtraWidth);
            continue;
        }
        // Up to MeasuredRows rows with the most characters in this column are measured through the
        // column's delegate, not every row.
        for (int r : m_model->longestRows(c, MeasuredRows)) {
            const QModelIndex index = m_model->index(r, c);
            width = qMax(width, grid->itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        grid->setColumnWidth(c, width + ExtraWidth);
    }
}

void LiveCallsPage::setIconSource(std::function<QIcon(int)> source)
{
    m_model->setIconSource(std::move(source));
}

void LiveCallsPage::setStaleNotice(const QString &text)
{
    ui->LbCallsStale->setText(text);
    // The label is hidden while the text is empty.
    ui->LbCallsStale->setVisible(!text.isEmpty());
}
