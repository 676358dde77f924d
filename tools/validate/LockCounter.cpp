#include "tools/validate/LockCounter.h"

#include "tools/validate/Symbols.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <map>
#include <pthread.h>

#if KORVANE_AUDIT
namespace
{
constexpr int kFrames = 24;
enum class Whose
{
    plugIn,
    callback,
    notification
};

struct Stack
{
    std::array<void*, kFrames> frames{};
    int depth = 0;
    Whose whose = Whose::plugIn;
};

thread_local bool auditing = false;
thread_local bool inHook = false;
thread_local lock_counter::Counts threadCounts;
// The notification locks the audited thread holds, innermost last; they unlock in reverse.
thread_local std::array<const void*, 16> heldNotifications{};
thread_local int heldCount = 0;
std::atomic<bool> notifying{false};

std::array<Stack, 256> stacks;
std::atomic<std::size_t> taken{0};

// The address range of this executable's own code, found before any audit starts.
std::atomic<std::uintptr_t> selfStart{0};
std::atomic<std::uintptr_t> selfEnd{0};

// Set before the first audit, read only by audited threads.
Symbols known;
std::vector<Symbols::Range> primitives; // the framework's lock wrappers
std::vector<Symbols::Range> blocks;     // the VST3 wrapper's block, which takes the callback lock
std::vector<Symbols::Range> notifiers;  // its listener notifications, each under its listener lock
std::vector<Symbols::Range> deliveries; // the VST3 wrapper applying a change the host delivered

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

bool inSelf(std::uintptr_t at)
{
    return at >= selfStart.load(std::memory_order_relaxed) && at < selfEnd.load(std::memory_order_relaxed);
}

bool within(const std::vector<Symbols::Range>& ranges, const void* returnAddress)
{
    // A return address can lie just past its function's end; the call is the byte before.
    const auto at = reinterpret_cast<std::uintptr_t>(returnAddress) - 1;
    for (const auto& r : ranges)
        if (r.holds(at))
            return true;
    return false;
}

// Judged by the function that took the lock itself: the wrapper's block, or the framework's
// notification (not a listener it called) on behalf of the wrapper applying a delivered change.
Whose whoseLock(const Stack& s)
{
    int i = 0;
    while (i < s.depth && (inSelf(reinterpret_cast<std::uintptr_t>(s.frames[(size_t)i])) ||
                           within(primitives, s.frames[(size_t)i])))
        ++i;
    if (i == s.depth)
        return Whose::plugIn;
    if (within(blocks, s.frames[(size_t)i]))
        return Whose::callback;
    if (!within(notifiers, s.frames[(size_t)i]))
        return Whose::plugIn;
    for (; i < s.depth; ++i)
        if (within(deliveries, s.frames[(size_t)i]))
            return Whose::notification;
    return Whose::plugIn;
}

// Counts the lock when the audited thread takes it from outside this executable (JUCE's hosting,
// compiled in here, guards its event lists with locks of its own; the battery judges the
// plug-in); true when it is a notification lock.
bool countLock(const void* caller, const void* lock)
{
    if (!auditing || inHook || inSelf(reinterpret_cast<std::uintptr_t>(caller)))
        return false;
    // The unwinder may lock on its own; those calls pass straight through.
    inHook = true;
    auto& s = stacks[taken.load(std::memory_order_relaxed) % stacks.size()];
    s.depth = backtrace(s.frames.data(), kFrames);
    s.whose = whoseLock(s);
    taken.fetch_add(1);
    inHook = false;
    if (s.whose == Whose::plugIn)
        ++threadCounts.locks;
    if (s.whose == Whose::callback)
        ++threadCounts.callbacks;
    if (s.whose != Whose::notification)
        return false;
    ++threadCounts.notifications;
    if (heldCount < (int)heldNotifications.size())
        heldNotifications[(size_t)heldCount++] = lock;
    return true;
}

bool releasesNotification(const void* lock)
{
    if (!auditing || heldCount == 0 || heldNotifications[(size_t)heldCount - 1] != lock)
        return false;
    --heldCount;
    return true;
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

template <typename Fn, typename Lock> int marked(bool notification, Fn fn, Lock* lock)
{
    if (!notification)
        return fn(lock);
    notifying.store(true);
    const int result = fn(lock);
    notifying.store(false);
    return result;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
std::atomic<MutexFn> mutexLock{nullptr};
std::atomic<MutexFn> mutexUnlock{nullptr};
std::atomic<RwFn> readLock{nullptr};
std::atomic<RwFn> writeLock{nullptr};
std::atomic<RwFn> rwUnlock{nullptr};
} // namespace

// The executable exports these (see CMakeLists.txt), so the plug-in's calls land here too.
extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        const bool notification = countLock(__builtin_return_address(0), m);
        return marked(notification, next(mutexLock, "pthread_mutex_lock"), m);
    }

