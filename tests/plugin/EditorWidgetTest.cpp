/*
 * Checks widgets without opening a window: most tests set public fields and a size, draw the
 * widget into an image through shot() and count pixels of a given colour. An image doesn't follow
 * its widget, so a new one is taken after a change. Geometry, meter segments and fading are asked
 * for directly. The last test builds the whole editor on a processor and reads titles and value
 * texts from accessibility handlers.
 */
#include "EditorPixels.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "ui/Fade.h"
#include "ui/Knob.h"
#include "ui/Lock.h"
#include "ui/Meter.h"
#include "ui/Palette.h"
#include "ui/Pill.h"

#include <gtest/gtest.h>

namespace
{
juce::Image shot(juce::Component& c)
{
    // The scale of 1 makes one image pixel of one component unit, so component coordinates serve
    // as pixel positions. The bounds must not be empty, so setSize() comes first.
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

std::unique_ptr<juce::AccessibilityHandler> accessibility(juce::Component& c)
{
    // Gives the caller a new handler of its own. JUCE's getAccessibilityHandler() returns null for
    // a component without a native window, as is the case here.
    return c.createAccessibilityHandler();
}

juce::String valueText(juce::Component& c)
{
    // The handler must stay in a local, because it owns the value interface. A control without
    // that interface yields an empty string, which the panel test counts as a failure.
    const auto handler = accessibility(c);
    auto* value = handler->getValueInterface();
    return value != nullptr ? value->getCurrentValueAsString() : juce::String();
}
} // namespace

TEST(KnobGeometry, RateKnobBoxesAtScaleOne)
{
    teui::Knob k;
    k.gapAbove = -1.0f;
    k.gapBelow = -7.0f;
    k.setSize(132, 132);
    const auto& g = k.geometry();
    // The arithmetic is exact in binary floating point except 0.79 and 0.062; 1e-4 covers their rounding.
    EXPECT_EQ(g.captionBox, juce::Rectangle<float>(0.0f, 0.0f, 132.0f, 18.0f));
    // The caption ends at 18 and gapAbove of -1 pulls the circle up to 17. The value box starts at
    // 132 - 22 = 110 and gapBelow of -7 lets the circle run to 117. That leaves a diameter of 100,
    // centred at x = (132 - 100) / 2 = 16.
    EXPECT_EQ(g.circleBox, juce::Rectangle<float>(16.0f, 17.0f, 100.0f, 100.0f));
    EXPECT_EQ(g.valueBox, juce::Rectangle<float>(0.0f, 110.0f, 132.0f, 22.0f));
    EXPECT_EQ(g.centre, juce::Point<float>(66.0f, 67.0f));
    EXPECT_FLOAT_EQ(g.r, 49.5f);
    EXPECT_NEAR(g.bodyRadius, 39.105f, 1e-4);
    EXPECT_NEAR(g.arcThickness, 3.069f, 1e-4);

    k.scale = 2.0f; // same size, new scale: the geometry follows
    // No resize happens in between, so geometry() can't depend on resized() alone to stay current.
    EXPECT_FLOAT_EQ(k.geometry().arcThickness, 4.0f);
}

TEST(KnobPainting, ValueArcRunsFromTheOriginToTheValue)
{
    // An arc is expected where value and origin differ, on either side: origin 0.5 has one for 0.9
    // and for 0.1, but none for 0.5.
    struct Case
    {
        float origin;
        double value;
        bool arc;
    };
    for (const auto& c :
         {Case{0.0f, 0.0, false}, Case{0.0f, 1.0, true}, Case{0.0f, 0.3, true}, Case{0.5f, 0.5, false},
          Case{0.5f, 0.9, true}, Case{0.5f, 0.1, true}, Case{1.0f, 1.0, false}, Case{1.0f, 0.6, true}})
    {
        teui::Knob k;
        k.setRange(0.0, 1.0);
        k.setSize(132, 132);
        k.origin = c.origin;
        k.setValue(c.value);
        EXPECT_EQ(pixels::count(shot(k), k.getLocalBounds(), pixels::orange) > 30, c.arc)
            << "origin " << c.origin << ", value " << c.value;
    }
}

TEST(KnobPainting, ArcCoversOnlyTheSideOfTheValue)
{
    teui::Knob k;
    k.setRange(0.0, 1.0);
    k.setSize(132, 132);
    k.origin = 0.5f;
    // The centre is at x = 66. The left part takes columns 0 to 61 and the right part 70 to 131,
    // 62 columns each.
    const auto half = [&k](bool left)
    {
        const auto area = k.getLocalBounds();
        // A strip around 12 o'clock is left out: the arc's round cap reaches a little past it.
        return pixels::count(shot(k), left ? area.withWidth(62) : area.withTrimmedLeft(70), pixels::orange);
    };
    k.setValue(1.0); // BASS at 10: from 12 o'clock to 4:30
    EXPECT_EQ(half(true), 0);
    EXPECT_GT(half(false), 100);
    k.setValue(0.0);
    EXPECT_GT(half(true), 100);
    EXPECT_EQ(half(false), 0);
}

TEST(KnobPainting, WithoutArtworkALightPointerShowsTheValue)
{
    teui::Knob k;
    k.setRange(0.0, 1.0);
    k.setSize(132, 132);
    const auto lightPixels = [&](juce::Rectangle<int> area)
    { return pixels::count(shot(k), area, [](juce::Colour c) { return pixels::light(c, 0.9f); }); };
    const auto upperLeft = juce::Rectangle<int>(30, 30, 36, 37),
               upperRight = juce::Rectangle<int>(67, 30, 36, 37);

    // The sweep covers 270 degrees, from 7:30 at 0 to 4:30 at 1, so a third of it is 90 degrees on
    // from 7:30.
    k.setValue(1.0 / 3.0); // pointer at 10:30
    EXPECT_GT(lightPixels(upperLeft), 20);
    EXPECT_EQ(lightPixels(upperRight), 0);
    k.setValue(2.0 / 3.0); // pointer at 1:30
    EXPECT_EQ(lightPixels(upperLeft), 0);
    EXPECT_GT(lightPixels(upperRight), 20);

    // A plain dark image has no light pixels of its own, so one found now would come from a
    // pointer still drawn in code.
    juce::Image art(juce::Image::ARGB, 64, 64, true);
    art.clear(art.getBounds(), juce::Colours::darkgrey);
    k.knobImage = art;
    k.imageBody = 64.0f;
    k.imagePivot = {32.0f, 32.0f};
    EXPECT_EQ(lightPixels(upperLeft.getUnion(upperRight)), 0) << "with artwork the image is the pointer";
}

TEST(KnobPainting, TickMarksFollowTheDetentsUpToSeventeen)
{
    teui::Knob k;
    k.setRange(0.0, 1.0);
    k.scale = 3.0f; // large ticks, so that anti-aliasing weighs little
    k.setSize(396, 396);
    k.accent = teui::kAmber;
    const auto tickPixels = [&k](int steps)
    {
        k.steps = steps;
        // The thin ticks are mostly anti-aliased edge, so partly covered pixels count too.
        return pixels::count(shot(k), k.getLocalBounds(),
                             [](juce::Colour c)
                             { return c.getAlpha() > 60 && pixels::amber(c.withAlpha((juce::uint8)255)); });
    };
    const int continuous = tickPixels(0);
    // ASSERT ends the test here, because this count is the divisor of the ratios below.
    ASSERT_GT(continuous, 300);
    EXPECT_EQ(tickPixels(11), continuous) << "NOTE's 11 detents sit where the continuous ticks do";
    // Ticks at other angles cover slightly different pixel counts; about 10 % of each ratio absorbs that.
    EXPECT_NEAR((float)tickPixels(5) / (float)continuous, 5.0f / 11.0f, 0.05f);
    EXPECT_NEAR((float)tickPixels(17) / (float)continuous, 17.0f / 11.0f, 0.15f);
    // With 18 detents every second one is marked, which leaves 9 ticks against the 11 of a
    // continuous knob.
    EXPECT_NEAR((float)tickPixels(18) / (float)continuous, 9.0f / 11.0f, 0.08f);
}

TEST(WidgetFade, DisabledParentFadesMoreThanDimming)
{
    juce::Component parent;
    teui::Knob k;
    parent.addAndMakeVisible(k);
    EXPECT_FLOAT_EQ(teui::fadeFactor(k, false), 1.0f);
    EXPECT_FLOAT_EQ(teui::fadeFactor(k, true), 0.45f);
    // The knob's own flag is untouched; JUCE treats a component as disabled when its parent is.
    // The factors don't multiply: a dimmed knob also gets 0.4, not 0.45 * 0.4 = 0.18.
    parent.setEnabled(false);
    EXPECT_FLOAT_EQ(teui::fadeFactor(k, false), 0.4f);
    EXPECT_FLOAT_EQ(teui::fadeFactor(k, true), 0.4f);
}

TEST(LockPainting, LockedPadlockIsAmberAndClosed)
{
    teui::Lock lock;
    lock.setSize(26, 26);
    const auto amber = [&lock] { return pixels::count(shot(lock), lock.getLocalBounds(), pixels::amber); };
    // Looks at columns 18 to 25 of rows 0 to 11, the top right corner. Any colour counts, and the
    // alpha limit drops faint edge pixels.
    const auto rightOfShackle = [&lock] {
        return pixels::count(shot(lock), {18, 0, 8, 12}, [](juce::Colour c) { return c.getAlpha() > 100; });
    };
    EXPECT_EQ(amber(), 0);
    EXPECT_GT(rightOfShackle(), 0) << "the open shackle slides right";
    lock.setToggleState(true, juce::dontSendNotification);
    EXPECT_GT(amber(), 40);
    EXPECT_EQ(rightOfShackle(), 0);
}

TEST(MeterSegments, ColoursRunGreenAmberRedOverTheEditorsRange)
{
    teui::Meter m;
    for (int i = 0; i < teui::Meter::kSegments; ++i)
    {
        // At 2 dB a segment from -48 dB up, green ends at -10 dB with segment 18 and amber at -4
        // dB with segment 21; the last two are red.
        const auto expected =
            i <= 18 ? juce::Colour(0xFF5AD65A) : (i <= 21 ? juce::Colour(0xFFE8D23A) : teui::kRed);
        EXPECT_EQ(m.segmentColour(i), expected) << "segment " << i;
    }
}

TEST(MeterSegments, LevelsLightTheSegmentsBelowThem)
{
    teui::Meter m;
    // The index is the whole part of (dB + 48) / 2, so -20 dB gives 14. At 0 dB that would be 24,
    // so it is held at 23. At -48 dB and below nothing lights, which is -1.
    struct Case
    {
        float db;
        int segment;
    };
    for (const auto& c : {Case{-120.0f, -1}, Case{-48.0f, -1}, Case{-47.9f, 0}, Case{-46.0f, 1},
                          Case{-20.0f, 14}, Case{-0.1f, 23}, Case{0.0f, 23}, Case{6.0f, 23}})
        EXPECT_EQ(m.segmentFor(c.db), c.segment) << c.db << " dB";

    m.levelSeg = 4;
    m.holdSeg = 15; // a held peak stays lit alone above a falling level
    for (int i = 0; i < teui::Meter::kSegments; ++i)
        EXPECT_EQ(m.isSegmentLit(i), i <= 4 || i == 15) << "segment " << i;
}

TEST(MeterPainting, LitSegmentsAreDrawnAtFullStrength)
{
    teui::Meter m;
    m.labelWidth = 74.0f;
    m.rightWidth = 69.0f;
    m.setSize(354, 21);
    // The label and the right column leave 354 - 74 - 69 = 211 px for the bar.
    const auto bar = juce::Rectangle<int>(74, 0, 211, 21);
    const auto bright = [](juce::Colour c) { return pixels::opaque(c) && c.getBrightness() > 0.6f; };
    EXPECT_EQ(pixels::count(shot(m), bar, bright), 0);
    m.levelSeg = 23;
    const int all = pixels::count(shot(m), bar, bright);
    m.levelSeg = 11;
    const int half = pixels::count(shot(m), bar, bright);
    // Twelve of 24 segments; anti-aliased edges make the halves differ by a few pixels.
    EXPECT_NEAR((float)half / (float)all, 0.5f, 0.02f);
    EXPECT_EQ(pixels::count(shot(m), bar.withTrimmedLeft(bar.getWidth() / 2 + 2), bright), 0);
}

TEST(PillPainting, DisabledCaptionIsDimAndDoesNotBrightenUnderTheMouse)
{
    teui::Pill p;
    p.text = "UNDO";
    p.plain = true;
    p.fontSize = 20.0f;
    p.setSize(60, 28);
    const auto caption = [](juce::Colour c) { return pixels::light(c, 0.75f); };
    EXPECT_GT(pixels::count(shot(p), p.getLocalBounds(), caption), 10);

    p.setEnabled(false);
    const auto disabled = shot(p);
    EXPECT_EQ(pixels::count(disabled, p.getLocalBounds(), caption), 0);
    p.setState(juce::Button::buttonOver);
    EXPECT_EQ(shot(p).getPixelAt(4, 14), disabled.getPixelAt(4, 14));
    p.setEnabled(true);
    // A JUCE button works out its state afresh from the real mouse when its enablement changes, so
    // the hover has to be set again.
    p.setState(juce::Button::buttonOver);
    EXPECT_GT(shot(p).getPixelAt(4, 14).getBrightness(), disabled.getPixelAt(4, 14).getBrightness());
}

TEST(PillPainting, HeadTimeTakesTheLowerPartAndLiftsTheCaption)
{
    teui::Pill p;
    p.led = true;
    p.setSize(145, 26);
    // The mean row of the caption's light pixels.
    const auto textRow = [&p]
    {
        const auto image = shot(p);
        float sum = 0.0f;
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels::light(image.getPixelAt(x, y), 0.6f))
                {
                    sum += (float)y;
                    ++n;
                }
        // The -1 for no light pixels lies above row 0, so a second line that isn't drawn fails the
        // last check.
        return n > 0 ? sum / (float)n : -1.0f;
    };

