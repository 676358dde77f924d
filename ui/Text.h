#pragma once

#include <juce_graphics/juce_graphics.h>

namespace teui
{
// The panel's medium face at a nominal size; the face is drawn at 0.82 of it.
juce::Font fontMedium(float size);
// The medium face, or the platform's plain sans-serif when `medium` is false.
juce::Font font(float size, bool medium);

// Every panel text is printed over its own shadow: black at 0.6 of the text's alpha,
// 1.2 × scale lower. A negative shadowAlpha takes that default.
void drawShadowedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, const juce::Font& f, juce::Colour colour,
                      float scale, float shadowAlpha = -1.0f);
} // namespace teui
