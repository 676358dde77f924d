/*
 * Streams interleaved floats behind a header of fixed length: begin() writes it for zero frames,
 * write() appends and counts, and finish() goes back to write it again with the final count.
 */
#include "tools/render/FloatSampleFile.h"

FloatSampleFile::FloatSampleFile(const juce::File& file, double sampleRate, int numChannels, int header,
                                 bool big)
    : stream(file), rate(sampleRate), channels(numChannels), headerSize(header), bigEndian(big)
{
}

void FloatSampleFile::begin()
{
    if (stream.openedOk())
    {
        stream.setPosition(0);
        stream.truncate();
        writeHeader();
    }
}

// The outer chunk's size leaves out its own 8 bytes, hence header - 8.
bool FloatSampleFile::fits(juce::uint64 frameCount, int channelCount, int header)
{
    return (juce::uint64)header - 8 + frameCount * (juce::uint64)(channelCount * kBytesPerSample) <=
           0xffffffffu;
}

bool FloatSampleFile::write(const juce::AudioBuffer<float>& audio, int count)
{
    const auto after = frames + (juce::uint64)count;
    // Asked before the first sample is written, so a refused block leaves file and count
    // unchanged.
    if (!fits(after, channels, headerSize))
        return false;
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < channels; ++ch)
            if (bigEndian)
                stream.writeFloatBigEndian(audio.getSample(ch, i));
            else
                stream.writeFloat(audio.getSample(ch, i));
    frames = after;
    return !stream.getStatus().failed();
}

bool FloatSampleFile::finish()
{
    if (!stream.setPosition(0))
        return false;
    writeHeader();
    stream.flush();
    return !stream.getStatus().failed();
}
