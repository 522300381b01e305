#pragma once
// How a window reads the lists it shows. The lists are read off the interface
// thread (DataCall::inBackground), so that a silent or stopped server never
// freezes the program: the window shows itself at once, covered by a busy
// panel that can close it, and is filled when the lists come. A list that
// could not be read is never shown as an empty one: the panel then says so,
// in the program's one text for it, and offers to read again or to close the
// window; what the window showed before stays under it, unreachable.
//
//     m_lists->start([status] { return DataCall::listsOf(TUsers().GetAll(status)); },
//                    [this](DataCall::Lists &lists) { fillGrid(*lists[0]); });
//
// A later read supersedes one still running; the answer of the earlier one is
// dropped. The window owns its ListLoad; a read still running when the
// window goes hands its lists to nobody.

#include "DataCall.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class ListLoad : public QObject
{
    Q_OBJECT

public:
    // Runs off the interface thread: every value it needs is taken in when it
    // is made, never read from the window. It stops at the first list that
    // fails (DataCall::firstError tells).
    using Read = std::function<DataCall::Lists()>;
    // Runs on the interface thread once every list was read.
    using Fill = std::function<void(DataCall::Lists &)>;

    enum class State { Idle, Busy, Failed };

    static const QString BusyText;
    static const QString FailedText;
    // The panel shows only once a read has taken this long: a quick one
    // fills the window without a flash. Input is kept away from the window
    // from the start all the same.
    static constexpr int ShowBusyAfter = 250;

    explicit ListLoad(QWidget *window);
    ~ListLoad() override;

    // Starts reading; the window is covered until `fill` has run.
    void start(Read read, Fill fill);
    // Reads on the calling thread, for a step whose next move needs the list
    // (a reload after a change the server has just answered); a failure is
    // said as start()'s is, and its retry reads off the interface thread.
    // True when the window was filled.
    bool now(Read read, Fill fill);
    // Reads the last lists again.
    void retry();

    State state() const { return m_state; }
    bool busy() const { return m_state == State::Busy; }
    bool failed() const { return m_state == State::Failed; }

    // The panel and its parts, by object name: "ListLoadPanel" with
    // "ListLoadText", "ListLoadRetry" and "ListLoadClose".
    QFrame *panel() const { return m_panel; }

    // The window's ListLoad, if it has one.
    static ListLoad *of(const QWidget *window);

Q_SIGNALS:
    // After every read: filled, or failed and said.
    void finished(bool filled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Mailbox;
    void deliver(int generation, std::shared_ptr<DataCall::Lists> lists);
    // Fills the window, or says that the lists could not be read.
    bool settle(int generation, DataCall::Lists &lists);
    void setState(State state);
    void cover();

    QWidget *m_window;
    std::shared_ptr<Mailbox> m_mailbox;
    Read m_read;
    Fill m_fill;
    int m_generation = 0;
    State m_state = State::Idle;
    QFrame *m_panel;
    QLabel *m_text;
    QPushButton *m_retry;
    QPushButton *m_close;
    QTimer *m_reveal;
};
