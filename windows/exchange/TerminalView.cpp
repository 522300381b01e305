/*
 * Emulates a small character terminal. writeText runs each character through a parser with three
 * states (plain text, after ESC, and inside a CSI sequence), which moves a cursor over Rows rows
 * of Cols characters. Rows pushed off the top go to a back buffer of at most BackRows rows.
 * updateScroll sets the scroll bar's range to the back rows and jumps to the newest row, and
 * paintEvent draws Rows rows from the bar's value. Keys become bytes sent out through keyTyped;
 * the view draws nothing itself for what is typed.
 */
#include "TerminalView.h"

#include "PacketCutter.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

QString blankRow()
{
    return QString(TerminalView::Cols, QLatin1Char(' '));
}

// Numbers in a sequence come from the far end: they saturate here, before
// any arithmetic. A count beyond the screen only ever means "to the edge".
constexpr int MaxParam = 9999;

// A parameter that is missing, empty or not all digits gives the fallback: in "5;;x", index 1 and
// index 2 both fall back. "123456" saturates at 9999.
int param(const QList<QByteArray> &params, int index, int fallback)
{
    if (index >= params.size() || params.at(index).isEmpty())
        return fallback;
    int v = 0;
    for (const char c : params.at(index)) {
        if (c < '0' || c > '9')
            return fallback;
        v = qMin(MaxParam, v * 10 + (c - '0'));
    }
    return v;
}

} // namespace

TerminalView::TerminalView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts from the system's fixed-pitch font at 9 points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    setTerminalFont(font);
    // Scrolling only repaints; the screen contents stay as they are.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    clear();
}

void TerminalView::setTerminalFont(const QFont &font)
{
    QFont fixed = font;
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    viewport()->setFont(fixed);
    setFont(fixed);
    updateGeometry();
    viewport()->update();
}

QSize TerminalView::sizeHint() const
{
    const QFontMetrics fm(viewport()->font());
    const int frame = 2 * frameWidth();
    // The width is the advance of 'M' times Cols, plus the frame, the scroll bar and 4 pixels for
    // the 2-pixel margin on each side that paintEvent uses.
    return {fm.horizontalAdvance(QLatin1Char('M')) * Cols + frame + verticalScrollBar()->sizeHint().width() + 4,
            fm.height() * Rows + frame + 4};
}

void TerminalView::clear()
{
    m_back.clear();
    m_screen.clear();
    for (int i = 0; i < Rows; ++i)
        m_screen.append(blankRow());
    m_row = m_col = 0;
    m_wrapPending = false;
    m_parse = Parse::Text;
    m_params.clear();
    updateScroll();
}

QStringList TerminalView::lines() const
{
    QStringList out;
    // Back rows come first and then the screen, each with its trailing spaces removed.
    for (const QString &row : m_back + m_screen) {
        QString r = row;
        while (r.endsWith(QLatin1Char(' ')))
            r.chop(1);
        out.append(r);
    }
    return out;
}

QString &TerminalView::screenRow(int row)
{
    // An out-of-range row is clamped to the first or last screen row.
    return m_screen[qBound(0, row, Rows - 1)];
}

void TerminalView::blank(int row, int from, int to)
{
    from = qBound(0, from, Cols);
    // A range with to below from becomes empty, so nothing is blanked.
    to = qBound(from, to, Cols);
    screenRow(row).replace(from, to - from, QString(to - from, QLatin1Char(' ')));
}

void TerminalView::lineFeed()
{
    if (m_row < Rows - 1) {
        ++m_row;
        return;
    }
    // At the bottom row the screen scrolls: the top row moves to the back buffer and the oldest
    // back rows are dropped.
    m_back.append(m_screen.takeFirst());
    while (m_back.size() > BackRows)
        m_back.removeFirst();
    m_screen.append(blankRow());
}

void TerminalView::put(QChar c)
{
    // A character written in the last column does not wrap at once. The next printable character
    // wraps first, unless a CR, LF, backspace or CSI sequence clears the pending wrap before it.
    if (m_wrapPending) {
        m_wrapPending = false;
        m_col = 0;
        lineFeed();
    }
    m_col = qBound(0, m_col, Cols - 1);
    screenRow(m_row)[m_col] = c;
    if (m_col < Cols - 1)
        ++m_col;
    else if (m_autoWrap)
        m_wrapPending = true; // the next character starts the next row
}

