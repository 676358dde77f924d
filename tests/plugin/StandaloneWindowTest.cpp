#include "ProcessorFixture.h"
#include "plugin/editor/PluginEditor.h"

#include "StandaloneRig.h"

using namespace standalone;

// The app's window on a 1920 x 1080 screen managed by openbox: whatever size the panel takes, the
// whole window, frame included, stays inside the screen's work area. Skipped without the X tools.
class StandaloneWindow : public ProcessorTest
{
protected:
    void SetUp() override
    {
        if (!installed("Xvfb") || !installed("xdotool") || !installed("xwininfo") || !installed("xprop") ||
            !installed("openbox"))
            GTEST_SKIP() << "needs Xvfb, xdotool, xprop and openbox";
        ASSERT_TRUE(juce::File(KORVANE_STANDALONE).existsAsFile());
        ASSERT_TRUE(screen.start("1920x1080"));
        ASSERT_TRUE(screen.startWindowManager());
    }

    // What an earlier run left: the panel at that width, the window's corner at (x, y).
    void leftByEarlierRun(int width, int x, int y)
    {
        RidoZezeProcessor earlier;
        earlier.session().setEditorWidth(width);
        juce::MemoryBlock state;
        earlier.getStateInformation(state);
        juce::XmlElement settings("PROPERTIES");
        const auto add = [&](const char* name, const juce::String& value)
        {
            auto* v = settings.createNewChildElement("VALUE");
            v->setAttribute("name", name);
            v->setAttribute("val", value);
        };
        add("filterState", state.toBase64Encoding());
        add("windowX", juce::String(x));
        add("windowY", juce::String(y));
        const auto file = home.getChildFile(".config/Korvane.settings");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(settings.writeTo(file));
    }

    juce::String open()
    {
        korvane.start(
            {"env", "DISPLAY=" + screen.display, "HOME=" + home.getFullPathName(), KORVANE_STANDALONE}, 0);
        return appWindow(screen, RidoZezeEditor::kMinWidth);
    }

    juce::Rectangle<int> workArea()
    {
        const auto area = cardinals(screen.tool("xprop", {"-root", "_NET_WORKAREA"}));
        return area.size() >= 4 ? juce::Rectangle<int>(area[0], area[1], area[2], area[3])
                                : juce::Rectangle<int>(0, 0, 1920, 1080);
    }

    // The window with the window manager's frame around it.
    juce::Rectangle<int> frameOf(const juce::String& window)
    {
        const auto g = geometryOf(screen, window);
        const auto extents = frameExtents(screen, window);
        return {g.x - extents[0], g.y - extents[2], g.width + extents[0] + extents[1],
                g.height + extents[2] + extents[3]};
    }

    // Waits for the app and the window manager to bring the frame where it must be; the last frame
    // seen, to report, either way.
    template <typename Condition>
    juce::Rectangle<int> frameOnceItMeets(const juce::String& window, Condition met)
    {
        juce::Rectangle<int> frame;
        waitFor([&] { return met(frame = frameOf(window)); }, 60000);
        return frame;
    }

    Screen screen;
    juce::ChildProcess korvane;
    Running running{korvane};
};

TEST_F(StandaloneWindow, OpensInsideTheWorkAreaAtTheChosenSizeOrTheLargestThatFits)
{
    struct Case
    {
        int width, x, y;
        const char* what;
    };
    for (const auto& c : {Case{1800, 359, 100, "150 %, left where its right side was past the screen's edge"},
                          Case{2400, 0, 0, "200 %, wider than the screen"}})
    {
        SCOPED_TRACE(c.what);
        leftByEarlierRun(c.width, c.x, c.y);
        const auto window = open();
        ASSERT_TRUE(window.isNotEmpty()) << "the app's window did not appear";
        const auto area = workArea();
        // The panel's width is whole pixels at 3:1 inside the window's own border.
        const int least = c.width + 40 < area.getWidth() ? c.width : area.getWidth() - 3;
        const auto frame =
            frameOnceItMeets(window, [&](auto f) { return area.contains(f) && f.getWidth() >= least; });
        EXPECT_TRUE(area.contains(frame)) << frame.toString() << " in " << area.toString();
        EXPECT_GE(frame.getWidth(), least) << "smaller than chosen or than the largest size that fits";
        korvane.kill();
        korvane.waitForProcessToFinish(10000);
    }
}

TEST_F(StandaloneWindow, ADragOfThePanelsCornerPastTheScreenMovesTheWindowBackInside)
{
    leftByEarlierRun(RidoZezeEditor::kBaseWidth, 600, 300);
    const auto window = open();
    ASSERT_TRUE(window.isNotEmpty()) << "the app's window did not appear";
    const auto area = workArea();
    const auto before = frameOnceItMeets(window, [&](auto f) { return area.contains(f); });
    const auto g = geometryOf(screen, window);
    // The panel's own resizer sits in its bottom-right corner, inside the window's border.
    const int border = (g.width - RidoZezeEditor::kBaseWidth) / 2;
    juce::Point<int> at(g.x + g.width - border - 4, g.y + g.height - border - 4);
    screen.xdo({"mousemove", juce::String(at.x), juce::String(at.y), "mousedown", "1"});
    for (int step = 0; step < 6; ++step)
    {
        at.y += 50; // down: at 3:1 the panel wants 900 px more width than the screen has to the right
        screen.xdo({"mousemove", juce::String(at.x), juce::String(at.y)});
        juce::Thread::sleep(150);
    }
    screen.xdo({"mouseup", "1"});
    const auto after = frameOnceItMeets(window, [&](auto f)
                                        { return area.contains(f) && f.getWidth() > before.getWidth(); });
    EXPECT_GT(after.getWidth(), before.getWidth()) << "the drag did not resize the window";
    EXPECT_TRUE(area.contains(after)) << after.toString() << " in " << area.toString();
}
