#include "tools/artwork/Artwork.h"

#include <vector>

namespace art
{
namespace
{
constexpr int kKnobSize = 608;
constexpr float kBodyRadius = 268.0f;
constexpr float kPi = juce::MathConstants<float>::pi;

// 0 below edge, 1 above, with a one-pixel ramp so the rings need no supersampling.
float above(float d, float edge)
{
    return juce::jlimit(0.0f, 1.0f, d - edge + 0.5f);
}

float bump(float u, float centre, float width)
{
    const float t = (u - centre) / width;
    return std::exp(-t * t);
}

// Grey level of the knob's face at distance d from the centre and angle a clockwise from 12
// o'clock. The shading is rotationally symmetric apart from the spun cap's faint lobes, so the
// knob still looks lit from above when it turns.
float knobLevel(float d, float a, int x, int y)
{
    const float u = d / kBodyRadius;

    const float spin = std::pow(std::max(0.0f, std::cos(2.0f * (a + kPi / 4.0f))), 4.0f);
    const float rings = 3.4f * smoothNoise(d * 0.8f, 0.5f, 11) + 1.8f * smoothNoise(d * 3.1f, 7.5f, 12);
    const float cap = 66.0f + 8.0f * u + 15.0f * spin + 4.0f * std::cos(4.0f * a) * u + rings -
                      14.0f * (1.0f - above(d, 0.05f * kBodyRadius)) + 16.0f * bump(u, 0.055f, 0.008f);
    const float chamfer = 56.0f + 66.0f * bump(u, 0.772f, 0.02f) + 6.0f * spin;
    const float groove = 7.0f;
    const float skirt =
        17.0f + 13.0f * (0.985f - u) / 0.145f + 4.5f * std::cos(96.0f * a) + 7.0f * bump(u, 0.905f, 0.025f);
    const float rim = 9.0f;

    // From the centre out: the spun cap with its dimple, the cap's bright chamfer, a dark
    // groove, the knurled skirt and its rim.
    float level = cap;
    level = juce::jmap(above(d, 0.74f * kBodyRadius), level, chamfer);
    level = juce::jmap(above(d, 0.815f * kBodyRadius), level, groove);
    level = juce::jmap(above(d, 0.84f * kBodyRadius), level, skirt);
    level = juce::jmap(above(d, 0.985f * kBodyRadius), level, rim);
    return level + 0.6f * white(x, y, 13);
}

std::vector<float> gaussianBlur(const std::vector<float>& src, int w, int h, float sigma)
{
    const int reach = static_cast<int>(std::ceil(3.0f * sigma));
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[static_cast<size_t>(i + reach)] =
            std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
    for (auto& k : kernel)
        k /= sum;

    auto pass = [&](const std::vector<float>& in, bool horizontal)
    {
        std::vector<float> out(in.size(), 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float acc = 0;
                for (int i = -reach; i <= reach; ++i)
                {
                    const int sx = horizontal ? x + i : x;
                    const int sy = horizontal ? y : y + i;
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                        acc += kernel[static_cast<size_t>(i + reach)] * in[static_cast<size_t>(sy * w + sx)];
                }
                out[static_cast<size_t>(y * w + x)] = acc;
            }
        return out;
    };
    return pass(pass(src, true), false);
}
} // namespace

juce::Image paintKnob()
{
    juce::Image image(juce::Image::ARGB, kKnobSize, kKnobSize, true);
    const float c = kKnobSize / 2.0f;
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < kKnobSize; ++y)
            for (int x = 0; x < kKnobSize; ++x)
            {
                const float dx = static_cast<float>(x) + 0.5f - c;
                const float dy = static_cast<float>(y) + 0.5f - c;
                const float d = std::hypot(dx, dy);
                const float alpha = juce::jlimit(0.0f, 1.0f, kBodyRadius - d + 0.5f);
                if (alpha <= 0.0f)
                    continue;
                const float level = knobLevel(d, std::atan2(dx, -dy), x, y);
                const auto colour =
                    juce::Colour(toByte(level * 0.985f), toByte(level), toByte(level * 1.035f + 1.0f));
                pixels.setPixelColour(x, y, colour.withAlpha(alpha));
            }
    }

    // The pointer: a cream line engraved from the cap's middle out across the skirt.
    juce::Graphics g(image);
    juce::Path pointer;
    pointer.startNewSubPath(c, c - 0.40f * kBodyRadius);
    pointer.lineTo(c, c - 0.94f * kBodyRadius);
    const auto rounded = [](float width)
    { return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(pointer, rounded(0.066f * kBodyRadius));
    g.setColour(juce::Colour(0xFFF2EDDF));
    g.strokePath(pointer, rounded(0.044f * kBodyRadius));
    return image;
}

juce::Image paintKnobShadow()
{
    const float diameter = 2.0f * kBodyRadius;
    const float wide = 0.085f * diameter;
    const float tight = 0.025f * diameter;
    const int reach = static_cast<int>(std::ceil(kBodyRadius + 3.0f * wide));
    const int size = 2 * reach;
    const float centre = static_cast<float>(reach);

    std::vector<float> disc(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
            disc[static_cast<size_t>(y * size + x)] = juce::jlimit(0.0f, 1.0f, kBodyRadius - d + 0.5f);
        }

    // A tight contact shadow and a wide soft one, mixed evenly so the half-dark line stays on
    // the disc's edge.
    const auto near = gaussianBlur(disc, size, size, tight);
    const auto far = gaussianBlur(disc, size, size, wide);
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto i = static_cast<size_t>(y * size + x);
            const float alpha = 0.8f * (0.5f * near[i] + 0.5f * far[i]);
            const auto a = toByte(alpha * 255.0f + 0.5f * white(x, y, 21));
            pixels.setPixelColour(x, y, juce::Colour(static_cast<uint8_t>(0), 0, 0, a));
        }
    return image;
}
} // namespace art
