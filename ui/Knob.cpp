/*
 * Draws a rotary slider in layers: caption, tick marks and value arc, then the body, then the
 * value text. paint() first calls geometry(), whose stored layout the later steps rely on, and
 * picks rotating artwork when knobImage is valid or a body drawn in code otherwise. Both ways keep
 * bitmaps rendered at physical pixels and rebuild them when the key of body size and display
 * density changes. The steps share one angle convention: radians, clockwise from twelve o'clock.
 */
#include "ui/Knob.h"

#include "ui/Fade.h"
#include "ui/Images.h"
#include "ui/Palette.h"
#include "ui/Text.h"

namespace teui
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
// The sweep starts at 225 degrees, lower left, and covers 270 degrees, ending at 495, which is 135
// degrees or lower right.
constexpr float kSweepStart = 1.25f * kPi;
constexpr float kSweep = 1.5f * kPi;

juce::Point<float> polar(juce::Point<float> centre, float angle, float radius)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

void strokeArc(juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc(c.x, c.y, radius, radius, 0.0f, from, to, true);
    g.strokePath(
        arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeRadial(juce::Graphics& g, juce::Point<float> c, float angle, float from, float to, float thickness)
{
    g.drawLine(juce::Line<float>(polar(c, angle, from), polar(c, angle, to)), thickness);
}

// The key of a cache: what it was drawn for, size and display density in one number.
float cacheKey(float size, float displayScale)
{
    // A size of 50 at density 2 gives 50002. Sizes are not negative, so the initial key of -1
    // matches nothing and the first paint builds the cache.
    return size * 1000.0f + displayScale;
}

juce::Image scaledArtwork(const juce::Image& art, float unitsPerPixel, float displayScale)
{
    return rescaledSmooth(art, juce::roundToInt(displayScale * unitsPerPixel * (float)art.getWidth()),
                          juce::roundToInt(displayScale * unitsPerPixel * (float)art.getHeight()));
}
} // namespace

Knob::Knob()
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters(kSweepStart, kSweepStart + kSweep, true);
    setMouseDragSensitivity(220);
}

float Knob::fade() const
{
    return fadeFactor(*this, dim);
}

const Knob::Geometry& Knob::geometry()
{
    const juce::Point<int> size{getWidth(), getHeight()};
    // The gaps and valueOffset take no part in this test, so they have to be set before the first
    // layout at a given size and scale.
    if (size == geoSize && scale == geoScale)
        return geo;
    geoSize = size;
    geoScale = scale;

    const float s = scale, w = (float)size.x, h = (float)size.y;
    const float captionH = 18.0f * s, valueH = 22.0f * s, a = gapAbove * s, b = gapBelow * s;
    // The circle takes the height left by the texts and gaps, but no more than the width, and the
    // rest is split above and below. At scale 1 with gaps of 6, a box 60 wide and 120 high leaves
    // 68, so d is 60 and top is 4.
    const float d = juce::jmax(0.0f, juce::jmin(h - captionH - valueH - a - b, w));
    const float top = (h - (valueH + b + captionH + a + d)) / 2.0f;
    const float circleTop = top + captionH + a;

    geo.captionBox = {0.0f, top, w, captionH};
    geo.circleBox = {(w - d) / 2.0f, circleTop, d, d};
    geo.centre = {w / 2.0f, circleTop + d / 2.0f};
    geo.valueBox = {0.0f, circleTop + d + b + valueOffset * s, w, valueH};
    geo.r = juce::jmax(0.0f, d / 2.0f - s / 2.0f);
    geo.bodyRadius = 0.79f * geo.r;
    geo.arcThickness = juce::jmax(2.0f * s, 0.062f * geo.r);
    return geo;
}

void Knob::paint(juce::Graphics& g)
{
    const auto& k = geometry();
    const float f = fade();
    const float ds = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float angle = kSweepStart + kSweep * (float)valueToProportionOfLength(getValue());

    drawShadowedText(g, label, k.captionBox, juce::Justification::centred,
                     fontMedium(labelSize * scale).withExtraKerningFactor(0.06f),
                     kLabel.withMultipliedAlpha(f), scale);
    paintScale(g, k, angle, f);
    if (knobImage.isValid())
        paintArtwork(g, k, angle, f, ds);
    else
        paintProceduralKnob(g, k, angle, f, ds);
    drawShadowedText(g, getTextFromValue(getValue()), k.valueBox, juce::Justification::centred,
                     fontMedium(valueSize * scale), kText.withMultipliedAlpha(f), scale);
}

