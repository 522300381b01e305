/*
 * Sets SIGXFSZ to ignored; true when sigaction succeeds.
 */
#include "FileSizeSignal.h"

#include <csignal>

bool IgnoreFileSizeSignal()
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}
