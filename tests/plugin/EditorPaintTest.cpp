/*
 * Renders the editor into an image without a window and judges it by the colours of its pixels, or
 * by how often the costly drawing ran. A test changes a widget directly, or sets a parameter and
 * calls timerCallback() by hand so that the panel picks it up, then takes another shot and
 * compares. At display scale 1 the image has the editor's own coordinates, which is why the bounds
 * of its children serve as areas to search.
 */
#include "EditorPixels.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using Editor = RidoZezeEditor;

// The processor is declared before the editor because the editor is created from it, and members
// are destroyed in reverse, so the editor goes first.
struct Panel
{
    RidoZezeProcessor processor;
    std::unique_ptr<Editor> editor{static_cast<Editor*>(processor.createEditor())};

    juce::Image shot(float displayScale = 1.0f)
    {
        // The image grows with the display scale: an editor 2400 wide gives 4800 pixels at scale
        // 2. Areas taken from component bounds fit only a shot at scale 1.
        return editor->createComponentSnapshot(editor->getLocalBounds(), true, displayScale);
    }
    // From now on, the costly renders of each component.
    std::shared_ptr<std::map<const juce::Component*, int>> countRenders()
    {
        // The map is shared with the hook, so the counts stay valid for as long as either the test
        // or the editor holds them. A component that never rendered reads as 0.
        auto renders = std::make_shared<std::map<const juce::Component*, int>>();
        editor->outside.rendered = [renders](const juce::Component& c) { ++(*renders)[&c]; };
        return renders;
    }
};

// A pixel in the button's body, left of its caption and clear of its rounded corners.
juce::Colour bodyPixel(const juce::Image& image, const juce::Component& button)
{
    // The bounds are relative to the parent, so this needs a direct child of the editor and a shot
    // at display scale 1.
    return image.getPixelAt(button.getX() + 5, button.getBounds().getCentreY());
}

// Each channel has to be within the tolerance by itself; alpha is not compared.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

// The toggles are set without notification, so only the drawing changes and no click handler runs.
// That also makes it possible to switch on a button such as COPY, which must look the same either
// way.
TEST(EditorPaint, LitButtonsShowTheirColourAndActionButtonsNeverLight)
{
    Panel panel;
    struct Case
    {
        int button;
        bool lights;
        juce::Colour lit;
    };
    for (const auto& c : {Case{Editor::powerButton, true, teui::kPowerOn},
                          Case{Editor::syncButton, true, teui::kLit}, Case{Editor::bButton, true, teui::kLit},
                          Case{Editor::sizeButton, false, {}}, Case{Editor::copyButton, false, {}}})
    {
        auto& b = panel.editor->buttons[(size_t)c.button];
        b.setToggleState(false, juce::dontSendNotification);
        const auto off = bodyPixel(panel.shot(), b);
        b.setToggleState(true, juce::dontSendNotification);
        const auto on = bodyPixel(panel.shot(), b);
        b.setToggleState(false, juce::dontSendNotification);

        EXPECT_LT(off.getBrightness(), 0.3f) << b.text;
        if (c.lights)
            // The lit body runs from the colour brightened to it darkened by 0.12; its middle is near the
            // colour.
            EXPECT_TRUE(near(on, c.lit, 24)) << b.text << " " << on.toDisplayString(false);
        else
            EXPECT_EQ(on, off) << b.text;
    }
}

TEST(EditorPaint, HeadLampGlowsGreenAtTheLeftEndOnlyWhenLit)
{
    Panel panel;
    auto& head = panel.editor->buttons[Editor::head2Button];
    const auto area = head.getBounds();
    // The left end is a square as wide as the button is high. Equal counts in the square and in
    // the whole button then mean that nothing green lies to the right of it.
    const auto left = area.withWidth(area.getHeight());

    EXPECT_EQ(pixels::count(panel.shot(), area, pixels::green), 0);
    head.setToggleState(true, juce::dontSendNotification);
    const auto lit = panel.shot();
    EXPECT_GT(pixels::count(lit, left, pixels::green), 20);
    EXPECT_EQ(pixels::count(lit, area, pixels::green), pixels::count(lit, left, pixels::green));
}

