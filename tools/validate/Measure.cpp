/*
 * Makes the test signal, drives a buffer through a processing callback and measures what comes
 * out. A check typically fills a buffer with the burst, has it processed in place block by block,
 * then looks for bad samples before it trusts a level. The functions share no state, so any thread
 * may call them on its own buffers.
 */
#include "tools/validate/Measure.h"

#include <cmath>

namespace measure
{
// The tone is the same on all channels but the noise is drawn per channel, so the sequence depends
// on the seed and the channel count. Tone and noise together stay within 0.3 + 0.2 = 0.5.
juce::AudioBuffer<float> burstThenSilence(int channels, double sampleRate, double burst, double total,
                                          std::uint32_t seed)
{
    juce::AudioBuffer<float> b(channels, (int)(total * sampleRate));
    b.clear();
    juce::Random noise((juce::int64)seed);
    const int burstLength = juce::jmin(b.getNumSamples(), (int)(burst * sampleRate));
    for (int i = 0; i < burstLength; ++i)
    {
        const double tone = 0.3 * std::sin(juce::MathConstants<double>::twoPi * 110.0 * i / sampleRate);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample(ch, i, (float)(tone + 0.2 * (noise.nextFloat() * 2.0f - 1.0f)));
    }
    return b;
}

// Goes through one channel after the other, so a late sample on channel 0 is reported before an
// early one on channel 1.
std::optional<juce::String> firstBadSample(const juce::AudioBuffer<float>& buffer, float limit)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto at = " at channel " + juce::String(ch) + " sample " + juce::String(i);
            // Must stay ahead of the limit test: a NaN compares false with any limit and would
            // pass it.
            if (!std::isfinite(x[i]))
                return "non-finite output" + at;
            if (std::fpclassify(x[i]) == FP_SUBNORMAL)
                return "denormal output" + at;
            if (std::abs(x[i]) > limit)
                return "output " + juce::String(x[i]) + " beyond " + juce::String(limit) + at;
        }
    }
    return std::nullopt;
}

float peak(const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float p = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        p = juce::jmax(p, buffer.getMagnitude(ch, start, length));
    return p;
}

double mean(const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += buffer.getSample(channel, start + i);
    return length > 0 ? sum / length : 0.0;
}

// A gain of 0.001 gives -60; silence gives -400 instead of minus infinity.
double toDb(double gain)
{
    return gain > 0.0 ? 20.0 * std::log10(gain) : -400.0;
}

void inBlocks(juce::AudioBuffer<float>& whole, const std::function<int(int)>& nextSize,
              const std::function<void(juce::AudioBuffer<float>&)>& process)
{
    int done = 0;
    while (done < whole.getNumSamples())
    {
        // The last block is cut to fit: 1000 samples in blocks of 512 run as 512 and 488. A size
        // of 0 passes an empty block on without advancing, so `nextSize` must return a positive
        // size sooner or later.
        const int n = juce::jmin(nextSize(done), whole.getNumSamples() - done);
        juce::AudioBuffer<float> block(whole.getArrayOfWritePointers(), whole.getNumChannels(), done, n);
        process(block);
        done += n;
    }
}
} // namespace measure
