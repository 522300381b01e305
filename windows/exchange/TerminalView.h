#pragma once
// A small text terminal for the exchange's network link: a screen of 80
// columns by 25 rows with 50 rows kept for scrolling back, and enough of a
// VT100 to show what an exchange prints: printable text, CR, LF, BS, TAB,
// cursor moves and erasing; other escape sequences are read and ignored.
//
// It echoes nothing: a key typed into it comes out of `keyTyped` as bytes,
// and what appears on the screen is what `write` is given.

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QStringList>

class TerminalView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int Cols = 80;
    static constexpr int Rows = 25;
    static constexpr int BackRows = 50;

    explicit TerminalView(QWidget *parent = nullptr);

    // Bytes to the screen, decoded with the exchange's code page.
    void write(const QByteArray &bytes);
    // The program's own notes (a reason the link failed), already text: they
    // do not go through the exchange's code page.
    void writeText(const QString &text);
    // Empties the screen and the rows kept back; the cursor goes home.
    void clear();

    void setTerminalFont(const QFont &font);

    // The screen's rows, without trailing blanks, rows kept back first.
    QStringList lines() const;
    bool autoWrap() const { return m_autoWrap; }
    int cursorRow() const { return m_row; }
    int cursorCol() const { return m_col; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void keyTyped(const QByteArray &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override { return false; }

private:
    void put(QChar c);
    void lineFeed();
    void csi(QChar final);
    void updateScroll();
    // The row and the cells are taken inside the screen whatever is asked.
    QString &screenRow(int row);
    void blank(int row, int from, int to); // columns [from, to) of the row

    enum class Parse { Text, Escape, Csi };
    Parse m_parse = Parse::Text;
    QByteArray m_params;

    QStringList m_back;   // rows scrolled off the top, oldest first
    QStringList m_screen; // Rows rows of Cols characters
    int m_row = 0;
    int m_col = 0;
    bool m_autoWrap = true;
    bool m_wrapPending = false;
};
