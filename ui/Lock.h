#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// The mix lock's padlock: amber and closed while locked, its shackle slid open when not.
class Lock : public juce::Button
{
public:
    Lock();

    float scale = 1.0f;

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isDown) override;
    // A toggle to screen readers, checked while locked.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Lock)
};
} // namespace teui
