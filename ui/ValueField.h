#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// The text field that opens over a knob or a fader for a typed value, in the panel's colours and
// face. It wants the keyboard only while it is open, so the host keeps its shortcuts otherwise.
class ValueField : public juce::TextEditor
{
public:
    ValueField();

    // Shows `text`, all selected, over `area`, and takes the keyboard.
    void open(const juce::String& text, juce::Rectangle<int> area, float scale);
    // Hides the field and gives the keyboard back; nothing when it is not open.
    void close();
    bool isOpen() const { return isVisible(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueField)
};
} // namespace teui
