#pragma once

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Options.h"

// The real value that `text` asks of `parameter`: a number within its range, or for a choice its
// index or one of its names (any letter case), for a switch 0, 1 or its own texts. Returns the
// message saying why it cannot be.
std::optional<juce::String> realValue(const juce::RangedAudioParameter& parameter, const juce::String& text,
                                      float& value);

// The factory names nearest to `name` in spelling, nearest first.
juce::StringArray nearestPresetNames(const juce::String& name, int count);

// Applies the state, the preset and the settings to the processor through its parameter objects,
// as a host would; returns the message naming the first bad name, file or value.
std::optional<juce::String> applySettings(RidoZezeProcessor& processor, const RenderOptions& options);
