#pragma once
// A printed page laid out for the screen: its drawing kept as a list of
// operations (filled and framed boxes, lines, pictures, and texts as the
// positioned glyphs their layout gave), in the pixels of the resolution it
// was laid out at, and replayed onto any painter at any zoom. Texts stay
// glyphs, which the screen's painter draws as it draws any text; a QPicture
// has no such operation and keeps every glyph's outline instead, which made
// laying out a long table cost seconds.

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QRectF>

#include <variant>
#include <vector>

class QPainter;

class PageDrawing
{
public:
    // `dpi`: the resolution the page is laid out at (pixels per inch).
    explicit PageDrawing(int dpi = 0) : m_dpi(dpi) {}
    int dpi() const { return m_dpi; }
    bool isEmpty() const { return m_ops.empty(); }

    void fillRect(const QRectF &rect, const QColor &color) { m_ops.push_back(Fill{rect, color}); }
    void drawRect(const QRectF &rect, const QPen &pen) { m_ops.push_back(Frame{rect, pen}); }
    void drawLine(const QLineF &line, const QPen &pen) { m_ops.push_back(Line{line, pen}); }
    void drawImage(const QRectF &target, const QImage &image) { m_ops.push_back(Image{target, image}); }
    void drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QColor &color)
    {
        m_ops.push_back(Glyphs{origin, run, color});
    }

    // Replays the page in the painter's coordinates, one of its pixels to one
    // unit: the caller scales from dpi() to the device.
    void play(QPainter &painter) const;

private:
    struct Fill { QRectF rect; QColor color; };
    struct Frame { QRectF rect; QPen pen; };
    struct Line { QLineF line; QPen pen; };
    struct Image { QRectF target; QImage image; };
    struct Glyphs { QPointF origin; QGlyphRun run; QColor color; };

    int m_dpi;
    std::vector<std::variant<Fill, Frame, Line, Image, Glyphs>> m_ops;
};
