#include "tools/validate/AudioThread.h"

#include "support/AllocationCounter.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_AUDIT 0
#else
#define KORVANE_AUDIT 1
#endif

#if KORVANE_AUDIT
namespace
{
thread_local bool auditing = false;
thread_local std::size_t threadLocks = 0;

// The address range of this executable's own code, found before any audit starts.
std::atomic<std::uintptr_t> selfStart{0};
std::atomic<std::uintptr_t> selfEnd{0};

int findSelf(dl_phdr_info* info, std::size_t, void*)
{
    // The executable comes first, with an empty name.
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && (info->dlpi_phdr[i].p_flags & PF_X) != 0)
        {
            const auto start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            selfStart.store(start);
            selfEnd.store(start + info->dlpi_phdr[i].p_memsz);
        }
    return 1;
}

// JUCE's hosting, compiled into this executable, guards its event lists with locks of its
// own; the battery judges the plug-in, so only locks taken from code in other objects count.
void countLock(const void* caller)
{
    if (!auditing)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    if (at < selfStart.load(std::memory_order_relaxed) || at >= selfEnd.load(std::memory_order_relaxed))
        ++threadLocks;
}

// Resolved on first use without a guarded static, whose guard would itself take a lock.
template <typename Fn> Fn next(std::atomic<Fn>& slot, const char* name)
{
    Fn fn = slot.load(std::memory_order_relaxed);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        slot.store(fn, std::memory_order_relaxed);
    }
    return fn;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
std::atomic<MutexFn> mutexLock{nullptr};
std::atomic<RwFn> readLock{nullptr};
std::atomic<RwFn> writeLock{nullptr};
} // namespace

// The executable exports these (see CMakeLists.txt), so the plug-in's calls land here too.
extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        countLock(__builtin_return_address(0));
        return next(mutexLock, "pthread_mutex_lock")(m);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        countLock(__builtin_return_address(0));
        return next(readLock, "pthread_rwlock_rdlock")(l);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        countLock(__builtin_return_address(0));
        return next(writeLock, "pthread_rwlock_wrlock")(l);
    }
}

std::size_t lock_counter::thisThread()
{
    return threadLocks;
}
void lock_counter::audit(bool on)
{
    if (selfEnd.load() == 0)
        dl_iterate_phdr(findSelf, nullptr);
    auditing = on;
}
bool lock_counter::available()
{
    return true;
}
#else
std::size_t lock_counter::thisThread()
{
    return 0;
}
void lock_counter::audit(bool) {}
bool lock_counter::available()
{
    return false;
}
#endif

namespace
{
// Every system call of the calling thread goes to the returned listener; -1 if the kernel refuses.
int divertSyscalls()
{
#if KORVANE_AUDIT
    sock_filter notify[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)};
    sock_fprog program{1, notify};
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
        std::memset(&request, 0, sizeof request);
        if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
            continue;
        if (inCall.load() && request.data.nr == SYS_futex)
            futexCalls.fetch_add(1);
        else if (inCall.load())
        {
            long none = -1;
            firstSyscall.compare_exchange_strong(none, (long)request.data.nr);
            syscalls.fetch_add(1);
        }
        seccomp_notif_resp response;
        std::memset(&response, 0, sizeof response);
        response.id = request.id;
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
    inCall.store(true);
    lock_counter::audit(true);
    instance.processBlock(buffer, midi);
    lock_counter::audit(false);
    inCall.store(false);
    allocations += allocation_counter::total() - allocationsBefore;
    locks += lock_counter::thisThread() - locksBefore;
    ++calls;
}

AuditCounts AudioThread::totals() const
{
    AuditCounts c;
    c.calls = calls.load();
    c.allocations = allocations.load();
    c.locks = locks.load();
    c.syscalls = syscalls.load();
    c.futexCalls = futexCalls.load();
    c.firstSyscall = firstSyscall.load();
    return c;
}

bool AudioThread::countsAllocationsAndLocks() const
{
    return allocation_counter::available() && lock_counter::available();
}
