/*
 * Turns the input into one float buffer, or returns a message naming the fault. readInput() makes
 * the demo phrase or opens the file; readAudio() then sniffs the kind, creates the matching JUCE
 * reader and checks channels, rate and length before it sets the buffer's size and decodes. Damage
 * is looked for in two ways: the length a WAV or AIFF promises is compared with the bytes that
 * SeekRecorder shows to be left, and a FLAC with a checksum is hashed while it is decoded. The
 * stream must be seekable, as it is rewound after sniffing.
 */
#include "tools/render/InputFile.h"

#include "tools/render/DemoPhrase.h"
#include "tools/render/Paths.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Passes everything through and remembers where the reader last moved to: when it reads the first
// frame, that is where the audio begins, whatever chunks come before it.
class SeekRecorder : public juce::InputStream
{
public:
    explicit SeekRecorder(std::unique_ptr<juce::InputStream> s) : source(std::move(s)) {}

    // Stays -1 until the first move, which readAudio() counts as no audio held.
    juce::int64 lastSeek = -1;

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read(void* destination, int bytes) override { return source->read(destination, bytes); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 position) override
    {
        lastSeek = position;
        return source->setPosition(position);
    }

private:
    std::unique_ptr<juce::InputStream> source;
};

// An MP3 has a value of its own only so that it can be refused by name; like unknown, it gets no
// format.
enum class Kind
{
    wav,
    aiff,
    flac,
    ogg,
    mp3,
    unknown
};

// Reaches to the end of the form type, which lies at bytes 8 to 11 after a tag and a 4-byte size.
constexpr int kSniffBytes = 12;

