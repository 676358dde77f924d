/*
 * Drives a processor without a host and supplies repeatable input signals. Construction fixes the
 * channel layout, `set` changes parameters, `prepare` gives the rate and block size, and `run`
 * then processes a whole buffer. `run` doesn't prepare by itself, so `prepare` must come first.
 * The processor lives as long as the rig, so successive runs continue from the state the last one
 * left.
 */
#pragma once

#include "plugin/processor/PluginProcessor.h"

// A processor laid out and prepared as a host would, driven block by block.
struct ProcessorRig
{
    RidoZezeProcessor processor;
    int outChannels;

    explicit ProcessorRig(int ins = 2, int outs = 2) : outChannels(outs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(ins));
        layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outs));
        processor.setBusesLayout(layout);
    }

    void set(const char* id, float realValue)
    {
        // The id must exist, as the pointer is used unchecked.
        auto* p = processor.tree.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(realValue));
    }

    void prepare(double fs = 48000.0, int block = 512)
    {
        // `prepareToPlay` does not itself update what `getSampleRate` and `getBlockSize` return,
        // so this is done first, as a host does.
        processor.setRateAndBufferSizeDetails(fs, block);
        processor.prepareToPlay(fs, block);
    }

    // Runs `input` (channels as the buffer has them) in blocks; returns what the processor wrote.
    juce::AudioBuffer<float> run(const juce::AudioBuffer<float>& input, int block = 512,
                                 bool bypassed = false)
    {
        // JUCE processes in place, so the buffer needs the wider of the two sides: mono in and
        // stereo out gives two channels, the second silent on entry.
        juce::AudioBuffer<float> out(juce::jmax(outChannels, input.getNumChannels()), input.getNumSamples());
        out.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            out.copyFrom(ch, 0, input, ch, 0, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            // The last block may be shorter: 1200 samples in blocks of 512 run as 512, 512 and
            // 176.
            const int n = juce::jmin(block, out.getNumSamples() - start);
            // The view shares `out`'s memory, so results land there without a copy.
            juce::AudioBuffer<float> view(out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            if (bypassed)
                processor.processBlockBypassed(view, midi);
            else
                processor.processBlock(view, midi);
        }
        return out;
    }
};

inline juce::AudioBuffer<float> impulse(int channels, int length, float level = 0.5f)
{
    juce::AudioBuffer<float> b(channels, length);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        b.setSample(ch, 0, level);
    return b;
}

inline juce::AudioBuffer<float> noise(int channels, int length, float level = 0.2f, int seed = 3)
{
    // The fixed seed makes each call repeatable. One sequence runs on through the channels, so
    // they differ from each other.
    juce::Random random(seed);
    juce::AudioBuffer<float> b(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample(ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return b;
}
