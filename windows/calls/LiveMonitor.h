#pragma once
// What keeps the main window's first two pages live: the refresh of the shown
// page and of today's counters, and the new-call check with its notices.
//
// Database work runs off the interface thread, as pieces of work handed to a
// few threads kept for the purpose (and on connections kept open in the
// process's pool), so that a slow or unreachable server never freezes the
// window and a tick costs neither a new thread nor a new connection;
// the results are handed to the interface thread, which fills the pages and
// raises the notices. Each timer is off while its own work runs.
//
// The main window creates one and hands it its page container, the two tabs
// that this fills (`opCallsList`, `opLogs`), today's counter labels, the two
// notice commands and the notifier; its first showing and its close reach it
// through ILivePage.

#include "shared/LivePage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QRunnable>

#include <functional>
#include <memory>

class LiveCallsPage;
class LiveMonitor;
class Notifier;
class QAction;
class QLabel;
class QTabWidget;
class QTimer;
class ReceivedDataPage;
class StoredProc;
class Timer;
struct TCallStats;

namespace live {
// The hand-over point between the workers and the interface thread; it
// outlives the monitor, so that a worker still running at close hands its
// result to nobody instead of to a freed window.
struct Mailbox;
}

// One piece of database work, run off the interface thread on one of the
// threads kept for the live pages (up to four; an idle one ends after half a
// minute); it frees itself when it ends. A thread started for each piece
// would cost more than the new-call check itself.
class TWorkerThread : public QRunnable
{
public:
    explicit TWorkerThread(std::function<void()> job);
    ~TWorkerThread() override;
    // Work handed over and not yet ended (waiting or running).
    static int instances();
    // Hands the work to the kept threads.
    static void start(std::function<void()> job);

    void run() override;

private:
    std::function<void()> m_job;
};

class LiveMonitor : public QObject, public ILivePage
{
    Q_OBJECT

public:
    struct Parts
    {
        QTabWidget *pager = nullptr; // AdvOfficePager1
        QWidget *opCallsList = nullptr;
        QWidget *opLogs = nullptr;
        QLabel *LbCurrentDayCalls = nullptr;
        QLabel *LbCurrentDayInCalls = nullptr;
        QLabel *LbCurrentDayOutCalls = nullptr;
        QLabel *LbCurrentDayInternalCalls = nullptr;
        QLabel *LbCurrentDayMissCalls = nullptr;
        QAction *ShowCallNotifyAction = nullptr;
        QAction *HideCallNotifyAction = nullptr;
    };
    using Query = std::function<std::unique_ptr<StoredProc>()>;

    // `notifier` raises the new-call notices; `personId` gives the signed-in
    // user's person id for the live list.
    LiveMonitor(const Parts &parts, Notifier *notifier, std::function<int()> personId, QObject *parent = nullptr);
    ~LiveMonitor() override;

    // Replaceable: the notifier and the new-call query (it runs on a worker thread).
    void setNotifier(Notifier *notifier) { m_notifier = notifier; }
    void setCheckQuery(Query query) { m_checkQuery = std::move(query); }

    LiveCallsPage *callsPage() const { return m_callsPage; }
    ReceivedDataPage *logsPage() const { return m_logsPage; }
    Timer *LoadTimer() const { return m_loadTimer; }
    Timer *TimerCheck() const { return m_timerCheck; }
    QAction *StopReadDataAction() const;
    QAction *StartReadDataAction() const;

    // Fills the live list from a result set of TCalls::GetAll and frees it. A
    // list that cannot be read or shown leaves the page saying so; nothing is thrown.
    void LoadCallsList(std::unique_ptr<StoredProc> calls);
    // ILivePage: the main window's first showing and its close. The first
    // list is read on a worker as every refresh is, for its own range (the
    // refreshes read from midnight, so the first of them reads in full).
    void LoadFirstCallsList(const QDateTime &from, const QDateTime &to, int pid) override;
    void StartTimers() override;
    void HideCallNotify() override;

    // The handlers, public so that the main window and tests can run them.
    void LoadTimerTimer();
    void TimerCheckTimer();
    void AdvOfficePager1Change();
    void NotifyNewCalls(StoredProc &tmpDataSet);
    void StopReadData();
    void StartReadData();
    void ShowCallNotify();

    static const int RefreshInterval = 4000, RefreshIntervalAfterCalls = 5000;
    // The live list grows by its new calls between full reads, at least this
    // often (so that a call changed in place shows within it).
    static const int FullReloadSeconds = 60;
    static const int CheckInterval = 1000, CheckIntervalAfterError = 10000;
    // How long closing waits for running workers before leaving them to end alone.
    static const int CloseWait = 1000;
    // A list refresh still waiting this long after the last one that worked
    // says at once that the page is not up to date, as any other call does
    // within its time-out: the refresh itself may wait a whole time-out on a
    // silent link, and only starts a refresh interval after the last.
    // Tests shorten it.
    static int StaleAfterMs;

private:
    enum class Page { Other, Calls, Logs };
    struct Refresh;
    // What the shown live list was read for: it grows by the calls after its
    // newest one while these stay the same and a full read is recent.
    struct Grown
    {
        bool valid = false;
        int generation = 0; // counts the times the list was replaced from elsewhere
        int pid = 0;
        QDate day;
        QString stamp; // the server's SP_Calls_GetLiveStamp when the list was read in full
        QDateTime fullAt;

        // The list shown now came from elsewhere: the next refresh reads in full.
        void forget()
        {
            valid = false;
            ++generation;
        }
    };
    Page shownPage() const;
    // Reads the page (and, for the timer, today's counters) on a worker.
    void startRefresh(Page page, bool fromTimer);
    void startRefresh(const std::shared_ptr<Refresh> &refresh);
    void applyRefresh(Refresh &refresh);
    void applyCalls(Refresh &refresh);
    void showCounters(const TCallStats &stats, const QDateTime &at);
    void startWorker(std::function<void()> job);
    // Watches a refresh of the live list from its start to its end.
    void watchCallsRefresh(bool running);
    void callsOverdue();
    // Shows the command that switches the notices on, or the one that switches them off.
    void showNotifyCommands(bool switchOn);

    Parts m_parts;
    Notifier *m_notifier;
    std::function<int()> m_personId;
    Query m_checkQuery;
    std::shared_ptr<live::Mailbox> m_mailbox;

    LiveCallsPage *m_callsPage;
    ReceivedDataPage *m_logsPage;
    Timer *m_loadTimer;
    Timer *m_timerCheck;
    QDateTime m_callsRefreshed, m_logsRefreshed, m_countersRefreshed; // last refresh that worked
    QElapsedTimer m_callsGood; // the live list's last refresh that worked, in real time
    QTimer *m_callsOverdue;
    int m_callsRunning = 0; // refreshes of the live list under way
    Grown m_grown;
};
