#include "RidoZezeArt.h"
#include "resources/KnobArtwork.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Resource
{
    const char* name;
    const char* file;
    int width, height;
};

// The editor lays its panel out on these images: the panel is stretched over a 3:1 window and
// the logos are placed by their aspect ratios.
const Resource kResources[] = {
    {"panel_bg_jpg", "panel_bg.jpg", 2000, 667},   {"knob_big_png", "knob_big.png", 608, 608},
    {"knob_shadow_png", "knob_shadow.png", 0, 0},  {"logo_yellow_png", "logo_yellow.png", 727, 253},
    {"name_logo_png", "name_logo.png", 1080, 196},
};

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
    return juce::Rectangle<float>::leftTopRightBottom(static_cast<float>(left), static_cast<float>(top),
                                                      right + 1.0f, bottom + 1.0f);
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
            const float d =
                std::hypot(x + 0.5f - KnobArtwork::kImagePivotX, y + 0.5f - KnobArtwork::kImagePivotY);
            const int alpha = alphaAt(knob, x, y);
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
    ASSERT_GT(n, 100.0);
    const double dx = sx / n - KnobArtwork::kImagePivotX;
    const double dy = sy / n - KnobArtwork::kImagePivotY;
    EXPECT_LT(dy, -0.3 * KnobArtwork::kImageBody / 2.0);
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

    const auto disc = boxOver(shadow, (peak + 1) / 2);
    EXPECT_NEAR(disc.getWidth(), KnobArtwork::kShadowBody, 2.0f);
    EXPECT_NEAR(disc.getHeight(), KnobArtwork::kShadowBody, 2.0f);
    EXPECT_NEAR(disc.getCentreX() - KnobArtwork::kShadowDropX * KnobArtwork::kShadowBody,
                KnobArtwork::kShadowCentreX, 1.0f);
    EXPECT_NEAR(disc.getCentreY() - KnobArtwork::kShadowDropY * KnobArtwork::kShadowBody,
                KnobArtwork::kShadowCentreY, 1.0f);
}
