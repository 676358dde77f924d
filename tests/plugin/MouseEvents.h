#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A left-button mouse event on `c` at `at`, pressed at `downAt`, as the framework would deliver it.
inline juce::MouseEvent mouseEventOn(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto time = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            1.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &c,
            &c,
            time,
            downAt,
            time,
            1,
            false};
}
