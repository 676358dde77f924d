#pragma once

#include "ui/FineSlider.h"

namespace teui
{
// A rotary knob: the knob artwork turning over a printed scale, with its caption above
// and its value below. Rescaled artwork and the procedural body are cached per size and
// display density, so turning the knob only redraws cached images with a new rotation.
class Knob : public FineSlider
{
public:
    Knob();

    juce::String label;
    juce::Colour accent{0x00000000};
    float scale = 1.0f;
    float origin = 0.0f;
    int steps = 0;
    float gapAbove = 6.0f;
    float gapBelow = 6.0f;
    float labelSize = 12.0f;
    float valueSize = 14.0f;
    float valueOffset = 0.0f;
    bool dim = false;

    juce::Image knobImage;
    float imageAngle = 0.0f;
    float imageBody = 1.0f;
    juce::Point<float> imagePivot;
    juce::Image shadowImage;
    float shadowBody = 1.0f;
    juce::Point<float> shadowCentre;

    struct Geometry
    {
        juce::Rectangle<float> captionBox, circleBox, valueBox;
        juce::Point<float> centre;
        float r = 0.0f; // the scale's outer radius
        float bodyRadius = 0.0f;
        float arcThickness = 0.0f;
    };
    // Recomputed only when the size or the scale changes.
    const Geometry& geometry();

    // Called after every rebuild of a render cache.
    std::function<void()> onCacheBuilt;

    // 0.4 inside a disabled parent, 0.45 when dimmed, else 1.
    float fade() const;

    void paint(juce::Graphics& g) override;

private:
    struct Cache
    {
        juce::Image image;
        float key = -1.0f;
    };

    void paintScale(juce::Graphics& g, const Geometry& geo, float angle, float f);
    void paintArtwork(juce::Graphics& g, const Geometry& geo, float angle, float f, float displayScale);
    void paintProceduralKnob(juce::Graphics& g, const Geometry& geo, float angle, float f,
                             float displayScale);
    void renderBody(float displayScale);
    void cacheBuilt();

    Geometry geo;
    juce::Point<int> geoSize{-1, -1};
    float geoScale = -1.0f;
    Cache knobCache, shadowCache, bodyCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
} // namespace teui
