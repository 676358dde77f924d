/*
 * Paints the button in layers, from glow and body through edge and lamp to the text, and describes
 * it to screen readers. isLit picks the colours, the lamp and the spoken state, so what is seen
 * and what is heard agree. The areas are derived in order: the body from the bounds, the lamp's
 * square from the body, and the text lines from what is left.
 */
#include "ui/Pill.h"

#include "ui/Palette.h"
#include "ui/ReadOnlyValue.h"
#include "ui/Text.h"

namespace teui
{
namespace
{
// Screen readers hear the caption as the title and the lit state, with the head time, as the value.
class PillAccessibility : public juce::AccessibilityHandler
{
public:
    // The role is chosen once, from plain as it stands when the handler is built, whereas the
    // value is fetched anew on each query.
    explicit PillAccessibility(Pill& p)
        : juce::AccessibilityHandler(
              p, p.plain ? juce::AccessibilityRole::button : juce::AccessibilityRole::toggleButton,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                     [&p] { p.triggerClick(); }),
              Interfaces{std::make_unique<ReadOnlyValue>([&p] { return p.valueText(); })}),
          pill(p)
    {
    }

    juce::String getTitle() const override
    {
        // A title set on the button wins; the caption is the fallback.
        const auto title = pill.getTitle();
        return title.isNotEmpty() ? title : pill.text;
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState();
        // An action button has no on or off, so it is not reported as checkable.
        if (pill.plain)
            return state;
        state = state.withCheckable();
        return pill.isLit() ? state.withChecked() : state;
    }

private:
    Pill& pill;
};
} // namespace

Pill::Pill() : juce::Button({}) {}

juce::String Pill::valueText() const
{
    if (plain)
        return text;
    const juce::String state = isLit() ? "On" : "Off";
    return subText.isEmpty() ? state : state + ", " + subText;
}

std::unique_ptr<juce::AccessibilityHandler> Pill::createAccessibilityHandler()
{
    return std::make_unique<PillAccessibility>(*this);
}

void Pill::paintButton(juce::Graphics& g, bool isMouseOver, bool isDown)
{
    const float s = scale, w = (float)getWidth(), h = (float)getHeight();
    const float r = 4.5f * s, e = 1.2f * s;
    // The inset e leaves room for the glow, which fills the bounds when lit; the glow's radius is
    // larger by the same 1.2 * s, so the corners stay parallel. A tiny button yields an empty
    // body, not a negative size.
    const juce::Rectangle<float> body(0.5f + e, 0.5f + e, juce::jmax(w - 1.0f - 2.0f * e, 0.0f),
                                      juce::jmax(h - 1.0f - 2.0f * e, 0.0f));
    const bool enabled = isEnabled(), lit = isLit();

    if (lit)
    {
        g.setColour(colour.withAlpha((juce::uint8)0x59));
        g.fillRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, r + 1.2f * s);
        g.setGradientFill(juce::ColourGradient::vertical(colour.brighter(0.12f), colour.darker(0.12f), body));
    }
    else
    {
        const float lift = !enabled ? 0.0f : (isDown ? -0.1f : (isMouseOver ? 0.12f : 0.0f));
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xFF40434A).brighter(lift),
                                                         juce::Colour(0xFF1D1F23).brighter(lift), body));
    }
    g.fillRoundedRectangle(body, r);

    g.setColour(juce::Colours::white.withAlpha((juce::uint8)(lit ? 0x73 : 0x1F)));
    // The highlight stops a corner radius short of each side, so it does not run past the
    // rounding.
    g.drawLine(body.getX() + r, body.getY() + s, body.getRight() - r, body.getY() + s, s);
    g.setColour(lit ? colour.darker(0.7f) : juce::Colours::black.withAlpha((juce::uint8)0xBF));
    g.drawRoundedRectangle(body, r, s);

    auto captionArea = body;
    if (led)
    {
        // The lamp is centred in a square at the left end. A body of 100 by 30 at scale 1 has m =
        // 30: the lamp starts 10.5 in, and the caption keeps 100 - 30 - 15 = 55.
        const float m = juce::jmin(body.getWidth(), body.getHeight()), d = 9.0f * s;
        paintLamp(g, {body.getX() + (m - d) / 2.0f, body.getY() + (body.getHeight() - d) / 2.0f, d, d}, lit);
        captionArea = captionArea.withTrimmedLeft(m).withTrimmedRight(
            juce::jmin(body.getWidth() - m, body.getHeight() / 2.0f));
    }

    const auto captionFont = fontMedium(fontSize * s).withExtraKerningFactor(0.04f);
    // Copied after the lamp's trimming, so that both lines centre on the same axis.
    auto subArea = captionArea;
    if (subText.isNotEmpty())
    {
        // The second line takes 44 % of the height: in a body 40 high it gets 17.6 and the caption
        // 22.4, shifted down by 1.5 at scale 1.
        const float lower = 0.44f * body.getHeight();
        captionArea =
            captionArea.withY(captionArea.getY() + 1.5f * s).withHeight(captionArea.getHeight() - lower);
        subArea = subArea.withY(body.getBottom() - s - lower).withHeight(lower);
    }

    if (lit)
    {
        g.setFont(captionFont);
        g.setColour(colour.darker(3.0f));
        g.drawText(text, captionArea, juce::Justification::centred, false);
    }
    else
    {
        drawShadowedText(g, text, captionArea, juce::Justification::centred, captionFont,
                         enabled ? juce::Colour(0xFFE6EAEF) : kDim.withAlpha((juce::uint8)0xBF), s);
    }

    if (subText.isEmpty())
        return;
    const auto subFont = fontMedium(0.88f * fontSize * s);
    if (lit)
    {
        g.setFont(subFont);
        g.setColour(colour.darker(2.4f));
        g.drawText(subText, subArea, juce::Justification::centred, false);
    }
    else
    {
        drawShadowedText(g, subText, subArea, juce::Justification::centred, subFont,
                         enabled ? kLabel.withAlpha((juce::uint8)0xCC) : kDim.withAlpha((juce::uint8)0x99),
                         s);
    }
}

void Pill::paintLamp(juce::Graphics& g, juce::Rectangle<float> lamp, bool lit) const
{
    const float s = scale, d = lamp.getWidth();
    const auto c = lamp.getCentre();
    const auto circle = [c](float diameter)
    { return juce::Rectangle<float>(diameter, diameter).withCentre(c); };
    if (!lit)
    {
        g.setColour(juce::Colour(0xFF0D0E10));
        g.fillEllipse(lamp);
        g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x2E));
        g.drawEllipse(lamp, s);
        return;
    }
    // The order matters: the translucent halo goes over the dark ring, and the opaque core then
    // covers the middle of both. For a lamp of 9 at scale 1 the ring is 11 wide and the halo 16.
    g.setColour(juce::Colour(0xFF0D0E10));
    g.fillEllipse(circle(d + 2.0f * s));
    g.setColour(kLamp.withAlpha((juce::uint8)0x73));
    g.fillEllipse(circle(d + 7.0f * s));
    // The radial gradient is brightest a little above the centre, so the lamp looks domed.
    g.setGradientFill(juce::ColourGradient(kLamp.brighter(0.6f), c.x, c.y - 0.15f * d, kLamp.darker(0.5f),
                                           c.x, lamp.getBottom() + s, true));
    g.fillEllipse(lamp);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8)0xCC));
    g.fillEllipse(c.x - 1.4f * s, lamp.getY() + 1.4f * s, 2.8f * s, 2.0f * s);
}
} // namespace teui
