/*
 * Runs the plugin as an application, with a window where there is a display and with the plugin
 * holder alone where there is none. Either way the holder gets the same settings and preferred
 * audio device. Quitting saves the plugin's state, waits for modal components to close, and then
 * shuts down.
 */
#include "plugin/standalone/AppWindow.h"
#include "plugin/standalone/AudioStart.h"

// The standalone app: the framework's own, but asking for JACK first, in a window kept on its screen.
namespace
{
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        // Must come before makeHolder asks for the user settings, which are opened from these
        // options.
        properties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override
    {
        return JucePlugin_Name;
    }
    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            holder = makeHolder();
            return;
        }
        window = std::make_unique<AppWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            makeHolder());
        window->setVisible(true);
    }

    void shutdown() override
    {
        // The holder and the window, which has a holder of its own, go first, as they use the
        // settings that are saved last.
        holder = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // After initialise just one of holder and window is set, so the state is saved from
        // whichever is there.
        if (holder != nullptr)
            holder->savePluginState();
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // An open menu or dialog closes first; the quit comes back once it has.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            // The application is looked up again, as it may be
                                            // gone when the delay ends. The state is then saved
                                            // once more, and the check repeats until nothing modal
                                            // is left.
                                            if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                app->systemRequestedQuit();
                                        });
        else
            quit();
    }

private:
    std::unique_ptr<juce::StandalonePluginHolder> makeHolder()
    {
        // The false leaves the settings owned by properties, so the holder must not outlive it.
        return std::make_unique<juce::StandalonePluginHolder>(properties.getUserSettings(), false,
                                                              preferredAudioDevice());
    }

    // Declared first and so destroyed last, after the window and the holder that point to its
    // settings.
    juce::ApplicationProperties properties;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    // The framework's start-up code calls this function by name and takes over the object.
    return new StandaloneApp();
}
