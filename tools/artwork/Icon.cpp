/*
 * Builds the app icon in layers, back to front: a rounded tile, a dull arc for the whole scale, a
 * lit arc with its glow, and the knob image turned to the lit arc's end. One angle sets both where
 * the lit arc stops and how far the knob turns, so they agree. Lengths are fractions of the icon's
 * side, which keeps the proportions at other sizes.
 */
#include "tools/artwork/Artwork.h"
#include "ui/Palette.h"

namespace art
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
// The scale's sweep and where the icon's knob points: as on the panel, from 7 to 5 o'clock.
constexpr float kSweepStart = -0.75f * kPi;
constexpr float kSweep = 1.5f * kPi;
// A share of the sweep: -135 + 0.7 * 270 = 54 degrees clockwise from 12 o'clock.
constexpr float kTurn = 0.7f;

void strokeArc(juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc(c.x, c.y, radius, radius, 0.0f, from, to, true);
    g.strokePath(
        arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Image paintIcon(const juce::Image& knob, int size)
{
    juce::Image icon(juce::Image::ARGB, size, size, true);
    juce::Graphics g(icon);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    const float s = static_cast<float>(size);
    const auto box = juce::Rectangle<float>(s, s).reduced(0.03f * s);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF2A2C31), box.getCentreX(), box.getY(),
                                           teui::kBack, box.getCentreX(), box.getBottom(), false));
    g.fillRoundedRectangle(box, 0.18f * s);
    g.setColour(juce::Colour(0xFF3A3D44));
    g.drawRoundedRectangle(box.reduced(0.005f * s), 0.175f * s, 0.012f * s);

    const auto c = box.getCentre();
    const float arcRadius = 0.36f * s;
    const float thickness = 0.055f * s;
    g.setColour(juce::Colour(0xFF3C3F46));
    strokeArc(g, c, arcRadius, kSweepStart, kSweepStart + kSweep, thickness);
    const float to = kSweepStart + kTurn * kSweep;
    g.setColour(teui::kLit.withAlpha(0.3f));
    // The glow goes under the lit arc at twice its width, so half a thickness shows on each side.
    strokeArc(g, c, arcRadius, kSweepStart, to, 2.0f * thickness);
    g.setColour(teui::kLit);
    strokeArc(g, c, arcRadius, kSweepStart, to, thickness);

    const float d = 0.6f * s;
    const auto knobBox = juce::Rectangle<float>(d, d).withCentre(c);
    const auto place = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                           .getTransformToFit(knob.getBounds().toFloat(), knobBox);
    // Fit first, then turn: the rotation centre is in icon coordinates, which the knob has only
    // after the fit.
    g.drawImageTransformed(knob, place.followedBy(juce::AffineTransform::rotation(to, c.x, c.y)));
    return icon;
}
} // namespace art
