#include "ListLoad.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

const QString ListLoad::BusyText = QStringLiteral("در حال دریافت اطلاعات از بانک اطلاعاتی...");
const QString ListLoad::FailedText =
    QStringLiteral("دریافت اطلاعات از بانک اطلاعاتی ناموفق بود؛ لیست نمایش داده نشد.");

// The hand-over point between a read and the window; it outlives the
// ListLoad, so that a read that ends after the window has gone hands its
// lists to nobody.
struct ListLoad::Mailbox
{
    QMutex mutex;
    ListLoad *receiver = nullptr;
};

ListLoad::ListLoad(QWidget *window)
    : QObject(window),
      m_window(window),
      m_mailbox(std::make_shared<Mailbox>()),
      m_panel(new QFrame(window)),
      m_text(new QLabel(m_panel)),
      m_retry(new QPushButton(QStringLiteral("تلاش دوباره"), m_panel)),
      m_close(new QPushButton(QStringLiteral("بستن"), m_panel)),
      m_reveal(new QTimer(this))
{
    setObjectName(QStringLiteral("ListLoad"));
    m_mailbox->receiver = this;

    m_panel->setObjectName(QStringLiteral("ListLoadPanel"));
    m_text->setObjectName(QStringLiteral("ListLoadText"));
    m_retry->setObjectName(QStringLiteral("ListLoadRetry"));
    m_close->setObjectName(QStringLiteral("ListLoadClose"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_retry);
    buttons->addWidget(m_close);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(m_panel);
    layout->addStretch();
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    layout->addStretch();
    m_panel->hide();

    m_reveal->setSingleShot(true);
    m_reveal->setInterval(ShowBusyAfter);
    connect(m_reveal, &QTimer::timeout, this, [this] {
        if (busy())
            cover();
    });
    connect(m_retry, &QPushButton::clicked, this, &ListLoad::retry);
    // Closing leaves a read still running to end on its own.
    connect(m_close, &QPushButton::clicked, m_window, &QWidget::close);
    m_window->installEventFilter(this);
}

ListLoad::~ListLoad()
{
    QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->receiver = nullptr;
}

ListLoad *ListLoad::of(const QWidget *window)
{
    return window ? window->findChild<ListLoad *>(QStringLiteral("ListLoad"), Qt::FindDirectChildrenOnly) : nullptr;
}

void ListLoad::start(Read read, Fill fill)
{
    m_read = std::move(read);
    m_fill = std::move(fill);
    retry();
}

void ListLoad::retry()
{
    if (!m_read)
        return;
    const int generation = ++m_generation;
    setState(State::Busy);
    DataCall::inBackground([mailbox = m_mailbox, read = m_read, generation] {
        auto lists = std::make_shared<DataCall::Lists>(read());
        QMutexLocker lock(&mailbox->mutex);
        if (ListLoad *to = mailbox->receiver)
            QMetaObject::invokeMethod(to, [to, generation, lists] { to->deliver(generation, lists); },
                                      Qt::QueuedConnection);
    });
}

bool ListLoad::now(Read read, Fill fill)
{
    m_read = std::move(read);
    m_fill = std::move(fill);
    const int generation = ++m_generation;
    DataCall::Lists lists = m_read();
    return settle(generation, lists);
}

void ListLoad::deliver(int generation, std::shared_ptr<DataCall::Lists> lists)
{
    if (generation == m_generation) // else a later read is on its way
        settle(generation, *lists);
}

bool ListLoad::settle(int generation, DataCall::Lists &lists)
{
    bool filled = DataCall::allRead(lists);
    if (filled) {
        setState(State::Idle);
        try {
            const Fill fill = m_fill; // the fill may start the next read, which replaces m_fill
            fill(lists);
        } catch (const std::exception &) {
            filled = false; // a list of the wrong shape reads as one that failed
        }
    }
    lists.clear();
    if (generation != m_generation)
        return filled; // the fill started another read, which says how it went
    if (!filled)
        setState(State::Failed);
    Q_EMIT finished(filled);
    return filled;
}

void ListLoad::setState(State state)
{
    m_state = state;
    m_reveal->stop();
    switch (state) {
    case State::Idle:
        m_panel->hide();
        return;
    case State::Busy:
        // Shown at once, yet drawn only later: clicks and keys never reach
        // what the window showed before, and a quick read does not flash.
        m_text->setText(BusyText);
        m_retry->hide();
        m_panel->setCursor(Qt::BusyCursor);
        m_panel->setAutoFillBackground(false);
        for (QWidget *part : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_close)})
            part->hide();
        m_panel->setGeometry(m_window->rect());
        m_panel->show();
        m_panel->raise();
        m_panel->setFocus();
        m_reveal->start();
        return;
    case State::Failed:
        m_text->setText(FailedText);
        m_retry->show();
        m_panel->setCursor(Qt::ArrowCursor);
        cover();
        m_retry->setFocus();
        return;
    }
}

void ListLoad::cover()
{
    m_panel->setAutoFillBackground(true);
    m_text->show();
    m_close->show();
    m_panel->setGeometry(m_window->rect());
    m_panel->show();
    m_panel->raise();
    if (busy())
        m_close->setFocus();
}

bool ListLoad::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_panel->isVisible())
        m_panel->setGeometry(m_window->rect());
    return QObject::eventFilter(watched, event);
}
