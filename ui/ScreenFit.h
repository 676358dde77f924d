#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// The room that a component's window takes around it on the desktop: what the top-level window
// holding it draws around it (a title bar, a notice) and the window manager's frame. Nothing for a
// component that is its own window, as an editor embedded in a host's window is. The window's right
// and bottom border are taken to be as wide as its left one.
juce::BorderSize<int> roomAround(const juce::Component& inner);

// A window's outer bounds, frame included, moved the shortest way into the area; one larger than
// the area keeps its top-left corner inside it.
juce::Rectangle<int> movedInside(juce::Rectangle<int> frame, juce::Rectangle<int> area);
} // namespace teui
