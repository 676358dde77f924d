/*
 * Checks the compiled-in artwork against the constants and the layout that rely on it. The first
 * tests compare the resource tables with kResources; the later ones decode images by resource name
 * and measure their pixels, so a constant is held against what the picture shows. The last test
 * opens a real editor and samples the panel under its controls. Each test that reads pixels first
 * asserts that the image decoded.
 */
#include "RidoZezeArt.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "resources/KnobArtwork.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
struct Resource
{
    const char* name;
    const char* file;
    // Zero stands for a size that is not checked, as for the shadow, whose constants are measured
    // from its pixels instead.
    int width, height;
};

// The editor lays its panel out on these images: the panel is stretched over a 3:1 window and
// the logos are placed by their aspect ratios.
const Resource kResources[] = {
    {"panel_bg_jpg", "panel_bg.jpg", 2000, 667},   {"knob_big_png", "knob_big.png", 608, 608},
    {"knob_shadow_png", "knob_shadow.png", 0, 0},  {"logo_yellow_png", "logo_yellow.png", 727, 253},
    {"name_logo_png", "name_logo.png", 1080, 196},
};

// Looks the resource up by its identifier and lets JUCE pick the decoder from the data. An unknown
// name or undecodable data gives an invalid image, so callers assert isValid() first.
juce::Image load(const char* name)
{
    int size = 0;
    const char* data = RidoZezeArt::getNamedResource(name, size);
    return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

int alphaAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha();
}

// The box around the pixels whose alpha reaches `threshold`, in pixel-edge coordinates.
juce::Rectangle<float> boxOver(const juce::Image& image, int threshold)
{
    // The limits start crossed over, so the first matching pixel sets all four. With no match the
    // box gets a negative size, which fails the callers' size checks.
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt(image, x, y) >= threshold)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The last pixel's far edge is one beyond its index: columns 3 to 5 give edges 3 and 6, width
    // 3 and centre 4.5.
    return juce::Rectangle<float>::leftTopRightBottom(static_cast<float>(left), static_cast<float>(top),
                                                      right + 1.0f, bottom + 1.0f);
}

// The panel's grey level at the canvas points of `area` that `keep` accepts, sampled every half
// unit of the 1200 x 400 canvas the editor stretches the panel over.
std::vector<float> levels(const juce::Image& panel, juce::Rectangle<float> area,
                          const std::function<bool(juce::Point<float>)>& keep = {})
{
    // Canvas units to image pixels; with a 2000 x 667 panel, the point (30.5, 10) reads pixel (50,
    // 16). The area has to lie on the panel, as points off the image read as black.
    const float sx = panel.getWidth() / 1200.0f, sy = panel.getHeight() / 400.0f;
    std::vector<float> out;
    for (float y = area.getY(); y < area.getBottom(); y += 0.5f)
        for (float x = area.getX(); x < area.getRight(); x += 0.5f)
            if (!keep || keep({x, y}))
            {
                const auto c = panel.getPixelAt(static_cast<int>(x * sx), static_cast<int>(y * sy));
                out.push_back((c.getRed() + c.getGreen() + c.getBlue()) / 3.0f);
            }
    return out;
}

// The share of the area printed as the dark inside of a cut-out; the face around is far lighter.
double darkShare(const juce::Image& panel, juce::Rectangle<float> area)
{
    const auto v = levels(panel, area);
    // An empty area gives 0 and so fails the callers' greater-than checks. A 20 x 10 area yields
    // 800 samples, and a share above 0.98 then needs at least 785 dark ones.
    return v.empty()
               ? 0.0
               : std::count_if(v.begin(), v.end(), [](float l) { return l < 18.0f; }) / double(v.size());
}

// The mean level over the ring from `from` to `to` around `centre`, within the quarter of it
// that faces the direction `quarter` × 90 degrees clockwise from 12 o'clock.
float meanLevel(const juce::Image& panel, juce::Point<float> centre, float from, float to, int quarter)
{
    const auto v =
        levels(panel, juce::Rectangle<float>(2 * to, 2 * to).withCentre(centre),
               [&](juce::Point<float> q)
               {
                   const float d = q.getDistanceFrom(centre);
                   const float angle = centre.getAngleToPoint(q);
                   // Wraps the difference into -pi..pi so that a quarter can straddle the jump in
                   // the angle. Straight left comes back as -90 degrees; for quarter 3 that is -90
                   // - 270 = -360, which wraps to 0, the middle of the quarter.
                   const float off = std::remainder(angle - quarter * juce::MathConstants<float>::halfPi,
                                                    juce::MathConstants<float>::twoPi);
                   return d >= from && d < to && std::abs(off) < juce::MathConstants<float>::pi / 4;
               });
    float sum = 0;
    for (float l : v)
        sum += l;
    return v.empty() ? 0.0f : sum / static_cast<float>(v.size());
}
} // namespace

