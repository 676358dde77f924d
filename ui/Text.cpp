/*
 * Builds the panel's fonts and draws text twice, shadow first, so that the text itself lies on
 * top.
 */
#include "ui/Text.h"

namespace teui
{
juce::Font fontMedium(float size)
{
    // A nominal 12 gives 9.84; the limits keep a zero or negative size from reaching the font.
    const float height = juce::jlimit(0.1f, 10000.0f, size * 0.82f);
    return juce::Font(juce::FontOptions("Helvetica Neue", "Medium", height));
}

juce::Font font(float size, bool medium)
{
    if (medium)
        return fontMedium(size);
    return juce::Font(juce::FontOptions(juce::Font::getDefaultSansSerifFontName(), "Regular",
                                        juce::jlimit(0.1f, 10000.0f, size * 0.82f)));
}

void drawShadowedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, const juce::Font& f, juce::Colour colour,
                      float scale, float shadowAlpha)
{
    g.setFont(f);
    // Following the text's alpha keeps the shadow of faint text faint: 0.5 gives 0.3. An explicit
    // 0 makes the shadow invisible.
    const float alpha = shadowAlpha >= 0.0f ? shadowAlpha : 0.6f * colour.getFloatAlpha();
    g.setColour(juce::Colours::black.withAlpha(alpha));
    g.drawText(text, area.translated(0.0f, 1.2f * scale), justification, false);
    g.setColour(colour);
    g.drawText(text, area, justification, false);
}
} // namespace teui
