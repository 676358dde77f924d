#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Counts the change gestures a processor's parameters report, as a host would see them.
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureCounter() override { processor.removeListener(this); }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int begun = 0;
};
