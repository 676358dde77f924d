#pragma once

#include "tools/render/OutputFile.h"

// Writes 32-bit float samples as an AIFF-C file (compression type fl32), the AIFF that holds floats;
// the sizes are filled in by finish().
class FloatAiffWriter : public AudioOutput
{
public:
    FloatAiffWriter(const juce::File& file, double sampleRate, int channels);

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
