#pragma once

#include "tools/render/OutputFile.h"

// Writes a 32-bit float WAV with the complete header that float data calls for: the extensible
// format block, which names the speakers (so that no reader has to guess the channel layout), and
// a fact chunk holding the frame count. The sizes are filled in by finish().
class FloatWavWriter : public AudioOutput
{
public:
    FloatWavWriter(const juce::File& file, double sampleRate, int channels);

    // Whether one file can hold that many frames (its sizes are 32-bit).
    static bool holds(juce::uint64 frames, int channels);

    bool openedOk() const { return stream.openedOk(); }
    bool write(const juce::AudioBuffer<float>& audio, int frames) override;
    bool finish() override;

private:
    void writeHeader();

    juce::FileOutputStream stream;
    double rate;
    int channels;
    juce::uint64 frames = 0;
};
