/*
 * Feeds the base slider a slowed position or wheel delta while shift is held, and keeps a menu
 * press from it entirely.
 */
#include "ui/FineSlider.h"

namespace teui
{
void FineSlider::mouseDown(const juce::MouseEvent& e)
{
    // Kept until the next press, since the drag and release that follow must not reach a base
    // slider that saw no press.
    menuPress = asksForMenu(e.mods);
    if (menuPress)
    {
        if (isEnabled() && onMenu)
            onMenu();
        return;
    }
    dragPoint = lastMouse = e.position;
    juce::Slider::mouseDown(e);
}

void FineSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (menuPress)
        return;
    const auto moved = e.position - lastMouse;
    lastMouse = e.position;
    // Scales each step, not the total distance: 10 pixels plain, then 10 with shift, move the
    // point 11.
    dragPoint += e.mods.isShiftDown() ? moved * kFineSpeed : moved;
    juce::Slider::mouseDrag(e.withNewPosition(dragPoint));
}

void FineSlider::mouseUp(const juce::MouseEvent& e)
{
    if (menuPress)
        return;
    juce::Slider::mouseUp(e.withNewPosition(dragPoint));
}

void FineSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!asksForMenu(e.mods))
        juce::Slider::mouseDoubleClick(e);
}

void FineSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!e.mods.isShiftDown())
    {
        juce::Slider::mouseWheelMove(e, wheel);
        return;
    }
    auto fine = wheel;
    fine.deltaX *= kFineSpeed;
    fine.deltaY *= kFineSpeed;
    juce::Slider::mouseWheelMove(e, fine);
}
} // namespace teui
