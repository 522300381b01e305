/*
 * Shows the recorded pages stacked one under another in a scroll area, and lays each page out only
 * when it is first drawn. PageView paints the pages that cross the viewport through drawSheet,
 * which calls laidOut to run the page's recorder function once and keep the resulting PageDrawing.
 * The view's first paint starts a zero-delay timer that lays out the remaining pages one per tick
 * through layOutNext. Page positions all come from paperRect and m_scale, so currentPage,
 * showPage, the scroll ranges and zooming share one geometry. Resizing and showing re-apply the
 * zoom mode, and print reruns the paint routine on a printer the user picks, then closes the
 * dialog with the result.
 */
#include "PrintPreview.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Margin = 12; // screen pixels round the pages and between them
// Factor for each zoom in or out: 2 px/mm becomes 2.5 on zoom in, and 2.5 goes back to 2 on zoom
// out.
constexpr double ZoomStep = 1.25;

// The print-preview icons that Qt ships with its own preview dialog; a
// tool button without one shows its text.
void setPreviewIcon(QAction *action, const char *name)
{
    // The name picks a 24-pixel image under Qt's resource path for its preview dialog; when no
    // such resource exists the action keeps no icon, and the constructor reacts to that.
    const QString file = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png").arg(QLatin1String(name));
    if (QFile::exists(file))
        action->setIcon(QIcon(file));
}
} // namespace

// The scroll area that paints the pages itself. Content coordinates are those of paperRect, the
// scroll bars' values are the offset into them, and every size comes from the owner's scale and
// page layout.
class PrintPreview::PageView : public QAbstractScrollArea
{
public:
    explicit PageView(PrintPreview *owner)
        : QAbstractScrollArea(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("PreviewPages"));
        // The pages are paper, never mirrored; the scroll bar stays put so
        // that zooming to the width does not change the width.
        setLayoutDirection(Qt::LeftToRight);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        // Arrow keys and scroll-bar arrows move 24 screen pixels at a time.
        verticalScrollBar()->setSingleStep(24);
        horizontalScrollBar()->setSingleStep(24);
        // Every scroll, by the user or by code, brings the page number box up to date.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, owner, [owner] { owner->pageChanged(); });
    }

    // Only the first paint starts the background timer; after that, layOutNext restarts it on its
    // own.
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        // The visible part of the content, in the same pixel coordinates that paperRect uses.
        const QRectF visible(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                             viewport()->height());
        // Centres the pages when the viewport is wider than the content: a 900 px viewport and 444
        // px of content give a shift of 228 px. When the content is wider, the shift is 0 and the
        // horizontal scroll bar takes over.
        const double shift = std::max(0.0, (viewport()->width() - contentWidth()) / 2);
        painter.translate(shift - visible.left(), -visible.top());
        for (int page = 0; page < m_owner->pageCount(); ++page) {
            const QRectF paper = m_owner->paperRect(page);
            // Pages lie in order from top to bottom, so pages above the view are skipped and the
            // loop stops at the first page below it.
            if (paper.bottom() < visible.top())
                continue;
            if (paper.top() > visible.bottom())
                break;
            // The shadow is drawn first and offset by 3 px, so the sheet drawn next covers all of
            // it except a strip along the right and bottom edges.
            painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));
            m_owner->drawSheet(painter, page, paper.topLeft(), m_owner->m_scale);
        }
        if (!painted) {
            painted = true;
            m_owner->m_background->start(); // the rest once the first pages stand
        }
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // A new viewport size changes the fit scale, and in custom zoom it changes the scroll
        // ranges.
        m_owner->applyZoomMode();
    }

public:
    double contentWidth() const
    {
        // Paper width at the current scale plus a margin on each side: an A4 sheet, 210 mm wide,
        // at 2 px/mm gives 420 + 24 = 444 px.
        return m_owner->m_layout.fullRect(QPageLayout::Millimeter).width() * m_owner->m_scale + 2 * Margin;
    }

private:
    PrintPreview *m_owner;
};

