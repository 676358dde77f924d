#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace teui
{
// The current preset's name between two arrows; " *" marks settings changed since it was loaded.
// A click on an arrow steps through the presets, a click on the name asks for the menu.
class PresetBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    PresetBox();

    juce::String name;
    bool modified = false;
    float scale = 1.0f;
    std::function<void(int)> onStep;
    std::function<void()> onMenu;

    juce::String shownText() const { return modified ? name + " *" : name; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void layOut();

    juce::Path leftArrow, rightArrow;
    juce::Rectangle<float> textArea;
    float laidOutScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBox)
};
} // namespace teui
