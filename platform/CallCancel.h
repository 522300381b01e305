#pragma once
// Lets another thread stop the commands a worker runs for it (a search the
// user cancels). The worker runs them inside a Scope; cancel() then asks the
// server to stop the command under way (its cancel request, sent from a
// thread of its own, so that the caller never waits on the server) and fails
// every command not yet sent at once. A cancelled command fails as a database
// error with SQLSTATE 57014 (Cancelled), its connection kept.
#include <QString>

#include <memory>
#include <mutex>

struct pg_cancel;

class CallCancel
{
public:
    static const QString Cancelled;

    CallCancel() = default;
    CallCancel(const CallCancel &) = delete;
    CallCancel &operator=(const CallCancel &) = delete;

    void cancel();
    bool cancelled() const;

    // The commands this thread runs while a Scope lives answer to `cancel`.
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<CallCancel> cancel);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::shared_ptr<CallCancel> m_previous;
    };

private:
    friend class StoredProc;
    // The command under way on this thread's scope, or none.
    static std::shared_ptr<CallCancel> current();
    void attach(std::shared_ptr<pg_cancel> request);
    void detach();

    mutable std::mutex m_mutex;
    std::shared_ptr<pg_cancel> m_request;
    bool m_cancelled = false;
};
