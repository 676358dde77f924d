#include "ui/ScreenFit.h"

namespace teui
{
juce::BorderSize<int> roomAround(const juce::Component& inner)
{
    const auto* top = inner.getTopLevelComponent();
    if (top == nullptr || top == &inner)
        return {};
    const auto within = top->getLocalArea(&inner, inner.getLocalBounds());
    // The far sides are taken to mirror the near side's border: the window follows a new size of
    // the component only afterwards, and until it has, its far sides say nothing.
    juce::BorderSize<int> room(within.getY(), within.getX(), within.getX(), within.getX());
    if (const auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            room = room.addedTo(*frame);
    return room;
}

juce::Rectangle<int> movedInside(juce::Rectangle<int> frame, juce::Rectangle<int> area)
{
    const int x = juce::jmax(area.getX(), juce::jmin(frame.getX(), area.getRight() - frame.getWidth()));
    const int y = juce::jmax(area.getY(), juce::jmin(frame.getY(), area.getBottom() - frame.getHeight()));
    return frame.withPosition(x, y);
}
} // namespace teui
