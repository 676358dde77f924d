#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's own changes to parameters, each one host gesture, made only when the value differs.

// Sets a parameter to a normalised value.
void setWithGesture(juce::RangedAudioParameter& p, float normalised);

// Sets a choice parameter to `index`, only when that changes it.
void setChoice(juce::RangedAudioParameter& p, int index);

// Flips a switch parameter: on when it was off, off when it was on.
void toggleSwitch(juce::RangedAudioParameter& p);
