#include "tools/render/Interrupt.h"

#include <csignal>
#include <initializer_list>

namespace
{
volatile std::sig_atomic_t caught = 0;

extern "C" void raiseFlag(int signal)
{
    caught = signal;
}
} // namespace

void catchInterrupts()
{
    struct sigaction action
    {
    };
    action.sa_handler = raiseFlag;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for a child or a pipe returns at once, so the batch sees the flag.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int interruption()
{
    return caught;
}
