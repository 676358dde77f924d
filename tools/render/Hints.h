#pragma once

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Options.h"

// What the user may not expect of the settings in force, each as one line: a mono output that loses
// the echo's or the reverb's pan, synced heads that the tape's reach holds short of their note.
juce::StringArray hintsFor(RidoZezeProcessor& processor, const RenderOptions& options, int outChannels);
