/*
 * Lays out two arrows with a text between them, paints them, and turns a mouse release into a step
 * or a menu request. The box changes no preset itself: it calls onStep with -1 or +1, or onMenu,
 * and shows what its public fields hold. The painted text and the one for screen readers both come
 * from shownText.
 */
#include "ui/PresetBox.h"

#include "ui/Palette.h"
#include "ui/Text.h"

namespace teui
{
namespace
{
class PresetBoxAccessibility : public juce::AccessibilityHandler
{
public:
    explicit PresetBoxAccessibility(PresetBox& b)
        : juce::AccessibilityHandler(
              b, juce::AccessibilityRole::comboBox,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                     [&b]
                                                     {
                                                         // Calling an empty std::function throws, hence the
                                                         // test here and in mouseUp.
                                                         if (b.onMenu)
                                                             b.onMenu();
                                                     }),
              Interfaces{std::make_unique<Value>(b)})
    {
    }

    juce::String getTitle() const override { return "Preset"; }

private:
    struct Value : juce::AccessibilityTextValueInterface
    {
        explicit Value(PresetBox& b) : box(b) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return box.shownText(); }
        void setValueAsString(const juce::String&) override {}
        PresetBox& box;
    };
};
} // namespace

PresetBox::PresetBox()
{
    setTitle("Preset");
}

void PresetBox::resized()
{
    layOut();
}

void PresetBox::layOut()
{
    // The arrows are anchored 0.6 * h from each end. A box of 200 by 31 at scale 1 has h = 30:
    // arrows at 18.5 and 181.5, text from 30.5 to 169.5.
    const float s = scale, w = static_cast<float>(getWidth());
    const float h = juce::jmax(static_cast<float>(getHeight()) - 1.0f, 0.0f);
    const float c = h / 2.0f + 0.5f;
    const float left = 0.6f * h + 0.5f;
    const float right = juce::jmax(w - 1.0f, 0.0f) + 0.5f - 0.6f * h;

    leftArrow.clear();
    leftArrow.addTriangle(left + 3.6f * s, c - 6.0f * s, left + 3.6f * s, c + 6.0f * s, left - 4.2f * s, c);
    rightArrow.clear();
    rightArrow.addTriangle(right - 3.6f * s, c - 6.0f * s, right - 3.6f * s, c + 6.0f * s, right + 4.2f * s,
                           c);
    textArea = {h + 0.5f, 0.5f, juce::jmax(w - 1.0f - 2.0f * h, 0.0f), h};
    laidOutScale = s;
}

void PresetBox::paint(juce::Graphics& g)
{
    // scale is a plain field, so setting it does not lead to resized; without this test the arrows
    // would keep their old size.
    if (laidOutScale != scale)
        layOut();
    const auto shadowOffset = juce::AffineTransform::translation(0.0f, 1.2f * scale);
    for (const auto* arrow : {&leftArrow, &rightArrow})
    {
        g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
        g.fillPath(*arrow, shadowOffset);
        g.setColour(kLabel);
        g.fillPath(*arrow);
    }
    drawShadowedText(g, shownText(), textArea, juce::Justification::centred, fontMedium(16.0f * scale), kText,
                     scale);
}

void PresetBox::mouseUp(const juce::MouseEvent& e)
{
    const auto x = static_cast<float>(e.position.x);
    // Letting go outside the box cancels the click.
    if (!getLocalBounds().toFloat().contains(e.position))
        return;
    const auto h = static_cast<float>(getHeight());
    // The end zones are as wide as the box is high: at 200 by 31, x below 31 steps back and x
    // above 169 steps on. Where a narrow box makes them overlap, the left one wins.
    if (x < h)
    {
        if (onStep)
            onStep(-1);
    }
    else if (x > static_cast<float>(getWidth()) - h)
    {
        if (onStep)
            onStep(+1);
    }
    else if (onMenu)
        onMenu();
}

std::unique_ptr<juce::AccessibilityHandler> PresetBox::createAccessibilityHandler()
{
    return std::make_unique<PresetBoxAccessibility>(*this);
}
} // namespace teui
