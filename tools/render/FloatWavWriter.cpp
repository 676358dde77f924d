/*
 * Lays out the RIFF header in front of the samples that the base class streams. The constructor
 * writes it with a frame count of zero, and finish() has it written again, at the same length,
 * with the real one.
 */
#include "tools/render/FloatWavWriter.h"

namespace
{
constexpr int kFormatSize = 42;
// 12 + 50 + 12 + 8 = 82 bytes, which must equal what writeHeader() puts out, since the RIFF size
// is derived from it.
constexpr int kHeaderSize = 12 + (8 + kFormatSize) + (8 + 4) + 8;
constexpr short kFormatExtensible = (short)0xfffe;
// The float sub-format's identifier, as its bytes lie in the file.
constexpr unsigned char kSubFormatFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
constexpr int kSpeakersMono = 0x4;   // front centre
constexpr int kSpeakersStereo = 0x3; // front left and right

void chunk(juce::OutputStream& out, const char* id, juce::uint32 size)
{
    out.write(id, 4);
    out.writeInt((int)size);
}
} // namespace

FloatWavWriter::FloatWavWriter(const juce::File& file, double sampleRate, int numChannels)
    : FloatSampleFile(file, sampleRate, numChannels, kHeaderSize, false)
{
    begin();
}

void FloatWavWriter::writeHeader()
{
    // 1000 stereo frames make 8000 bytes here, and a RIFF size of 82 - 8 + 8000 = 8074.
    const auto dataSize = frames * (juce::uint64)(channels * kBytesPerSample);
    chunk(stream, "RIFF", (juce::uint32)(kHeaderSize - 8 + dataSize));
    stream.write("WAVE", 4);
    chunk(stream, "fmt ", kFormatSize);
    stream.writeShort(kFormatExtensible);
    stream.writeShort((short)channels);
    stream.writeInt((int)rate);
    // Bytes per second: 48000 Hz in stereo gives 384000.
    stream.writeInt((int)rate * channels * kBytesPerSample);
    stream.writeShort((short)(channels * kBytesPerSample));
    stream.writeShort(8 * kBytesPerSample);
    stream.writeShort(kFormatSize - 18); // the extension's size
    stream.writeShort(8 * kBytesPerSample);
    stream.writeInt(channels == 1 ? kSpeakersMono : kSpeakersStereo);
    stream.write(kSubFormatFloat, sizeof(kSubFormatFloat));
    stream.writeShort(0);
    chunk(stream, "fact", 4);
    stream.writeInt((int)(juce::uint32)frames);
    chunk(stream, "data", (juce::uint32)dataSize);
}

bool FloatWavWriter::holds(juce::uint64 frameCount, int channelCount)
{
    return fits(frameCount, channelCount, kHeaderSize);
}
