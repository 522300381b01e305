#include "LiveMonitor.h"

#include "BidiText.h"
#include "Clock.h"
#include "FormatSettings.h"
#include "General.h"
#include "LiveCallsModel.h"
#include "LiveCallsPage.h"
#include "Notifier.h"
#include "ReceivedDataPage.h"
#include "StoredProc.h"
#include "Timer.h"
#include "UnitCalls.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <optional>

namespace live {

struct Mailbox
{
    QMutex mutex;
    QWaitCondition idle; // running fell to 0
    LiveMonitor *receiver = nullptr;
    int running = 0; // the monitor's work not yet ended

    // Queues work for the interface thread. Workers never wait for it: a
    // worker blocked on an interface thread that is itself waiting for the
    // worker at close would never end.
    void deliver(std::function<void(LiveMonitor &)> work)
    {
        QMutexLocker lock(&mutex);
        if (!receiver)
            return;
        LiveMonitor *to = receiver;
        QMetaObject::invokeMethod(to, [to, work = std::move(work)] { work(*to); }, Qt::QueuedConnection);
    }
};

} // namespace live

namespace {

std::atomic<int> workerCount{0};

void placeInto(QWidget *tab, QWidget *content)
{
    if (!tab)
        return;
    QLayout *layout = tab->layout();
    if (!layout) {
        layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(content);
}


// What a page says above its data when it could not be refreshed.
QString staleText(const QDateTime &lastGood)
{
    if (!lastGood.isValid())
        return QStringLiteral("دریافت اطلاعات از بانک اطلاعاتی ناموفق بود؛ اطلاعات نمایش داده شده به روز نیست.");
    return QStringLiteral("به روز رسانی اطلاعات ناموفق بود؛ آخرین به روز رسانی موفق: ")
        + lastGood.toString(FormatSettings.LongTimeFormat);
}

// Fills a page from a list and says on the page whether that worked: after a
// list that failed to open or has the wrong shape, the page tells since when
// its data has not changed.
template <typename Page>
bool fillPage(Page *page, void (Page::*fill)(std::unique_ptr<StoredProc>), std::unique_ptr<StoredProc> list,
              QDateTime &lastGood)
{
    const QDateTime now = Clock::now();
    bool ok = list && list->lastError() == nullptr;
    try {
        (page->*fill)(std::move(list));
    } catch (const std::exception &) {
        ok = false; // the page keeps what it showed
    }
    if (ok)
        lastGood = now;
    page->setStaleNotice(ok ? QString() : staleText(lastGood));
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------

namespace {

// Never freed: at exit, work stuck on an unreachable server is not waited for.
QThreadPool *liveThreads()
{
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(4);
        return pool;
    }();
    return threads;
}

} // namespace

TWorkerThread::TWorkerThread(std::function<void()> job) : m_job(std::move(job))
{
    ++workerCount;
    setAutoDelete(true);
}

TWorkerThread::~TWorkerThread()
{
    --workerCount;
}

int TWorkerThread::instances()
{
    return workerCount;
}

void TWorkerThread::start(std::function<void()> job)
{
    liveThreads()->start(new TWorkerThread(std::move(job)));
}

void TWorkerThread::run()
{
    m_job(); // its connections go back to the process's pool for the next piece
}

// ---------------------------------------------------------------------------

struct LiveMonitor::Refresh
{
    Page page = Page::Other;
    bool fromTimer = false;
    bool counters = false; // today's counters read and shown too
    QDateTime from;        // the list's start; none: midnight
    QDateTime at;
    int pid = 0;
    bool grow = false;   // the calls after afterId only, to add to the list shown
    int afterId = 0;
    int generation = 0;
    QString knownStamp;  // the stamp the shown list was read with
    std::optional<QString> stamp; // the stamp read before the list
    std::unique_ptr<StoredProc> rows; // the calls or the raw lines
    TCallStats stats;
    bool unreached = false; // the server did not answer: nothing more was asked
};

LiveMonitor::LiveMonitor(const Parts &parts, Notifier *notifier, std::function<int()> personId, QObject *parent)
    : QObject(parent),
      m_parts(parts),
      m_notifier(notifier),
      m_personId(std::move(personId)),
      m_checkQuery([] { return TCalls().CheckReceiveCall(); }),
      m_mailbox(std::make_shared<live::Mailbox>()),
      m_callsPage(new LiveCallsPage),
      m_logsPage(new ReceivedDataPage),
      m_loadTimer(new Timer(RefreshInterval, false, this)),
      m_timerCheck(new Timer(CheckInterval, false, this)),
      m_callsOverdue(new QTimer(this))
{
    m_callsOverdue->setSingleShot(true);
    connect(m_callsOverdue, &QTimer::timeout, this, &LiveMonitor::callsOverdue);
    m_mailbox->receiver = this;
    placeInto(parts.opCallsList, m_callsPage);
    placeInto(parts.opLogs, m_logsPage);

    m_loadTimer->setObjectName(QStringLiteral("LoadTimer"));
    m_timerCheck->setObjectName(QStringLiteral("TimerCheck"));
    connect(m_loadTimer, &Timer::timeout, this, &LiveMonitor::LoadTimerTimer);
    connect(m_timerCheck, &Timer::timeout, this, &LiveMonitor::TimerCheckTimer);

    if (parts.ShowCallNotifyAction)
        connect(parts.ShowCallNotifyAction, &QAction::triggered, this, &LiveMonitor::ShowCallNotify);
    if (parts.HideCallNotifyAction)
        connect(parts.HideCallNotifyAction, &QAction::triggered, this, &LiveMonitor::HideCallNotify);
    connect(StopReadDataAction(), &QAction::triggered, this, &LiveMonitor::StopReadData);
    connect(StartReadDataAction(), &QAction::triggered, this, &LiveMonitor::StartReadData);
    if (parts.pager)
        connect(parts.pager, &QTabWidget::currentChanged, this, &LiveMonitor::AdvOfficePager1Change);
}

LiveMonitor::~LiveMonitor()
{
    // Work normally ends within milliseconds; work stuck on an unreachable
    // server is left to end on its own rather than holding up the close.
    QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->receiver = nullptr;
    QDeadlineTimer deadline(CloseWait);
    while (m_mailbox->running > 0)
        if (!m_mailbox->idle.wait(&m_mailbox->mutex, deadline))
            break;
}

QAction *LiveMonitor::StopReadDataAction() const { return m_logsPage->StopReadDataAction(); }
QAction *LiveMonitor::StartReadDataAction() const { return m_logsPage->StartReadDataAction(); }

void LiveMonitor::startWorker(std::function<void()> job)
{
    {
        QMutexLocker lock(&m_mailbox->mutex);
        ++m_mailbox->running;
    }
    TWorkerThread::start([job = std::move(job), mailbox = m_mailbox] {
        job();
        QMutexLocker lock(&mailbox->mutex);
        if (--mailbox->running == 0)
            mailbox->idle.wakeAll();
    });
}

// ---- the pages ------------------------------------------------------------

void LiveMonitor::LoadCallsList(std::unique_ptr<StoredProc> calls)
{
    // A list from elsewhere may cover another range: the next refresh reads in full.
    m_grown.forget();
    fillPage(m_callsPage, &LiveCallsPage::LoadCallsList, std::move(calls), m_callsRefreshed);
}

LiveMonitor::Page LiveMonitor::shownPage() const
{
    QWidget *shown = m_parts.pager ? m_parts.pager->currentWidget() : nullptr;
    if (shown && shown == m_parts.opCallsList)
        return Page::Calls;
    if (shown && shown == m_parts.opLogs)
        return Page::Logs;
    return Page::Other;
}

void LiveMonitor::LoadTimerTimer()
{
    m_loadTimer->setEnabled(false);
    startRefresh(shownPage(), true);
}

void LiveMonitor::LoadFirstCallsList(const QDateTime &from, const QDateTime &to, int pid)
{
    // Whatever is shown now belongs to another list: the next refresh reads in full.
    m_grown.forget();
    auto refresh = std::make_shared<Refresh>();
    refresh->page = Page::Calls;
    refresh->counters = true;
    refresh->from = from;
    refresh->at = to;
    refresh->pid = pid;
    refresh->generation = m_grown.generation;
    startRefresh(refresh);
}

void LiveMonitor::startRefresh(Page page, bool fromTimer)
{
    auto refresh = std::make_shared<Refresh>();
    refresh->page = page;
    refresh->fromTimer = fromTimer;
    refresh->counters = fromTimer;
    refresh->at = Clock::now();
    refresh->pid = m_personId ? m_personId() : 0;
    refresh->generation = m_grown.generation;
    // Today's list only grows during a day: between full reads, ask for the
    // calls after the newest one shown.
    refresh->grow = page == Page::Calls && m_grown.valid && m_grown.pid == refresh->pid
        && m_grown.day == refresh->at.date() && m_grown.fullAt.secsTo(refresh->at) < FullReloadSeconds
        && m_grown.fullAt <= refresh->at;
    refresh->afterId = m_callsPage->model()->lastCallId();
    refresh->knownStamp = m_grown.stamp;
    startRefresh(refresh);
}

int LiveMonitor::StaleAfterMs = 30000;

void LiveMonitor::watchCallsRefresh(bool running)
{
    m_callsRunning += running ? 1 : -1;
    if (m_callsRunning <= 0) {
        m_callsRunning = 0;
        m_callsOverdue->stop();
        return;
    }
    if (!m_callsOverdue->isActive()) {
        const qint64 since = m_callsGood.isValid() ? m_callsGood.elapsed() : 0;
        m_callsOverdue->start(int(std::max<qint64>(0, StaleAfterMs - since)));
    }
}

void LiveMonitor::callsOverdue()
{
    if (m_callsRunning == 0)
        return;
    m_callsPage->setStaleNotice(staleText(m_callsRefreshed));
    showCounters(TCallStats{}, Clock::now());
}

void LiveMonitor::startRefresh(const std::shared_ptr<Refresh> &refresh)
{
    if (refresh->page == Page::Calls)
        watchCallsRefresh(true);
    startWorker([refresh, mailbox = m_mailbox] {
        const QDateTime now = refresh->at;
        const QDateTime from = refresh->from.isValid() ? refresh->from : QDateTime(now.date(), QTime(0, 0));
        try {
            if (refresh->page == Page::Calls && refresh->from.isValid()) {
                // A list of another range than today's: read, never grown, no stamp.
                refresh->rows = TCalls().GetAll(from, now, refresh->pid);
            } else if (refresh->page == Page::Calls) {
                // The stamp is read before the list: a call taken away after
                // it changes the next one.
                refresh->stamp = TCalls().GetLiveStamp(refresh->pid);
                // A stamp that could not be read (a server that does not
                // answer, say) ends the refresh: asking for the list and the
                // counters too would cost a time-out each before the page
                // could say so.
                if (!refresh->stamp)
                    refresh->unreached = true;
                if (!refresh->stamp || *refresh->stamp != refresh->knownStamp)
                    refresh->grow = false;
                if (!refresh->unreached)
                    refresh->rows = refresh->grow ? TCalls().GetAllAfter(from, now, refresh->pid, refresh->afterId)
                                                  : TCalls().GetAll(from, now, refresh->pid);
            } else if (refresh->page == Page::Logs) {
                refresh->rows = TCalls().GetLogs(now);
            }
            if (refresh->counters && !refresh->unreached)
                refresh->stats = TCalls().GetStats(now);
        } catch (const std::exception &) {
            // Reads as a list that could not be opened.
        }
        if (refresh->page != Page::Other && !refresh->rows)
            refresh->rows = std::make_unique<StoredProc>();
        mailbox->deliver([refresh](LiveMonitor &monitor) { monitor.applyRefresh(*refresh); });
    });
}

void LiveMonitor::applyCalls(Refresh &refresh)
{
    if (refresh.generation != m_grown.generation) {
        // The list was replaced meanwhile: what was read belongs to another list.
        if (refresh.grow)
            return;
    }
    if (refresh.unreached) {
        // As a list that could not be read: the page says since when.
        try {
            m_callsPage->LoadCallsList(std::make_unique<StoredProc>());
        } catch (const std::exception &) {
        }
        m_callsPage->setStaleNotice(staleText(m_callsRefreshed));
        m_grown.valid = false;
        return;
    }
    const bool ok = fillPage(m_callsPage, refresh.grow ? &LiveCallsPage::GrowCallsList : &LiveCallsPage::LoadCallsList,
                             std::move(refresh.rows), m_callsRefreshed);
    if (ok)
        m_callsGood.start();
    if (!ok || !refresh.stamp) {
        m_grown.valid = false; // after a failure (a lost connection too), read in full
        return;
    }
    if (!refresh.grow) {
        m_grown.valid = true;
        m_grown.pid = refresh.pid;
        m_grown.day = refresh.at.date();
        m_grown.stamp = *refresh.stamp;
        m_grown.fullAt = refresh.at;
    }
}

void LiveMonitor::applyRefresh(Refresh &refresh)
{
    if (refresh.page == Page::Calls) {
        watchCallsRefresh(false);
        applyCalls(refresh);
    }
    else if (refresh.page == Page::Logs)
        fillPage(m_logsPage, &ReceivedDataPage::LoadDeviceLog, std::move(refresh.rows), m_logsRefreshed);
    if (refresh.counters)
        showCounters(refresh.stats, refresh.at);
    if (!refresh.fromTimer)
        return;
    // The next refresh comes one interval after this one ended, whether it
    // worked or not, unless reading was stopped meanwhile.
    if (!StartReadDataAction()->isVisible())
        m_loadTimer->setEnabled(true);
}

// Counters that could not be read keep the figures last read, greyed, with
// the reason in their tip: a server that is down has not seen zero calls.
void LiveMonitor::showCounters(const TCallStats &stats, const QDateTime &at)
{
    const std::pair<QLabel *, int> counters[] = {
        {m_parts.LbCurrentDayCalls, stats.DayCalls},
        {m_parts.LbCurrentDayInCalls, stats.DayInCalls},
        {m_parts.LbCurrentDayOutCalls, stats.DayOutCalls},
        {m_parts.LbCurrentDayInternalCalls, stats.DayInternalCalls},
        {m_parts.LbCurrentDayMissCalls, stats.DayMissCalls}};
    if (stats.Valid)
        m_countersRefreshed = at;
    for (auto [label, value] : counters) {
        if (!label)
            continue;
        if (stats.Valid)
            label->setText(QString::number(value));
        label->setEnabled(stats.Valid);
        label->setToolTip(stats.Valid ? QString() : staleText(m_countersRefreshed));
    }
}

void LiveMonitor::AdvOfficePager1Change()
{
    if (shownPage() == Page::Logs)
        startRefresh(Page::Logs, false);
    else if (StartReadDataAction()->isVisible())
        StartReadData();
}

void LiveMonitor::StopReadData()
{
    StopReadDataAction()->setVisible(false);
    StartReadDataAction()->setVisible(true);
    m_loadTimer->setEnabled(false);
}

void LiveMonitor::StartReadData()
{
    StartReadDataAction()->setVisible(false);
    StopReadDataAction()->setVisible(true);
    m_loadTimer->setEnabled(true);
}

void LiveMonitor::StartTimers()
{
    m_loadTimer->setEnabled(true);
    m_timerCheck->setEnabled(true);
}

// ---- new calls --------------------------------------------------------------

void LiveMonitor::TimerCheckTimer()
{
    m_timerCheck->setEnabled(false);
    startWorker([query = m_checkQuery, mailbox = m_mailbox] {
        std::shared_ptr<StoredProc> tmpDataSet;
        try {
            tmpDataSet = query();
        } catch (...) {
            // A failed query reads as no new calls.
        }
        if (!tmpDataSet)
            tmpDataSet = std::make_shared<StoredProc>();
        mailbox->deliver([tmpDataSet](LiveMonitor &monitor) { monitor.NotifyNewCalls(*tmpDataSet); });
    });
}

void LiveMonitor::NotifyNewCalls(StoredProc &tmpDataSet)
{
    try {
        if (!tmpDataSet.eof()) {
            for (; !tmpDataSet.eof(); tmpDataSet.next()) {
                QString text = QStringLiteral("تماس ورودی: ") + tmpDataSet.value(QStringLiteral("DialedNumber")).toString();
                const QString name = tmpDataSet.value(QStringLiteral("DialedName")).toString();
                // A name without Persian letters ("=1+2") keeps its order in the
                // right-to-left notice only as an isolated run.
                if (!name.isEmpty())
                    text += QStringLiteral("\r\nنام: ") + BidiText::isolated(name);
                if (!m_notifier)
                    continue;
                if (GetWindowsVersion() >= 8.0)
                    m_notifier->showNotification(QStringLiteral("VELMORA Tirvanta System"), text);
                else
                    m_notifier->showBalloon(QStringLiteral("تماس جدید"), text);
            }
            m_loadTimer->setInterval(RefreshIntervalAfterCalls);
        }
        m_timerCheck->setEnabled(true);
    } catch (...) {
        m_timerCheck->setInterval(CheckIntervalAfterError);
        m_timerCheck->setEnabled(true);
    }
}

void LiveMonitor::showNotifyCommands(bool switchOn)
{
    for (auto [action, show] : {std::pair{m_parts.ShowCallNotifyAction, switchOn},
                                std::pair{m_parts.HideCallNotifyAction, !switchOn}}) {
        if (action) {
            action->setEnabled(show);
            action->setVisible(show);
        }
    }
}

void LiveMonitor::ShowCallNotify()
{
    m_timerCheck->setInterval(CheckInterval);
    m_timerCheck->setEnabled(true);
    showNotifyCommands(false);
}

void LiveMonitor::HideCallNotify()
{
    m_timerCheck->setInterval(0);
    m_timerCheck->setEnabled(false);
    showNotifyCommands(true);
}
