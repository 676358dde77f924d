/*
 * Builds the accessibility handler that presents the component as a combo box, reaching the
 * owner's callbacks through `this` when invoked.
 */
#include "ui/SpokenField.h"

#include "ui/ReadOnlyValue.h"

namespace teui
{
SpokenField::SpokenField()
{
    setInterceptsMouseClicks(false, false);
}

std::unique_ptr<juce::AccessibilityHandler> SpokenField::createAccessibilityHandler()
{
    // `text` is called unchecked, so it must always hold a function; an unset `onPress` makes a
    // press do nothing.
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                               [this]
                                               {
                                                   if (onPress)
                                                       onPress();
                                               }),
        juce::AccessibilityHandler::Interfaces{std::make_unique<ReadOnlyValue>([this] { return text(); })});
}
} // namespace teui
