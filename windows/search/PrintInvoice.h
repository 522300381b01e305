#pragma once
// The invoices: the outgoing calls of a range summed for one line (count,
// talk time and cost, overall and for city, inter-city and mobile calls).
// Three printouts, all drawn right to left:
// - QuickRep1, the single invoice of one extension or one trunk (A5 portrait),
//   from the labels its caller fills;
// - QuickRep2, the invoice table, one row per extension (A4 landscape);
// - QuickRep3, the invoice sheets, one framed block per extension, two blocks
//   side by side (right, then left) and as many rows of blocks as fit on an A4
//   portrait page; a block never breaks across pages.
// The table and the sheets print the invoice list that LoadList reads through
// the call records; it stays until the next LoadList, so that every repaint
// of a preview draws the same.
//
// The window is never shown: it holds the labels by name and only its
// previews appear. It is kept for the rest of the run; the print date and the
// office logo are taken anew for every printout.

#include "StoredProc.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QDateTime;
class QLabel;
class QPrinter;
namespace Ui { class TPrintInvoiceFrm; }

class TPrintInvoiceFrm : public QWidget
{
    Q_OBJECT

public:
    explicit TPrintInvoiceFrm(QWidget *parent = nullptr);
    ~TPrintInvoiceFrm() override;

    // Reads the rows of the table and the sheets: one per extension that
    // `extensions` names ("101", "101-110", "101,105"), its calls of the range
    // summed. False when the server failed (`error` then says why); the list
    // is then empty.
    bool LoadList(const QDateTime &from, const QDateTime &to, const QString &extensions,
                  std::optional<DbError> *error = nullptr);
    // Rows of the list last read.
    int listRows() const;
    // The list last read, with the parameters it was read with (for checks
    // and measurements).
    const StoredProc &list() const { return *m_list; }

    QLabel *label(const QString &name) const;

    // Sets the three print dates ("تاریخ چاپ: " + `printDate`) and loads the
    // logo when `logoFile` exists (else the logo boxes stay empty).
    void setPrintDateAndLogo(const QString &printDate, const QString &logoFile);

    // Each shows its printout on the print target; false when the printer or
    // the file could not be opened.
    bool PreviewQuickRep1();
    bool PreviewQuickRep2();
    bool PreviewQuickRep3();

    void PaintQuickRep1(QPrinter *printer);
    void PaintQuickRep2(QPrinter *printer);
    void PaintQuickRep3(QPrinter *printer);
    // Pages drawn by the last paint.
    int pageCount() const { return m_pages; }

private:
    QString text(const char *name) const;

    std::unique_ptr<Ui::TPrintInvoiceFrm> ui;
    QImage m_logo;
    int m_pages = 0;
    std::unique_ptr<StoredProc> m_list; // the invoice list (an unopened command: none)
};
