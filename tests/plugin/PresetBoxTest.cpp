/*
 * Tests the preset box without a window: it hands mouse releases straight to the component and
 * judges the drawing by counting light pixels in a snapshot. The box is fixed at 442 by 31, and
 * the click positions and pixel areas in both tests depend on that size.
 */
#include "ui/PresetBox.h"
#include "EditorPixels.h"
#include "MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
struct Box
{
    Box() { box.setBounds(0, 0, 442, 31); }

    // At scale 1 a pixel in the image matches a component coordinate, so areas can be given in the
    // box's own units.
    juce::Image shot() { return box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f); }
    int lightPixels(juce::Rectangle<int> area)
    {
        return pixels::count(shot(), area, [](juce::Colour c) { return pixels::light(c, 0.7f); });
    }

    teui::PresetBox box;
};

juce::MouseEvent releaseAt(juce::Component& c, float x)
{
    const juce::Point<float> at(x, 15.0f);
    return mouseEventOn(c, at, at);
}
} // namespace

TEST(PresetBox, ReleaseOnAnArrowStepsAndOnTheNameAsksForTheMenu)
{
    Box b;
    std::vector<int> calls; // step directions, 0 for the menu
    b.box.onStep = [&calls](int d) { calls.push_back(d); };
    b.box.onMenu = [&calls] { calls.push_back(0); };
    for (float x : {2.0f, 30.0f, 31.5f, 221.0f, 410.5f, 412.0f, 440.0f, -3.0f, 450.0f})
        b.box.mouseUp(releaseAt(b.box, x));
    // Nine releases give seven calls: those at -3 and 450 fall outside the box and do nothing.
    EXPECT_EQ(calls, (std::vector<int>{-1, -1, 0, 0, 0, +1, +1}));
}

TEST(PresetBox, ShowsBothArrowsAndMarksAnEditedPreset)
{
    Box b;
    b.box.name = "Dub Spiral";
    const juce::Rectangle<int> left(0, 0, 30, 31), right(412, 0, 30, 31), text(31, 0, 380, 31);
    EXPECT_GT(b.lightPixels(left), 20);
    EXPECT_GT(b.lightPixels(right), 20);
    const int plain = b.lightPixels(text);
    EXPECT_GT(plain, 50);
    b.box.modified = true;
    EXPECT_GT(b.lightPixels(text), plain) << "the asterisk";
    const auto handler = b.box.createAccessibilityHandler();
    ASSERT_NE(handler->getValueInterface(), nullptr);
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "Dub Spiral *");
    EXPECT_EQ(handler->getTitle(), "Preset");
}
