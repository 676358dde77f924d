/*
 * Paints the panel's background in two stages. The face is computed pixel by pixel straight into
 * the image; then a Graphics scaled to canvas units draws the fittings over it, from the header's
 * groove to the lock's caption. The tables of boxes at the top drive the second stage, so moving a
 * control means changing its entry here to match the editor. Relief comes from one light above:
 * sunken parts are dark along the top and light along the bottom. Drawing order matters, since
 * later shapes cover earlier ones.
 */
#include "tools/artwork/Artwork.h"

#include <array>

namespace art
{
namespace
{
// The editor lays its controls out on a 1200 x 400 canvas and stretches this image over it;
// everything below is drawn in canvas units.
constexpr int kWidth = 2000, kHeight = 667;
// About 1.667 and 1.6675 pixels per canvas unit: the two differ slightly because 667 is a rounded
// height, too little to make circles look oval.
constexpr float kScaleX = kWidth / 1200.0f, kScaleY = kHeight / 400.0f;
constexpr float kHeaderBottom = 43.8f;

using Box = juce::Rectangle<float>;

// The editor's 18 buttons in its order; undo and redo sit side by side in one cut-out.
const std::array<Box, 18> kButtons{{
    {52.2f, 49.1754f, 174.0f, 26.3868f},
    {247.2f, 49.1754f, 144.6f, 26.3868f},
    {414.0f, 49.1754f, 174.0f, 26.3868f},
    {612.0f, 49.1754f, 175.8f, 26.3868f},
    {811.8f, 49.1754f, 175.2f, 26.3868f},
    {1008.6f, 49.1754f, 150.6f, 26.3868f},
    {52.2f, 85.7571f, 139.2f, 26.3868f},
    {211.8f, 85.7571f, 130.2f, 26.3868f},
    {364.2f, 85.7571f, 129.0f, 26.3868f},
    {515.4f, 85.7571f, 142.2f, 26.3868f},
    {679.2f, 85.7571f, 130.8f, 26.3868f},
    {1096.8f, 328.6357f, 58.8f, 29.3853f},
    {918.6f, 11.3943f, 42.0f, 27.5862f},
    {978.0f, 11.3943f, 43.8f, 27.5862f},
    {1047.6f, 11.3943f, 46.8f, 27.5862f},
    {1112.4f, 11.3943f, 22.8f, 27.5862f},
    {1135.8f, 11.3943f, 22.8f, 27.5862f},
    {840.0f, 11.3943f, 61.8f, 27.5862f},
}};
constexpr int kUndo = 15, kRedo = 16;

const Box kPresetBox{379.2f, 9.5952f, 441.6f, 31.1844f};
const Box kModeField{841.2f, 85.7571f, 317.4f, 26.3868f};
// The input meter comes first and lies above the output meter; meterBridge() relies on that order
// for its height and for the scale between them.
const std::array<Box, 2> kMeters{
    {{51.6f, 325.0375f, 354.0f, 20.9895f}, {51.6f, 356.2219f, 360.0f, 21.5892f}}};
// Widths along a meter's row, from its left edge: the label, the bar, then the gap before the clip
// lamp. The bars start at 51.6 + 74 = 125.6.
constexpr float kMeterLabel = 74.0f, kMeterBar = 211.0f, kMeterClipGap = 18.4f;
// Only the centre of this box is used; the printed ring has its own size.
const Box kLock{795.8f, 320.4333f, 26.0f, 26.0f};
constexpr std::array<float, 2> kFaderCentres{480.0f, 667.2f};
constexpr float kFaderY = 282.0f, kFaderHeight = 28.0f;

// A knob's box and the gaps its widget leaves around the dial: the dial's centre and radius
// follow from them exactly as the widget computes them.
struct Knob
{
    Box box;
    // Negative gaps let the dial reach into the label's and value's strips, as the strips are
    // taller than their text needs.
    float gapAbove, gapBelow;
};
const std::array<Knob, 14> kKnobs{{
    {{67.2f, 134, 132, 132}, -1, -7},
    {{250.2f, 134, 132, 132}, -1, -7},
    {{431.4f, 134, 132, 132}, -1, -7},
    {{602.4f, 134, 132, 132}, -1, -7},
    {{781, 141, 112, 106}, -3, -6},
    {{911.2f, 141, 112, 106}, -3, -6},
    {{1045, 141, 112, 106}, -3, -6},
    {{841.6f, 228, 112, 87}, -4, -11},
    {{982, 228, 112, 87}, -4, -11},
    {{469.8f, 315, 90, 78}, -5, -12},
    {{592.2f, 315, 90, 78}, -5, -12},
    {{711, 315, 90, 78}, -5, -12},
    {{835.8f, 315, 90, 78}, -5, -12},
    {{951, 315, 90, 78}, -5, -12},
}};

struct Dial
{
    juce::Point<float> centre;
    float radius;
};

// Stacks label, dial and value, centres the stack in the box and gives the dial what height is
// left, up to the box's width. For the first knob d = 132 - 18 - 22 + 1 + 7 = 100 and the stack
// fills the box, so top is 0. The dial starts 17 down, which puts its centre at (133.2, 201) with
// radius 49.5.
Dial dialOf(const Knob& k)
{
    const float labelH = 18.0f, valueH = 22.0f;
    const float d = std::min(k.box.getHeight() - labelH - valueH - k.gapAbove - k.gapBelow, k.box.getWidth());
    const float top = (k.box.getHeight() - (valueH + k.gapBelow + labelH + k.gapAbove + d)) / 2.0f;
    const float t = top + labelH + k.gapAbove;
    return {{k.box.getCentreX(), k.box.getY() + t + d / 2.0f}, d / 2.0f - 0.5f};
}

// The panel's greys lean slightly blue, like the editor's ground.
juce::Colour grey(float level)
{
    // toByte() clamps, so noise may push a level out of range without wrapping. Level 100 gives
    // 96, 100, 111.
    return juce::Colour(toByte(level * 0.96f), toByte(level), toByte(level * 1.1f + 1.0f));
}

// The face: a fine-grained powder coat, a touch lighter at the top where the light falls, with
// a brushed band behind the header.
void paintFace(juce::Image& image)
{
    // Works in image pixels, not canvas units, and has to set each pixel because paintPanel()
    // creates the image uncleared.
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const int headerBottom = juce::roundToInt(kHeaderBottom * kScaleY);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float u = fx / kWidth * 2.0f - 1.0f, v = fy / kHeight;
            // Each noise layer has its own seed; sharing one would make their patterns line up.
            // Dividing the coordinates by a larger number gives broader blotches: 1.7 pixels for
            // the grain, 60 for the mottle.
            const float grain = 2.0f * white(x, y, 1) + 1.4f * smoothNoise(fx / 1.7f, fy / 1.7f, 2);
            const float mottle =
                1.3f * smoothNoise(fx / 60.0f, fy / 60.0f, 3) + 0.7f * smoothNoise(fx / 13.0f, fy / 13.0f, 4);
            float level;
            // The brushed look comes from stretching: the noise changes over 240 or 30 pixels
            // across but within a single row down, which leaves horizontal streaks.
            if (y < headerBottom)
                level = 22.0f + 2.2f * smoothNoise(fx / 240.0f, fy / 0.8f, 5) +
                        0.9f * smoothNoise(fx / 30.0f, fy / 0.6f, 6) + 1.2f * white(x, y, 7);
            else
                level = 31.0f - 6.0f * v + grain + mottle;
            // Darkens the left and right ends. The fourth power keeps the middle flat: 5 levels at
            // the edge but only about 0.3 halfway out.
            level -= 5.0f * u * u * u * u;
            pixels.setPixelColour(x, y, grey(level));
        }
}

// A cut-out: dark inside, its upper edge in shadow and its lower lip catching the light.
void recess(juce::Graphics& g, Box r, float corner, float depth = 1.0f)
{
    // Drawn one unit larger and then covered by the dark inside, so only a thin ring of it stays
    // visible. depth weakens the ring and the inner shadow but not the dark fill.
    const auto lip = r.expanded(1.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.45f * depth), 0, lip.getY(),
                                           juce::Colours::white.withAlpha(0.09f * depth), 0, lip.getBottom(),
                                           false));
    g.fillRoundedRectangle(lip, corner + 1.0f);
    g.setGradientFill(juce::ColourGradient(grey(9.0f), 0, r.getY(), grey(14.0f), 0, r.getBottom(), false));
    g.fillRoundedRectangle(r, corner);

    juce::Path inside;
    inside.addRoundedRectangle(r, corner);
    juce::Graphics::ScopedSaveState state(g);
    // Keeps the square-cornered shadow strip within the rounded corners. The saved state lifts the
    // clip on return; without it later drawing would be cut to this shape.
    g.reduceClipRegion(inside, {});
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.6f * depth), 0, r.getY(),
                                           juce::Colours::transparentBlack, 0, r.getY() + 4.0f, false));
    g.fillRect(r.withHeight(4.0f));
}