TEST(Artwork, theFiveImagesAreCompiledInUnderTheirNamesInTableOrder)
{
    ASSERT_EQ(RidoZezeArt::namedResourceListSize, 5);
    for (int i = 0; i < 5; ++i)
    {
        const auto& r = kResources[i];
        EXPECT_STREQ(RidoZezeArt::namedResourceList[i], r.name);
        EXPECT_STREQ(RidoZezeArt::originalFilenames[i], r.file);
        EXPECT_STREQ(RidoZezeArt::getNamedResourceOriginalFilename(r.name), r.file);
        int size = 0;
        EXPECT_NE(RidoZezeArt::getNamedResource(r.name, size), nullptr) << r.name;
        EXPECT_GT(size, 0) << r.name;
    }
}

TEST(Artwork, fileNamesAndEmptyNamesFindNothing)
{
    // A non-zero start shows that a failed lookup itself writes 0 to size.
    int size = 123;
    EXPECT_EQ(RidoZezeArt::getNamedResource("knob_big.png", size), nullptr);
    EXPECT_EQ(size, 0);
    size = 123;
    EXPECT_EQ(RidoZezeArt::getNamedResource("", size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(RidoZezeArt::getNamedResourceOriginalFilename("panel_bg.jpg"), nullptr);
}

TEST(Artwork, imagesDecodeAtTheSizesTheLayoutWasDrawnFor)
{
    for (const auto& r : kResources)
    {
        const auto image = load(r.name);
        ASSERT_TRUE(image.isValid()) << r.name;
        if (r.width > 0)
        {
            EXPECT_EQ(image.getWidth(), r.width) << r.name;
            EXPECT_EQ(image.getHeight(), r.height) << r.name;
        }
        const bool png = juce::String(r.file).endsWith(".png");
        EXPECT_EQ(image.hasAlphaChannel(), png) << r.name;
    }
}

TEST(Artwork, knobIsTransparentOutsideItsBodyAndOpaqueWithin)
{
    const auto knob = load("knob_big_png");
    ASSERT_TRUE(knob.isValid());
    const float radius = KnobArtwork::kImageBody / 2.0f;
    int strayOutside = 0, holesInside = 0;
    for (int y = 0; y < knob.getHeight(); ++y)
        for (int x = 0; x < knob.getWidth(); ++x)
        {
            // Half a pixel is added because distances are taken from pixel centres, while the
            // pivot is in pixel-edge coordinates like those of boxOver().
            const float d =
                std::hypot(x + 0.5f - KnobArtwork::kImagePivotX, y + 0.5f - KnobArtwork::kImagePivotY);
            const int alpha = alphaAt(knob, x, y);
            // Each condition adds 0 or 1. Pixels within 1.5 of the nominal edge are left out of
            // both counts, since the smoothed rim may have any alpha there.
            strayOutside += d > radius + 1.5f && alpha != 0;
            holesInside += d < radius - 1.5f && alpha != 255;
        }
    EXPECT_EQ(strayOutside, 0);
    EXPECT_EQ(holesInside, 0);
}

TEST(Artwork, knobConstantsMatchTheBodySeenInTheImage)
{
    const auto knob = load("knob_big_png");
    ASSERT_TRUE(knob.isValid());
    const auto body = boxOver(knob, 128);
    EXPECT_NEAR(body.getWidth(), KnobArtwork::kImageBody, 1.5f);
    EXPECT_NEAR(body.getHeight(), KnobArtwork::kImageBody, 1.5f);
    EXPECT_NEAR(body.getCentreX(), KnobArtwork::kImagePivotX, 0.75f);
    EXPECT_NEAR(body.getCentreY(), KnobArtwork::kImagePivotY, 0.75f);
}

TEST(Artwork, knobPointerStandsAtTwelveOClock)
{
    const auto knob = load("knob_big_png");
    ASSERT_TRUE(knob.isValid());
    // The pointer is the only near-white part of the knob.
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < knob.getHeight(); ++y)
        for (int x = 0; x < knob.getWidth(); ++x)
        {
            const auto c = knob.getPixelAt(x, y);
            if (c.getAlpha() == 255 && c.getPerceivedBrightness() > 0.8f)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    // Guards the divisions by n and keeps a few stray bright pixels from passing as a pointer.
    ASSERT_GT(n, 100.0);
    const double dx = sx / n - KnobArtwork::kImagePivotX;
    const double dy = sy / n - KnobArtwork::kImagePivotY;
    // y grows downwards, so a negative dy is above the pivot. For a body of 500 the centroid has
    // to sit more than 75 pixels up.
    EXPECT_LT(dy, -0.3 * KnobArtwork::kImageBody / 2.0);
    // Swapping the usual arguments measures the angle clockwise from 12 o'clock: dx 1 and dy -100
    // give 0.01.
    EXPECT_NEAR(std::atan2(dx, -dy), KnobArtwork::kImageAngle, 0.02);
}

TEST(Artwork, shadowConstantsMatchTheHalfDarkDiscAndFadeOutBeforeTheEdges)
{
    const auto shadow = load("knob_shadow_png");
    ASSERT_TRUE(shadow.isValid());
    int peak = 0, edge = 0;
    for (int y = 0; y < shadow.getHeight(); ++y)
        for (int x = 0; x < shadow.getWidth(); ++x)
        {
            peak = std::max(peak, alphaAt(shadow, x, y));
            if (x == 0 || y == 0 || x == shadow.getWidth() - 1 || y == shadow.getHeight() - 1)
                edge = std::max(edge, alphaAt(shadow, x, y));
        }
    EXPECT_GT(peak, 128);
    EXPECT_LE(edge, 3) << "the shadow would end in a visible seam";

    // Half the peak, rounded up, outlines the blurred disc at its half-dark level; a peak of 201
    // gives 101.
    const auto disc = boxOver(shadow, (peak + 1) / 2);
    EXPECT_NEAR(disc.getWidth(), KnobArtwork::kShadowBody, 2.0f);
    EXPECT_NEAR(disc.getHeight(), KnobArtwork::kShadowBody, 2.0f);
    // The drop is a fraction of the body size. With the disc centred at 310, a drop of 0.02 and a
    // body of 500, the undropped centre would be 310 - 10 = 300.
    EXPECT_NEAR(disc.getCentreX() - KnobArtwork::kShadowDropX * KnobArtwork::kShadowBody,
                KnobArtwork::kShadowCentreX, 1.0f);
    EXPECT_NEAR(disc.getCentreY() - KnobArtwork::kShadowDropY * KnobArtwork::kShadowBody,
                KnobArtwork::kShadowCentreY, 1.0f);
}

TEST(Artwork, everyControlOfTheEditorSitsOnItsPrintedPlace)
{
    const auto panel = load("panel_bg_jpg");
    ASSERT_TRUE(panel.isValid());
    // Declared before the editor, so the editor is destroyed first and never outlives its
    // processor.
    RidoZezeProcessor p;
    std::unique_ptr<RidoZezeEditor> e(static_cast<RidoZezeEditor*>(p.createEditor()));
    // One editor unit now equals one canvas unit, so control bounds can go to levels() unscaled.
    e->setSize(1200, 400);
    auto place = [&e](juce::Component& c) { return e->getLocalArea(&c, c.getLocalBounds()).toFloat(); };

    // A button's cut-out reaches 2 units beyond it on every side.
    for (auto& b : e->buttons)
        EXPECT_GT(darkShare(panel, place(b).expanded(1.0f)), 0.98) << b.getButtonText();
    for (auto* m : {&e->inputMeter, &e->outputMeter})
    {
        // The bar and its caption; the CLIP lamp right of the bar has a light bezel.
        const auto bar = place(*m).withWidth(74.0f + 211.0f).reduced(2.5f);
        EXPECT_GT(darkShare(panel, bar), 0.99) << m->label;
    }
    for (auto& f : e->faders)
        EXPECT_GT(darkShare(panel, place(f).reduced(10.0f, 0.0f).withSizeKeepingCentre(100.0f, 8.0f)), 0.99);
    EXPECT_GT(darkShare(panel, place(e->mixLock).withSizeKeepingCentre(14.0f, 14.0f)), 0.99);
    // The display windows' lower halves: their upper halves carry the glass's reflection.
    for (const auto& window : {e->modeFieldBounds().toFloat(), place(e->presetBox)})
    {
        const auto inside = window.reduced(2.5f);
        EXPECT_GT(darkShare(panel, inside.withTrimmedTop(inside.getHeight() / 2.0f)), 0.99);
    }

    // Each dial's scale lies on a dish printed a little darker than the face beyond it, all round.
    for (auto& k : e->knobs)
    {
        const auto& geo = k.geometry();
        const auto centre = place(k).getTopLeft() + geo.centre;
        // Tested by quarters because one mean over the full ring could hide a dial that sits off
        // centre. The strip from r + 2 to r + 4.5 is left out of both rings; a dish mean of 40
        // needs a face above 43.
        for (int quarter = 0; quarter < 4; ++quarter)
            EXPECT_LT(meanLevel(panel, centre, geo.r, geo.r + 2.0f, quarter) + 3.0f,
                      meanLevel(panel, centre, geo.r + 4.5f, geo.r + 7.0f, quarter))
                << k.label << ", quarter " << quarter;
    }
}
