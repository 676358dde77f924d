#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Test signals and what the checks measure in the plug-in's output.
namespace measure
{
// A noise burst over a low tone for `burst` seconds, then silence, on every channel.
juce::AudioBuffer<float> burstThenSilence(int channels, double sampleRate, double burst, double total,
                                          std::uint32_t seed);

// The first sample that is not finite, a subnormal, or larger than `limit` in magnitude.
std::optional<juce::String> firstBadSample(const juce::AudioBuffer<float>& buffer, float limit);

float peak(const juce::AudioBuffer<float>& buffer, int start, int length);
double mean(const juce::AudioBuffer<float>& buffer, int channel, int start, int length);
double toDb(double gain);

// Processes `whole` through the callback in blocks whose sizes the callback picks; the
// callback gets the block to process in place.
void inBlocks(juce::AudioBuffer<float>& whole, const std::function<int(int done)>& nextSize,
              const std::function<void(juce::AudioBuffer<float>& block)>& process);
} // namespace measure