// A tag counts only if it lies wholly within the bytes read, so a very short file falls through to
// unknown.
Kind kindOf(const juce::uint8* b, int size)
{
    const auto is = [&](int at, const char* tag)
    { return at + 4 <= size && std::memcmp(b + at, tag, 4) == 0; };
    // RIFF and FORM are containers for other data too, so the type at byte 8 has to agree.
    if ((is(0, "RIFF") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE"))
        return Kind::wav;
    if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        return Kind::aiff;
    if (is(0, "fLaC"))
        return Kind::flac;
    if (is(0, "OggS"))
        return Kind::ogg;
    // A leading tag, or straight away a frame's sync word.
    if ((size >= 3 && std::memcmp(b, "ID3", 3) == 0) || (size >= 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0))
        return Kind::mp3;
    return Kind::unknown;
}

// The format's name with its article, for messages.
const char* kindName(Kind kind)
{
    switch (kind)
    {
    case Kind::wav:
        return "a WAV";
    case Kind::aiff:
        return "an AIFF";
    case Kind::flac:
        return "a FLAC";
    case Kind::ogg:
        return "an Ogg Vorbis";
    case Kind::mp3:
    case Kind::unknown:
        break;
    }
    return "an audio";
}

// Gives null only for the kinds that readAudio() refuses beforehand, which is why the result is
// used there without a test.
std::unique_ptr<juce::AudioFormat> formatFor(Kind kind)
{
    switch (kind)
    {
    case Kind::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case Kind::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case Kind::flac:
        return std::make_unique<juce::FlacAudioFormat>();
    case Kind::ogg:
        return std::make_unique<juce::OggVorbisAudioFormat>();
    case Kind::mp3:
    case Kind::unknown:
        break;
    }
    return nullptr;
}

// A FLAC stream carries the MD5 of its decoded samples (zero when the encoder left it out): the one
// way to tell audio that decoded wrongly, or not at all, from audio that is there.
struct FlacChecksum
{
    juce::uint8 expected[16]{};
    int bits = 0;

    // Returns nothing when the stream is too short, does not start with STREAMINFO or carries no
    // MD5; the audio is then decoded without this check. It moves the stream, so the caller has to
    // rewind.
    static std::optional<FlacChecksum> of(juce::InputStream& in)
    {
        // "fLaC", the first block's header, then STREAMINFO, whose last 16 bytes are the MD5.
        constexpr int kStreamInfoEnd = 4 + 4 + 34;
        juce::uint8 head[kStreamInfoEnd];
        // The low seven bits of the block header's first byte are the block type, 0 for
        // STREAMINFO; the top bit only marks the last block.
        if (!in.setPosition(0) || in.read(head, kStreamInfoEnd) != kStreamInfoEnd || (head[4] & 0x7f) != 0)
            return std::nullopt;
        FlacChecksum c;
        std::memcpy(c.expected, head + kStreamInfoEnd - 16, 16);
        if (std::all_of(std::begin(c.expected), std::end(c.expected), [](juce::uint8 x) { return x == 0; }))
            return std::nullopt;
        // The depth less one is split over two bytes, its highest bit at the end of byte 20 and
        // the other four at the top of byte 21. For 24 bits that is 1 and 0111: 16 + 7 + 1 = 24.
        c.bits = ((head[20] & 0x01) << 4 | head[21] >> 4) + 1;
        return c;
    }

    // Decodes the whole stream into `audio` (as the framework converts integers to floats), hashing
    // the samples on the way; whether the hash is the one the stream carries.
    bool readInto(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio) const
    {
        PackedSamples packed(reader, bits, audio);
        // MD5 pulls the stream to its end, and this is what decodes the samples: afterwards
        // `audio` holds integers in its float memory, which the loop below converts in place.
        const bool same = std::memcmp(juce::MD5(packed, -1).getChecksumDataArray(), expected, 16) == 0;
        // As a float, 0x7fffffff rounds to 2^31, so the integer 2^30 becomes 0.5.
        constexpr float scale = 1.0f / (float)0x7fffffff;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            auto* d = audio.getWritePointer(ch);
            juce::FloatVectorOperations::convertFixedToFloat(d, reinterpret_cast<const int*>(d), scale,
                                                             audio.getNumSamples());
        }
        return same && packed.readOk;
    }

private:
    // The decoded samples as the encoder hashed them: interleaved, little-endian, in whole bytes. The
    // integers are kept in the destination's own memory, which the framework's readers do as well.
    class PackedSamples : public juce::InputStream
    {
    public:
        // Depths are rounded up to whole bytes: 12 bits take 2, 24 bits take 3.
        PackedSamples(juce::AudioFormatReader& r, int bitDepth, juce::AudioBuffer<float>& destination)
            : reader(r), bits(bitDepth), bytes((bitDepth + 7) / 8), audio(destination)
        {
        }

        bool readOk = true;

        juce::int64 getTotalLength() override
        {
            return (juce::int64)audio.getNumSamples() * audio.getNumChannels() * bytes;
        }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }
        // Forward only, since each chunk is decoded once, when it is asked for.
        bool setPosition(juce::int64) override { return false; }

        int read(void* destination, int wanted) override
        {
            auto* out = static_cast<char*>(destination);
            int given = 0;
            // Serves what is left of the current chunk, then decodes the next. Fewer bytes than
            // wanted mean the end of the audio or a failed read, which readOk tells apart.
            while (given < wanted)
            {
                if (next >= packed.size() && !refill())
                    break;
                const auto n = juce::jmin((size_t)(wanted - given), packed.size() - next);
                std::memcpy(out + given, packed.data() + next, n);
                next += n;
                given += (int)n;
            }
            position += given;
            return given;
        }

    private:
        static constexpr int kChunk = 1 << 14;

        bool refill()
        {
            const int n = juce::jmin(kChunk, audio.getNumSamples() - frame);
            const int channels = audio.getNumChannels();
            if (n <= 0)
                return false;
            std::vector<int*> ints;
            // The pointers start at the current frame, so each chunk lands at its final place in
            // the buffer.
            for (int ch = 0; ch < channels; ++ch)
                ints.push_back(reinterpret_cast<int*>(audio.getWritePointer(ch, frame)));
            if (!reader.read(ints.data(), channels, frame, n, false))
            {
                readOk = false;
                return false;
            }
            packed.resize((size_t)(n * channels * bytes));
            auto* p = packed.data();
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < channels; ++ch)
                {
                    // The reader delivers samples at the top of 32 bits, and the shift brings them
                    // down with their sign. A 16-bit -2 arrives as 0xfffe0000, becomes 0xfffffffe
                    // and is stored as the bytes fe ff.
                    const int v = ints[(size_t)ch][i] >> (32 - bits);
                    for (int b = 0; b < bytes; ++b)
                        *p++ = (char)(v >> (8 * b));
                }
            frame += n;
            next = 0;
            return true;
        }

        juce::AudioFormatReader& reader;
        const int bits, bytes;
        juce::AudioBuffer<float>& audio;
        // Holds one chunk; `next` is its first byte not yet given out, while `frame` counts the
        // frames decoded so far.
        std::vector<char> packed;
        size_t next = 0;
        int frame = 0;
        juce::int64 position = 0;
    };
};
} // namespace

