#pragma once

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Options.h"

// The factory names nearest to `name` in spelling, nearest first.
juce::StringArray nearestPresetNames(const juce::String& name, int count);

// Applies the state, the preset and the settings to the processor through its parameter objects,
// as a host would; returns the message naming the first bad name, file or value.
std::optional<juce::String> applySettings(RidoZezeProcessor& processor, const RenderOptions& options);
