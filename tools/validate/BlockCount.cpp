/*
 * Counts blocks under a mutex and wakes the waiting threads at each block and at the end.
 */
#include "tools/validate/BlockCount.h"

void BlockCount::advance()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++begun;
    }
    changed.notify_all();
}

void BlockCount::finish()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    changed.notify_all();
}

bool BlockCount::waitFor(std::size_t more)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Fixed once, under the lock: with 5 begun and more at 2, the wait ends at 7.
    const auto target = begun + more;
    changed.wait(lock, [&] { return finished || begun >= target; });
    return begun >= target;
}