std::optional<juce::String> readAudio(std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                      juce::int64 maxFrames, Source& source)
{
    juce::uint8 head[kSniffBytes]{};
    const int sniffed = juce::jmax(0, stream->read(head, kSniffBytes));
    const auto kind = kindOf(head, sniffed);
    if (kind == Kind::unknown)
        return name + " is not a WAV, AIFF, FLAC or Ogg Vorbis file";
    // The framework's MP3 decoder writes past its buffers on damaged frames.
    if (kind == Kind::mp3)
        return name + " is an MP3 file, which the renderer does not read: convert it to WAV or FLAC first";
    const auto damaged = name + " is damaged, or not " + kindName(kind) + " file this renderer reads";

    std::optional<FlacChecksum> checksum;
    if (kind == Kind::flac)
        checksum = FlacChecksum::of(*stream);
    // Sniffing and the checksum have moved the stream, and the reader has to begin at its start.
    if (!stream->setPosition(0))
        return name + " cannot be read";

    auto recorder = std::make_unique<SeekRecorder>(std::move(stream));
    // Stays valid after the reader takes the stream over, for as long as the reader lives.
    auto* seeks = recorder.get();
    const auto format = formatFor(kind);
    // With false, a failure leaves the stream undeleted, so `recorder` still owns it and frees it
    // on return.
    std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(recorder.get(), false));
    if (reader == nullptr)
        return damaged;
    recorder.release(); // the reader owns it now

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return name + " has " + juce::String(reader->numChannels) + " channels; mono or stereo only";
    // Negating the range refuses a rate that is not a number as well.
    if (!(reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        return name + " has an unusable sample rate";
    if (reader->lengthInSamples <= 0)
        return name + " holds no audio";
    // The length is cast to int below, so maxFrames must lie within that range.
    if (reader->lengthInSamples > maxFrames)
        return name + " is too long";

    if (kind == Kind::wav || kind == Kind::aiff)
    {
        // The reader fills what the file lacks with silence: compare the promise with what is there.
        juce::AudioBuffer<float> first((int)reader->numChannels, 1);
        // Only the seek that this read causes matters; the sample itself is dropped.
        reader->read(&first, 0, 1, 0, true, true);
        // Stereo at 24 bits gives 6 bytes a frame. With 600 bytes from the audio's start to the
        // end of the stream, 100 frames are held, and a header promising 120 is refused.
        const auto bytesPerFrame = (juce::int64)reader->numChannels * reader->bitsPerSample / 8;
        const auto held = seeks->lastSeek < 0 || bytesPerFrame <= 0
                              ? juce::int64{0}
                              : (seeks->getTotalLength() - seeks->lastSeek) / bytesPerFrame;
        if (held < reader->lengthInSamples)
            return name + " is truncated: its header promises " + juce::String(reader->lengthInSamples) +
                   " frames, the file holds " + juce::String(held);
    }
    source.sampleRate = reader->sampleRate;
    // Sized before decoding, because readInto() takes the number of frames and channels from the
    // buffer.
    source.audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    if (checksum)
    {
        if (!checksum->readInto(*reader, source.audio))
            return name + " is damaged: its audio does not match the checksum the file carries";
    }
    else if (!reader->read(&source.audio, 0, (int)reader->lengthInSamples, 0, true, true))
        return damaged;
    return std::nullopt;
}

std::optional<juce::String> readInput(const RenderOptions& options, Source& source)
{
    if (options.demo)
    {
        // Set first, as the phrase is made at this rate.
        source.sampleRate = 48000.0;
        source.audio = demoPhrase(source.sampleRate);
        return std::nullopt;
    }
    // Messages show the input as it was typed, not the path it resolves to.
    const auto name = "INPUT " + options.input;
    const juce::File file = fromCommandLine(options.input);
    if (!file.existsAsFile())
        return name + " does not exist or is not a file";
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return name + " cannot be read";
    return readAudio(std::move(stream), name, kMaxInputFrames, source);
}
