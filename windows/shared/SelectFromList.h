#pragma once
// The pick-one list: a small modal window that shows titles and lets the user
// choose one. The chosen row's code (as text) and title come back through
// SearchValue, and DlgResult says whether a row was confirmed.
//
// Made on first use (SelectFromListFrm) and kept while the window it last
// opened over lives; every use sets the title column's header and loads it
// anew, and opens it over the caller's window. The
// answer's code may be empty (an empty list still offers one empty row):
// callers treat an empty code as nothing chosen and never convert it.

#include "ImageModuleUnit.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class ListLoad;
class QTableWidget;
class StoredProc;
namespace Ui { class TSelectFromListFrm; }

class TSelectFromListFrm : public QDialog
{
    Q_OBJECT

public:
    // The grid's columns: a narrow fixed one, the titles, the hidden codes.
    static constexpr int FixedColumn = 0;
    static constexpr int TitleColumn = 1;
    static constexpr int CodeColumn = 2;

    explicit TSelectFromListFrm(QWidget *parent = nullptr);
    ~TSelectFromListFrm() override;

    QTableWidget *AdvGridList() const;
    // The header of the title column ("عنوان" until a caller sets another);
    // it stays as the last caller left it.
    void SetColumnHeader(const QString &Text);
    // Fills the grid from an opened result set, one row per record in its
    // order (one empty row when it holds none), and frees the set.
    void LoadDataToGrid(std::unique_ptr<StoredProc> tmpDataSet, const QString &CodeFiled,
                        const QString &DescField);
    // Reads the list off the interface thread (ListLoad) and fills the grid
    // with it; until then the window offers nothing to pick.
    void load(std::function<std::unique_ptr<StoredProc>()> read, const QString &CodeField, const QString &DescField);

    TFormStyler AdvFormStyler1{this};

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();
    void cancel();
    void sortByColumn(int column);
    // Selects the first row from `from` on (wrapping round) whose title holds
    // the search text; false when none does.
    bool findFrom(int from);
    // Widens the list (from its design width, within the screen) until the
    // longest title fits its column.
    void fitTitles();

    std::unique_ptr<Ui::TSelectFromListFrm> ui;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    ListLoad *m_lists = nullptr;
    int m_designWidth = 0;
};

extern QPointer<TSelectFromListFrm> SelectFromListFrm;

// The caller's sequence in one: makes the list if needed, sets the header,
// shows the list modally over `parent`'s window (centred on it) and fills it
// with what `List` reads, off the interface thread. True when a row was
// confirmed.
bool SelectFromList(QWidget *parent, const QString &Header, std::function<std::unique_ptr<StoredProc>()> List, const QString &CodeField,
                    const QString &DescField);
