/*
 * Draws a padlock toggle: the button base flips the state on a click, and painting reads that
 * state to choose colour and shape.
 */
#include "ui/Lock.h"

#include "ui/Palette.h"

namespace teui
{
Lock::Lock() : juce::Button("MIX LOCK")
{
    setClickingTogglesState(true);
}

void Lock::paintButton(juce::Graphics& g, bool isMouseOver, bool)
{
    const float s = scale, cx = (float)getWidth() / 2.0f, cy = (float)getHeight() / 2.0f;
    const bool locked = getToggleState();
    const auto colour = locked ? kAmberHi : (isMouseOver ? kText : kLabel.withAlpha((juce::uint8)0xBF));
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    g.setColour(colour);
    g.fillRoundedRectangle(cx - 6.0f * s, cy - s, 12.0f * s, 9.0f * s, 2.0f * s);

    juce::Path shackle;
    // The shackle is an upper half ellipse ending on the body's top edge. Unlocked, it shifts
    // right by 3, so at scale 1 its right leg at 6.6 passes the body's edge at 6.
    shackle.addCentredArc(locked ? cx : cx + 3.0f * s, cy - s, 3.6f * s, 4.14f * s, 0.0f, -halfPi, halfPi,
                          true);
    g.strokePath(shackle,
                 juce::PathStrokeType(1.8f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour(kBack);
    g.fillEllipse(cx - 1.3f * s, cy - s + 3.15f * s, 2.6f * s, 2.6f * s);
}
} // namespace teui
