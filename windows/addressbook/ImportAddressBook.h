#pragma once
// The address-book import: reads the active sheet of a spreadsheet of
// contacts (.xlsx or .xls) into a grid, lets the user tidy it (move or
// delete columns, delete rows, edit cells) and adds every row as a new public
// or personal entry. Created on first use and kept; shown modally by the
// address-book window with ContactType set. Answers through DlgResult (1 after
// a confirmed import).
//
// Column i of the grid feeds field i of ImportHeaders(); the headers stay in
// place when a column's data is moved, so moving data moves it to another
// field. Columns past the nineteenth are shown but never imported.
//
// The rows are sent on a worker, so that the program answers while the
// server does (or does not): the window shows how far the import has come,
// says it is busy, and neither takes changes nor closes until the import's
// report is in, which every call's time-out bounds.
//
// A lost connection stops an import: the window stays open with the rows
// that did not go in, says how many did, and logs the import once the server
// answers again (or says that it could not). Rows of a batch whose fate the
// server could not tell are marked and held back; the next confirm asks the
// server about them first and drops those that went in.

#include "AddressBookImporter.h"
#include "ImageModuleUnit.h"

#include <QDialog>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QTableWidget;
class GridSearchBar;
namespace Ui { class TImportAddressBookFrm; }

class TImportAddressBookFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TImportAddressBookFrm(QWidget *parent = nullptr);
    ~TImportAddressBookFrm() override;

    int ContactType = 0; // 1 public, 0 personal

    // Rows go to the server this many grid rows at a time, and the window
    // shows how far it has come after each.
    static constexpr int BatchSize = TAddressBookImporter::BatchSize;
    // How long an import cut short by a lost connection waits for the server
    // (to learn what became of the batch in flight and to log the import)
    // before it reports; tests shorten it.
    static int ServerWaitMs;

    // The nineteen import columns, in field order.
    static const QStringList &ImportHeaders();
    // A sheet as read (its first row its own headers) laid out for the grid:
    // row 0 the headers, then the data rows. A first row that names at least
    // two known columns (the import headers or the address-book grid's
    // headings) places each named column under its field, and the others
    // after the nineteenth; otherwise columns stay where they are. Wholly
    // empty rows are dropped; the width is at least 19.
    static QVector<QStringList> LayoutSheet(const QVector<QStringList> &sheet);

    // The file dialog; tests may replace it. Returns "" when cancelled.
    static std::function<QString(QWidget *parent)> ChooseFile;

    QTableWidget *grid() const;
    GridSearchBar *searchBar() const { return m_searchBar; }
    // Whether the grid's pop-up menu is attached (a read file is shown).
    bool menuAttached() const { return m_menuAttached; }

    // An import is running (the window says so in BusyText).
    bool importing() const;
    static const QString BusyText;

    // Whether grid row `row` is marked as sent with its fate unknown.
    bool rowMarked(int row) const;
    // The message line on marked rows (%1 their number), and their tip.
    static QString UnknownRowsText();
    static QString UnknownRowTip();

    // Reads a file into the grid, as "دریافت فایل" does after its dialog.
    // False (with a message shown) when the file cannot be read.
    bool LoadFile(const QString &path);

public slots:
    void GetFileBtnClick();
    void ConfirmBtnClick();
    void DeleteColumnClick();
    void DeleteRowClick();
    void EditModeClick();

    void done(int result) override;

Q_SIGNALS:
    // An import has sent `done` rows of `total`; the next batch waits until
    // this has been handled.
    void progressed(int done, int total);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void resetGrid();
    void writeHeaders();
    void widen();
    void showCount();
    void columnMoved(int logical, int oldVisual, int newVisual);
    void markUnknown(const QVector<int> &ids);
    void setImporting(bool on);
    // The report of an import, back on the interface thread; `count` is the
    // status line and `rows` the grid's rows when it started.
    void importDone(const TAddressBookImporter::Report &report, const QString &count, int rows);

    struct Mailbox;

    std::unique_ptr<Ui::TImportAddressBookFrm> ui;
    TFormStyler AdvFormStyler1{this};
    GridSearchBar *m_searchBar = nullptr;
    class QLabel *m_panel0 = nullptr;
    class QLabel *m_panel1 = nullptr;
    bool m_menuAttached = false;
    bool m_moving = false;
    bool m_addedSome = false; // rows went in during this showing, before a cut
    std::shared_ptr<TAddressBookImporter> m_importer; // the sheet's, across confirms
    std::shared_ptr<Mailbox> m_mailbox;
    bool m_importing = false;
    QVector<int> m_rowIds; // per grid row
    int m_nextRowId = 0;
    QSet<int> m_marked; // ids of rows shown as of unknown fate
};

// Screen-dependent size of the address-book windows: on a screen wider than
// 1024 pixels, the screen width less 300 by the screen height less half of
// (height - 500), rounded half to even.
void FitAddressBookWindow(QWidget *window);