    int pthread_mutex_unlock(pthread_mutex_t* m)
    {
        return marked(releasesNotification(m), next(mutexUnlock, "pthread_mutex_unlock"), m);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        const bool notification = countLock(__builtin_return_address(0), l);
        return marked(notification, next(readLock, "pthread_rwlock_rdlock"), l);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        const bool notification = countLock(__builtin_return_address(0), l);
        return marked(notification, next(writeLock, "pthread_rwlock_wrlock"), l);
    }

    int pthread_rwlock_unlock(pthread_rwlock_t* l)
    {
        return marked(releasesNotification(l), next(rwUnlock, "pthread_rwlock_unlock"), l);
    }
}

lock_counter::Counts lock_counter::thisThread()
{
    return threadCounts;
}

void lock_counter::audit(bool on)
{
    if (selfEnd.load() == 0)
    {
        dl_iterate_phdr(findSelf, nullptr);
        // The first unwind loads the unwinder, which allocates; never inside an audit.
        void* frame[2];
        backtrace(frame, 2);
    }
    auditing = on;
}

bool lock_counter::available()
{
    return true;
}

bool lock_counter::learn(const std::string& bundleDirectory)
{
    known = Symbols::loadedFrom(bundleDirectory);
    const auto add = [](std::vector<Symbols::Range>& to, const char* mangled)
    {
        for (const auto& r : known.find(mangled))
            to.push_back(r);
    };
    add(primitives, "_ZNK4juce15CriticalSection5enterEv");
    add(blocks, "_ZN4juce17JuceVST3Component12processAudioIfEEvRN9Steinberg3Vst11ProcessDataE");
    add(blocks, "_ZN4juce17JuceVST3Component12processAudioIdEEvRN9Steinberg3Vst11ProcessDataE");
    add(notifiers, "_ZN4juce23AudioProcessorParameter34sendValueChangedMessageToListenersEf");
    add(notifiers, "_ZNK4juce14AudioProcessor17getListenerLockedEi");
    add(notifiers, "_ZN4juce14AudioProcessor33sendParamChangeMessageToListenersEif");
    add(notifiers, "_ZN4juce28AudioProcessorValueTreeState16ParameterAdapter21parameterValueChangedEif");
    add(deliveries, "_ZN4juceL26setValueAndNotifyIfChangedERNS_23AudioProcessorParameterEf");
    return !primitives.empty() && !blocks.empty() && !notifiers.empty() && !deliveries.empty();
}

bool lock_counter::inNotification()
{
    return notifying.load();
}

std::size_t lock_counter::stacksTaken()
{
    return taken.load();
}

std::vector<std::string> lock_counter::describeStacks(std::size_t from, std::size_t to)
{
    std::map<std::string, int> seen;
    std::vector<std::string> order;
    for (auto n = std::max(from, to > stacks.size() ? to - stacks.size() : 0); n < to; ++n)
    {
        const auto& s = stacks[n % stacks.size()];
        std::string text = s.whose == Whose::plugIn     ? "the plug-in's:"
                           : s.whose == Whose::callback ? "the wrapper's callback lock:"
                                                        : "the wrapper's notification:";
        for (int i = 0; i < s.depth; ++i)
        {
            const auto at = reinterpret_cast<std::uintptr_t>(s.frames[(size_t)i]);
            if (inSelf(at))
                continue;
            auto name = known.describe(at - 1);
            if (name.empty())
            {
                Dl_info info;
                name = dladdr(s.frames[(size_t)i], &info) != 0 && info.dli_fname != nullptr
                           ? std::string(info.dli_fname) +
                                 (info.dli_sname != nullptr ? std::string(" ") + info.dli_sname : "")
                           : "?";
            }
            text += "\n      " + name;
        }
        if (seen[text]++ == 0)
            order.push_back(text);
    }
    std::vector<std::string> described;
    if (to - from > stacks.size())
        described.push_back(std::to_string(to - from) + " locks; the stacks of the last " +
                            std::to_string(stacks.size()) + " follow");
    for (const auto& text : order)
        described.push_back("lock " + std::to_string(seen[text]) + " x " + text);
    return described;
}
#else
lock_counter::Counts lock_counter::thisThread()
{
    return {};
}
void lock_counter::audit(bool) {}
bool lock_counter::available()
{
    return false;
}
bool lock_counter::learn(const std::string&)
{
    return false;
}
bool lock_counter::inNotification()
{
    return false;
}
std::size_t lock_counter::stacksTaken()
{
    return 0;
}
std::vector<std::string> lock_counter::describeStacks(std::size_t, std::size_t)
{
    return {};
}
#endif
