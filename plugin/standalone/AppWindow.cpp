/*
 * Moves the window back into its display's work area after a change of size.
 */
#include "plugin/standalone/AppWindow.h"

#include "ui/ScreenFit.h"

void AppWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    const juce::Point<int> size(getWidth(), getHeight());
    // The size is stored only once the window is on the desktop, so one set earlier is still
    // checked later. Moves alone pass through.
    if (size == sizeSeen || !isOnDesktop())
        return;
    sizeSeen = size;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr)
        return;
    juce::BorderSize<int> frame;
    if (const auto* peer = getPeer())
        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;
    const auto outer = frame.addedTo(getBounds());
    const auto inside = teui::movedInside(outer, display->userArea);
    if (inside != outer)
        setTopLeftPosition(getPosition() + inside.getPosition() - outer.getPosition());
}
