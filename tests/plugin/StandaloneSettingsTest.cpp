#include "ProcessorFixture.h"
#include "plugin/editor/PluginEditor.h"

#include "StandaloneRig.h"

#include <csignal>
#include <sys/wait.h>

using namespace standalone;

// The app's Audio/MIDI settings opened and closed again and again while audio runs through a JACK
// server of the test's own (the dummy driver), on a bare screen and with a window manager started
// while the app runs; the app must live through it and save its state when it is closed.
// Skipped without jackd or the X tools.
class StandaloneSettings : public ProcessorTest
{
protected:
    void SetUp() override
    {
        if (!installed("jackd") || !installed("Xvfb") || !installed("xdotool") || !installed("xwininfo") ||
            !installed("xprop") || !installed("openbox"))
            GTEST_SKIP() << "needs jackd, Xvfb, xdotool, xwininfo, xprop and openbox";
        ASSERT_TRUE(juce::File(KORVANE_STANDALONE).existsAsFile());
        // The shell hands its process over to jackd, so the pid it writes is the server's.
        ASSERT_TRUE(
            jack.start({"sh", "-c",
                        "echo $$ >'" + jackPid.getFullPathName() + "'; exec jackd --no-realtime --name " +
                            server + " -d dummy -r 48000 -p 256"},
                       0));
        ASSERT_TRUE(
            run({"jack_wait", "--server", server, "--wait", "--timeout", "60"}).contains("available"));
    }
    // Asked to stop, not killed: a killed server leaves its slot in JACK's registry taken.
    ~StandaloneSettings() override
    {
        // Not through the child's own state: the server must go even when that reads as ended.
        if (const int pid = jackPid.loadFileAsString().getIntValue(); pid > 0 && ::kill(pid, SIGTERM) == 0)
            if (!waitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid || ::kill(pid, 0) != 0; },
                         10000))
                ::kill(pid, SIGKILL);
    }

    bool appOnJack()
    {
        return waitFor(
            [&] {
                return run({"jack_lsp", "--server", server}).contains("Korvane:out_1");
            },
            30000);
    }

    // Options, then its first item; true once the dialog shows.
    static bool openSettings(Screen& screen, const Geometry& g)
    {
        return waitFor(
            [&]
            {
                screen.xdo({"mousemove", juce::String(g.x + 38), juce::String(g.y + 15), "click", "1"});
                // The menu opens at the pointer; its first item lies just below and to the right.
                juce::Thread::sleep(300);
                screen.xdo({"mousemove", juce::String(g.x + 68), juce::String(g.y + 27), "click", "1"});
                return waitFor([&] { return dialog(screen).isNotEmpty(); }, 3000);
            },
            10000);
    }

    static juce::String dialog(Screen& screen)
    {
        return screen.xdo({"search", "--onlyvisible", "--name", "^Audio/MIDI Settings$"}).trim();
    }

    // Escape, unless it has closed already.
    static bool closeSettings(Screen& screen)
    {
        if (waitFor([&] { return dialog(screen).isEmpty(); }, 1000))
            return true;
        screen.xdo({"windowfocus", dialog(screen)});
        screen.xdo({"key", "Escape"});
        return waitFor([&] { return dialog(screen).isEmpty(); }, 5000);
    }

    const juce::String server = "korvane-settings-" + juce::String(getpid());
    const juce::File jackPid = home.getChildFile("jackd.pid");
    juce::ChildProcess jack;
};

TEST_F(StandaloneSettings, OpenedAndClosedTwentyTimesWhileAudioRunsTheAppLivesAndSavesItsStateOnQuit)
{
    for (const bool windowManagerJoins : {false, true})
    {
        SCOPED_TRACE(windowManagerJoins ? "a window manager started while the app runs"
                                        : "no window manager");
        home.getChildFile(".config").deleteRecursively();
        Screen screen;
        ASSERT_TRUE(screen.start("1600x1000"));
        juce::ChildProcess korvane;
        const Running running{korvane};
        ASSERT_TRUE(korvane.start({"env", "DISPLAY=" + screen.display, "HOME=" + home.getFullPathName(),
                                   "JACK_DEFAULT_SERVER=" + server, KORVANE_STANDALONE},
                                  0));
        const auto window = appWindow(screen, RidoZezeEditor::kBaseWidth);
        ASSERT_TRUE(window.isNotEmpty()) << "the app's window did not appear";
        ASSERT_TRUE(appOnJack()) << "the app did not join the JACK server";
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE("round " + std::to_string(round + 1));
            if (windowManagerJoins && round == 5)
            {
                ASSERT_TRUE(screen.startWindowManager());
            }
            ASSERT_TRUE(openSettings(screen, geometryOf(screen, window))) << "the settings did not open";
            // With a window manager, every other time from its title bar: that is where the app vanished.
            if (windowManagerJoins && round >= 5 && round % 2 == 1)
                clickWindowManagersClose(screen, dialog(screen));
            ASSERT_TRUE(closeSettings(screen)) << "the settings did not close";
            ASSERT_TRUE(korvane.isRunning()) << "the app is gone";
        }
        ASSERT_TRUE(appOnJack());

        // POWER off, then the window's close button (the window manager's where there is one): the
        // saved state must hold the change.
        const auto g = geometryOf(screen, window);
        const int border = (g.width - RidoZezeEditor::kBaseWidth) / 2;
        RidoZezeEditor layout(p);
        const auto power = layout.buttons[RidoZezeEditor::powerButton].getBounds().getCentre();
        screen.xdo({"mousemove", juce::String(g.x + border + power.x),
                    juce::String(g.y + g.height - border - RidoZezeEditor::kBaseHeight + power.y), "click",
                    "1"});
        juce::Thread::sleep(300);
        if (windowManagerJoins)
            clickWindowManagersClose(screen, window);
        else // The app's own title bar's close button.
            screen.xdo({"mousemove", juce::String(g.x + g.width - 21), juce::String(g.y + 16), "click", "1"});
        ASSERT_TRUE(korvane.waitForProcessToFinish(30000)) << "the app did not close";

        juce::MemoryBlock state;
        ASSERT_TRUE(state.fromBase64Encoding(savedValue(home, "filterState")));
        RidoZezeProcessor restored;
        restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        EXPECT_EQ(realValue(restored, "bypass"), 1.0f);
    }
}