// A display window: a recess behind smoked glass.
void window(juce::Graphics& g, Box r)
{
    recess(g, r, 4.0f);
    juce::Path glass;
    glass.addRoundedRectangle(r.reduced(1.0f), 3.0f);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(glass, {});
    // A faint sheen over the upper half that fades to nothing at mid-height, so its lower edge
    // does not show.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.045f), 0, r.getY(),
                                           juce::Colours::white.withAlpha(0.0f), 0, r.getCentreY(), false));
    g.fillRect(r.withHeight(r.getHeight() * 0.5f));
}

void divider(juce::Graphics& g, float x, float top, float bottom)
{
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRect(Box(x - 0.5f, top, 1.0f, bottom - top));
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRect(Box(x + 0.5f, top, 0.7f, bottom - top));
}

// The dark line ends at y + 0.5, exactly where the light one begins, so the pair reads as one
// engraved stroke.
void rule(juce::Graphics& g, float x0, float x1, float y)
{
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRect(Box(x0, y - 0.4f, x1 - x0, 0.9f));
    g.setColour(kLabel.withAlpha(0.16f));
    g.fillRect(Box(x0, y + 0.5f, x1 - x0, 0.6f));
}

void screw(juce::Graphics& g, juce::Point<float> c)
{
    const float r = 6.0f;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(Box(2 * r + 1.6f, 2 * r + 1.6f).withCentre(c.translated(0, 0.9f)));
    // A radial gradient whose bright centre sits up and to the left. The second point sets its
    // radius, about 1.84 r, which is more than the 1.72 r to the farthest point of the rim.
    juce::ColourGradient dome(grey(118.0f), c.x - 0.4f * r, c.y - 0.6f * r, grey(34.0f), c.x + 0.5f * r,
                              c.y + r, true);
    g.setGradientFill(dome);
    g.fillEllipse(Box(2 * r, 2 * r).withCentre(c));
    juce::Path hex;
    hex.addPolygon(c, 6, 0.42f * r, 0.0f);
    g.setColour(grey(10.0f));
    g.fillPath(hex);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    // Shifted down a little so that light shows along the socket's lower edges.
    g.strokePath(hex, juce::PathStrokeType(0.3f), juce::AffineTransform::translation(0, 0.35f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(Box(2 * r, 2 * r).withCentre(c), 0.5f);
}

// A shallow dish around each dial, so the knob and its printed scale read as one part.
void dialSeat(juce::Graphics& g, const Dial& d)
{
    // Reaches 2.5 units past the dial: 52 for a dial of radius 49.5.
    const float r = d.radius + 2.5f;
    const auto disc = Box(2 * r, 2 * r).withCentre(d.centre);
    juce::ColourGradient seat(juce::Colours::black.withAlpha(0.0f), d.centre.x, d.centre.y,
                              juce::Colours::black.withAlpha(0.32f), d.centre.x, d.centre.y + r, true);
    // Holds the shade to 12% at three quarters of the way out, so most of the darkening falls near
    // the rim and the seat looks dished.
    seat.addColour(0.75, juce::Colours::black.withAlpha(0.12f));
    g.setGradientFill(seat);
    g.fillEllipse(disc);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.35f), 0, disc.getY(),
                                           juce::Colours::white.withAlpha(0.08f), 0, disc.getBottom(),
                                           false));
    g.drawEllipse(disc, 0.8f);
}

