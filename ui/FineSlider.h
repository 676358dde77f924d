#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace teui
{
// The panel's knobs and faders have this in common: with shift held, a drag or the wheel moves
// them at a tenth of the speed, and a right-click or control-click asks for their menu instead
// of moving them.
class FineSlider : public juce::Slider
{
public:
    static constexpr float kFineSpeed = 0.1f;

    FineSlider() = default;

    // Asked for the control's menu.
    std::function<void()> onMenu;

    static bool asksForMenu(const juce::ModifierKeys& mods)
    {
        return mods.isPopupMenu() || mods.isCtrlDown();
    }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // The framework's drag follows this point, which moves at a tenth of the mouse's pace while
    // shift is held, so letting go of shift mid-drag carries on from where the control is.
    juce::Point<float> dragPoint, lastMouse;
    bool menuPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FineSlider)
};
} // namespace teui
