#include "tools/artwork/Artwork.h"

namespace art
{
namespace
{
// Widens the letter spacing until the line's outline is at least `aspect` times as wide as high.
juce::Path trackedText(const juce::Typeface::Ptr& face, const juce::String& text, float aspect)
{
    juce::Path path;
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
    const juce::Colour ink(0xFFEFC000);

    auto maker = trackedText(fonts.sansBold, "NORVE", 3.6f);
    fit(maker, {12.0f, 10.0f, w - 24.0f, 150.0f});
    auto audio = trackedText(fonts.condensedBold, "AUDIO", 9.0f);
    const auto top = maker.getBounds();
    fit(audio, {top.getX(), 196.0f, top.getWidth(), 46.0f});

    g.setColour(ink);
    g.fillPath(maker);
    g.fillPath(audio);
    g.fillRect(juce::Rectangle<float>(top.getX(), 174.0f, top.getWidth(), 7.0f));
    return image;
}
} // namespace art
