/*
 * Draws a pan slider by hand while juce::Slider keeps handling the mouse and the value. The
 * private look-and-feel sets the thumb radius from which the slider derives its travel, and
 * paint() asks the slider for positions, so the drawing follows the same travel as the mouse.
 */
#include "ui/Fader.h"

#include "ui/Fade.h"
namespace teui
{
Fader::Fader()
{
    setLookAndFeel(&inset);
    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setDoubleClickReturnValue(true, 0.0);
}

Fader::~Fader()
{
    // The look-and-feel is a member and is destroyed before the Slider base, which must not be
    // left pointing at it.
    setLookAndFeel(nullptr);
}

int Fader::Inset::getSliderThumbRadius(juce::Slider& slider)
{
    // The cast holds because only a Fader installs this look-and-feel, on itself.
    const float s = static_cast<Fader&>(slider).scale;
    return juce::jmin(juce::roundToInt(12.0f * s), slider.getHeight() / 2);
}

float Fader::fade() const
{
    return fadeFactor(*this, dim);
}

void Fader::paint(juce::Graphics& g)
{
    const float s = scale, f = fade();
    const float yc = (float)getHeight() / 2.0f, k = 5.0f * s;
    const auto x = [this](double v) { return (float)getPositionOfValue(v); };
    const float x0 = x(getMinimum()), x1 = x(getMaximum());
    const float xm = x((getMinimum() + getMaximum()) / 2.0), xv = x(getValue());

    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x99));
    g.fillRoundedRectangle(x0 - 4.0f * s, yc - k / 2.0f - 2.0f * s, x1 - x0 + 8.0f * s, k + 4.0f * s,
                           k / 2.0f + 2.0f * s);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x1F));
    g.drawLine(x0, yc + k / 2.0f + 2.8f * s, x1, yc + k / 2.0f + 2.8f * s, 0.8f * s);
    g.setColour(juce::Colours::white.withAlpha(0.45f * f));
    g.fillRect(xm - 0.6f * s, yc - k / 2.0f - 5.0f * s, 1.2f * s, k + 10.0f * s);
    g.setColour(accent.withMultipliedAlpha(f));
    // The bar starts at the smaller position so its width is never negative: value at 30 and
    // centre at 50 fill 30 to 50.
    g.fillRoundedRectangle(juce::jmin(xv, xm), yc - k / 2.0f, std::abs(xv - xm), k, k / 2.0f);

    const float rho = 8.0f * s;
    const auto thumb = juce::Rectangle<float>(2.0f * rho, 2.0f * rho).withCentre({xv, yc});
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x80));
    g.fillEllipse(thumb.translated(0.0f, 2.0f * s));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFF8F9FA).withAlpha(f), xv - 0.35f * rho,
                                           yc - 0.45f * rho, juce::Colour(0xFF7D8188).withAlpha(f),
                                           xv + 0.7f * rho, yc + rho, true));
    g.fillEllipse(thumb);
    g.setColour(juce::Colour(0xFF2B2D31));
    g.drawEllipse(thumb, s);
}
} // namespace teui
