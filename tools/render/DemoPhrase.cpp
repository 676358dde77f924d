#include "tools/render/DemoPhrase.h"

namespace
{
// Every sound fades to nothing over its last kRelease seconds, so that none ends in a click.
constexpr double kRelease = 0.08;

double release(double t, double length)
{
    const double left = (length - t) / kRelease;
    if (left >= 1.0)
        return 1.0;
    const double s = std::sin(0.5 * juce::MathConstants<double>::pi * juce::jmax(0.0, left));
    return s * s;
}
} // namespace

juce::AudioBuffer<float> demoPhrase(double sampleRate)
{
    const int length = (int)(4.0 * sampleRate);
    juce::AudioBuffer<float> phrase(1, length);
    phrase.clear();
    auto* out = phrase.getWritePointer(0);

    // A short figure of plucked notes: frequency, start in seconds.
    constexpr double noteLength = 0.6;
    const std::pair<double, double> notes[] = {{220.0, 0.0},  {277.18, 0.25}, {329.63, 0.5},
                                               {440.0, 0.75}, {329.63, 1.5},  {246.94, 2.25}};
    for (const auto& [hz, start] : notes)
    {
        const int first = (int)(start * sampleRate);
        const int count = juce::jmin(length - first, (int)(noteLength * sampleRate));
        for (int i = 0; i < count; ++i)
        {
            const double t = i / sampleRate;
            const double envelope = std::exp(-6.0 * t) * juce::jmin(1.0, t * 500.0) * release(t, noteLength);
            const double phase = juce::MathConstants<double>::twoPi * hz * t;
            out[first + i] += (float)(0.3 * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)));
        }
    }
    // A drum hit: a falling sine thump with a noise burst.
    constexpr double hitLength = 0.3;
    juce::Random noise(7);
    const int hit = (int)(3.0 * sampleRate);
    for (int i = 0; i < (int)(hitLength * sampleRate) && hit + i < length; ++i)
    {
        const double t = i / sampleRate;
        const double thump =
            std::sin(juce::MathConstants<double>::twoPi * (60.0 + 90.0 * std::exp(-30.0 * t)) * t);
        out[hit + i] +=
            (float)(release(t, hitLength) * (0.5 * std::exp(-12.0 * t) * thump +
                                             0.15 * std::exp(-40.0 * t) * (noise.nextFloat() * 2.0f - 1.0f)));
    }
    return phrase;
}
