/*
 * Draws the two logos on transparent images of fixed size. Lettering is handled as outlines: it is
 * first spaced out to a wanted proportion, then scaled into its box without distortion, and only
 * then filled. The box positions are in image pixels, and later parts are placed from the measured
 * bounds of earlier ones.
 */
#include "tools/artwork/Artwork.h"

namespace art
{
namespace
{
// Widens the letter spacing until the line's outline is at least `aspect` times as wide as high.
juce::Path trackedText(const juce::Typeface::Ptr& face, const juce::String& text, float aspect)
{
    juce::Path path;
    // The height of 100 is arbitrary, since only the ratio counts and fit() rescales the result.
    // If no spacing below 1 reaches the ratio, the last and widest attempt is returned.
    for (float kerning = 0.0f; kerning < 1.0f; kerning += 0.005f)
    {
        path = textPath(Fonts::make(face, 100.0f, kerning), text);
        const auto b = path.getBounds();
        if (b.getWidth() >= aspect * b.getHeight())
            break;
    }
    return path;
}

void fit(juce::Path& path, juce::Rectangle<float> area)
{
    path.applyTransform(path.getTransformToScaleToFit(area, true, juce::Justification::centred));
}
} // namespace

juce::Image paintNameLogo(const Fonts& fonts)
{
    constexpr int w = 1080, h = 196;
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);

    auto name = trackedText(fonts.condensedBoldOblique, "Korvane", 5.0f);
    // The bottom margin of 16 against 8 at the top leaves room for the drop, which lies 5 pixels
    // lower.
    fit(name, {10.0f, 8.0f, w - 20.0f, h - 24.0f});
    const auto b = name.getBounds();

    // Embossed into the panel: a dark drop below, a light face graded like brushed metal.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillPath(name, juce::AffineTransform::translation(0.0f, 5.0f));
    juce::ColourGradient metal(juce::Colour(0xFFF6F8FA), 0.0f, b.getY(), juce::Colour(0xFF9AA2AC), 0.0f,
                               b.getBottom(), false);
    metal.addColour(0.45, juce::Colour(0xFFE2E6EB));
    metal.addColour(0.55, juce::Colour(0xFFC3C9D0));
    g.setGradientFill(metal);
    g.fillPath(name);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.strokePath(name, juce::PathStrokeType(1.2f));
    return image;
}

juce::Image paintMakerLogo(const Fonts& fonts)
{
    constexpr int w = 727, h = 253;
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.setColour(kAmber);

    // The mark: a tape reel whose hub has three windows, one for each playback head.
    const juce::Point<float> centre(118.0f, h / 2.0f);
    auto circle = [&centre](float r, float angle = 0.0f, float distance = 0.0f)
    {
        const auto at = centre.getPointOnCircumference(distance, angle);
        return juce::Rectangle<float>(2 * r, 2 * r).withCentre(at);
    };
    juce::Path mark;
    // With the even-odd rule each nested circle flips the fill: solid from 104 to 90, open to 78,
    // solid inside that. The hub hole and windows are cut out of the solid disc. Windows reach
    // from 20 to 68 from the centre, so they touch neither the hole at 13 nor the edge at 78; an
    // overlap would turn solid again.
    mark.setUsingNonZeroWinding(false);
    mark.addEllipse(circle(104.0f));
    mark.addEllipse(circle(90.0f));
    mark.addEllipse(circle(78.0f));
    mark.addEllipse(circle(13.0f));
    for (int i = 0; i < 3; ++i)
        mark.addEllipse(
            circle(24.0f, juce::MathConstants<float>::twoPi * static_cast<float>(i) / 3.0f, 44.0f));
    g.fillPath(mark);

    const juce::Rectangle<float> text(250.0f, 16.0f, w - 262.0f, h - 32.0f);
    auto maker = trackedText(fonts.sansBold, "NORVE", 3.4f);
    fit(maker, text.withHeight(140.0f));
    const auto top = maker.getBounds();
    const juce::Rectangle<float> lower(top.getX(), top.getBottom() + 30.0f, top.getWidth(),
                                       text.getBottom() - top.getBottom() - 30.0f);
    // The ratio comes from the space left, so the second word spreads to the first word's width.
    auto audio = trackedText(fonts.condensedBold, "AUDIO", lower.getWidth() / lower.getHeight());
    fit(audio, lower);
    g.fillPath(maker);
    g.fillPath(audio);
    // The bar splits the gap of 30 evenly: 11 above, 8 of bar, 11 below.
    g.fillRect(juce::Rectangle<float>(top.getX(), top.getBottom() + 11.0f, top.getWidth(), 8.0f));
    return image;
}
} // namespace art
