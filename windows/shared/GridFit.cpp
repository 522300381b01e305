#include "GridFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {
// A shrunk column still shows this much of its text.
constexpr int FloorWidth = 48;
}

GridFit::GridFit(QTableView *grid, QList<int> shrinkable)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_shrinkable(std::move(shrinkable))
{
    m_viewport->installEventFilter(this);
}

void GridFit::sizeColumns(const std::function<QStringList(int column)> &texts, const QSet<int> &icons, int extra)
{
    // Measured as the grid's delegates measure a cell, on the style's own terms.
    QStyleOptionViewItem option;
    option.initFrom(m_grid);
    option.font = m_grid->font();
    option.decorationSize = m_grid->iconSize();
    QStyle *style = m_grid->style();
    QHeaderView *header = m_grid->horizontalHeader();
    for (int c = 0; c < m_grid->model()->columnCount(); ++c) {
        if (m_grid->isColumnHidden(c))
            continue;
        int width = header->isHidden() ? 0 : header->sectionSizeHint(c);
        QStyleOptionViewItem cell = option;
        if (icons.contains(c)) {
            cell.features = QStyleOptionViewItem::HasDecoration;
            width = std::max(width, style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_grid).width());
        } else {
            cell.features = QStyleOptionViewItem::HasDisplay;
            for (const QString &text : texts(c)) {
                cell.text = text;
                width = std::max(width, style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_grid).width());
            }
        }
        m_grid->setColumnWidth(c, width + extra);
    }
    columnsSized();
}

void GridFit::columnsSized()
{
    m_natural.clear();
    for (int c = 0; c < m_grid->model()->columnCount(); ++c)
        m_natural.insert(c, m_grid->columnWidth(c));
    m_fittedTo = -1;
    apply();
}

void GridFit::apply()
{
    // The viewport (headers and frame already taken off) as wide as it is
    // without a vertical scroll bar, less the bar when the rows need one.
    const QSize most = m_grid->maximumViewportSize();
    int available = most.width();
    if (m_grid->verticalHeader()->length() > most.height()) {
        const QStyle *style = m_grid->style();
        available -= style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid->verticalScrollBar());
        if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, m_grid))
            available -= style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, m_grid);
    }
    if (available == m_fittedTo || m_natural.isEmpty())
        return;
    m_fittedTo = available;

    int total = 0;
    for (auto it = m_natural.cbegin(); it != m_natural.cend(); ++it)
        if (!m_grid->isColumnHidden(it.key()))
            total += it.value();
    // The shrinkable columns give width down to their captions, which stay
    // whole (a sort arrow may cover part of one); on a screen too narrow even
    // for that, on down to a few letters of caption and text.
    QHash<int, int> widths = m_natural;
    int excess = total - available;
    QHeaderView *header = m_grid->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (bool captionWhole : {true, false}) {
        if (excess <= 0)
            break;
        QHash<int, int> room;
        int allRoom = 0;
        for (int c : std::as_const(m_shrinkable)) {
            if (m_grid->isColumnHidden(c))
                continue;
            int floor = FloorWidth;
            if (captionWhole) {
                const QString caption = m_grid->model()->headerData(c, Qt::Horizontal).toString();
                floor = std::max(floor, header->fontMetrics().horizontalAdvance(caption) + 2 * margin + 4);
            }
            room[c] = std::max(0, widths.value(c) - floor);
            allRoom += room[c];
        }
        if (allRoom == 0)
            continue;
        const int cut = std::min(excess, allRoom);
        for (auto it = room.cbegin(); it != room.cend(); ++it) {
            const int part = std::min(it.value(), int(std::ceil(double(cut) * it.value() / allRoom)));
            widths[it.key()] -= part;
            excess -= part;
        }
    }
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (m_grid->columnWidth(it.key()) != it.value())
            m_grid->setColumnWidth(it.key(), it.value());
}

bool GridFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_viewport)
        apply();
    return QObject::eventFilter(watched, event);
}
