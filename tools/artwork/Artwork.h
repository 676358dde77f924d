#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Everything is drawn from seeded hashes, never from a random generator, so a rerun gives
// byte-identical files.
namespace art
{
inline uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h =
        seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Uniform in [-1, 1].
inline float white(int x, int y, uint32_t seed)
{
    return static_cast<float>(hash(x, y, seed) >> 8) / 8388607.5f - 1.0f;
}

// Smoothly interpolated lattice noise in [-1, 1].
inline float smoothNoise(float x, float y, uint32_t seed)
{
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    auto fade = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float fx = fade(x - static_cast<float>(xi));
    const float fy = fade(y - static_cast<float>(yi));
    const float a = juce::jmap(fx, white(xi, yi, seed), white(xi + 1, yi, seed));
    const float b = juce::jmap(fx, white(xi, yi + 1, seed), white(xi + 1, yi + 1, seed));
    return juce::jmap(fy, a, b);
}

inline uint8_t toByte(float v)
{
    return static_cast<uint8_t>(juce::jlimit(0, 255, juce::roundToInt(v)));
}

// Colours of the editor's palette that the artwork prints in, so printed and live captions match.
const juce::Colour kLabel{0xFFDFE6EE};
const juce::Colour kAmber{0xFFEFC000};

// The typefaces come from font files rather than the system's font matching, so every machine
// draws the same glyphs.
struct Fonts
{
    juce::Typeface::Ptr sansBold, condensedBold, condensedBoldOblique;

    static Fonts load(const juce::File& folder);
    static juce::Font make(const juce::Typeface::Ptr& face, float height, float kerning = 0.0f)
    {
        return juce::Font(juce::FontOptions(face).withHeight(height)).withExtraKerningFactor(kerning);
    }
};

// The outline of a line of text, with its origin at the baseline's start.
juce::Path textPath(const juce::Font& font, const juce::String& text);

// What the knob widget takes from the artwork, measured on the alpha channel.
struct KnobMeasure
{
    float body = 0, pivotX = 0, pivotY = 0;
};
KnobMeasure measureKnob(const juce::Image& knob);
KnobMeasure measureShadow(const juce::Image& shadow, float dropX, float dropY);

// The shadow falls below the knob as from a light above the panel: its centre lies this far
// from the knob's centre, in diameters of the body.
constexpr float kShadowDropX = 0.012f;
constexpr float kShadowDropY = 0.05f;

juce::Image paintPanel(const Fonts& fonts);
juce::Image paintKnob();
juce::Image paintKnobShadow();
juce::Image paintNameLogo(const Fonts& fonts);
juce::Image paintMakerLogo(const Fonts& fonts);
// The app's icon, size × size: the panel's knob over its lit scale on a dark tile.
juce::Image paintIcon(const juce::Image& knob, int size);
} // namespace art
