// The editor as a Linux host shows it: embedded in the host's window on a plain X server.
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
}
