#pragma once

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Options.h"

// `--at` and `--ramp` as a host's automation sends them: before a block, through the parameter
// objects, the values that block should hear.
class Automation
{
public:
    // Finds every event's parameter and judges its value as --set does; returns the message naming
    // the first bad one.
    std::optional<juce::String> prepare(RidoZezeProcessor& processor,
                                        const std::vector<AutomationEvent>& events, double sampleRate);

    // Before the block of `length` frames from `start` (frames of the input, pre-roll not counted):
    // a step whose moment the block holds takes effect; a ramp that has begun sends its value at the
    // block's start, and its target from the first block that starts at or after its end.
    void beforeBlock(juce::int64 start, int length);

private:
    struct Lane
    {
        juce::RangedAudioParameter* parameter = nullptr;
        juce::int64 from = 0, to = 0;
        bool ramp = false;
        float target = 0.0f;
        std::optional<float> origin;
        bool done = false;
    };
    std::vector<Lane> lanes;
};
