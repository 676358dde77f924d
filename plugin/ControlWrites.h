#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The editor's own changes to parameters, each one host gesture.

// Sets a choice parameter to `index`, only when that changes it.
void setChoice(juce::RangedAudioParameter& p, int index);

// Flips a switch parameter: on when it was off, off when it was on.
void toggleSwitch(juce::RangedAudioParameter& p);
