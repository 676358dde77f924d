#include "ProcessorFixture.h"
#include "plugin/editor/PluginEditor.h"

#include <unistd.h>

// The standalone app driven as a person would, with clicks on a virtual screen; the state it saves on
// closing shows what the clicks did. Skipped where no virtual screen or click tool is installed.
namespace
{
juce::String run(const juce::StringArray& args)
{
    juce::ChildProcess child;
    if (!child.start(args, juce::ChildProcess::wantStdOut))
        return {};
    auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish(10000);
    return out;
}

bool installed(const char* tool)
{
    return run({"sh", "-c", juce::String("command -v ") + tool}).isNotEmpty();
}

template <typename Condition> bool waitFor(Condition done, int ms)
{
    for (int waited = 0; waited < ms; waited += 100)
    {
        if (done())
            return true;
        juce::Thread::sleep(100);
    }
    return done();
}

struct Screen
{
    juce::String display;
    juce::ChildProcess server;

    bool start()
    {
        for (int n = 200 + getpid() % 300; n < 1000; ++n)
            if (!juce::File("/tmp/.X11-unix/X" + juce::String(n)).exists() &&
                !juce::File("/tmp/.X" + juce::String(n) + "-lock").exists())
            {
                display = ":" + juce::String(n);
                const auto socket = juce::File("/tmp/.X11-unix/X" + juce::String(n));
                return server.start({"Xvfb", display, "-screen", "0", "1400x600x24", "-nolisten", "tcp"},
                                    0) &&
                       waitFor([&] { return socket.exists(); }, 10000);
            }
        return false;
    }
    ~Screen() { server.kill(); }

    juce::String xdo(juce::StringArray args)
    {
        args.insert(0, "DISPLAY=" + display);
        args.insert(0, "env");
        args.insert(2, "xdotool");
        return run(args);
    }
};

// Ends a child process left running by a failed check.
struct Running
{
    juce::ChildProcess& process;
    ~Running()
    {
        if (process.isRunning())
            process.kill();
    }
};

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometryOf(Screen& screen, const juce::String& window)
{
    Geometry g;
    for (const auto& line :
         juce::StringArray::fromLines(screen.xdo({"getwindowgeometry", "--shell", window})))
    {
        const int v = line.fromFirstOccurrenceOf("=", false, false).getIntValue();
        if (line.startsWith("X="))
            g.x = v;
        else if (line.startsWith("Y="))
            g.y = v;
        else if (line.startsWith("WIDTH="))
            g.width = v;
        else if (line.startsWith("HEIGHT="))
            g.height = v;
    }
    return g;
}
} // namespace

class EditorStandalone : public ProcessorTest
{
};

TEST_F(EditorStandalone, ClicksOnTheAppsPanelEndUpInItsSavedState)
{
    if (!installed("Xvfb") || !installed("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const juce::File app(KORVANE_STANDALONE);
    ASSERT_TRUE(app.existsAsFile());

    Screen screen;
    ASSERT_TRUE(screen.start());
    juce::ChildProcess korvane;
    const Running running{korvane};
    ASSERT_TRUE(korvane.start(
        {"env", "DISPLAY=" + screen.display, "HOME=" + home.getFullPathName(), app.getFullPathName()}, 0));

    juce::String window;
    ASSERT_TRUE(waitFor(
        [&]
        {
            window = screen.xdo({"search", "--onlyvisible", "--name", "^Korvane$"})
                         .trim()
                         .upToFirstOccurrenceOf("\n", false, false);
            return window.isNotEmpty() && geometryOf(screen, window).width >= RidoZezeEditor::kBaseWidth;
        },
        30000))
        << "the app's window did not appear";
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

    const auto settings = juce::parseXML(home.getChildFile(".config/Korvane.settings"));
    ASSERT_NE(settings, nullptr);
    juce::String saved;
    for (auto* value : settings->getChildIterator())
        if (value->getStringAttribute("name") == "filterState")
            saved = value->getStringAttribute("val");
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
