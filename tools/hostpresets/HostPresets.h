// The factory presets as hosts' own preset menus read them: LV2 presets in the bundle and
// one .vstpreset file each, every one made from the processor with that preset applied.
#pragma once

#include <juce_core/juce_core.h>

namespace host_presets
{
// presets.ttl beside the bundle's manifest, and the manifest's entries that point to it
// (appended, since the framework's helper writes the manifest afresh on each build).
void writeLv2(const juce::File& bundle);

// <folder>/<name>.vstpreset, all in the one folder: hosts list the presets of the plug-in's
// folder and do not look into folders below it.
void writeVst3(const juce::File& folder);

// Each parameter's ID, name, kind (number, choice or toggle), and value in real units and
// normalised once the preset of that name is loaded, a line each: what a host's controls read.
juce::String values(const juce::String& presetName);

// A preset's name as a file name: the one character a name holds that a path cannot.
juce::String fileName(const juce::String& presetName);
} // namespace host_presets
