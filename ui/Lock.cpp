/*
 * Draws a toggle button as a padlock and presents it to screen readers. Both sides read the
 * button's own toggle state, so no second copy can drift from it. Accessibility actions change
 * that state through a simulated click.
 */
#include "ui/Lock.h"

#include "ui/Palette.h"
#include "ui/ReadOnlyValue.h"

namespace teui
{
namespace
{
class LockAccessibility : public juce::AccessibilityHandler
{
public:
    // Press and toggle both use triggerClick, so they flip the state and notify listeners like a
    // mouse click. The lambdas refer to the button, which must outlive this handler.
    explicit LockAccessibility(Lock& l)
        : juce::AccessibilityHandler(
              l, juce::AccessibilityRole::toggleButton,
              juce::AccessibilityActions()
                  .addAction(juce::AccessibilityActionType::press, [&l] { l.triggerClick(); })
                  .addAction(juce::AccessibilityActionType::toggle, [&l] { l.triggerClick(); }),
              Interfaces{std::make_unique<ReadOnlyValue>(
                  [&l] { return juce::String(l.getToggleState() ? "On" : "Off"); })}),
          lock(l)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return lock.getToggleState() ? state.withChecked() : state;
    }

private:
    Lock& lock;
};
} // namespace

Lock::Lock() : juce::Button("MIX LOCK")
{
    setTitle("MIX LOCK");
    // Without this, neither a mouse click nor triggerClick would flip the state.
    setClickingTogglesState(true);
}

std::unique_ptr<juce::AccessibilityHandler> Lock::createAccessibilityHandler()
{
    return std::make_unique<LockAccessibility>(*this);
}

void Lock::paintButton(juce::Graphics& g, bool isMouseOver, bool)
{
    const float s = scale, cx = (float)getWidth() / 2.0f, cy = (float)getHeight() / 2.0f;
    const bool locked = getToggleState();
    const auto colour = locked ? kAmberHi : (isMouseOver ? kText : kLabel.withAlpha((juce::uint8)0xBF));
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    g.setColour(colour);
    g.fillRoundedRectangle(cx - 6.0f * s, cy - s, 12.0f * s, 9.0f * s, 2.0f * s);

    juce::Path shackle;
    // The arc spans the upper half of the ellipse, its ends level with the body's top edge; at
    // scale 1, unlocking shifts it 3 pixels right.
    shackle.addCentredArc(locked ? cx : cx + 3.0f * s, cy - s, 3.6f * s, 4.14f * s, 0.0f, -halfPi, halfPi,
                          true);
    g.strokePath(shackle,
                 juce::PathStrokeType(1.8f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The keyhole goes on last, or the body would cover it.
    g.setColour(kBack);
    g.fillEllipse(cx - 1.3f * s, cy - s + 3.15f * s, 2.6f * s, 2.6f * s);
}
} // namespace teui