// m_drawings is sized from m_pages after m_pages has been moved into; this works because m_pages
// is declared first. Each page starts with an empty slot.
PrintPreview::PrintPreview(const QString &title, const QPageLayout &layout, std::vector<PageRecorder::DrawPage> pages,
                           PrintTarget::PaintPages paint, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , m_layout(layout)
    , m_pages(std::move(pages))
    , m_drawings(m_pages.size())
    , m_paint(std::move(paint))
    , m_title(title)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(title);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Qt's own words for its preview's commands, in Persian from Qt's catalogue.
    const auto tr = [](const char *text) { return QCoreApplication::translate("QPrintPreviewDialog", text); };
    // Adds one tool-bar button named for lookup, with its text repeated as the tooltip and its
    // triggered signal wired to `slot`.
    const auto action = [this, bar](const char *name, const QString &text, const char *icon, auto slot) {
        auto *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        setPreviewIcon(a, icon);
        // If any icon is missing, the whole bar switches to text, so buttons never mix icons and
        // words.
        if (a->icon().isNull())
            bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("PreviewFitWidth", tr("Fit width"), "zoom-fit-width", &PrintPreview::fitToWidth);
    action("PreviewFitPage", tr("Fit page"), "zoom-fit-page", &PrintPreview::fitInView);
    action("PreviewZoomIn", tr("Zoom in"), "zoom-in", &PrintPreview::zoomIn);
    action("PreviewZoomOut", tr("Zoom out"), "zoom-out", &PrintPreview::zoomOut);
    bar->addSeparator();
    action("PreviewFirstPage", tr("First page"), "go-first", [this] { showPage(0); });
    action("PreviewPreviousPage", tr("Previous page"), "go-previous", [this] { showPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("PreviewPageNumber"));
    // The range stays at least 1..1, so a preview without pages still has a valid range.
    m_pageBox->setRange(1, std::max(1, pageCount()));
    // The page changes only on Enter or when focus leaves the box, so typing "12" does not jump to
    // page 1 first.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    bar->addWidget(new QLabel(QStringLiteral(" / %1 ").arg(pageCount()), bar));
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    action("PreviewNextPage", tr("Next page"), "go-next", [this] { showPage(currentPage() + 1); });
    action("PreviewLastPage", tr("Last page"), "go-last", [this] { showPage(pageCount() - 1); });
    bar->addSeparator();
    action("PreviewPrint", tr("Print"), "printer", &PrintPreview::print);

    m_view = new PageView(this);
    // A zero-interval single shot fires once pending events are handled, so each page layout runs
    // between repaints and user input.
    m_background = new QTimer(this);
    m_background->setSingleShot(true);
    m_background->setInterval(0);
    connect(m_background, &QTimer::timeout, this, &PrintPreview::layOutNext);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);
    box->addWidget(m_view);
    resize(900, 700);
}

PrintPreview::~PrintPreview() = default;

QAbstractScrollArea *PrintPreview::view() const
{
    return m_view;
}

int PrintPreview::pagesLaidOut() const
{
    // Counts the slots already filled by laidOut.
    return int(std::count_if(m_drawings.begin(), m_drawings.end(), [](const auto &d) { return d.has_value(); }));
}

const PageDrawing &PrintPreview::laidOut(int page)
{
    // The page must lie in 0..pageCount()-1. The recorded function runs only the first time, and
    // later calls return the kept drawing.
    auto &drawing = m_drawings[size_t(page)];
    if (!drawing) {
        drawing.emplace();
        m_pages[size_t(page)](*drawing);
    }
    return *drawing;
}

// The pages nearest the one shown first, then the rest in order.
void PrintPreview::layOutNext()
{
    const int from = currentPage();
    for (int i = 0; i < pageCount(); ++i) {
        // Starts at the current page and wraps around: with 5 pages and page 3 in view, the order
        // is 3, 4, 0, 1, 2. With no pages, the loop never runs, so the modulo never divides by
        // zero.
        const int page = (from + i) % pageCount();
        if (!m_drawings[size_t(page)]) {
            laidOut(page);
            // One page per tick, then the timer restarts; once every slot is filled, nothing
            // restarts it and background work ends.
            m_background->start();
            return;
        }
    }
}

void PrintPreview::drawSheet(QPainter &painter, int page, const QPointF &topLeft, double pxPerMm)
{
    const QRectF full = m_layout.fullRect(QPageLayout::Millimeter);
    const QRectF area = m_layout.paintRect(QPageLayout::Millimeter);
    painter.fillRect(QRectF(topLeft, full.size() * pxPerMm), Qt::white);
    const PageDrawing &drawing = laidOut(page);
    // A drawing without a positive resolution leaves the sheet blank white.
    if (drawing.dpi() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves to the printable area's corner and clips there, so drawing spills neither into the
    // margins nor onto the next sheet.
    painter.translate(topLeft + area.topLeft() * pxPerMm);
    painter.setClipRect(QRectF(QPointF(0, 0), area.size() * pxPerMm));
    // The drawing's units are dots at drawing.dpi(), and one dot is 25.4/dpi mm: at 300 dpi and 4
    // px/mm, a dot is 0.339 screen pixels.
    painter.scale(pxPerMm * 25.4 / drawing.dpi(), pxPerMm * 25.4 / drawing.dpi());
    drawing.play(painter);
    painter.restore();
}

QImage PrintPreview::pageImage(int page, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    // At 96 dpi, pxPerMm is 3.78 and an A4 sheet is 210 × 3.78 ≈ 794 px wide.
    const QSizeF size = m_layout.fullRect(QPageLayout::Millimeter).size() * pxPerMm;
    QImage image(qRound(size.width()), qRound(size.height()), QImage::Format_RGB32);
    // The image carries its resolution in dots per metre: 96 dpi gives 96 / 0.0254 ≈ 3780.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    drawSheet(painter, page, QPointF(0, 0), pxPerMm);
    return image;
}

QRectF PrintPreview::paperRect(int page) const
{
    const QSizeF paper = m_layout.fullRect(QPageLayout::Millimeter).size() * m_scale;
    // Every page has the same size, so page n starts n steps of (paper height + Margin) below the
    // first, which sits Margin from the top and left.
    return QRectF(QPointF(Margin, Margin + page * (paper.height() + Margin)), paper);
}

int PrintPreview::currentPage() const
{
    if (pageCount() == 0)
        return 0;
    // The distance from one page top to the next. It is pure geometry, so it also works with a
    // single page.
    const double step = paperRect(1).top() - paperRect(0).top();
    const double middle = m_view->verticalScrollBar()->value() + m_view->viewport()->height() / 2.0 - Margin;
    // The page under the viewport's middle. At 2 px/mm an A4 step is 594 + 12 = 606 px; a scroll
    // value of 1000 in a 700 px view gives (1000 + 350 − 12) / 606 ≈ 2.2, so page 2.
    return std::clamp(int(middle / step), 0, pageCount() - 1);
}

void PrintPreview::showPage(int page)
{
    // The clamp's upper bound stays at least 0, so an empty preview asks for page 0 instead of
    // clamping to −1.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    // Puts the page top half a margin below the view's top, so the gap above it stays visible.
    m_view->verticalScrollBar()->setValue(int(paperRect(page).top()) - Margin / 2);
    // Called directly because setValue emits nothing when the value does not change. Near the end,
    // the scroll range can also leave a different page in the middle than the one asked for.
    pageChanged();
}

void PrintPreview::pageChanged()
{
    // Keeps the box's valueChanged from calling showPage, which would scroll back to the page's
    // top and fight the user's scrolling.
    const QSignalBlocker quiet(m_pageBox);
    m_pageBox->setValue(currentPage() + 1);
}

void PrintPreview::setScale(double pxPerMm, ZoomMode mode)
{
    m_zoomMode = mode;
    // A viewport narrower than two margins gives a scale of zero, a negative scale or NaN. That
    // scale is refused, but the mode is still kept, so a later resize applies it.
    if (!(pxPerMm > 0))
        return;
    // The page in the middle stays in the middle.
    const int page = currentPage();
    // How far the view's top lies into the middle page. It is scaled with the page so the same
    // spot stays in view: 100 px into a page at 2 px/mm becomes 125 px at 2.5.
    const double into = m_view->verticalScrollBar()->value() - paperRect(page).top();
    const double ratio = pxPerMm / m_scale;
    m_scale = pxPerMm;
    // The ranges must match the new scale before setValue, or the new position could be clamped to
    // the old range.
    updateScroll();
    m_view->verticalScrollBar()->setValue(int(paperRect(page).top() + into * ratio));
    m_view->viewport()->update();
}

void PrintPreview::updateScroll()
{
    const QSize viewport = m_view->viewport()->size();
    // The content height runs to the bottom of the last page plus one margin, and is 0 with no
    // pages.
    const double height = pageCount() > 0 ? paperRect(pageCount() - 1).bottom() + Margin : 0;
    QScrollBar *v = m_view->verticalScrollBar();
    // The maximum scroll is content minus viewport, never below 0, so content shorter than the
    // view does not scroll.
    v->setRange(0, std::max(0, int(std::ceil(height)) - viewport.height()));
    v->setPageStep(viewport.height());
    QScrollBar *h = m_view->horizontalScrollBar();
    h->setRange(0, std::max(0, int(std::ceil(m_view->contentWidth())) - viewport.width()));
    h->setPageStep(viewport.width());
}

void PrintPreview::applyZoomMode()
{
    const QSizeF paper = m_layout.fullRect(QPageLayout::Millimeter).size();
    const QSize viewport = m_view->viewport()->size();
    // Pixels per millimetre that fit the paper width between the margins: a 900 px viewport and
    // 210 mm of paper give (900 − 24) / 210 ≈ 4.17.
    const double width = (viewport.width() - 2.0 * Margin) / paper.width();
    switch (m_zoomMode) {
    case FitToWidth: setScale(width, FitToWidth); break;
    // Takes the smaller of the width fit and the height fit, so the whole sheet fits both ways.
    case FitInView: setScale(std::min(width, (viewport.height() - 2.0 * Margin) / paper.height()), FitInView); break;
    // Custom zoom keeps its scale and only fits the scroll ranges to the new viewport.
    case CustomZoom: updateScroll(); break;
    }
}

void PrintPreview::fitToWidth()
{
    // applyZoomMode switches on m_zoomMode, so the mode has to be set before the call.
    m_zoomMode = FitToWidth;
    applyZoomMode();
}

void PrintPreview::fitInView()
{
    m_zoomMode = FitInView;
    applyZoomMode();
}

void PrintPreview::zoomIn()
{
    setScale(m_scale * ZoomStep, CustomZoom);
}

void PrintPreview::zoomOut()
{
    setScale(m_scale / ZoomStep, CustomZoom);
}

void PrintPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintTarget::documentName(m_title));
    printer.setPageLayout(m_layout);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The paint routine runs again, this time on the printer or file chosen in the dialog.
    m_printFailed = !PrintTarget::printOn(printer, m_paint);
    // Printed, the preview has done its work; whoever showed it says
    // whether the print went through.
    done(m_printFailed ? QDialog::Rejected : QDialog::Accepted);
}

void PrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyZoomMode();
}

void PrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    applyZoomMode();
    pageChanged();
}
