#pragma once

#include "tools/render/OutputFile.h"

// A file of interleaved 32-bit float samples after a header with 32-bit sizes, which finish()
// writes again once the frame count is known. Subclasses write the header and choose the byte order.
class FloatSampleFile : public AudioOutput
{
public:
    bool openedOk() const { return stream.openedOk(); }
    bool write(const juce::AudioBuffer<float>& audio, int frames) override;
    bool finish() override;

protected:
    FloatSampleFile(const juce::File& file, double sampleRate, int channels, int headerSize, bool bigEndian);
    // Writes the first header; a constructor cannot call writeHeader() through this class.
    void begin();
    // Whether a file with this header can hold that many frames.
    static bool fits(juce::uint64 frames, int channels, int headerSize);
    virtual void writeHeader() = 0;

    static constexpr int kBytesPerSample = 4;
    juce::FileOutputStream stream;
    double rate;
    int channels;
    juce::uint64 frames = 0;

private:
    int headerSize;
    bool bigEndian;
};
