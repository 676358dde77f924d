/*
 * Maps decibel levels to segments and paints caption, bar and optional lamp from the meter's
 * public fields. The segment numbers in levelSeg and holdSeg drive both the picture and the text
 * for screen readers, so the two agree. Nothing here asks for a repaint: whoever changes the
 * fields must do so.
 */
#include "ui/Meter.h"

#include "ui/Palette.h"
#include "ui/ReadOnlyValue.h"
#include "ui/Text.h"

namespace teui
{
namespace
{
class MeterAccessibility : public juce::AccessibilityHandler
{
public:
    // The lambda fetches the text on each query, so it follows the fields. It holds a reference,
    // so the meter must outlive the handler.
    explicit MeterAccessibility(Meter& m)
        : juce::AccessibilityHandler(
              m, juce::AccessibilityRole::progressBar, {},
              Interfaces{std::make_unique<ReadOnlyValue>([&m] { return m.valueText(); })}),
          meter(m)
    {
    }

    juce::String getTitle() const override { return meter.label; }

private:
    Meter& meter;
};
} // namespace

int Meter::segmentFor(float db) const
{
    if (db <= kFloorDb)
        return -1;
    // Each segment spans 2 dB: -6 dB gives 42 / 48 * 24 = 21. 0 dB would give 24, so the clamp
    // keeps it and anything louder at 23.
    const auto segment = (int)std::floor((db - kFloorDb) / (kTopDb - kFloorDb) * (float)kSegments);
    return juce::jlimit(0, kSegments - 1, segment);
}

float Meter::segmentTopDb(int segment) const
{
    return kFloorDb + (kTopDb - kFloorDb) * (float)(segment + 1) / (float)kSegments;
}

juce::Colour Meter::segmentColour(int segment) const
{
    // The upper edge decides: segments 22 and 23 (-2 and 0 dB) are red, 19 to 21 (-8 to -4 dB)
    // yellow, the rest green.
    const float upper = segmentTopDb(segment);
    if (upper > kTopDb - 3.0f)
        return kRed;
    if (upper > kTopDb - 9.0f)
        return juce::Colour(0xFFE8D23A);
    return juce::Colour(0xFF5AD65A);
}

juce::String Meter::valueText() const
{
    // The held segment can stand above the level, and is then the one reported.
    const int top = juce::jmax(levelSeg, holdSeg);
    juce::String text = top < 0 ? "below " + juce::String(juce::roundToInt(kFloorDb)) + " dB"
                                : juce::String(juce::roundToInt(segmentTopDb(top))) + " dB";
    return clipLit ? text + ", CLIP" : text;
}

std::unique_ptr<juce::AccessibilityHandler> Meter::createAccessibilityHandler()
{
    return std::make_unique<MeterAccessibility>(*this);
}

void Meter::paint(juce::Graphics& g)
{
    const float s = scale, w = (float)getWidth(), h = (float)getHeight();
    const float left = juce::jmin(w, labelWidth * s);
    drawShadowedText(g, label, {0.0f, 0.0f, left, h}, juce::Justification::centredLeft,
                     fontMedium(12.0f * s).withExtraKerningFactor(0.08f), kLabel, s);

    // The right column is taken off even without the lamp, so the bar's length does not depend on
    // showClip.
    const float right = juce::jmin(w - left, rightWidth * s);
    const float length = w - left - right;
    if (showClip)
        paintClip(g, right);

    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x8C));
    g.fillRoundedRectangle(left - 2.0f * s, h / 2.0f - 9.0f * s, length + 4.0f * s, 18.0f * s, 2.5f * s);

    // 24 segments have 23 gaps of 2 between them, hence the 46, which must follow any change of
    // kSegments.
    const float segW = (length - 46.0f * s) / (float)kSegments;
    for (int i = 0; i < kSegments; ++i)
    {
        const auto colour = segmentColour(i);
        g.setColour(isSegmentLit(i) ? colour : colour.withAlpha((juce::uint8)0x29));
        g.fillRoundedRectangle(left + (float)i * (segW + 2.0f * s), h / 2.0f - 7.0f * s, segW, 14.0f * s,
                               1.2f * s);
    }
}

void Meter::paintClip(juce::Graphics& g, float right) const
{
    const float s = scale, w = (float)getWidth(), h = (float)getHeight();
    // The column is spent from the left on gap, lamp and word, each limited to what remains so
    // that no width turns negative: 54 at scale 1 gives 8, 16 and 30.
    const float gap = juce::jmin(right, clipGap * s);
    const float lampBox = juce::jmin(right - gap, 16.0f * s);
    const float rest = right - gap - lampBox;
    const juce::Point<float> c{w - right + gap + lampBox / 2.0f, h / 2.0f};
    const auto circle = [c](float d) { return juce::Rectangle<float>(d, d).withCentre(c); };

    if (clipLit)
    {
        g.setColour(kRed.withAlpha((juce::uint8)0x59));
        g.fillEllipse(circle(16.0f * s));
    }
    g.setColour(clipLit ? kRed : juce::Colour(0xFF3A1416));
    g.fillEllipse(circle(10.0f * s));
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x99));
    g.drawEllipse(circle(10.0f * s), s);

    const float indent = juce::jmin(rest, 6.0f * s);
    const juce::Rectangle<float> word(w - right + gap + lampBox + indent, 0.0f, rest - indent, h);
    drawShadowedText(g, "CLIP", word, juce::Justification::centredLeft,
                     fontMedium(11.5f * s).withExtraKerningFactor(0.06f),
                     clipLit ? kRed : kLabel.withAlpha((juce::uint8)0xB2), s);
}
} // namespace teui
