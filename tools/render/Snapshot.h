#pragma once

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Options.h"

#include <juce_graphics/juce_graphics.h>

// The editor of `processor` drawn offscreen at the given width (3:1) and display scale.
juce::Image snapshotOf(RidoZezeProcessor& processor, int width, float displayScale = 1.0f);

// `--snapshot FILE`: the panel, as the preset and the settings leave it, written as a PNG or a
// JPEG by the file's extension. Returns the message naming the fault, if any.
std::optional<juce::String> writeSnapshot(const RenderOptions& options);
