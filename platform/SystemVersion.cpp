/*
 * Keeps one process-wide version that setReported replaces and reported returns.
 */
#include "SystemVersion.h"

namespace {
SystemVersion::Version current;
} // namespace

namespace SystemVersion {

Version reported()
{
    return current;
}

void setReported(Version version)
{
    current = version;
}

} // namespace SystemVersion
