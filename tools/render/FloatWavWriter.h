#pragma once

#include "tools/render/FloatSampleFile.h"

// Writes a 32-bit float WAV with the complete header that float data calls for: the extensible
// format block, which names the speakers (so that no reader has to guess the channel layout), and
// a fact chunk holding the frame count. The sizes are filled in by finish().
class FloatWavWriter : public FloatSampleFile
{
public:
    FloatWavWriter(const juce::File& file, double sampleRate, int channels);

    // Whether one file can hold that many frames (its sizes are 32-bit).
    static bool holds(juce::uint64 frames, int channels);

private:
    void writeHeader() override;
};
