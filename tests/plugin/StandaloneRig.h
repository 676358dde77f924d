#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <vector>

// The standalone app on a virtual screen, driven and measured with the X tools a person's desktop
// has (Xvfb, xdotool, xprop and xwininfo, optionally the openbox window manager).
namespace standalone
{
inline juce::String run(const juce::StringArray& args)
{
    juce::ChildProcess child;
    if (!child.start(args, juce::ChildProcess::wantStdOut))
        return {};
    auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish(10000);
    return out;
}

inline bool installed(const char* tool)
{
    return run({"sh", "-c", juce::String("command -v ") + tool}).isNotEmpty();
}

// Asks until the condition holds, for at most ms milliseconds in all, however long each asking takes.
template <typename Condition> bool waitFor(Condition done, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
    while (juce::Time::getMillisecondCounter() < end)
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
    juce::ChildProcess server, windowManager;

    // Xvfb takes a display's lock itself and names the display on -displayfd once it serves; one
    // that loses the display to a run started beside it exits without naming it, and the next is
    // tried. Checking for a free display first and starting on it after would let two runs share one.
    bool start(const juce::String& size)
    {
        for (int n = 200 + getpid() % 300; n < 1000; ++n)
        {
            if (juce::File("/tmp/.X" + juce::String(n) + "-lock").exists())
                continue;
            if (!server.start({"Xvfb", ":" + juce::String(n), "-displayfd", "1", "-screen", "0", size + "x24",
                               "-nolisten", "tcp"},
                              juce::ChildProcess::wantStdOut))
                return false;
            if (namedDisplay() == juce::String(n))
            {
                display = ":" + juce::String(n);
                return true;
            }
            server.kill();
            server.waitForProcessToFinish(10000);
        }
        return false;
    }

    // Openbox, once it has announced itself on the root window.
    bool startWindowManager()
    {
        return windowManager.start({"env", "DISPLAY=" + display, "openbox", "--sm-disable"}, 0) &&
               waitFor(
                   [&] {
                       return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
                   },
                   10000);
    }

    ~Screen()
    {
        windowManager.kill();
        server.kill();
    }

    // The server's first line, read a byte at a time: a longer read would wait for more than it writes.
    juce::String namedDisplay()
    {
        juce::String line;
        char c = 0;
        while (server.readProcessOutput(&c, 1) == 1 && c != '\n')
            line += c;
        return line.trim();
    }

    juce::String tool(const char* name, juce::StringArray args)
    {
        args.insert(0, name);
        args.insert(0, "DISPLAY=" + display);
        args.insert(0, "env");
        return run(args);
    }
    juce::String xdo(juce::StringArray args) { return tool("xdotool", std::move(args)); }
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

// Where the window is on the screen. xwininfo, not xdotool, which misplaces a window that a window
// manager has framed.
inline Geometry geometryOf(Screen& screen, const juce::String& window)
{
    Geometry g;
    for (const auto& line : juce::StringArray::fromLines(screen.tool("xwininfo", {"-id", window})))
    {
        const auto key = line.upToFirstOccurrenceOf(":", false, false).trim();
        const int v = line.fromFirstOccurrenceOf(":", false, false).getIntValue();
        if (key == "Absolute upper-left X")
            g.x = v;
        else if (key == "Absolute upper-left Y")
            g.y = v;
        else if (key == "Width")
            g.width = v;
        else if (key == "Height")
            g.height = v;
    }
    return g;
}

// The numbers of an xprop answer "NAME(TYPE) = a, b, c"; empty where the property is missing.
inline std::vector<int> cardinals(const juce::String& answer)
{
    std::vector<int> values;
    if (!answer.contains("="))
        return values;
    for (const auto& v :
         juce::StringArray::fromTokens(answer.fromFirstOccurrenceOf("=", false, false), ",", ""))
        values.push_back(v.trim().getIntValue());
    return values;
}

// The window manager's frame around a window: left, right, top, bottom (all 0 without one).
inline std::vector<int> frameExtents(Screen& screen, const juce::String& window)
{
    auto extents = cardinals(screen.tool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}));
    extents.resize(4, 0);
    return extents;
}

// A click on the close button at the right end of the window manager's title bar.
inline void clickWindowManagersClose(Screen& screen, const juce::String& window)
{
    const auto g = geometryOf(screen, window);
    const int titleBar = frameExtents(screen, window)[2];
    screen.xdo(
        {"mousemove", juce::String(g.x + g.width - 8), juce::String(g.y - titleBar / 2), "click", "1"});
}

// The app's visible window, once it is at least minWidth wide; empty if none came.
inline juce::String appWindow(Screen& screen, int minWidth)
{
    juce::String window;
    waitFor(
        [&]
        {
            window = screen.xdo({"search", "--onlyvisible", "--name", "^Korvane$"})
                         .trim()
                         .upToFirstOccurrenceOf("\n", false, false);
            return window.isNotEmpty() && geometryOf(screen, window).width >= minWidth;
        },
        60000);
    return window;
}

// The app's saved settings file in a home folder, parsed, with one value by name.
inline juce::String savedValue(const juce::File& home, const juce::String& name)
{
    const auto settings = juce::parseXML(home.getChildFile(".config/Korvane.settings"));
    if (settings == nullptr)
        return {};
    for (auto* value : settings->getChildIterator())
        if (value->getStringAttribute("name") == name)
            return value->getStringAttribute("val");
    return {};
}
} // namespace standalone
