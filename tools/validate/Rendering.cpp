/*
 * Runs a plug-in instance on the audio thread and judges what that thread did meanwhile. The audio
 * thread's counters are running totals, so render reads them before and after its blocks and turns
 * the differences into a complaint text, while the battery-wide summary reads the totals as they
 * stand. One predicate on the host decides whether either gives a real-time verdict. The warm-up
 * has to come first, so that costs of first use don't show up as complaints, and the settings
 * helper puts an instance into a known state before it is rendered.
 */
#include "tools/validate/Rendering.h"

#include "tools/validate/LockCounter.h"
#include "tools/validate/Measure.h"

#include <iostream>

juce::String render(Context& context, juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                    const std::function<int(int)>& nextSize, const std::function<void(int)>& beforeBlock)
{
    // Both snapshots are taken before the run and subtracted afterwards, so earlier renders don't
    // count: totals of 500 calls before and 520 after mean 20 blocks here.
    const auto before = context.audio.totals();
    const auto stacksBefore = lock_counter::stacksTaken();
    context.audio.run(
        [&]
        {
            // Carries the position from the size callback to beforeBlock. This relies on the size
            // being asked for before the block is handed over, so beforeBlock gets the number of
            // samples finished ahead of its block.
            int done = 0;
            measure::inBlocks(
                buffer, [&](int d) { return nextSize(done = d); },
                [&](juce::AudioBuffer<float>& block)
                {
                    if (beforeBlock)
                        beforeBlock(done);
                    context.audio.process(instance, block);
                });
        });
    const auto after = context.audio.totals();
    // Only the verdict is dropped for such a host; the blocks have been rendered and the buffer
    // holds the output.
    if (!auditsRealTime(context.host))
        return {};
    // Printed whether or not a complaint follows. The notification counts appear only here and
    // never enter the complaints.
    if (context.options.traceLocks)
    {
        std::cout << "  locks of the wrapper's notifications: "
                  << after.notificationLocks - before.notificationLocks << ", waits or wakes on them: "
                  << after.notificationFutexCalls - before.notificationFutexCalls << std::endl;
        for (const auto& stack : lock_counter::describeStacks(stacksBefore, lock_counter::stacksTaken()))
            std::cout << "  " << stack << std::endl;
    }

    juce::StringArray complaints;
    const auto calls = after.calls - before.calls;
    if (const auto n = after.allocations - before.allocations)
        complaints.add(juce::String(n) + " allocations");
    // The wrapper brackets every block with the processor's callback lock; anything more is ours.
    const auto callbacks = after.callbackLocks - before.callbackLocks;
    // With 10 blocks, 12 callback locks and 1 other lock, this reports 1 + (12 - 10) = 3. Fewer
    // callback locks than blocks add 0, so they cannot offset other locks.
    if (const auto n = after.locks - before.locks + (callbacks > calls ? callbacks - calls : 0); n > 0)
        complaints.add(juce::String(n) + " locks beyond the wrapper's one per block");
    if (const auto n = after.futexCalls - before.futexCalls; n > 0)
        complaints.add(juce::String(n) + " waits or wakes on a contended lock");
    if (const auto n = after.syscalls - before.syscalls)
        complaints.add(juce::String(n) + " system calls (first: number " + juce::String(after.firstSyscall) +
                       ")");
    if (complaints.isEmpty())
        return {};
    return complaints.joinIntoString(", ") + " on the audio thread in " + juce::String(calls) + " blocks";
}

// The loader gives each thread its copy of the plug-in's thread-local data on first use, and
// that first use allocates; a host's audio thread pays this once, and so does the battery's,
// here, outside the audit. The instance stays, so the binary stays loaded, as in a session,
// and the audit can tell the wrapper's locks by the binary's symbols.
Instance warmUp(Host& host, AudioThread& audio)
{
    // A failed creation is passed on as null, so the caller must test the result.
    auto instance = host.create();
    if (instance == nullptr)
        return instance;
    if (auditsRealTime(host) && lock_counter::available() &&
        !lock_counter::learn(host.bundle().getFullPathName().toStdString()))
        std::cout << "NOTE " << host.formatName()
                  << ": the bundle's binary has no symbol table; every lock counts as the plug-in's"
                  << std::endl;
    prepare(*instance, 48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        // Alternating between two values makes each block follow a parameter change, so that path
        // is warmed too. The plug-in must have at least one parameter.
        instance->getParameters()[0]->setValue(i % 2 == 0 ? 0.25f : 0.75f);
        buffer.clear();
        audio.run([&] { instance->processBlock(buffer, midi); });
    }
    return instance;
}

bool auditsRealTime(const Host& host)
{
    return host.isVst3();
}

void Settings::apply(const ParameterMap& map, juce::AudioPluginInstance& instance) const
{
    onMessageThread(
        [&]
        {
            // Defaults go first, so the result doesn't depend on the instance's earlier settings;
            // the listed values then override them in order, and a repeated ID ends at its last
            // value.
            map.setDefaults(instance);
            for (const auto& [id, value] : values)
                map.set(instance, id, value);
        });
}

void addAuditSummary(Checks& checks, const Host& host)
{
    if (!auditsRealTime(host))
    {
        // A skipped check is still added, so the reason appears among the results.
        checks.push_back({"real-time audit", [](Context&)
                          {
                              return Verdict::skip(
                                  "JUCE's LV2 hosting allocates on the audio thread; the VST3 "
                                  "run audits the same processor");
                          }});
        return;
    }
    checks.push_back({"no allocation or system call on the audio thread across the battery", [](Context& c)
                      {
                          // Read when the check runs, not when it is added, so its place in the
                          // list decides which blocks it covers.
                          const auto t = c.audio.totals();
                          if (!c.audio.countsAllocationsAndLocks())
                              return Verdict::skip("this build cannot count allocations");
                          if (t.allocations > 0)
                              return Verdict::fail(juce::String(t.allocations) + " allocations in " +
                                                   juce::String(t.calls) + " blocks");
                          // Tested after the allocations, so an allocation fails the check even
                          // where system calls can't be counted; without this test a count of zero
                          // would pass unmeasured.
                          if (!c.audio.countsSyscalls())
                              return Verdict::skip(
                                  "allocations none in " + juce::String(t.calls) +
                                  " blocks; the kernel refuses to let system calls be counted");
                          if (t.syscalls > 0)
                              return Verdict::fail(juce::String(t.syscalls) + " system calls in " +
                                                   juce::String(t.calls) + " blocks");
                          return Verdict::pass();
                      }});
}
