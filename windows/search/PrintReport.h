#pragma once
// The printed call report: A4 portrait, right to left. Its page header (office
// logo, title, the date line, the search title, the print date) and page
// footer (office name, page number) print on every page; a column header
// heads the detail rows of every page; the summary (cost total and the call
// totals) follows the last row when it is enabled. The report prints even
// when it has no rows.
//
// The window is never shown: it reads its rows and totals through the call
// records (Load), holds the band labels that the search page fills, and only
// its preview appears. It is kept for the rest of the run; the rows stay
// until the next Load, so that every repaint of the preview draws the same.

#include "StoredProc.h"

#include <QDateTime>

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QPrinter;
namespace Ui { class TPrintReportFrm; }

class TPrintReportFrm : public QWidget
{
    Q_OBJECT

public:
    // `printDate` is today's Persian date; `logoFile` the office logo, loaded
    // only when it exists.
    TPrintReportFrm(const QString &printDate, const QString &logoFile, QWidget *parent = nullptr);
    ~TPrintReportFrm() override;

    // Reads the report of a search: every call of the range that meets
    // `criteria`, the missed calls (`callType` 3, printed without the summary)
    // or the answered calls (4), and the search's totals for the summary.
    // False when the server failed; `error` then says why and nothing is kept.
    bool Load(int callType, const QDateTime &from, const QDateTime &to, const QString &criteria,
              std::optional<DbError> *error = nullptr);

    // The band labels and the summary band, by their names.
    class QLabel *label(const QString &name) const;
    class QFrame *SummaryBand1() const;
    // Sets the print date ("تاریخ چاپ: " + `printDate`) and loads the logo
    // when `logoFile` exists (else the logo box stays empty).
    void setPrintDateAndLogo(const QString &printDate, const QString &logoFile);

    // Shows the report on the print target (the preview in the program).
    // Returns false when the printer or the file could not be opened.
    bool Preview();
    // Draws every page; the preview calls it again when it repaints.
    void PaintReport(QPrinter *printer);
    void PaintReport(class ReportPage &page);
    // Pages drawn by the last PaintReport.
    int pageCount() const { return m_pages; }

private:
    std::unique_ptr<Ui::TPrintReportFrm> ui;
    QImage m_logo;
    int m_pages = 0;
    std::unique_ptr<StoredProc> m_rows;  // the detail rows (an unopened command: none)
    std::unique_ptr<StoredProc> m_stats; // the summary's totals (likewise)
};