// The meter bridge: both meters in one cut-out, with their dB scale printed between the bars.
void meterBridge(juce::Graphics& g, const Fonts& fonts)
{
    const auto& in = kMeters[0];
    const auto& out = kMeters[1];
    // The width follows the output meter, the wider of the two, with 7 units to spare at each side
    // and 5 above and below.
    recess(
        g,
        Box(in.getX() - 7.0f, in.getY() - 5.0f, out.getWidth() + 14.0f, out.getBottom() - in.getY() + 10.0f),
        6.0f);

    // Segment i of 24 (2 dB each, -48 to 0 dB) starts at x0 + i * pitch.
    const float x0 = in.getX() + kMeterLabel;
    // 24 segments have 23 gaps of 2 between them, hence 46: (211 - 46) / 24 = 6.875, and a pitch
    // of 8.875.
    const float segment = (kMeterBar - 46.0f) / 24.0f;
    const float pitch = segment + 2.0f;
    const float top = in.getCentreY() + 9.0f, bottom = out.getCentreY() - 9.0f;
    const auto font = Fonts::make(fonts.condensedBold, 8.4f, 0.02f);
    // Values must be even and from -48 to 0, as one segment covers 2 dB and a mark has to fall on
    // a segment's edge.
    for (int db : {-48, -36, -24, -18, -12, -6, 0})
    {
        // Between two segments, or at the bar's end for the scale's ends.
        const int edge = (db + 48) / 2;
        // Inner marks step back 1 unit to the middle of the gap. For -12 dB edge is 18 and x =
        // 125.6 + 18 * 8.875 - 1 = 284.35; for 0 dB x is 336.6, the bar's right end.
        const float x = edge == 0 ? x0 : edge == 24 ? x0 + 23 * pitch + segment : x0 + edge * pitch - 1.0f;
        g.setColour(kLabel.withAlpha(0.5f));
        g.fillRect(Box(x - 0.35f, top, 0.7f, 1.6f));
        g.fillRect(Box(x - 0.35f, bottom - 1.6f, 0.7f, 1.6f));
        g.setColour(kLabel.withAlpha(0.72f));
        g.setFont(font);
        // Printed without the minus sign. The box is centred on the tick, so the number stays
        // under it whatever its width.
        g.drawText(juce::String(std::abs(db)), Box(x - 10.0f, top + 1.2f, 20.0f, bottom - top - 2.4f),
                   juce::Justification::centred, false);
    }

    // The CLIP lamp's bezel, centred in the lamp box right of the output bar.
    const float lampX = out.getX() + kMeterLabel + kMeterBar + kMeterClipGap + 8.0f;
    // Here lampX is 51.6 + 74 + 211 + 18.4 + 8 = 363, which keeps the lamp inside the bridge's
    // cut-out.
    const auto lamp = Box(19.0f, 19.0f).withCentre({lampX, out.getCentreY()});
    g.setGradientFill(
        juce::ColourGradient(grey(20.0f), 0, lamp.getY(), grey(70.0f), 0, lamp.getBottom(), false));
    g.fillEllipse(lamp);
    g.setColour(grey(8.0f));
    // Covers all but a 1.6 unit ring of the gradient, and that ring is the bezel.
    g.fillEllipse(lamp.reduced(1.6f));
}

