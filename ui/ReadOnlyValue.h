#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace teui
{
// The value a screen reader hears for a control that shows a state but is not edited as text.
class ReadOnlyValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyValue(std::function<juce::String()> textOfValue) : text(std::move(textOfValue)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString(const juce::String&) override {}

private:
    std::function<juce::String()> text;
};
} // namespace teui
