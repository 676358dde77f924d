/*
 * Loads the whole input into memory and lets through only what the renderer can use. The demo
 * phrase returns at once; a file is tested for existence, format, channels, rate and length, and
 * the first test that fails returns its message. A one-frame trial read through SeekRecorder shows
 * where the audio starts, so that the frames present can be counted before the buffer is filled.
 * Source is to be used only when no message came back.
 */
#include "tools/render/InputFile.h"

#include "tools/render/DemoPhrase.h"
#include "tools/render/Paths.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Passes everything through and remembers where the reader last moved to: when it reads the first
// frame, that is where the audio begins, whatever chunks come before it.
class SeekRecorder : public juce::InputStream
{
public:
    explicit SeekRecorder(std::unique_ptr<juce::InputStream> s) : source(std::move(s)) {}

    // Stays -1 until the first seek, which readInput() takes to mean that no frames were found.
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
} // namespace

std::optional<juce::String> readInput(const RenderOptions& options, Source& source)
{
    if (options.demo)
    {
        source.sampleRate = 48000.0;
        source.audio = demoPhrase(source.sampleRate);
        return std::nullopt;
    }
    const auto name = "INPUT " + options.input;
    const juce::File file = fromCommandLine(options.input);
    if (!file.existsAsFile())
        return name + " does not exist or is not a file";
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return name + " cannot be read";

    auto recorder = std::make_unique<SeekRecorder>(std::move(stream));
    // The reader takes over the recorder, so this bare pointer is good only while the reader
    // lives.
    auto* seeks = recorder.get();
    juce::AudioFormatManager formats;
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(std::move(recorder)));
    if (reader == nullptr)
        return name + " is not a WAV or AIFF file, or it is damaged";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return name + " has " + juce::String(reader->numChannels) + " channels; mono or stereo only";
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (!(reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        return name + " has an unusable sample rate";
    if (reader->lengthInSamples <= 0)
        return name + " holds no audio";

    // The reader fills what the file lacks with silence: compare the promise with what is there.
    juce::AudioBuffer<float> first((int)reader->numChannels, 1);
    reader->read(&first, 0, 1, 0, true, true);
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame; with audio starting at byte 44 of a
    // 40044-byte file, 10000 frames are held, and a header that promises 12000 is refused.
    const auto bytesPerFrame = (juce::int64)reader->numChannels * reader->bitsPerSample / 8;
    const auto held = seeks->lastSeek < 0 || bytesPerFrame <= 0
                          ? juce::int64{0}
                          : (seeks->getTotalLength() - seeks->lastSeek) / bytesPerFrame;
    if (held < reader->lengthInSamples)
        return name + " is truncated: its header promises " + juce::String(reader->lengthInSamples) +
               " frames, the file holds " + juce::String(held);
    // Must come before the casts below, which narrow the 64-bit length to the int that AudioBuffer
    // counts with.
    if (reader->lengthInSamples > (juce::int64)std::numeric_limits<int>::max() / 2)
        return name + " is too long";

    source.sampleRate = reader->sampleRate;
    source.audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    if (!reader->read(&source.audio, 0, (int)reader->lengthInSamples, 0, true, true))
        return name + " is damaged: its audio could not be read";
    return std::nullopt;
}
