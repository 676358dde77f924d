#pragma once

// The renderer run as its users run it: a separate process, its exit code and what it printed.
#include <juce_audio_formats/juce_audio_formats.h>

struct RenderRun
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

inline RenderRun runRenderer(juce::StringArray args)
{
    args.insert(0, KORVANE_RENDER);
    juce::ChildProcess child;
    RenderRun r;
    if (!child.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(120000);
    r.exitCode = static_cast<int>(child.getExitCode());
    return r;
}

// A rendered file whole, in any format the framework reads; empty when it cannot be read.
inline juce::AudioBuffer<float> readRender(const juce::File& file, double* sampleRate = nullptr,
                                           unsigned int* bits = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    if (bits != nullptr)
        *bits = reader->bitsPerSample;
    return audio;
}

// A program other than the renderer (sox, flac, ...) as a user runs it: its exit code, -1 when it
// is not installed.
inline int runTool(const juce::StringArray& args, juce::String* output = nullptr)
{
    juce::ChildProcess child;
    if (!child.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    const auto said = child.readAllProcessOutput();
    child.waitForProcessToFinish(120000);
    if (output != nullptr)
        *output = said;
    return static_cast<int>(child.getExitCode());
}

inline bool haveTool(const char* name)
{
    return runTool({"sh", "-c", juce::String("command -v ") + name}) == 0;
}

// `audio` as a 24-bit WAV file.
inline void writeWavFile(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                         int bits = 24)
{
    juce::WavAudioFormat wav;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), rate,
                            static_cast<unsigned int>(audio.getNumChannels()), bits, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// A sine of `seconds` at `hz` and `level`, in every channel.
inline juce::AudioBuffer<float> sine(int channels, double rate, double seconds, double hz, float level)
{
    juce::AudioBuffer<float> audio(channels, static_cast<int>(seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(
                ch, i,
                level * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / rate)));
    return audio;
}

// The largest difference between two renders over their common length, and whether their shapes match.
inline float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                               int from = 0, int to = -1)
{
    const int end = to < 0 ? juce::jmin(a.getNumSamples(), b.getNumSamples()) : to;
    float largest = 0.0f;
    for (int ch = 0; ch < juce::jmin(a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = from; i < end; ++i)
            largest = juce::jmax(largest, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return largest;
}
