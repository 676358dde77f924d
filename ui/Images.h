#pragma once

#include <juce_graphics/juce_graphics.h>

namespace teui
{
// One of the compiled-in images by its resource name, decoded once per process;
// an invalid image when the resource is missing.
juce::Image artwork(const char* resourceName);

// A high-quality resize that halves large images step by step first, so that strong
// reductions of detailed artwork stay sharp without aliasing.
juce::Image rescaledSmooth(const juce::Image& image, int width, int height);
} // namespace teui
