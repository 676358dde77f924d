#pragma once

#include "tools/render/Options.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// One output file being written; complete only once finish() returned true.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // Appends the first `frames` frames of `audio`, which has the output's channel count.
    virtual bool write(const juce::AudioBuffer<float>& audio, int frames) = 0;
    virtual bool finish() = 0;
};

// How OUTPUT is written: WAV and AIFF as 32-bit float unless `bits` asks for integers, FLAC as
// 24-bit integers unless it asks for 16. Integers are dithered (TPDF, the same noise every run).
struct OutputEncoding
{
    OutputFormat format = OutputFormat::wav;
    std::optional<int> bits;
    double sampleRate = 48000.0;
    int channels = 1;

    // Whether a file of this kind can hold that many frames (WAV and AIFF sizes are 32-bit).
    bool holds(juce::uint64 frames) const;
    // The format's name, for messages.
    juce::String name() const;
};

// Null when the file cannot be opened for writing.
std::unique_ptr<AudioOutput> openOutput(const juce::File& file, const OutputEncoding& encoding);
