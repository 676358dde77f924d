/*
 * Looks up compiled-in images and resizes images in halving steps.
 */
#include "ui/Images.h"

#include "RidoZezeArt.h"

namespace teui
{
juce::Image artwork(const char* resourceName)
{
    int size = 0;
    if (const char* data = RidoZezeArt::getNamedResource(resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory(data, size);
    return {};
}

juce::Image rescaledSmooth(const juce::Image& image, int width, int height)
{
    if (!image.isValid())
        return {};
    width = juce::jmax(1, width);
    height = juce::jmax(1, height);
    auto step = image.convertedToFormat(juce::Image::ARGB);
    // Halves only while both sides stay at or above the target: 1000 square to 200 goes to 500,
    // then 250, and the last resize does the rest.
    while (step.getWidth() >= 2 * width && step.getHeight() >= 2 * height)
        step =
            step.rescaled(step.getWidth() / 2, step.getHeight() / 2, juce::Graphics::highResamplingQuality);
    return step.rescaled(width, height, juce::Graphics::highResamplingQuality);
}
} // namespace teui
