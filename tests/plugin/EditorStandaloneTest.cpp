#include "ProcessorFixture.h"
#include "plugin/editor/PluginEditor.h"

#include "StandaloneRig.h"

using namespace standalone;

// The standalone app driven as a person would, with clicks on a virtual screen; the state it saves on
// closing shows what the clicks did. Skipped where no virtual screen or click tool is installed.
class EditorStandalone : public ProcessorTest
{
};

TEST_F(EditorStandalone, ClicksOnTheAppsPanelEndUpInItsSavedState)
{
    if (!installed("Xvfb") || !installed("xdotool") || !installed("xwininfo"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const juce::File app(KORVANE_STANDALONE);
    ASSERT_TRUE(app.existsAsFile());

    Screen screen;
    ASSERT_TRUE(screen.start("1400x600"));
    juce::ChildProcess korvane;
    const Running running{korvane};
    ASSERT_TRUE(korvane.start(
        {"env", "DISPLAY=" + screen.display, "HOME=" + home.getFullPathName(), app.getFullPathName()}, 0));

    const auto window = appWindow(screen, RidoZezeEditor::kBaseWidth);
    ASSERT_TRUE(window.isNotEmpty()) << "the app's window did not appear";
    juce::Thread::sleep(500);

    // The app's editor opens at 100 % and sits at the bottom of the window, centred between its borders.
    const auto g = geometryOf(screen, window);
    const int border = (g.width - RidoZezeEditor::kBaseWidth) / 2;
    const juce::Point<int> origin(g.x + border, g.y + g.height - border - RidoZezeEditor::kBaseHeight);
    RidoZezeEditor layout(p);
    const auto clickAt = [&](juce::Point<int> where)
    {
        const auto at = origin + where;
        screen.xdo({"mousemove", juce::String(at.x), juce::String(at.y), "click", "1"});
        juce::Thread::sleep(250);
    };
    const auto clickButton = [&](int b)
    { clickAt(layout.buttons[static_cast<size_t>(b)].getBounds().getCentre()); };

    const auto box = layout.presetBox.getBounds();
    clickAt({box.getRight() - box.getHeight() / 2, box.getCentreY()}); // "Vocal Slap": HEAD 1, rate 8
    clickButton(RidoZezeEditor::reverbButton);                         // HEAD 1 + REVERB
    clickButton(RidoZezeEditor::head2Button);                          // HEADS 1+2 + REVERB
    clickButton(RidoZezeEditor::head1Button);                          // HEAD 2 + REVERB
    clickButton(RidoZezeEditor::oldTapeButton);
    clickButton(RidoZezeEditor::newTapeButton);
    clickButton(RidoZezeEditor::undoButton); // back to the old tape
    clickButton(RidoZezeEditor::powerButton);
    clickAt(layout.mixLock.getBounds().getCentre());
    // The title bar's close button.
    screen.xdo({"mousemove", juce::String(g.x + g.width - 21), juce::String(g.y + 16), "click", "1"});
    ASSERT_TRUE(korvane.waitForProcessToFinish(30000)) << "the app did not close";

    const auto saved = savedValue(home, "filterState");
    juce::MemoryBlock state;
    ASSERT_TRUE(state.fromBase64Encoding(saved));

    RidoZezeProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(restored.session().presetName(), "Vocal Slap");
    EXPECT_EQ(realValue(restored, "rate"), 8.0f);
    EXPECT_EQ(realValue(restored, "mode"), 5.0f);
    EXPECT_EQ(realValue(restored, "age"), 2.0f);
    EXPECT_EQ(realValue(restored, "bypass"), 1.0f);
    EXPECT_TRUE(restored.session().mixLock());
}
