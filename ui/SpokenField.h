#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace teui
{
// A part of the panel that its parent paints, made known to screen readers: the component's
// title, the text it shows and what a press on it does. It takes no mouse events of its own.
class SpokenField : public juce::Component
{
public:
    SpokenField();

    std::function<juce::String()> text = [] { return juce::String(); };
    std::function<void()> onPress;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpokenField)
};
} // namespace teui
