#pragma once
// The main window's view of its live page: the frame's first showing fills
// the live list and starts the refresh, and its exit switches the notices
// off. The frame holds only this, so the live area and the frame know each
// other through it and neither includes the other.

#include <memory>

class StoredProc;

class ILivePage
{
public:
    virtual ~ILivePage() = default;
    // Fills the live call list from a result set of TCalls::GetAll and frees it.
    virtual void LoadCallsList(std::unique_ptr<StoredProc> calls) = 0;
    // Switches the refresh and the new-call check on.
    virtual void StartTimers() = 0;
    // Switches the new-call notices off (whatever the commands show).
    virtual void HideCallNotify() = 0;
};
