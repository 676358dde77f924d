#pragma once

#include "tools/validate/Battery.h"

#include <functional>

// Processes the buffer in place on the audio thread, in blocks whose sizes nextSize picks (from
// the number of samples done); beforeBlock runs on the audio thread ahead of each block. The
// result is the audit's complaint about these calls, empty when they stayed real-time safe: no
// allocation, no system call, no lock but the wrapper's (see LockCounter.h) and no wait on one.
juce::String render(Context& context, juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                    const std::function<int(int)>& nextSize,
                    const std::function<void(int)>& beforeBlock = nullptr);

// JUCE's LV2 hosting allocates on the audio thread and its LV2 wrapper notifies parameter
// listeners under their locks there, so neither side of an LV2 run can be blamed on the
// plug-in; the VST3 run audits the same processor through wrappers that stay clean.
bool auditsRealTime(const Host& host);

// A first instance, run once on the audio thread outside the audit and kept while the battery
// runs; it also shows the audit the loaded binary.
Instance warmUp(Host& host, AudioThread& audio);

inline std::function<int(int)> fixedBlocks(int size)
{
    return [size](int) { return size; };
}

// A processing run at the default settings that every check can start from.
struct Settings
{
    std::vector<std::pair<juce::String, float>> values;
    void apply(const ParameterMap& map, juce::AudioPluginInstance& instance) const;
};
