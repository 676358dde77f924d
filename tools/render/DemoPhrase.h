#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Four seconds of plucked notes and a drum hit, mono, for hearing the echoes.
juce::AudioBuffer<float> demoPhrase(double sampleRate);