void Knob::paintScale(juce::Graphics& g, const Geometry& k, float angle, float f)
{
    // From 2 to 17 steps each step gets its own mark; otherwise 11 or 9 marks are spread evenly. n
    // is at least 2, so the division by n - 1 below holds.
    const int n = steps < 2 ? 11 : (steps <= 17 ? steps : 9);
    g.setColour(accent.withAlpha(0.85f * f));
    for (int i = 0; i < n; ++i)
        strokeRadial(g, k.centre, kSweepStart + kSweep * (float)i / (float)(n - 1), 0.91f * k.r, k.r,
                     juce::jmax(1.5f * scale, 1.0f));

    const float arcRadius = 0.855f * k.r;
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x73));
    strokeArc(g, k.centre, arcRadius, kSweepStart, kSweepStart + kSweep, k.arcThickness);

    // origin is a proportion of the sweep: 0 lights the arc from the lower left, 0.5 from the top.
    const float originAngle = kSweepStart + kSweep * origin;
    if (std::abs(angle - originAngle) <= 0.001f)
        return;
    const float from = juce::jmin(angle, originAngle), to = juce::jmax(angle, originAngle);
    g.setColour(kLit.withAlpha(0.3f * f));
    strokeArc(g, k.centre, arcRadius, from, to, 2.2f * k.arcThickness);
    g.setColour(kLit.withMultipliedAlpha(f));
    strokeArc(g, k.centre, arcRadius, from, to, k.arcThickness);
}

void Knob::cacheBuilt()
{
    if (onCacheBuilt)
        onCacheBuilt();
}

void Knob::paintArtwork(juce::Graphics& g, const Geometry& k, float angle, float f, float ds)
{
    const float diameter = 2.0f * k.bodyRadius;
    const float key = cacheKey(diameter, ds);
    g.setOpacity(f);

    if (shadowImage.isValid())
    {
        const float unitsPerPixel = diameter / shadowBody;
        if (shadowCache.key != key)
        {
            shadowCache = {scaledArtwork(shadowImage, unitsPerPixel, ds), key};
            cacheBuilt();
        }
        // The shadow is placed, not turned: its own centre lands on the knob's centre at every
        // angle.
        const juce::Rectangle<float> area(
            k.centre.x - shadowCentre.x * unitsPerPixel, k.centre.y - shadowCentre.y * unitsPerPixel,
            (float)shadowImage.getWidth() * unitsPerPixel, (float)shadowImage.getHeight() * unitsPerPixel);
        g.drawImage(shadowCache.image, area);
    }

    const float unitsPerPixel = diameter / imageBody;
    if (knobCache.key != key)
    {
        knobCache = {scaledArtwork(knobImage, unitsPerPixel, ds), key};
        cacheBuilt();
    }
    // The cache is in physical pixels; map it back to artwork pixels before turning it about the pivot.
    const float toArtX = (float)knobImage.getWidth() / (float)knobCache.image.getWidth();
    const float toArtY = (float)knobImage.getHeight() / (float)knobCache.image.getHeight();
    // Read in order: cache pixels to artwork pixels, pivot to the origin, artwork to component
    // units, turn, move to the knob's centre. Turning before the pivot is at the origin would
    // swing the image off centre. At an angle equal to imageAngle the artwork is not turned.
    const auto transform = juce::AffineTransform::scale(toArtX, toArtY)
                               .translated(-imagePivot.x, -imagePivot.y)
                               .scaled(unitsPerPixel)
                               .rotated(angle - imageAngle)
                               .translated(k.centre.x, k.centre.y);
    g.drawImageTransformed(knobCache.image, transform, false);
    g.setOpacity(1.0f);
}

