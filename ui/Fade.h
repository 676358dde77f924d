#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// How strongly a control is drawn: faint inside a disabled parent, a little less faint
// when it has no effect at the moment.
inline float fadeFactor(const juce::Component& c, bool dim)
{
    if (!c.isEnabled())
        return 0.4f;
    return dim ? 0.45f : 1.0f;
}
} // namespace teui
