#pragma once

#include "ui/FineSlider.h"

namespace teui
{
// A small horizontal pan slider: a groove, a centre mark, a value bar from the centre
// and a round thumb. A double-click returns it to the centre.
class Fader : public FineSlider
{
public:
    Fader();
    ~Fader() override;

    juce::Colour accent{0x00000000};
    bool dim = false;
    float scale = 1.0f;

    float fade() const;

    void paint(juce::Graphics& g) override;

private:
    // Keeps the thumb's travel inset by its own size at every scale, so the thumb is never cut off.
    struct Inset : juce::LookAndFeel_V4
    {
        int getSliderThumbRadius(juce::Slider& slider) override;
    };
    Inset inset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Fader)
};
} // namespace teui
