#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The editor's own changes to parameters, each one host gesture; a missing ID changes nothing.

// Sets a choice parameter to `index`, only when that changes it.
void setChoice(juce::AudioProcessorValueTreeState& tree, const juce::String& id, int index);

// Flips a switch parameter: on when it was off, off when it was on.
void toggleSwitch(juce::AudioProcessorValueTreeState& tree, const juce::String& id);
