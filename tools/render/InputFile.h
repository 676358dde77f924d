#pragma once

#include "tools/render/Options.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The input as one buffer at its own rate.
struct Source
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

// The longest input the renderer takes, in frames.
constexpr juce::int64 kMaxInputFrames = std::numeric_limits<int>::max() / 2;

// Reads a WAV, AIFF, FLAC or Ogg Vorbis stream whole (and names an MP3 one, to refuse it), telling them apart
// by their first bytes. Refuses a stream that holds less audio than its header promises, audio that fails its
// own checksum, more than `maxFrames` frames, or none. Returns the message naming the fault, beginning with
// `name`.
std::optional<juce::String> readAudio(std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                      juce::int64 maxFrames, Source& source);

// Reads INPUT (or the demo phrase).
std::optional<juce::String> readInput(const RenderOptions& options, Source& source);
