#pragma once

#include "plugin/PluginProcessor.h"
#include "tools/render/Options.h"

#include <juce_audio_formats/juce_audio_formats.h>

// A play head that reports a fixed tempo (or none) and the position of the block being rendered.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    std::optional<double> bpm;
    juce::int64 samplePosition = 0;
    double sampleRate = 48000.0;

    juce::Optional<PositionInfo> getPosition() const override;
};

// Applies the preset and the settings to the processor through its parameter objects, as a host
// would; returns the message naming the first bad name or ID.
std::optional<juce::String> applySettings(RidoZezeProcessor& processor, const RenderOptions& options);

// The render itself: reads INPUT (or the demo phrase), runs the processor, writes OUTPUT through a
// temporary file. Returns the message naming the fault, if any.
std::optional<juce::String> render(const RenderOptions& options, std::function<void(double)> progress);

// A few seconds of plucked notes and a drum hit, for hearing the echoes.
juce::AudioBuffer<float> demoPhrase(double sampleRate);
