#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// The panel's rounded push button. It lights in `colour` while its toggle state is on,
// unless it is a plain action button; head buttons carry a lamp and a second line.
class Pill : public juce::Button
{
public:
    Pill();

    juce::String text;
    juce::String subText;
    juce::Colour colour{0x00000000};
    float scale = 1.0f;
    bool led = false;
    bool plain = false;
    float fontSize = 12.0f;

    bool isLit() const { return getToggleState() && !plain; }
    // What a screen reader hears: the lit state with the head time, or an action button's caption.
    juce::String valueText() const;

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isDown) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void paintLamp(juce::Graphics& g, juce::Rectangle<float> lamp, bool lit) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Pill)
};
} // namespace teui
