#pragma once

#include "tools/render/Options.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// A play head that reports a fixed tempo (or none) and the position of the block being rendered;
// while it is not rolling (the pre-roll, as in a host before playback starts) it reports no position.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    std::optional<double> bpm;
    juce::int64 samplePosition = 0;
    double sampleRate = 48000.0;
    bool rolling = false;

    juce::Optional<PositionInfo> getPosition() const override;
};

// The render itself: reads INPUT (or the demo phrase), pre-rolls the processor, runs it over the
// input and the tail, writes OUTPUT through a temporary file. `progress` gets the fraction done,
// `notice` what the user should know of a render that succeeded. Returns the message naming the
// fault, if any.
std::optional<juce::String> render(const RenderOptions& options, const std::function<void(double)>& progress,
                                   const std::function<void(const juce::String&)>& notice);
