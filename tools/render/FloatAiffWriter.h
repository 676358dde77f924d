#pragma once

#include "tools/render/FloatSampleFile.h"

// Writes 32-bit float samples as an AIFF-C file (compression type fl32), the AIFF that holds floats;
// the sizes are filled in by finish().
class FloatAiffWriter : public FloatSampleFile
{
public:
    FloatAiffWriter(const juce::File& file, double sampleRate, int channels);

    static bool holds(juce::uint64 frames, int channels);

private:
    void writeHeader() override;
};
