// The editor as a Linux host shows it: embedded in the host's window on a plain X server.
#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "tools/validate/Battery.h"
#include "tools/validate/BlockCount.h"
#include "tools/validate/Display.h"
#include "tools/validate/Measure.h"
#include "tools/validate/Rendering.h"

#include <thread>

namespace
{
// The host's window: it holds the keyboard focus and counts the keys that reach it.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioProcessorEditor* e) : editor(e)
    {
        setWantsKeyboardFocus(true);
        addAndMakeVisible(editor.get());
        setSize(juce::jmax(100, editor->getWidth()), juce::jmax(100, editor->getHeight()));
        setTopLeftPosition(40, 40);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
        grabKeyboardFocus();
    }

    void resized() override { editor->setTopLeftPosition(0, 0); }
    bool keyPressed(const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int keys = 0;
};

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

// Lets the editor show and the embedding finish before the check goes on; no verdict
// depends on how far it got.
void settle(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::unique_ptr<HostWindow> openEditor(juce::AudioPluginInstance& instance)
{
    std::unique_ptr<HostWindow> window;
    onMessageThread(
        [&]
        {
            if (auto* editor = instance.createEditorIfNeeded())
                window = std::make_unique<HostWindow>(editor);
        });
    return window;
}

// JUCE's embedding answers some X events with a message that refers to itself; this call's
// message stops more coming, and each one posted before it runs before the next message.
void silenceEmbedding(HostWindow& window)
{
    onMessageThread([&] { silenceWindowsBelow(window); });
}

void closeEditor(std::unique_ptr<HostWindow>& window)
{
    silenceEmbedding(*window);
    onMessageThread([&] { window.reset(); });
}

// whileOpen runs with each editor open.
juce::String openAndClose(juce::AudioPluginInstance& instance, int times,
                          const std::function<void()>& whileOpen = nullptr)
{
    for (int i = 0; i < times; ++i)
    {
        auto window = openEditor(instance);
        if (window == nullptr)
            return "no editor on opening " + juce::String(i + 1);
        settle(60);
        if (whileOpen)
            whileOpen();
        int width = 0;
        onMessageThread([&] { width = window->editor->getWidth(); });
        if (width < 10)
            return "editor " + juce::String(i + 1) + " has no size";
        closeEditor(window);
    }
    return {};
}

Verdict editorOpenedAndClosed(Context& c)
{
    if (!haveDisplay())
        return Verdict::skip("no X display (make validate starts one)");
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    prepare(*instance, 48000.0, 512);
    const auto problem = openAndClose(*instance, 20);
    return problem.isEmpty() ? Verdict::pass() : Verdict::fail(problem);
}

Verdict editorWhileAudioRuns(Context& c)
{
    if (!haveDisplay())
        return Verdict::skip("no X display (make validate starts one)");
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    Settings{{{"mode", 10.0f}, {"feedback", 6.0f}}}.apply(c.parameters, *instance);
    prepare(*instance, 48000.0, 256);
    std::atomic<bool> running{true};
    BlockCount blocks;
    juce::String audit, bad;
    std::thread audio(
        [&]
        {
            while (running.load() && audit.isEmpty() && bad.isEmpty())
            {
                auto buffer = measure::burstThenSilence(2, 48000.0, 0.1, 0.25, c.options.seed);
                audit = render(c, *instance, buffer, fixedBlocks(256), [&](int) { blocks.advance(); });
                if (auto b = measure::firstBadSample(buffer, 16.0f))
                    bad = *b;
            }
            blocks.finish();
        });
    // Blocks run with every editor open, however the threads are scheduled.
    const auto problem = openAndClose(*instance, c.options.quick ? 5 : 20, [&] { blocks.waitFor(2); });
    running.store(false);
    audio.join();
    if (problem.isNotEmpty())
        return Verdict::fail(problem);
    if (audit.isNotEmpty())
        return Verdict::fail(audit);
    if (bad.isNotEmpty())
        return Verdict::fail(bad);
    return Verdict::pass();
}

Verdict prepareWithEditorOpen(Context& c)
{
    if (!haveDisplay())
        return Verdict::skip("no X display (make validate starts one)");
    auto instance = c.host.create(44100.0, 512);
    if (instance == nullptr)
        return Verdict::fail("no instance");
    prepare(*instance, 44100.0, 512);
    auto window = openEditor(*instance);
    if (window == nullptr)
        return Verdict::fail("no editor");
    juce::String problem;
    for (const double rate : {96000.0, 22050.0, 48000.0})
    {
        settle(60);
        // JUCE's LV2 hosting replaces the editor's view as it prepares the plug-in.
        if (!c.host.isVst3())
            silenceEmbedding(*window);
        prepare(*instance, rate, 512);
        auto buffer = measure::burstThenSilence(2, rate, 0.1, 0.3, c.options.seed);
        if (auto audit = render(c, *instance, buffer, fixedBlocks(512)); audit.isNotEmpty())
            problem = audit;
        else if (auto bad = measure::firstBadSample(buffer, 16.0f))
            problem = *bad;
        if (problem.isNotEmpty())
            break;
    }
    closeEditor(window);
    return problem.isEmpty() ? Verdict::pass() : Verdict::fail(problem);
}

// Waits for something outside the process (the X server, the plug-in) to come about; the
// bound only ends a run in which it never does.
bool waitFor(const std::function<bool()>& condition, int seconds = 20)
{
    for (int i = 0; i < seconds * 20; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool haveXdotool()
{
    juce::ChildProcess probe;
    return probe.start("xdotool version", 0) && probe.waitForProcessToFinish(20000) &&
           probe.getExitCode() == 0;
}

bool xdotool(const juce::StringArray& arguments)
{
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    juce::ChildProcess run;
    return run.start(command, 0) && run.waitForProcessToFinish(20000) && run.getExitCode() == 0;
}

juce::MemoryBlock savedState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    onMessageThread([&] { instance.getStateInformation(block); });
    return block;
}

// Has xdotool act on the editor until the plug-in's saved state shows it: the plug-in has
// then handled a press, and whatever it did with the focus has been done. A press lost on a
// loaded machine is given again; a press the plug-in handled leaves its mark on the focus.
juce::String actOn(juce::AudioPluginInstance& instance, const juce::StringArray& arguments,
                   const juce::String& what)
{
    const auto before = savedState(instance);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (!xdotool(arguments))
            return "xdotool failed";
        if (waitFor([&] { return savedState(instance) != before; }, 7))
            return {};
    }
    return what + " did not reach the plug-in";
}

// What the editor changes reaches the host too; LV2 hosting carries the plug-in's reports with
// the next block, so one runs first.
bool hostReadsSwitchOn(Context& c, juce::AudioPluginInstance& instance, const juce::String& id)
{
    auto* p = c.parameters.find(instance, id);
    if (p == nullptr)
        return false;
    juce::AudioBuffer<float> block(2, 128);
    block.clear();
    render(c, instance, block, fixedBlocks(128));
    float value = 0.0f;
    onMessageThread([&] { value = p->getValue(); });
    return value >= 0.5f;
}

// Where a knob and a switch sit on the editor at its first size, from the panel's own layout.
std::pair<juce::Point<int>, juce::Point<int>> knobAndSwitch()
{
    std::pair<juce::Point<int>, juce::Point<int>> centres;
    onMessageThread(
        [&]
        {
            RidoZezeProcessor processor;
            RidoZezeEditor layout(processor);
            centres = {layout.knob(Param::feedback).getBounds().getCentre(),
                       layout.buttons[RidoZezeEditor::syncButton].getBounds().getCentre()};
        });
    return centres;
}

// A host that does not forward keys from plug-in windows keeps its own only while the
// X input focus stays on its windows: a drag on a knob and a click on a switch must not move
// it to the plug-in's.
Verdict clicksLeaveTheFocus(Context& c)
{
    if (!haveDisplay())
        return Verdict::skip("no X display (make validate starts one)");
    if (!haveXdotool())
        return Verdict::skip("xdotool is not installed");
    auto instance = c.host.create();
    if (instance == nullptr || !prepare(*instance, 48000.0, 512))
        return Verdict::fail("no instance");
    auto window = openEditor(*instance);
    if (window == nullptr)
        return Verdict::fail("no editor");
    const auto [knob, button] = knobAndSwitch();
    unsigned long hostWindow = 0;
    juce::Point<int> origin;
    int width = 0;
    onMessageThread(
        [&]
        {
            hostWindow = (unsigned long)(juce::pointer_sized_uint)window->getWindowHandle();
            origin = window->editor->getScreenPosition();
            width = window->editor->getWidth();
        });
    auto problem = [&]() -> juce::String
    {
        if (width != RidoZezeEditor::kBaseWidth)
            return "the editor opened " + juce::String(width) + " wide, not at its first size";
        const auto k = origin + knob, b = origin + button;
        const auto shows = [&]
        {
            if (anotherClientShowsAt(hostWindow, k.x, k.y) && anotherClientShowsAt(hostWindow, b.x, b.y))
                return true;
            // JUCE's LV2 hosting at times leaves the window it embeds the editor in unsized.
            fitEmbeddingWindows(hostWindow);
            return false;
        };
        if (!waitFor(shows))
            return "the editor's window never showed in the host's";
        onMessageThread([&] { window->getPeer()->grabFocus(); });
        const auto before = inputFocus();
        // The host's window or one of its own inside it (JUCE's hosting keeps the focus on one).
        if (!before || *before <= 1 || !sameClient(*before, hostWindow))
            return "the host's window could not take the focus";
        const auto at = [](juce::Point<int> p) {
            return juce::StringArray{juce::String(p.x), juce::String(p.y)};
        };
        juce::StringArray drag{"mousemove", "--sync"};
        drag.addArray(at(k));
        drag.addArray({"mousedown", "1", "mousemove", "--sync"});
        drag.addArray(at(k.translated(0, -60)));
        drag.addArray({"mouseup", "1"});
        juce::StringArray click{"mousemove", "--sync"};
        click.addArray(at(b));
        click.addArray({"click", "1"});
        auto missed = actOn(*instance, drag, "the drag on FEEDBACK");
        if (missed.isEmpty())
            missed = actOn(*instance, click, "the click on SYNC");
        if (missed.isEmpty() && !hostReadsSwitchOn(c, *instance, "sync"))
            missed = "the host never learnt of the SYNC the click turned on";
        const auto after = inputFocus();
        if (!after || !sameClient(*after, hostWindow))
            return "the focus moved from the host's window " +
                   juce::String::toHexString((juce::int64)*before) + " to window " +
                   juce::String::toHexString((juce::int64)after.value_or(0));
        return missed;
    }();
    closeEditor(window);
    return problem.isEmpty() ? Verdict::pass() : Verdict::fail(problem);
}

// The editor's size on the host's side after the host sets its display scale, once the
// messages that change brings have run.
juce::Rectangle<int> sizeAtScale(HostWindow& window, float scale)
{
    onMessageThread([&] { window.editor->setScaleFactor(scale); });
    juce::Rectangle<int> size;
    onMessageThread([&] { size = window.editor->getLocalBounds(); });
    return size;
}

// The host's display scale magnifies the size the user chose (by resizing the window), and
// the editor never grows past the screen: it comes back to the user's size when it fits.
Verdict editorFollowsHostScale(Context& c)
{
    if (!haveDisplay())
        return Verdict::skip("no X display (make validate starts one)");
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    auto window = openEditor(*instance);
    if (window == nullptr)
        return Verdict::fail("no editor");
    juce::Rectangle<int> screen;
    onMessageThread([&]
                    { screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea; });
    const auto first = sizeAtScale(*window, 1.0f);
    const juce::Rectangle<int> chosen(first.getWidth() * 5 / 4, first.getHeight() * 5 / 4);
    const juce::Rectangle<int> wide(first.getWidth() * 2, first.getHeight() * 2);
    struct Step
    {
        const char* what;
        bool userResizesFirst; // at the scale of the step before, 100 %
        float scale;
        juce::Rectangle<int> userSize;
    };
    const Step steps[]{{"the first size at 125 %", false, 1.25f, first},
                       {"the first size at 200 %", false, 2.0f, first},
                       {"the first size at 100 % again", false, 1.0f, first},
                       {"the user's size at 100 %", true, 1.0f, chosen},
                       {"the user's size at 125 %", false, 1.25f, chosen},
                       {"the user's size at 100 % again", false, 1.0f, chosen},
                       {"a user's size wider than the screen", true, 1.0f, wide},
                       {"a user's size wider than the screen at 125 %", false, 1.25f, wide}};
    juce::String problem;
    for (const auto& step : steps)
    {
        if (step.userResizesFirst)
            onMessageThread(
                [&] { window->editor->setSize(step.userSize.getWidth(), step.userSize.getHeight()); });
        const auto size = sizeAtScale(*window, step.scale);
        const auto wanted = (step.userSize.toFloat() * step.scale).toNearestInt();
        const auto fits = screen.getWidth() >= wanted.getWidth() && screen.getHeight() >= wanted.getHeight();
        const auto shown = juce::String(size.getWidth()) + " x " + juce::String(size.getHeight());
        if (fits && (std::abs(size.getWidth() - wanted.getWidth()) > 2 ||
                     std::abs(size.getHeight() - wanted.getHeight()) > 2))
            problem = juce::String(step.what) + ": " + shown + ", not " + juce::String(wanted.getWidth()) +
                      " x " + juce::String(wanted.getHeight());
        else if (!fits && (size.getWidth() > screen.getWidth() || size.getHeight() > screen.getHeight()))
            problem = juce::String(step.what) + ": " + shown + ", larger than the screen";
        else if (!fits && size.getWidth() < screen.getWidth() * 9 / 10 &&
                 size.getHeight() < screen.getHeight() * 9 / 10)
            problem = juce::String(step.what) + ": " + shown + ", far smaller than the screen it was held to";
        if (problem.isNotEmpty())
            break;
    }
    closeEditor(window);
    if (problem.isNotEmpty())
        return Verdict::fail(problem);
    // The size the user chose last, wider than the screen, is kept: the window opens within it.
    window = openEditor(*instance);
    if (window == nullptr)
        return Verdict::fail("no editor on opening again");
    juce::Rectangle<int> reopened;
    onMessageThread([&] { reopened = window->editor->getLocalBounds(); });
    closeEditor(window);
    if (reopened.getWidth() > screen.getWidth() || reopened.getWidth() < screen.getWidth() * 9 / 10)
        return Verdict::fail("after the user chose " + juce::String(wide.getWidth()) + " pixels, it opened " +
                             juce::String(reopened.getWidth()) + " wide on a screen of " +
                             juce::String(screen.getWidth()));
    return Verdict::pass();
}

// Settings daemons answer through the XSETTINGS selection; on a bare server nobody owns it.
Verdict opensWithoutSettingsDaemon(Context& c)
{
    if (!haveDisplay())
        return Verdict::skip("no X display (make validate starts one)");
    const auto daemon = settingsDaemonRuns();
    if (!daemon)
        return Verdict::fail("cannot open the X display");
    if (*daemon)
        return Verdict::skip("a settings daemon runs on this display; the check needs a bare X server");
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    const auto problem = openAndClose(*instance, 3);
    return problem.isEmpty() ? Verdict::pass() : Verdict::fail(problem);
}
} // namespace

void addEditorChecks(Checks& checks, const Host&)
{
    checks.push_back({"editor opened and closed 20 times", editorOpenedAndClosed});
    checks.push_back(
        {"editor opened and closed 20 times (5 in the short form) while audio runs", editorWhileAudioRuns});
    checks.push_back({"prepared again at new rates while the editor is open", prepareWithEditorOpen});
    checks.push_back(
        {"editor opens and closes on an X server without a settings daemon", opensWithoutSettingsDaemon});
    checks.push_back(
        {"the editor follows the host's display scale and stays within the screen", editorFollowsHostScale});
    checks.push_back(
        {"a drag and a click in the editor leave the keyboard focus with the host, which learns the change",
         clicksLeaveTheFocus});
}
