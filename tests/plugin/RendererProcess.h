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

// A rendered file whole; empty when it cannot be read.
inline juce::AudioBuffer<float> readRender(const juce::File& file, double* sampleRate = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}
