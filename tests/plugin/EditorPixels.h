#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Small helpers for tests that read the panel's pixels.
namespace pixels
{
inline int count(const juce::Image& image, juce::Rectangle<int> area,
                 const std::function<bool(juce::Colour)>& matches)
{
    int n = 0;
    const auto inside = area.getIntersection(image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            n += matches(image.getPixelAt(x, y)) ? 1 : 0;
    return n;
}

// Light, and neither tinted nor see-through: pointers and captions.
inline bool light(juce::Colour c, float brightness)
{
    return c.getAlpha() > 200 && c.getBrightness() > brightness && c.getSaturation() < 0.15f;
}

// Strongly of one hue: the channel well above both others.
inline bool opaque(juce::Colour c)
{
    return c.getAlpha() > 200;
}
inline bool green(juce::Colour c)
{
    return opaque(c) && c.getGreen() > 180 && c.getGreen() - juce::jmax(c.getRed(), c.getBlue()) > 60;
}
inline bool red(juce::Colour c)
{
    return opaque(c) && c.getRed() > 200 && c.getRed() - juce::jmax(c.getGreen(), c.getBlue()) > 100;
}
// The orange of lit buttons and value arcs.
inline bool orange(juce::Colour c)
{
    return opaque(c) && c.getRed() > 200 && c.getGreen() > 70 && c.getGreen() < 170 && c.getBlue() < 90;
}
// The amber of the mode number, warnings and the tempo.
inline bool amber(juce::Colour c)
{
    return opaque(c) && c.getRed() > 180 && c.getGreen() > 150 && c.getBlue() < 110;
}
} // namespace pixels
