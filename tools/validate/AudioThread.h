#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// What the audio thread did inside processing calls, summed over every call it made.
struct AuditCounts
{
    std::size_t calls = 0;
    std::size_t allocations = 0;
    std::size_t locks = 0; // the plug-in's (see LockCounter.h)
    std::size_t callbackLocks = 0;
    std::size_t notificationLocks = 0;
    std::size_t syscalls = 0;
    // Waits and wakes on a contended lock, counted apart from the other system calls; those
    // inside a notification lock apart again.
    std::size_t futexCalls = 0;
    std::size_t notificationFutexCalls = 0;
    long firstSyscall = -1;
};

// One thread standing for a host's audio thread. Jobs run on it one at a time; inside each
// processing call it counts heap allocations (the replaced malloc family), mutex locks (the
// replaced pthread lock calls, see LockCounter.h) and system calls (a seccomp filter on this thread alone
// that hands every call to a listener, which counts and lets it through).
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();

    // Runs the job on the audio thread and waits for it.
    void run(std::function<void()> job);

    // One audited processing call; only from a job.
    void process(juce::AudioProcessor& instance, juce::AudioBuffer<float>& buffer);

    AuditCounts totals() const;
    bool countsAllocationsAndLocks() const;
    bool countsSyscalls() const { return listener >= 0; }

private:
    void loop();
    void listen();

    std::thread thread;
    std::thread listenerThread;
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;
    bool done = false;
    bool quit = false;

    std::atomic<int> listener{-2};
    std::atomic<bool> inCall{false};
    std::atomic<std::size_t> syscalls{0};
    std::atomic<std::size_t> futexCalls{0};
    std::atomic<std::size_t> notificationFutexCalls{0};
    std::atomic<long> firstSyscall{-1};
    std::atomic<std::size_t> calls{0};
    std::atomic<std::size_t> allocations{0};
    std::atomic<std::size_t> locks{0};
    std::atomic<std::size_t> callbackLocks{0};
    std::atomic<std::size_t> notificationLocks{0};
    juce::MidiBuffer midi;
};
