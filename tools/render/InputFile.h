#pragma once

#include "tools/render/Options.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The input as one buffer at its own rate.
struct Source
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

// Reads INPUT (or the demo phrase) whole; refuses a file that holds less audio than its header
// promises, or none. Returns the message naming the fault, if any.
std::optional<juce::String> readInput(const RenderOptions& options, Source& source);