void Knob::paintProceduralKnob(juce::Graphics& g, const Geometry& k, float angle, float f, float ds)
{
    const float key = cacheKey(k.bodyRadius, ds);
    if (bodyCache.key != key)
    {
        // renderBody() reads geo directly, so geometry() must have run for the current size;
        // paint() sees to that.
        renderBody(ds);
        bodyCache.key = key;
        cacheBuilt();
    }
    // Must match the side used in renderBody(), or the cached body would be stretched against the
    // pointer.
    const float side = 2.0f * k.bodyRadius + 10.0f * scale;
    g.setOpacity(f);
    g.drawImage(bodyCache.image, juce::Rectangle<float>(side, side).withCentre(k.centre));
    g.setOpacity(1.0f);

    // The pointer is drawn live since it turns, first as a wider dark line that leaves an edge of
    // 0.8 units times scale on each side of the light one.
    const float w = juce::jmax(2.5f * scale, 0.085f * k.bodyRadius);
    g.setColour(juce::Colours::black.withAlpha(0.5f * f));
    strokeRadial(g, k.centre, angle, 0.12f * k.bodyRadius, 0.93f * k.bodyRadius, w + 1.6f * scale);
    g.setColour(juce::Colour(0xFFF6F6F4).withMultipliedAlpha(f));
    strokeRadial(g, k.centre, angle, 0.12f * k.bodyRadius, 0.93f * k.bodyRadius, w);
}

void Knob::renderBody(float ds)
{
    const float s = scale, radius = geo.bodyRadius;
    const float side = 2.0f * radius + 10.0f * s;
    const int pixels = juce::jmax(1, juce::roundToInt(ds * side));
    bodyCache.image = juce::Image(juce::Image::ARGB, pixels, pixels, true);
    juce::Graphics g(bodyCache.image);
    // Scaling by the rounded pixel count rather than ds makes the drawing fill the bitmap exactly:
    // a side of 60.3 at density 2 gives 121 pixels and a factor of about 2.007.
    g.addTransform(juce::AffineTransform::scale((float)pixels / side));

    const juce::Point<float> c{side / 2.0f, side / 2.0f};
    const auto circle = [c](float rad)
    { return juce::Rectangle<float>(2.0f * rad, 2.0f * rad).withCentre(c); };
    const auto vertical = [c](juce::Colour top, juce::Colour bottom, float rad)
    { return juce::ColourGradient(top, c.x, c.y - rad, bottom, c.x, c.y + rad, false); };

    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x8C));
    g.fillEllipse(circle(radius).translated(0.0f, 0.09f * radius));
    g.setGradientFill(vertical(juce::Colour(0xFF45484E), juce::Colour(0xFF09090A), radius));
    g.fillEllipse(circle(radius));

    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x73));
    for (int i = 0; i < 60; ++i)
        strokeRadial(g, c, (float)i * 2.0f * kPi / 60.0f, 0.86f * radius, radius - 0.6f * s,
                     juce::jmax(0.7f * s, 0.5f));

    const float cap = 0.8f * radius;
    g.setGradientFill(vertical(juce::Colour(0xFF34363B), juce::Colour(0xFF111214), cap));
    g.fillEllipse(circle(cap));

    for (float rho = 1.5f; rho < cap; rho += 1.6f)
    {
        // A fixed pattern gives uneven rings that look the same at each rebuild: radius 1.5 gives
        // 10 and a faint ring, 3.1 gives 21 and a bright one.
        const bool bright = (int)(7.0f * rho) % 3 == 0;
        g.setColour(juce::Colours::white.withAlpha((juce::uint8)(bright ? 9 : 3)));
        g.drawEllipse(circle(rho), 0.6f);
    }

    struct Reflection
    {
        float from, to;
        juce::uint8 alpha;
    };
    // Two pairs of wedges half a turn apart, -1.05 + pi being about 2.09. The narrow wedge lies
    // within the wide one, so the middle is brighter.
    for (const auto& r : {Reflection{-1.05f, -0.3f, 0x0F}, Reflection{-0.85f, -0.5f, 0x12},
                          Reflection{2.09f, 2.84f, 0x0F}, Reflection{2.29f, 2.64f, 0x12}})
    {
        juce::Path pie;
        pie.addPieSegment(circle(cap), r.from, r.to, 0.0f);
        g.setColour(juce::Colours::white.withAlpha(r.alpha));
        g.fillPath(pie);
    }

    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha((juce::uint8)0x59), c.x, c.y - cap,
                                           juce::Colours::white.withAlpha((juce::uint8)0), c.x, c.y, false));
    g.drawEllipse(circle(cap), juce::jmax(0.9f * s, 0.6f));
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0xCC));
    g.drawEllipse(circle(radius), juce::jmax(0.8f * s, 0.6f));
}
} // namespace teui
