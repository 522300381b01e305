#pragma once
// The preview of a printout whose pages were recorded (PageRecorder): the
// pages one under another, each laid out and drawn when it first comes into
// view, the others in the background a page at a time while the window waits
// for the user, so a printout of any length opens at once. It opens zoomed to
// the page width; the tool bar zooms, moves between pages and prints (the
// printout runs again on the printer chosen, as printing straight does, and
// the preview closes).

#include "PageDrawing.h"
#include "PrintTarget.h"

#include <QDialog>
#include <QPageLayout>

#include <optional>
#include <vector>

class QAbstractScrollArea;
class QPainter;
class QSpinBox;
class QTimer;

class PrintPreview : public QDialog
{
    Q_OBJECT

public:
    enum ZoomMode { FitToWidth, FitInView, CustomZoom };

    PrintPreview(const QString &title, const QPageLayout &layout, std::vector<PageRecorder::DrawPage> pages,
                 PrintTarget::PaintPages paint, QWidget *parent = nullptr);
    ~PrintPreview() override;

    int pageCount() const { return int(m_pages.size()); }
    // Pages laid out so far (drawn on the screen or waiting to be).
    int pagesLaidOut() const;
    ZoomMode zoomMode() const { return m_zoomMode; }
    // Screen pixels per millimetre of paper.
    double scale() const { return m_scale; }
    // The page (from 0) at the middle of the view.
    int currentPage() const;
    void showPage(int page);

    // A whole sheet of paper as the preview shows it, at `dpi`.
    QImage pageImage(int page, double dpi);

    QAbstractScrollArea *view() const;

    void fitToWidth();
    void fitInView();
    void zoomIn();
    void zoomOut();
    void print();
    // The last print from the preview failed (printer, or a file not written whole).
    bool printFailed() const { return m_printFailed; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class PageView;
    friend class PageView;

    const PageDrawing &laidOut(int page);
    void layOutNext();
    void setScale(double pxPerMm, ZoomMode mode);
    void applyZoomMode();
    void updateScroll();
    void pageChanged();
    QRectF paperRect(int page) const; // in view pixels, from the top of the first page
    // The sheet of paper with the page on it, its top-left corner at `topLeft`.
    void drawSheet(QPainter &painter, int page, const QPointF &topLeft, double pxPerMm);

    QPageLayout m_layout;
    std::vector<PageRecorder::DrawPage> m_pages;
    std::vector<std::optional<PageDrawing>> m_drawings;
    PrintTarget::PaintPages m_paint;
    QString m_title;
    PageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QTimer *m_background = nullptr;
    ZoomMode m_zoomMode = FitToWidth;
    double m_scale = 1;
    bool m_printFailed = false;
};
