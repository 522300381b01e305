#pragma once
// The live call page of the main window: today's calls in the grid
// `AdvGridCallsLog`, refreshed by the main window's timer.

#include <QWidget>

#include <functional>
#include <memory>

class GridFit;
class LiveCallsModel;
class QIcon;
class StoredProc;
namespace Ui { class LiveCallsPage; }

class LiveCallsPage : public QWidget
{
    Q_OBJECT

public:
    explicit LiveCallsPage(QWidget *parent = nullptr);
    ~LiveCallsPage() override;

    // Fills the grid from a call list (the caller hands it over; it is freed
    // here). A list that failed to open reads as empty. Throws
    // std::runtime_error when the list lacks a column the grid shows; the grid
    // then keeps its rows.
    void LoadCallsList(std::unique_ptr<StoredProc> calls);
    // Adds the calls of a list of new calls where a full list would show
    // them, keeping the selected call and the scroll. Throws
    // std::runtime_error, the grid keeping its rows, when the list failed to
    // open or lacks a column the grid shows.
    void GrowCallsList(std::unique_ptr<StoredProc> calls);
    // The icon of a small icon list index.
    void setIconSource(std::function<QIcon(int)> source);
    // Says above the grid that the list could not be refreshed and since when
    // it has not changed; an empty text takes the notice away.
    void setStaleNotice(const QString &text);

    LiveCallsModel *model() const { return m_model; }

Q_SIGNALS:
    // A cell of the grid was double-clicked: `row` counts from 1 for the
    // first call (the header row is 0), `column` as the grid's columns.
    void AdvGridCallsLogDblClickCell(int row, int column, const QString &text);

private:
    // Runs a change of the rows, keeping the selected call and the scroll.
    void refill(const std::function<void()> &change);
    void fitColumns();
    void restoreScroll(int top, int left);

    std::unique_ptr<Ui::LiveCallsPage> ui;
    LiveCallsModel *m_model;
    GridFit *m_fit = nullptr;
};
