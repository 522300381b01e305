#pragma once
// The search bar under a grid: a caption, a text box and "find next" /
// "find previous". A search looks for the text inside the visible cells,
// without regard to case, from the current cell onwards (or backwards),
// row by row, and starts again at the other end of the grid; the cell found
// becomes the current one.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class GridSearchBar : public QWidget
{
    Q_OBJECT

public:
    GridSearchBar(QTableWidget *grid, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    void setCaption(const QString &caption);
    // Shows the bar and puts the focus into its text box.
    void open();

    // True when a cell holds the text; it is then the current cell.
    bool findNext();
    bool findPrevious();

private:
    bool find(int step);

    QTableWidget *m_grid;
    QLabel *m_caption;
    QLineEdit *m_edit;
    QPushButton *m_next;
    QPushButton *m_previous;
};
