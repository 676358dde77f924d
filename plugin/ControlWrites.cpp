/*
 * Both writers pass a normalised value to one helper, which brackets it with the begin and end
 * calls of a gesture.
 */
#include "plugin/ControlWrites.h"

namespace
{
void setInGesture(juce::RangedAudioParameter& p, float normalised)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost(normalised);
    p.endChangeGesture();
}
} // namespace

void setChoice(juce::RangedAudioParameter& p, int index)
{
    const float v = p.convertTo0to1(static_cast<float>(index));
    // The tolerance, in normalised units, absorbs float rounding from the conversion.
    if (std::abs(p.getValue() - v) < 1e-6f)
        return;
    setInGesture(p, v);
}

void toggleSwitch(juce::RangedAudioParameter& p)
{
    setInGesture(p, p.getValue() >= 0.5f ? 0.0f : 1.0f);
}
