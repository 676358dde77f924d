#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// The blocks an audio loop has begun, for another thread to wait on: a check whose threads
// must meet makes them meet here, a number of blocks apart, never after a sleep.
class BlockCount
{
public:
    // From the audio loop, between blocks (never inside an audited call).
    void advance();
    // The audio loop has ended; every wait returns.
    void finish();
    // Waits until `more` blocks beyond those begun at the call have begun (true) or the loop
    // has ended (false).
    bool waitFor(std::size_t more);

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t begun = 0;
    bool finished = false;
};