TEST(EditorPaint, ClipLampLightsOnTheOutputMeterOnly)
{
    Panel panel;
    auto& e = *panel.editor;
    // Keeps the last `rightWidth` units of the meter, scaled to pixels and rounded.
    const auto rightColumn = [](const teui::Meter& m)
    { return m.getBounds().withTrimmedLeft(m.getWidth() - juce::roundToInt(m.rightWidth * m.scale)); };

    EXPECT_EQ(pixels::count(panel.shot(), rightColumn(e.outputMeter), pixels::red), 0);
    // Both flags are set by hand, so a dark input meter shows that its drawing ignores the flag,
    // not that the flag was off.
    e.outputMeter.clipLit = true;
    e.inputMeter.clipLit = true;
    const auto lit = panel.shot();
    EXPECT_GT(pixels::count(lit, rightColumn(e.outputMeter), pixels::red), 40);
    EXPECT_EQ(pixels::count(lit, rightColumn(e.inputMeter), pixels::red), 0);
}

TEST(EditorPaint, DimmedKnobIsDrawnFainter)
{
    Panel panel;
    auto& echo = panel.editor->knob(Param::echo);
    const auto& g = echo.geometry();
    // The value arc at 9 o'clock, lit while ECHO is above a third of its travel.
    const auto onArc =
        (echo.getPosition().toFloat() + g.centre - juce::Point<float>(0.855f * g.r, 0.0f)).toInt();
    const auto pixelOnArc = [&] { return panel.shot().getPixelAt(onArc.x, onArc.y); };

    // At the minimum the arc is unlit there, which gives the background to subtract from the other
    // two readings.
    echo.setValue(echo.getMinimum());
    const auto ground = pixelOnArc();
    echo.setValue(echo.getMaximum());
    const auto normal = pixelOnArc();
    echo.dim = true;
    const auto dimmed = pixelOnArc();
    echo.dim = false;
    panel.editor->faders[0].dim = true; // another widget's fade leaves the knob alone
    const auto again = pixelOnArc();

    EXPECT_TRUE(pixels::orange(normal)) << normal.toDisplayString(false);
    // The arc at 45 % over its own faint glow lands near half of its full strength above the ground.
    const float ratio =
        (float)(dimmed.getRed() - ground.getRed()) / (float)(normal.getRed() - ground.getRed());
    // With red at 40 for the ground, 240 for the lit arc and 140 for the dimmed one, the ratio
    // would be 100 / 200 = 0.5, in the middle of the allowed band.
    EXPECT_GT(ratio, 0.35f);
    EXPECT_LT(ratio, 0.65f);
    EXPECT_EQ(again, normal);
}

TEST(EditorPaint, StaticPanelIsRenderedOncePerSizeAndDisplayScale)
{
    Panel panel;
    auto& e = *panel.editor;
    const auto renders = panel.countRenders();
    panel.shot();
    panel.shot();
    // The second shot has to come from the kept image. The count is that of the editor itself, so
    // the renders of its children do not disturb it.
    EXPECT_EQ((*renders)[&e], 1);

    e.knob(Param::feedback).setValue(7.0);
    e.outputMeter.levelSeg = 12;
    e.outputMeter.repaint();
    panel.shot();
    EXPECT_EQ((*renders)[&e], 1) << "value and meter changes reuse the panel";

    e.setSize(2400, 800);
    panel.shot();
    panel.shot();
    EXPECT_EQ((*renders)[&e], 2);
    EXPECT_EQ(e.panelImage.getWidth(), 2400);

    // The editor's size stays the same here; the display scale alone must make the kept panel
    // image stale.
    panel.shot(2.0f); // moved to a high-density screen
    panel.shot(2.0f);
    EXPECT_EQ((*renders)[&e], 3);
    EXPECT_EQ(e.panelImage.getWidth(), 4800);
    EXPECT_EQ(e.panelImage.getHeight(), 1600);
}

