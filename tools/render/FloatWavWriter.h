#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Writes a 32-bit float WAV with the complete header that float data calls for: the extensible
// format block, which names the speakers (so that no reader has to guess the channel layout), and
// a fact chunk holding the frame count. The sizes are filled in by finish().
class FloatWavWriter
{
public:
    FloatWavWriter(const juce::File& file, double sampleRate, int channels);

    // Whether one file can hold that many frames (its sizes are 32-bit).
    static bool holds(juce::uint64 frames, int channels);

    bool openedOk() const { return stream.openedOk(); }
    // Appends the first `frames` frames of `audio`, which has the writer's channel count.
    bool write(const juce::AudioBuffer<float>& audio, int frames);
    // Writes the sizes into the header; the file is complete only once this returned true.
    bool finish();

private:
    void writeHeader();

    juce::FileOutputStream stream;
    double rate;
    int channels;
    juce::uint64 frames = 0;
};
