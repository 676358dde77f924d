#include "ui/Images.h"

#if __has_include("RidoZezeArt.h")
#include "RidoZezeArt.h"
#define KORVANE_HAS_ART 1
#endif

namespace teui
{
juce::Image artwork(const char* resourceName)
{
#ifdef KORVANE_HAS_ART
    int size = 0;
    if (const char* data = RidoZezeArt::getNamedResource(resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory(data, size);
#else
    juce::ignoreUnused(resourceName);
#endif
    return {};
}

juce::Image rescaledSmooth(const juce::Image& image, int width, int height)
{
    if (!image.isValid())
        return {};
    width = juce::jmax(1, width);
    height = juce::jmax(1, height);
    auto step = image.convertedToFormat(juce::Image::ARGB);
    while (step.getWidth() >= 2 * width && step.getHeight() >= 2 * height)
        step =
            step.rescaled(step.getWidth() / 2, step.getHeight() / 2, juce::Graphics::highResamplingQuality);
    return step.rescaled(width, height, juce::Graphics::highResamplingQuality);
}
} // namespace teui
