/*
 * A hidden text editor that `open` fills, shows and focuses and `close` hides again, with
 * visibility as its only open state.
 */
#include "ui/ValueField.h"

#include "ui/Palette.h"
#include "ui/Text.h"

namespace teui
{
ValueField::ValueField()
{
    setTitle("Value");
    setMultiLine(false);
    setJustification(juce::Justification::centred);
    setColour(backgroundColourId, kBack);
    setColour(textColourId, kText);
    setColour(highlightColourId, kLit.withAlpha(0.45f));
    setColour(highlightedTextColourId, kText);
    setColour(outlineColourId, kAmber);
    setColour(focusedOutlineColourId, kAmber);
    setColour(juce::CaretComponent::caretColourId, kAmberHi);
    setVisible(false);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void ValueField::open(const juce::String& text, juce::Rectangle<int> area, float scale)
{
    // The font applies only to text inserted later, so it precedes `setText`; at scale 1.5 it is
    // 21 and the indent 6.
    setFont(fontMedium(14.0f * scale));
    setIndents(juce::roundToInt(4.0f * scale), 0);
    setBounds(area);
    // False keeps listeners from hearing this as an edit.
    setText(text, false);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    setVisible(true);
    toFront(false);
    selectAll();
    // Focus can only be taken once the field is showing and wants it.
    grabKeyboardFocus();
}

void ValueField::close()
{
    if (!isOpen())
        return;
    setVisible(false);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    giveAwayKeyboardFocus();
}
} // namespace teui
