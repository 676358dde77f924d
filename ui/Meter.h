#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// A horizontal 24-segment level meter with its caption and, when asked, a CLIP lamp.
// The editor's timer decides what is lit; the meter only draws it.
class Meter : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int kSegments = 24;

    juce::String label;
    float scale = 1.0f;
    static constexpr float kFloorDb = -48.0f;
    static constexpr float kTopDb = 0.0f;
    bool showClip = false;
    float labelWidth = 64.0f;
    float rightWidth = 54.0f;
    float clipGap = 8.0f;
    int levelSeg = -1;
    int holdSeg = -1;
    bool clipLit = false;

    // The highest segment a level in dB lights, -1 for none.
    int segmentFor(float db) const;
    juce::Colour segmentColour(int segment) const;
    bool isSegmentLit(int segment) const { return segment <= levelSeg || segment == holdSeg; }
    // What a screen reader hears: the level the lit segments reach, and CLIP when it is lit.
    juce::String valueText() const;

    void paint(juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    float segmentTopDb(int segment) const;
    void paintClip(juce::Graphics& g, float rightColumn) const;
};
} // namespace teui
