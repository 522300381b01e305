#include "LiveCallsPage.h"

#include "shared/GridFit.h"
#include "LiveCallsModel.h"
#include "StoredProc.h"
#include "ui_LiveCallsPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int RowNoWidth = 38;
constexpr int ExtraWidth = 8;

// Paints the call-type icon in the middle of its cell.
class CentredIconDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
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
        const QRect target(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
        icon.paint(painter, target, Qt::AlignCenter,
                   option.state & QStyle::State_Selected ? QIcon::Selected : QIcon::Normal);
    }
};

// The grid's corner above the row numbers carries their caption.
class CornerCaption : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *corner = qobject_cast<QAbstractButton *>(watched);
        if (!corner || event->type() != QEvent::Paint)
            return false;
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.text = corner->text();
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        QPainter painter(corner);
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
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
    grid->setItemDelegateForColumn(CallRows::ColCost, new CallRows::AmountDelegate(grid));
    grid->setIconSize(QSize(16, 16));
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(16);
    // The row numbers stay in view whatever the sideways scroll: they are the
    // grid's fixed column, drawn as its row header under the caption "ردیف".
    QHeaderView *rowNumbers = grid->verticalHeader();
    rowNumbers->setVisible(true);
    rowNumbers->setSectionResizeMode(QHeaderView::Fixed);
    rowNumbers->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    rowNumbers->setMinimumWidth(RowNoWidth);
    rowNumbers->setDefaultAlignment(Qt::AlignCenter);
    rowNumbers->setHighlightSections(false);
    if (auto *corner = grid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->setObjectName(QStringLiteral("RowNoCaption"));
        corner->setText(CallRows::header(CallRows::ColRowNo));
        corner->installEventFilter(new CornerCaption(corner));
    }
    grid->setColumnHidden(CallRows::ColRowNo, true);
    grid->setColumnHidden(LiveCallsModel::ColId, true);
    m_fit = new GridFit(grid, {CallRows::ColExtensionName, CallRows::ColDialedName, CallRows::ColTrunkTelNumber,
                               CallRows::ColCallTypeDesc});
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        Q_EMIT AdvGridCallsLogDblClickCell(index.row() + 1, index.column(), index.data().toString());
    });
}

LiveCallsPage::~LiveCallsPage() = default;

void LiveCallsPage::LoadCallsList(std::unique_ptr<StoredProc> calls)
{
    refill([&] { m_model->load(*calls); });
}

void LiveCallsPage::GrowCallsList(std::unique_ptr<StoredProc> calls)
{
    if (!calls->isOpen()) // a list that failed to open adds nothing, and says so
        throw std::runtime_error("the new calls could not be read");
    if (calls->recordCount() == 0)
        return;
    refill([&] { m_model->merge(*calls); });
}

void LiveCallsPage::refill(const std::function<void()> &change)
{
    QTableView *grid = ui->AdvGridCallsLog;
    // The rows are rewritten in place, as far as the user can tell: the
    // selected call stays selected wherever new calls put it, and the view
    // stays where it was scrolled to.
    const int currentRow = grid->currentIndex().row();
    const int currentCall = currentRow >= 0 && currentRow < m_model->callCount()
        ? m_model->index(currentRow, LiveCallsModel::ColId).data().toInt()
        : 0;
    const int currentColumn = grid->currentIndex().column();
    const int top = grid->verticalScrollBar()->value(), left = grid->horizontalScrollBar()->value();
    for (int c = 0; c < LiveCallsModel::ColumnCount; ++c)
        grid->setColumnHidden(c, false);
    auto hideColumns = [grid] {
        grid->setColumnHidden(CallRows::ColRowNo, true);
        grid->setColumnHidden(LiveCallsModel::ColId, true);
    };
    try {
        change();
    } catch (...) {
        hideColumns();
        throw;
    }
    hideColumns();
    fitColumns();
    if (currentRow >= 0) {
        int row = currentCall ? m_model->rowOfCall(currentCall) : -1;
        if (row < 0) // the call is gone (or was the blank row): the place it had
            row = qMin(currentRow, m_model->rowCount() - 1);
        // Selecting must not scroll: the view is put back below.
        const QModelIndex index = m_model->index(row, currentColumn);
        grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    restoreScroll(top, left);
}

// The scroll bars' ranges follow the new rows and widths only once the view
// has laid itself out again; set them after that, or the old place is clamped.
void LiveCallsPage::restoreScroll(int top, int left)
{
    QTableView *grid = ui->AdvGridCallsLog;
    QMetaObject::invokeMethod(grid, "updateGeometries", Qt::DirectConnection);
    grid->verticalScrollBar()->setValue(top);
    grid->horizontalScrollBar()->setValue(left);
}

void LiveCallsPage::fitColumns()
{
    m_fit->sizeColumns([this](int column) { return m_model->longestTexts(column); }, {CallRows::ColCallTypeIcon},
                       ExtraWidth);
}

void LiveCallsPage::setIconSource(std::function<QIcon(int)> source)
{
    m_model->setIconSource(std::move(source));
}

void LiveCallsPage::setStaleNotice(const QString &text)
{
    ui->LbCallsStale->setText(text);
    ui->LbCallsStale->setVisible(!text.isEmpty());
}
