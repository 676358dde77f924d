#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// A button that stands for a parameter through a rule of its own, where a switch toggled by its
// button does not fit: `lit` says whether a value (in real units) lights the button, `click` what a
// click does. The button follows the parameter as the framework's attachments do: at once on the
// message thread, from another thread at the message loop's next turn.
class RuleButtonAttachment
{
public:
    RuleButtonAttachment(juce::RangedAudioParameter& parameter, juce::Button& button,
                         std::function<bool(float)> lit, std::function<void()> click);
    ~RuleButtonAttachment();

private:
    juce::Button& button;
    juce::ParameterAttachment attachment;
};