void TerminalView::csi(QChar final)
{
    const bool isPrivate = m_params.startsWith('?');
    const QList<QByteArray> params = (isPrivate ? m_params.mid(1) : m_params).split(';');
    // Counts are at most MaxParam and the cursor is on the screen: no sum below can overflow.
    const int n = qMax(1, param(params, 0, 1));
    m_wrapPending = false;
    switch (final.unicode()) {
    case 'A': m_row = qMax(0, m_row - n); break;
    case 'B': m_row = qMin(Rows - 1, m_row + n); break;
    case 'C': m_col = qMin(Cols - 1, m_col + n); break;
    case 'D': m_col = qMax(0, m_col - n); break;
    case 'H':
    case 'f':
        // The coordinates are 1-based: ESC[5;10H puts the cursor at row 4, column 9 (counting from
        // 0), clamped to the screen.
        m_row = qBound(0, param(params, 0, 1) - 1, Rows - 1);
        m_col = qBound(0, param(params, 1, 1) - 1, Cols - 1);
        break;
    case 'J': {
        // Mode 0 clears from the cursor to the end, mode 1 clears from the start up to and
        // including the cursor, and any other mode clears the whole screen.
        const int mode = param(params, 0, 0);
        if (mode == 0) {
            blank(m_row, m_col, Cols);
            for (int r = m_row + 1; r < Rows; ++r)
                blank(r, 0, Cols);
        } else if (mode == 1) {
            blank(m_row, 0, m_col + 1);
            for (int r = 0; r < m_row; ++r)
                blank(r, 0, Cols);
        } else {
            for (int r = 0; r < Rows; ++r)
                blank(r, 0, Cols);
        }
        break;
    }
    case 'K': {
        const int mode = param(params, 0, 0);
        if (mode == 0)
            blank(m_row, m_col, Cols);
        else if (mode == 1)
            blank(m_row, 0, m_col + 1);
        else
            blank(m_row, 0, Cols);
        break;
    }
    case 'h':
    case 'l':
        if (isPrivate && param(params, 0, 0) == 7)
            m_autoWrap = final == QLatin1Char('h');
        break;
    default: // colours, scroll regions, modes: not needed to read an exchange's text
        break;
    }
}

void TerminalView::write(const QByteArray &bytes)
{
    // The exchange's code page is single-byte: one byte, one character.
    writeText(ExchangeLineCutter().decode(bytes));
}

void TerminalView::writeText(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (m_parse) {
        case Parse::Escape:
            if (u == '[') {
                m_parse = Parse::Csi;
                m_params.clear();
            } else {
                m_parse = Parse::Text; // a two-byte sequence: nothing to show
            }
            continue;
        case Parse::Csi:
            if ((u >= '0' && u <= '9') || u == ';' || u == '?') {
                // Parameter bytes past 32 are dropped, but the sequence still runs.
                if (m_params.size() < 32)
                    m_params.append(char(u));
            } else if (u >= 0x40 && u <= 0x7e) {
                csi(c);
                m_parse = Parse::Text;
            } else if (u < 0x20 || u > 0x7e) {
                m_parse = Parse::Text; // a broken sequence ends here
            }
            continue;
        case Parse::Text:
            break;
        }
        switch (u) {
        case 0x1b: m_parse = Parse::Escape; break;
        case '\r': m_col = 0; m_wrapPending = false; break;
        case '\n':
        case 0x0b:
        case 0x0c: m_wrapPending = false; lineFeed(); break;
        case '\b': m_wrapPending = false; m_col = qMax(0, m_col - 1); break;
        // The tab stops are every 8 columns: column 5 goes to 8, and the last stop is clamped to
        // the last column.
        case '\t': m_col = qMin(Cols - 1, (m_col / 8 + 1) * 8); break;
        default:
            if (u >= 0x20 && u != 0x7f)
                put(c);
            break;
        }
    }
    updateScroll();
}

void TerminalView::updateScroll()
{
    QScrollBar *bar = verticalScrollBar();
    // The range is the number of back rows; the maximum value shows the screen rows, so each write
    // scrolls to the newest output.
    bar->setRange(0, int(m_back.size()));
    bar->setPageStep(Rows);
    bar->setValue(bar->maximum());
    viewport()->update();
}

void TerminalView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::black);
    p.setPen(QColor(0xd0, 0xd0, 0xd0));
    const QFontMetrics fm(viewport()->font());
    const QStringList all = m_back + m_screen;
    const int first = verticalScrollBar()->value();
    // A terminal row runs left to right whatever the program's direction.
    p.setLayoutDirection(Qt::LeftToRight);
    const int width = viewport()->width() - 2;
    for (int r = 0; r < Rows && first + r < all.size(); ++r)
        p.drawText(QRect(2, 2 + r * fm.height(), width, fm.height()),
                   Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextForceLeftToRight, all.at(first + r));
    // The cursor bar is drawn only when the view has focus and is scrolled to the live screen.
    if (hasFocus() && first == m_back.size()) {
        const int w = fm.horizontalAdvance(QLatin1Char('M'));
        p.fillRect(2 + m_col * w, 2 + m_row * fm.height() + fm.height() - 2, w, 2, QColor(0xd0, 0xd0, 0xd0));
    }
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    QByteArray bytes;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: bytes = "\r"; break;
    case Qt::Key_Backspace: bytes = "\b"; break;
    case Qt::Key_Tab: bytes = "\t"; break;
    case Qt::Key_Escape: bytes = "\x1b"; break;
    case Qt::Key_Up: bytes = "\x1b[A"; break;
    case Qt::Key_Down: bytes = "\x1b[B"; break;
    case Qt::Key_Right: bytes = "\x1b[C"; break;
    case Qt::Key_Left: bytes = "\x1b[D"; break;
    case Qt::Key_Delete: bytes = "\x7f"; break;
    default: {
        // Each character goes out as one byte: the low eight bits of its code.
        for (const QChar c : event->text())
            bytes.append(char(c.unicode() & 0xff));
        break;
    }
    }
    // Keys that produce no bytes, such as Page Up, go to the scroll area's own handling.
    if (bytes.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    emit keyTyped(bytes);
}
