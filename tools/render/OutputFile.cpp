#include "tools/render/OutputFile.h"

#include "tools/render/FloatAiffWriter.h"
#include "tools/render/FloatWavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int kFlacBits = 24;
// libFLAC's default compression level: the size barely shrinks above it, the time grows.
constexpr int kFlacQuality = 5;
// Fixed, so that a file rendered twice is the same file, alone or in a batch.
constexpr juce::int64 kDitherSeed = 0x4b6f7276;

// Lets the framework's writer own and delete a stream while the file stays open, so that what its
// destructor writes last (FLAC's stream info) can be checked.
class ForwardingStream : public juce::OutputStream
{
public:
    explicit ForwardingStream(juce::FileOutputStream& s) : target(s) {}

    void flush() override { target.flush(); }
    bool setPosition(juce::int64 position) override { return target.setPosition(position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write(const void* data, size_t bytes) override { return target.write(data, bytes); }

private:
    juce::FileOutputStream& target;
};

// Integer samples through the framework's writer, with triangular (TPDF) dither of one step peak:
// the rounding error becomes a steady hiss unrelated to the signal instead of distortion.
class IntegerWriter : public AudioOutput
{
public:
    IntegerWriter(std::unique_ptr<juce::FileOutputStream> s, int bitDepth, int channels)
        : file(std::move(s)), bits(bitDepth), ints((size_t)channels)
    {
    }

    // The framework's writer of `format` over the file; false when it has none for these settings.
    bool open(juce::AudioFormat& format, double sampleRate, int quality)
    {
        auto forward = std::make_unique<ForwardingStream>(*file);
        writer.reset(
            format.createWriterFor(forward.get(), sampleRate, (unsigned int)ints.size(), bits, {}, quality));
        if (writer != nullptr)
            forward.release(); // the writer owns it now
        return writer != nullptr;
    }

    bool write(const juce::AudioBuffer<float>& audio, int frames) override
    {
        const double scale = std::ldexp(1.0, bits - 1);
        const int shift = 32 - bits;
        std::vector<const int*> pointers;
        for (size_t ch = 0; ch < ints.size(); ++ch)
        {
            auto& out = ints[ch];
            out.resize((size_t)frames);
            const float* in = audio.getReadPointer((int)ch);
            for (int i = 0; i < frames; ++i)
            {
                const double noise = (double)random.nextFloat() - (double)random.nextFloat();
                const double step = std::floor((double)in[i] * scale + noise + 0.5);
                const auto q = (juce::int64)juce::jlimit(-scale, scale - 1.0, step);
                // The framework takes integers left-aligned in 32 bits.
                out[(size_t)i] = (int)(juce::uint32)((juce::uint64)q << shift);
            }
            pointers.push_back(out.data());
        }
        pointers.push_back(nullptr);
        return writer->write(pointers.data(), frames);
    }

    bool finish() override
    {
        // The writer completes the header as it goes.
        writer.reset();
        file->flush();
        return !file->getStatus().failed();
    }

private:
    std::unique_ptr<juce::FileOutputStream> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int bits;
    std::vector<std::vector<int>> ints;
    juce::Random random{kDitherSeed};
};

std::unique_ptr<juce::AudioFormat> frameworkFormat(OutputFormat format)
{
    switch (format)
    {
    case OutputFormat::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case OutputFormat::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case OutputFormat::flac:
        break;
    }
    return std::make_unique<juce::FlacAudioFormat>();
}

template <typename Writer> std::unique_ptr<AudioOutput> opened(std::unique_ptr<Writer> writer)
{
    if (!writer->openedOk())
        return nullptr;
    return writer;
}
} // namespace

bool OutputEncoding::holds(juce::uint64 frames) const
{
    if (format == OutputFormat::flac)
        return true;
    if (!bits)
        return format == OutputFormat::wav ? FloatWavWriter::holds(frames, channels)
                                           : FloatAiffWriter::holds(frames, channels);
    // The sizes of the header aside, which the margin covers.
    constexpr juce::uint64 kMargin = 1024;
    return kMargin + frames * (juce::uint64)(channels * *bits / 8) <= 0xffffffffu;
}

juce::String OutputEncoding::name() const
{
    switch (format)
    {
    case OutputFormat::wav:
        return "a WAV file";
    case OutputFormat::aiff:
        return "an AIFF file";
    case OutputFormat::flac:
        break;
    }
    return "a FLAC file";
}

std::unique_ptr<AudioOutput> openOutput(const juce::File& file, const OutputEncoding& encoding)
{
    if (!encoding.bits && encoding.format == OutputFormat::wav)
        return opened(std::make_unique<FloatWavWriter>(file, encoding.sampleRate, encoding.channels));
    if (!encoding.bits && encoding.format == OutputFormat::aiff)
        return opened(std::make_unique<FloatAiffWriter>(file, encoding.sampleRate, encoding.channels));

    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return nullptr;
    stream->setPosition(0);
    stream->truncate();
    auto writer = std::make_unique<IntegerWriter>(std::move(stream), encoding.bits.value_or(kFlacBits),
                                                  encoding.channels);
    if (!writer->open(*frameworkFormat(encoding.format), encoding.sampleRate, kFlacQuality))
        return nullptr;
    return writer;
}
