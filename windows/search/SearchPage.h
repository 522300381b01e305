#pragma once
// The reports page of the main window: searches the call records by date and
// time range, call type and up to eight criteria, shows the calls found with
// their totals, deletes single calls, narrows the search from a grid cell
// (its own grid or the live call grid) and prints the calls as a report.
//
// Several of its commands belong to the main window (its menus, navigation
// bar and rights reach them): the frame hands them over with useFrameActions;
// on its own the page makes its own. The page asks the frame to bring it to
// the front through showRequested.

#include "SearchCriteria.h"

#include <QWidget>

#include <memory>

class GridFit;
class QAction;
class QButtonGroup;
class QFrame;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;
class SearchCallsModel;
class TPrintInvoiceFrm;
class TPrintReportFrm;
struct TCallInvoice;
struct TCallStats;
namespace Ui { class SearchPage; }

class SearchPage : public QWidget
{
    Q_OBJECT

public:
    // The main window's commands that act on this page.
    struct FrameActions
    {
        QAction *ReportsAction = nullptr;
        QAction *ReportCallsTodayAction = nullptr;
        QAction *ReportCallsYesterdayAction = nullptr;
        QAction *ReportCallsWeekAction = nullptr;
        QAction *ReportCallsMonthAction = nullptr;
        QAction *PrintReportAction = nullptr;
        QAction *DeleteLogAction = nullptr;
        QAction *ExportExcelAction = nullptr;
        QAction *InvoiceInternalAction = nullptr;
        QAction *InvoiceExternalAction = nullptr;
        QAction *PlayVoiceAction = nullptr;
    };

    explicit SearchPage(QWidget *parent = nullptr);
    ~SearchPage() override;

    // Takes the frame's commands in place of the page's own; null entries keep
    // the page's own (or leave the entry out of the grid's menu).
    void useFrameActions(const FrameActions &actions);

    // The panel as values, and the search built from it.
    SearchPanelState panelState() const;
    SearchCriteria BuildSearchCriteria() const;
    // Starts the query the call type selects on a worker; when it comes, the
    // grid and the totals are filled, or a failed query empties the grid and
    // says so, and searchFinished tells. Meanwhile the page shows that it is
    // busy and offers to cancel; a new search replaces one still running.
    void StartSearch(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria);
    // Stops the search under way (the server is asked to stop it); the grid
    // keeps what it showed.
    void CancelSearch();
    bool searching() const;
    static const QString BusyText;
    // How long a search runs before the busy line shows.
    static constexpr int BusyLineDelayMs = 200;
    // StartSearch for a caller that needs the outcome before it goes on:
    // returns once the grid is filled (true) or the search failed or was
    // cancelled (false). The window takes no input meanwhile.
    bool LoadSearchResults(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria);
    // Puts the panel back to its defaults; the dates, the operators and the
    // connection type keep their state.
    void ResetSearchCriteria();

    QTableView *grid() const;
    SearchCallsModel *model() const { return m_model; }
    // The grid row selected (0 for the first data row), -1 for none.
    int selectedRow() const;
    // The report window, once the first print has made it.
    TPrintReportFrm *reportWindow() const { return m_report.get(); }
    QMenu *popupMenu() const { return m_popup; }

    QAction *SearchAction = nullptr;
    QAction *CancelSearchAction = nullptr;
    QAction *SelectDate1Action = nullptr;
    QAction *SelectDate2Action = nullptr;
    QAction *PrintReportAction = nullptr;
    QAction *DeleteLogAction = nullptr;
    // Shown and enabled only while the selected row has a recording.
    QAction *PlayVoiceAction = nullptr;
    // The drop-down of the extension-invoice button: table and sheets of box 1.
    QAction *InvoiceInternalListAction = nullptr;
    QAction *InvoiceInternalSheetAction = nullptr;

    // Kind 2 the table, kind 3 the sheets of the extensions in `text` (a list
    // or range as box 1 takes it); any other kind the single invoice of the
    // one extension `text` names. False when nothing was shown (a message says why).
    bool PrintExtensionInvoice(int kind, const QString &text);
    // The invoice window, once the first invoice has made it.
    TPrintInvoiceFrm *invoiceWindow() const { return m_invoice.get(); }

public Q_SLOTS:
    void Search();
    void ShowReports();
    void ReportCallsToday();
    void ReportCallsYesterday();
    void ReportCallsWeek();
    void ReportCallsMonth();
    void DeleteLog();
    void PrintReport();
    // The single invoice of the selected call's trunk / extension.
    void InvoiceExternal();
    void InvoiceInternal();
    void InvoiceInternalList();
    void InvoiceInternalSheet();
    // Downloads and plays the selected call's recording.
    void PlayVoice();
    // A double-click on a cell of the live call grid: `row` counts from 1 for
    // the first call, `column` is the live grid's column, `text` the cell's text.
    void AdvGridCallsLogDblClickCell(int row, int column, const QString &text);

Q_SIGNALS:
    // The page wants its tab shown and brought to the front.
    void showRequested();
    // A search ended: the grid shows its result (true), or it failed or
    // was cancelled (false).
    void searchFinished(bool filled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void boxClicked(int box);
    void selectDate(QLineEdit *field);
    void preset(const QDate &start, const QDate &end);
    void narrowTo(int box, const QString &text);
    void gridDoubleClicked(const QModelIndex &index);
    void offerPlayVoice(int row); // -1: no row
    void setTotals(const TCallStats *stats); // null: the empty totals
    struct Run;
    void searchDone(const std::shared_ptr<Run> &run);
    void showBusy(bool on);
    void fitColumns();
    void refuse(const SearchCriteria &criteria);
    void buildPopupMenu();
    TPrintInvoiceFrm &invoiceFrm();
    bool invoiceRange(QDateTime &from, QDateTime &to);
    QString invoiceDateLine() const;
    bool showSingleInvoice(const TCallInvoice &invoice, const QString &lineId, const QString &lineDesc, bool extension);

    std::unique_ptr<Ui::SearchPage> ui;
    SearchCallsModel *m_model = nullptr;
    QButtonGroup *m_types = nullptr;
    QMenu *m_popup = nullptr;
    FrameActions m_frame;
    std::unique_ptr<TPrintReportFrm> m_report;
    std::unique_ptr<TPrintInvoiceFrm> m_invoice;
    GridFit *m_fit = nullptr;
    QFrame *m_busy = nullptr;
    QTimer *m_busyDelay = nullptr;
    std::shared_ptr<Run> m_run; // the search under way
};