TEST(EditorPaint, KnobCachesAreRebuiltOnceAfterAResizeAndNeverWhenTurned)
{
    Panel panel;
    auto& e = *panel.editor;
    auto& knob = e.knob(Param::treble);
    const auto renders = panel.countRenders();
    panel.shot();
    // A knob may need several renders for one size, so the count after the first shot is the unit
    // and the later counts are multiples of it. A resize adds one unit even when two shots follow,
    // and turning adds none.
    const int perSize = (*renders)[&knob];
    ASSERT_GT(perSize, 0);

    knob.setValue(8.5);
    panel.shot();
    EXPECT_EQ((*renders)[&knob], perSize);

    e.setSize(2400, 800);
    panel.shot();
    panel.shot();
    EXPECT_EQ((*renders)[&knob], 2 * perSize);

    knob.setValue(1.5);
    panel.shot();
    EXPECT_EQ((*renders)[&knob], 2 * perSize);
}

TEST(EditorPaint, ModeFieldShowsTheTempoOnlyInSyncAndAWarningInsteadOfEverything)
{
    Panel panel;
    auto& e = *panel.editor;
    // At this width the field is cut in three: the first 100 px for the mode number, the last 90
    // px for the tempo and the rest for the middle of a warning.
    const auto field = e.modeFieldBounds();
    const auto leftPart = field.withWidth(100), rightPart = field.withTrimmedLeft(field.getWidth() - 90);
    const auto middle = field.withTrimmedLeft(100).withTrimmedRight(90);

    auto image = panel.shot();
    EXPECT_GT(pixels::count(image, leftPart, pixels::amber), 10) << "the mode number";
    EXPECT_EQ(pixels::count(image, rightPart, pixels::amber), 0);

    e.view.parameter(Param::sync).setValueNotifyingHost(1.0f);
    e.timerCallback();
    image = panel.shot();
    EXPECT_GT(pixels::count(image, rightPart, pixels::amber), 10) << "the tempo";

    e.warnText = "KEEP A HEAD OR THE REVERB ON";
    image = panel.shot();
    // Sync is still on here, so the warning has to replace a mode number and a tempo that were
    // both showing.
    EXPECT_GT(pixels::count(image, middle, pixels::amber), 10);
    EXPECT_EQ(pixels::count(image, field.withWidth(20), pixels::amber), 0)
        << "no mode number under a warning";
}

// One knob serves two parameters. The tick after a change of sync swaps its label, title, steps,
// accent and value text.
TEST(EditorSync, RateKnobBecomesTheNoteKnobAndBack)
{
    Panel panel;
    auto& e = *panel.editor;
    auto& rate = e.knob(Param::rate);
    EXPECT_EQ(rate.label, "RATE");
    EXPECT_EQ(rate.getTextFromValue(rate.getValue()), "5.0");

    e.view.parameter(Param::sync).setValueNotifyingHost(1.0f);
    e.timerCallback();
    EXPECT_EQ(rate.label, "NOTE");
    EXPECT_EQ(rate.getTitle(), "NOTE");
    EXPECT_EQ(rate.steps, 11);
    EXPECT_EQ(rate.accent, teui::kTeal);
    EXPECT_EQ(rate.getTextFromValue(rate.getValue()), "1/4 - 1/2 - 2/3");
    EXPECT_EQ(e.lastSync, 1);

    e.view.parameter(Param::sync).setValueNotifyingHost(0.0f);
    e.timerCallback();
    EXPECT_EQ(rate.label, "RATE");
    EXPECT_EQ(rate.steps, 0);
    // The notification runs before the next line, and the value arrives in the rate parameter only
    // if the knob is attached to it again.
    rate.setValue(7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(e.view.value(Param::rate), 7.5f);
}
