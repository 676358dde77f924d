/*
 * Wraps each parameter write in a begin and end gesture, working on normalised values from 0 to 1.
 */
#include "plugin/processor/ControlWrites.h"

void setWithGesture(juce::RangedAudioParameter& p, float normalised)
{
    // Near-equal values return before a gesture opens.
    if (std::abs(p.getValue() - normalised) <= 0.000001f)
        return;
    p.beginChangeGesture();
    p.setValueNotifyingHost(normalised);
    p.endChangeGesture();
}

void setChoice(juce::RangedAudioParameter& p, int index)
{
    setWithGesture(p, p.convertTo0to1(static_cast<float>(index)));
}

void toggleSwitch(juce::RangedAudioParameter& p)
{
    setWithGesture(p, p.getValue() >= 0.5f ? 0.0f : 1.0f);
}
