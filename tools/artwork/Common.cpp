#include "tools/artwork/Artwork.h"

#include <stdexcept>

namespace art
{
namespace
{
juce::Typeface::Ptr loadFace(const juce::File& folder, const char* fileName)
{
    juce::MemoryBlock data;
    const auto file = folder.getChildFile(fileName);
    if (!file.loadFileAsData(data))
        throw std::runtime_error("cannot read " + file.getFullPathName().toStdString());
    auto face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (face == nullptr)
        throw std::runtime_error("not a font: " + file.getFullPathName().toStdString());
    return face;
}
} // namespace

Fonts Fonts::load(const juce::File& folder)
{
    return {loadFace(folder, "DejaVuSans-Bold.ttf"), loadFace(folder, "DejaVuSansCondensed-Bold.ttf"),
            loadFace(folder, "DejaVuSansCondensed-BoldOblique.ttf")};
}

juce::Path textPath(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path;
}

namespace
{
// Alpha-weighted centroid and total coverage; pixel (x, y) stands for the point (x + 0.5, y + 0.5).
struct Moments
{
    double area = 0, x = 0, y = 0;
};

template <typename Weight> Moments moments(const juce::Image& image, Weight weight)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    Moments m;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double w = weight(pixels.getPixelColour(x, y).getAlpha());
            m.area += w;
            m.x += w * (x + 0.5);
            m.y += w * (y + 0.5);
        }
    m.x /= m.area;
    m.y /= m.area;
    return m;
}
} // namespace

KnobMeasure measureKnob(const juce::Image& knob)
{
    // The body is round, so the area it covers gives its diameter and its centroid the pivot.
    const auto m = moments(knob, [](int alpha) { return alpha / 255.0; });
    return {static_cast<float>(2.0 * std::sqrt(m.area / juce::MathConstants<double>::pi)),
            static_cast<float>(m.x), static_cast<float>(m.y)};
}

KnobMeasure measureShadow(const juce::Image& shadow, float dropX, float dropY)
{
    int peak = 0;
    const juce::Image::BitmapData pixels(shadow, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < shadow.getHeight(); ++y)
        for (int x = 0; x < shadow.getWidth(); ++x)
            peak = std::max(peak, static_cast<int>(pixels.getPixelColour(x, y).getAlpha()));

    // The half-dark contour of a blurred disc lies on the disc's edge: that is where the knob's
    // rim meets its shadow.
    const auto half = moments(shadow, [peak](int alpha) { return 2 * alpha >= peak ? 1.0 : 0.0; });
    const auto centre = moments(shadow, [](int alpha) { return alpha / 255.0; });
    const auto body = static_cast<float>(2.0 * std::sqrt(half.area / juce::MathConstants<double>::pi));
    return {body, static_cast<float>(centre.x) - dropX * body, static_cast<float>(centre.y) - dropY * body};
}
} // namespace art
