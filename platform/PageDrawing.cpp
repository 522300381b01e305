/*
 * Replays the recorded operations in insertion order onto a painter, dispatching each variant
 * alternative to the matching QPainter call.
 */
#include "PageDrawing.h"

#include <QPainter>

namespace {
// Overloaded merges the lambdas into one visitor, and the deduction guide lets std::visit take
// them without naming their types.
template <class... F>
struct Overloaded : F...
{
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
} // namespace

void PageDrawing::play(QPainter &painter) const
{
    // Frames and lines change the pen and brush; save and restore keep those changes from reaching
    // the caller's painter.
    painter.save();
    for (const auto &op : m_ops)
        std::visit(Overloaded{
                       [&](const Fill &f) { painter.fillRect(f.rect, f.color); },
                       [&](const Frame &f) {
                           painter.setPen(f.pen);
                           painter.setBrush(Qt::NoBrush);
                           painter.drawRect(f.rect);
                       },
                       [&](const Line &l) {
                           painter.setPen(l.pen);
                           painter.drawLine(l.line);
                       },
                       [&](const Image &i) { painter.drawImage(i.target, i.image); },
                       [&](const Glyphs &g) {
                           painter.setPen(g.color);
                           painter.drawGlyphRun(g.origin, g.run);
                       },
                   },
                   op);
    painter.restore();
}
