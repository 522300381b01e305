#pragma once
// The operating-system version as the program reports it to itself. The
// program declares itself made for systems up to the one numbered 10.0, and
// the one thing that asks (the new-call notice) only tells "10 and later"
// from older systems: every Linux desktop gets the modern path, so the
// reported version is 10.0. Tests set other versions.

namespace SystemVersion {

struct Version
{
    int major = 10;
    int minor = 0;
};

Version reported();
void setReported(Version version);

} // namespace SystemVersion
