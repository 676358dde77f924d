#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The app's window: the framework's, kept inside its screen's work area, frame included,
// whenever its size changes (the panel's size menu, a drag, a new display scale).
class AppWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void resized() override;

private:
    juce::Point<int> sizeSeen;
};
