/*
 * Runs jobs on a dedicated thread and counts what that thread does inside processBlock. run hands
 * over one job and blocks until loop has finished it; process, called from such a job, reads the
 * allocation and lock counters before and after the call and adds the differences. System calls
 * take another path: a kernel filter holds each one until listen, on a second thread, has answered
 * it. inCall tells that second thread whether a call falls inside an audited block.
 */
#include "tools/validate/AudioThread.h"

#include "support/AllocationCounter.h"
#include "tools/validate/LockCounter.h"

#include <cstring>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Every system call of the calling thread goes to the returned listener; -1 if the kernel refuses.
int divertSyscalls()
{
#if KORVANE_AUDIT
    sock_filter notify[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)};
    sock_fprog program{1, notify};
    // Without this flag the kernel accepts a filter only from a privileged thread.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    return (int)syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
#else
    return -1;
#endif
}
} // namespace

AudioThread::AudioThread()
{
    lock_counter::audit(false); // finds this executable's code before any audit
    thread = std::thread([this] { loop(); });
    // -2 means that the audio thread has not reported yet. This polls because a wake-up sent by
    // that thread could be a system call, which would hang until the listener started below
    // answers it.
    while (listener.load() == -2)
        std::this_thread::yield();
    if (listener.load() >= 0)
        listenerThread = std::thread([this] { listen(); });
}

AudioThread::~AudioThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    // The audio thread is joined first: its end leaves the filter without a user, poll then
    // reports a hang-up without POLLIN, and listen returns.
    thread.join();
    if (listenerThread.joinable())
        listenerThread.join();
}

void AudioThread::loop()
{
    const int fd = divertSyscalls();
    listener.store(fd);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        // done keeps a finished job from running again before run has cleared it.
        wake.wait(lock, [this] { return quit || (job && !done); });
        if (quit)
            return;
        lock.unlock();
        job();
        lock.lock();
        done = true;
        wake.notify_all();
    }
}

void AudioThread::listen()
{
#if KORVANE_AUDIT
    const int fd = listener.load();
    for (;;)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0)
            continue;
        if ((p.revents & POLLIN) == 0)
            break; // the audio thread has ended
        seccomp_notif request;
        // The kernel rejects a request structure that is not zeroed.
        std::memset(&request, 0, sizeof request);
        if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
            continue;
        // The audio thread waits for the answer, so what it marks now is where it made the call.
        if (inCall.load() && request.data.nr == SYS_futex)
            (lock_counter::inNotification() ? notificationFutexCalls : futexCalls).fetch_add(1);
        else if (inCall.load())
        {
            // Only the first call finds -1 here, so later ones leave the recorded number alone.
            long none = -1;
            firstSyscall.compare_exchange_strong(none, (long)request.data.nr);
            syscalls.fetch_add(1);
        }
        seccomp_notif_resp response;
        std::memset(&response, 0, sizeof response);
        response.id = request.id;
        // Lets the kernel carry out the call as it was made; the error and value fields must stay
        // zero with this flag.
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    close(fd);
#endif
}

void AudioThread::run(std::function<void()> work)
{
    std::unique_lock<std::mutex> lock(mutex);
    job = std::move(work);
    done = false;
    wake.notify_all();
    wake.wait(lock, [this] { return done; });
    job = nullptr;
}

void AudioThread::process(juce::AudioProcessor& instance, juce::AudioBuffer<float>& buffer)
{
    midi.clear();
    const auto allocationsBefore = allocation_counter::total();
    const auto locksBefore = lock_counter::thisThread();
    // From here until inCall is cleared, listen counts system calls as the plug-in's; the counters
    // are read outside that stretch.
    inCall.store(true);
    lock_counter::audit(true);
    instance.processBlock(buffer, midi);
    lock_counter::audit(false);
    inCall.store(false);
    allocations += allocation_counter::total() - allocationsBefore;
    const auto locksAfter = lock_counter::thisThread();
    locks += locksAfter.locks - locksBefore.locks;
    callbackLocks += locksAfter.callbacks - locksBefore.callbacks;
    notificationLocks += locksAfter.notifications - locksBefore.notifications;
    ++calls;
}

AuditCounts AudioThread::totals() const
{
    AuditCounts c;
    c.calls = calls.load();
    c.allocations = allocations.load();
    c.locks = locks.load();
    c.callbackLocks = callbackLocks.load();
    c.notificationLocks = notificationLocks.load();
    c.notificationFutexCalls = notificationFutexCalls.load();
    c.syscalls = syscalls.load();
    c.futexCalls = futexCalls.load();
    c.firstSyscall = firstSyscall.load();
    return c;
}

bool AudioThread::countsAllocationsAndLocks() const
{
    return allocation_counter::available() && lock_counter::available();
}
