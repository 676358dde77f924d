#pragma once

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Options.h"

// The row whose ID is `id` in any letter case, or null.
const ParameterRow* findRowAnyCase(const juce::String& id);
// The message for an ID no parameter has, naming the nearest IDs.
juce::String unknownParameter(const juce::String& id);
// Sets a real value as a host's automation or a turn of a knob does: within a gesture.
void setParameter(juce::RangedAudioParameter& parameter, float value);

// The factory names nearest to `name` in spelling, nearest first.
juce::StringArray nearestPresetNames(const juce::String& name, int count);

// Applies the state, the preset and the settings to the processor through its parameter objects,
// as a host would; returns the message naming the first bad name, file or value.
std::optional<juce::String> applySettings(RidoZezeProcessor& processor, const RenderOptions& options);
