#pragma once
// The main window's view of its live page: the frame's first showing fills
// the live list and starts the refresh, and its exit switches the notices
// off. The frame holds only this, so the live area and the frame know each
// other through it and neither includes the other.

class QDateTime;

class ILivePage
{
public:
    virtual ~ILivePage() = default;
    // Reads the live call list of the range for the person, with today's
    // counters, off the interface thread and shows them when they come: the
    // window shows at once, its list follows.
    virtual void LoadFirstCallsList(const QDateTime &from, const QDateTime &to, int pid) = 0;
    // Switches the refresh and the new-call check on.
    virtual void StartTimers() = 0;
    // Switches the new-call notices off (whatever the commands show).
    virtual void HideCallNotify() = 0;
};