void legend(juce::Graphics& g, const Fonts& fonts)
{
    const auto font = Fonts::make(fonts.condensedBold, 9.2f, 0.04f);
    g.setFont(font);
    // Two lines of 13 units each; the area ends at 374, just short of the preset box at 379.2.
    const Box area(258.0f, 12.5f, 116.0f, 26.0f);
    g.setColour(kAmber.withAlpha(0.85f));
    g.drawText("THREE-HEAD TAPE ECHO", area.withHeight(13.0f), juce::Justification::centredLeft, false);
    g.setColour(kLabel.withAlpha(0.6f));
    g.drawText("WITH SPRING REVERB", area.withTrimmedTop(13.0f), juce::Justification::centredLeft, false);
}
} // namespace

juce::Image paintPanel(const Fonts& fonts)
{
    juce::Image image(juce::Image::RGB, kWidth, kHeight, false);
    paintFace(image);

    juce::Graphics g(image);
    // Set only after paintFace(), which has let go of the pixels by now. From here on coordinates
    // are in canvas units.
    g.addTransform(juce::AffineTransform::scale(kScaleX, kScaleY));

    // The header's lower edge: a groove, shadow above and light below.
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.fillRect(Box(0.0f, kHeaderBottom - 0.6f, 1200.0f, 1.0f));
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(Box(0.0f, kHeaderBottom + 0.4f, 1200.0f, 0.8f));

    // The panel's outer bevel.
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.fillRect(Box(0.0f, 0.0f, 1200.0f, 0.8f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRect(Box(0.0f, 399.0f, 1200.0f, 1.0f));
    g.drawRect(Box(0.0f, 0.0f, 1200.0f, 400.0f), 0.8f);

    for (auto c : {juce::Point<float>{22.0f, 22.5f}, {1178.0f, 22.5f}, {22.0f, 378.0f}, {1178.0f, 378.0f}})
        screw(g, c);

    window(g, kPresetBox);
    // Nearly the box's height, which makes the arrow field at each end almost square: the dividers
    // stand at about 409.4 and 790.6.
    const float arrow = kPresetBox.getHeight() - 1.0f;
    divider(g, kPresetBox.getX() + arrow, kPresetBox.getY() + 4.0f, kPresetBox.getBottom() - 4.0f);
    divider(g, kPresetBox.getRight() - arrow, kPresetBox.getY() + 4.0f, kPresetBox.getBottom() - 4.0f);
    window(g, kModeField);

    for (size_t i = 0; i < kButtons.size(); ++i)
    {
        // The redo button is covered by the union made at undo's turn; drawing it again would cut
        // a second edge through the shared recess.
        if (static_cast<int>(i) == kRedo)
            continue;
        auto r = kButtons[i];
        if (static_cast<int>(i) == kUndo)
            r = r.getUnion(kButtons[kRedo]);
        recess(g, r.expanded(2.0f), 6.5f);
    }

    legend(g, fonts);

    // Section headings are printed live by the editor; their rules run on from them.
    const float headingY = 123.5382f + 16.7916f / 2.0f;
    rule(g, 104.0f, 748.0f, headingY);
    rule(g, 836.0f, 1158.0f, headingY);
    divider(g, 764.0f, 126.0f, 310.0f);

    for (const auto& k : kKnobs)
        dialSeat(g, dialOf(k));

    // A corner radius of half the slot's height gives it round ends. The slot is centred on the
    // fader's height, from y = 289.5 to 302.5.
    for (float cx : kFaderCentres)
        recess(g, Box(cx - 60.0f, kFaderY + kFaderHeight / 2.0f - 6.5f, 120.0f, 13.0f), 6.5f, 0.8f);

    meterBridge(g, fonts);

    const auto lock = Box(24.0f, 24.0f).withCentre(kLock.getCentre());
    // The corner radius is half the side, so this recess is a circle.
    recess(g, lock, 12.0f, 0.8f);
    g.setFont(Fonts::make(fonts.condensedBold, 7.4f, 0.12f));
    g.setColour(kLabel.withAlpha(0.55f));
    g.drawText("LOCK", Box(lock.getX() - 6.0f, lock.getBottom() + 1.5f, lock.getWidth() + 12.0f, 8.0f),
               juce::Justification::centred, false);
    return image;
}
} // namespace art