    p.text = "HEAD 2";
    const float alone = textRow();
    // The caption's box loses the lower 44 % and starts 1.5 px lower: its centre rises by about 3.5 px.
    p.subText = " ";
    // The blank second line switches the layout without adding light pixels, so the mean still
    // measures the caption alone.
    EXPECT_NEAR(textRow(), alone - 3.5f, 1.0f) << "a caption with a second line moves up";
    p.text = {};
    p.subText = "340 ms";
    EXPECT_GT(textRow(), alone + 3.0f) << "the second line sits in the lower 44 %";
}

TEST(Accessibility, EveryControlOfThePanelHasATitleAndAValueText)
{
    RidoZezeProcessor processor;
    // The test owns the editor. Declared after the processor, it is destroyed first, while the
    // processor it was created from still exists.
    std::unique_ptr<RidoZezeEditor> e(static_cast<RidoZezeEditor*>(processor.createEditor()));
    std::vector<juce::Component*> controls;
    for (auto& k : e->knobs)
        controls.push_back(&k);
    for (auto& f : e->faders)
        controls.push_back(&f);
    for (auto& b : e->buttons)
        controls.push_back(&b);
    controls.insert(controls.end(), {&e->mixLock, &e->inputMeter, &e->outputMeter});
    for (auto* c : controls)
    {
        const auto handler = accessibility(*c);
        EXPECT_TRUE(handler->getTitle().isNotEmpty()) << c->getBounds().toString();
        EXPECT_TRUE(valueText(*c).isNotEmpty()) << handler->getTitle();
    }

    struct Case
    {
        juce::Component& control;
        const char* title;
        const char* value;
    };
    const Case cases[] = {
        {e->knob(Param::mix), "MIX", "50 %"},
        {e->knob(Param::highcut), "HIGH CUT", "Off"},
        {e->faders[0], "ECHO PAN", "C"},
        {e->buttons[RidoZezeEditor::echoInButton], "ECHO IN", "On"},
        {e->buttons[RidoZezeEditor::undoButton], "UNDO", "\xe2\x86\xb6"},
        {e->buttons[RidoZezeEditor::sizeButton], "WINDOW SIZE", "100 %"},
        {e->mixLock, "MIX LOCK", "Off"},
        {e->outputMeter, "OUTPUT", "below -48 dB"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(accessibility(c.control)->getTitle(), c.title);
        // The expected texts are UTF-8 bytes, while a juce::String built straight from a const
        // char* expects plain ASCII.
        EXPECT_EQ(valueText(c.control), juce::String(juce::CharPointer_UTF8(c.value))) << c.title;
    }

    auto& head = e->buttons[RidoZezeEditor::head2Button];
    head.subText = "340 ms";
    head.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(valueText(head), "On, 340 ms");
    EXPECT_TRUE(accessibility(head)->getCurrentState().isChecked());
    e->outputMeter.levelSeg = 13;
    e->outputMeter.clipLit = true;
    // The text names the upper edge of the lit segment: -48 + 2 * (13 + 1) = -20 dB.
    EXPECT_EQ(valueText(e->outputMeter), "-20 dB, CLIP");
}
