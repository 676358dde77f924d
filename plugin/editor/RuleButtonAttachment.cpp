/*
 * Lights a button by a rule on the parameter's value and passes clicks to a separate callback.
 */
#include "plugin/editor/RuleButtonAttachment.h"

RuleButtonAttachment::RuleButtonAttachment(juce::RangedAudioParameter& parameter, juce::Button& b,
                                           std::function<bool(float)> lit, std::function<void()> click)
    : button(b), attachment(
                     parameter,
                     [this, lit = std::move(lit)](float value)
                     {
                         const bool on = lit(value);
                         // Without a notification, following the parameter cannot set off onClick.
                         if (button.getToggleState() != on)
                             button.setToggleState(on, juce::dontSendNotification);
                     },
                     nullptr)
{
    button.onClick = std::move(click);
    attachment.sendInitialUpdate();
}

RuleButtonAttachment::~RuleButtonAttachment()
{
    // The button is held by reference and must still exist here.
    button.onClick = nullptr;
}
