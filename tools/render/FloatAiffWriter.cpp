#include "tools/render/FloatAiffWriter.h"

namespace
{
// "32-bit floating point" as a Pascal string padded to an even length.
constexpr char kCompressionName[] = "\x16"
                                    "32-bit floating point";
constexpr int kCompressionNameSize = 24;
constexpr int kCommSize = 18 + 4 + kCompressionNameSize;
constexpr int kHeaderSize = 12 + (8 + 4) + (8 + kCommSize) + (8 + 8);
// The AIFF-C version this layout follows, as the format defines it.
constexpr juce::uint32 kAifcVersion1 = 0xa2805140u;

void chunk(juce::OutputStream& out, const char* id, juce::uint32 size)
{
    out.write(id, 4);
    out.writeIntBigEndian((int)size);
}

// The 80-bit extended float that AIFF stores the sample rate as.
void writeExtended(juce::OutputStream& out, double value)
{
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent); // value = mantissa * 2^exponent, 0.5 <= m < 1
    const auto bits = (juce::uint64)std::ldexp(mantissa, 64);
    out.writeShortBigEndian((short)(16382 + exponent));
    out.writeInt64BigEndian((juce::int64)bits);
}
} // namespace

FloatAiffWriter::FloatAiffWriter(const juce::File& file, double sampleRate, int numChannels)
    : FloatSampleFile(file, sampleRate, numChannels, kHeaderSize, true)
{
    begin();
}

void FloatAiffWriter::writeHeader()
{
    const auto dataSize = frames * (juce::uint64)(channels * kBytesPerSample);
    chunk(stream, "FORM", (juce::uint32)(kHeaderSize - 8 + dataSize));
    stream.write("AIFC", 4);
    chunk(stream, "FVER", 4);
    stream.writeIntBigEndian((int)kAifcVersion1);
    chunk(stream, "COMM", kCommSize);
    stream.writeShortBigEndian((short)channels);
    stream.writeIntBigEndian((int)(juce::uint32)frames);
    stream.writeShortBigEndian(8 * kBytesPerSample);
    writeExtended(stream, rate);
    stream.write("fl32", 4);
    stream.write(kCompressionName, kCompressionNameSize - 1);
    stream.writeByte(0);
    chunk(stream, "SSND", (juce::uint32)(8 + dataSize));
    stream.writeIntBigEndian(0); // offset
    stream.writeIntBigEndian(0); // block size
}

bool FloatAiffWriter::holds(juce::uint64 frameCount, int channelCount)
{
    return fits(frameCount, channelCount, kHeaderSize);
}
