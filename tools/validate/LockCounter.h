#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The sanitizers bring their own allocator and lock interception; the audit stands aside.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_AUDIT 0
#else
#define KORVANE_AUDIT 1
#endif

// Mutex and reader-writer locks the audited thread takes from code outside this executable,
// each attributed by its call stack. The framework's VST3 wrapper takes the processor's
// callback lock around each block, and it answers a parameter change
// that the host delivers with a block by notifying the parameter's listeners, the processor's
// and those of the framework's parameter tree, each under its listener lock; those locks are
// the wrapper's and counted apart. Every other lock, also one a listener of the plug-in's own
// takes, is the plug-in's.
namespace lock_counter
{
struct Counts
{
    std::size_t locks = 0;         // the plug-in's
    std::size_t callbacks = 0;     // the wrapper's callback lock around each block
    std::size_t notifications = 0; // the wrapper's notifications of a delivered change
};

// What the calling thread took while auditing was on.
Counts thisThread();
void audit(bool on);
bool available();

// Finds the wrapper's functions in the binaries loaded from the bundle; without them (a
// stripped binary) every lock counts as the plug-in's.
bool learn(const std::string& bundleDirectory);

// True while the audited thread is inside the lock or unlock call of a notification lock: a
// wait or wake on a contended lock seen now is the wrapper's.
bool inNotification();

// The stacks of the locks counted so far, in order; the last few are kept.
std::size_t stacksTaken();
// Each distinct stack among those taken in [from, to), with how often and whose it is.
std::vector<std::string> describeStacks(std::size_t from, std::size_t to);
} // namespace lock_counter
