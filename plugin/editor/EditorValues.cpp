/*
 * Lets a control's value be read, typed or reset from its menu, and gives the mode field its text.
 * A control's slot number travels from onMenu to showControlMenu, whose answer either writes the
 * default or opens the value field over the control. typedParam then remembers which parameter the
 * text is for until enterTypedValue parses and writes it. Both writes go through setWithGesture.
 */
#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/ValueText.h"
#include "ui/ModeRules.h"

void RidoZezeEditor::wireValueControls()
{
    for (size_t i = 0; i < kNumSliders; ++i)
        slider(i).onMenu = [this, i] { showControlMenu(i); };

    valueField.setTooltip(
        "Type a value, with its unit if you like (50 %, 250 ms, 3 kHz, 40 L); Enter sets it, "
        "Escape cancels.");
    // Its own right-click menu (cut, copy, paste) in the panel's look too.
    valueField.setLookAndFeel(&menuLook);
    valueField.onReturnKey = [this] { enterTypedValue(); };
    // Losing the focus drops the text just as Escape does; Return alone reaches the parameter.
    valueField.onEscapeKey = [this] { valueField.close(); };
    valueField.onFocusLost = [this] { valueField.close(); };

    modeField.text = [this] { return modeFieldText(); };
    modeField.onPress = [this] { showModeMenu(); };
}

// The knobs take the first slots and the faders follow: with 14 knobs, slot 13 is the last knob
// and slot 15 is faders[1]. The slot must be below kNumSliders, since nothing checks it here.
teui::FineSlider& RidoZezeEditor::slider(size_t slot)
{
    if (slot < knobs.size())
        return knobs[slot];
    return faders[slot - knobs.size()];
}

juce::PopupMenu RidoZezeEditor::controlMenu(size_t slot)
{
    auto& s = slider(slot);
    juce::PopupMenu menu;
    // Disabled, because it is a heading: it shows the control's name and its value at the time the
    // menu opens.
    menu.addItem(valueItem, s.getTitle() + ": " + s.getTextFromValue(s.getValue()), false);
    menu.addItem(typeItem, "Type a value...");
    menu.addItem(defaultItem, "Default");

    // There is no context in a host that does not offer one, and the menu then ends with the
    // panel's own items.
    auto* host = getHostContext();
    const auto hostMenu =
        host != nullptr ? host->getContextMenuForParameter(&view.parameter(sliderParam(slot))) : nullptr;
    if (hostMenu == nullptr)
        return menu;
    // The host's items carry their own actions, so they never reach this menu's answer.
    const auto items = hostMenu->getEquivalentPopupMenu();
    bool first = true;
    for (juce::PopupMenu::MenuItemIterator it(items); it.next();)
    {
        // The separator goes in just before the first host item, so an empty host menu leaves no
        // loose line at the end.
        if (std::exchange(first, false))
            menu.addSeparator();
        menu.addItem(it.getItem());
    }
    return menu;
}

void RidoZezeEditor::showControlMenu(size_t slot)
{
    // Fixed when the menu opens: slot 0 changes between rate and note with sync, and the answer
    // must go to the parameter whose value the menu shows.
    const Param p = sliderParam(slot);
    openMenu(controlMenu(slot),
             juce::PopupMenu::Options()
                 .withTargetComponent(&slider(slot))
                 .withStandardItemHeight(juce::roundToInt(22.0f * uiScale)),
             [safe = juce::Component::SafePointer<RidoZezeEditor>(this), slot, p](int result)
             {
                 // The answer comes later, when the editor may already be closed.
                 if (safe == nullptr)
                     return;
                 auto& parameter = safe->view.parameter(p);
                 if (result == typeItem)
                     safe->openValueField(slot, p);
                 else if (result == defaultItem)
                     setWithGesture(parameter, parameter.getDefaultValue());
             });
}

void RidoZezeEditor::openValueField(size_t slot, Param p)
{
    typedParam = p;
    const auto area = slider(slot).getBounds();
    const int height = juce::roundToInt(24.0f * uiScale);
    // Over a narrow control the field still gets 90 canvas units to type in, and it is moved
    // inside the panel where it would stick out.
    const int width = juce::jmax(area.getWidth(), juce::roundToInt(90.0f * uiScale));
    valueField.open(view.parameter(p).getCurrentValueAsText(),
                    area.withSizeKeepingCentre(width, height).constrainedWithin(getLocalBounds()), uiScale);
}

void RidoZezeEditor::enterTypedValue()
{
    float value = 0.0f;
    // An error leaves the parameter alone and the field open, with the text selected so that the
    // next key replaces it.
    if (const auto error = valueFromText(row(typedParam), valueField.getText(), value))
    {
        warn(*error);
        valueField.selectAll();
        return;
    }
    valueField.close();
    auto& parameter = view.parameter(typedParam);
    // The typed value is in the parameter's own units, and the write takes it as 0 to 1.
    setWithGesture(parameter, parameter.convertTo0to1(value));
}

// Says in words what paintModeField draws, so the two must change together. With lastMode 3 in
// sync at 120 it gives "4, ", the mode's text and ", 120.0 BPM".
juce::String RidoZezeEditor::modeFieldText() const
{
    if (warnText.isNotEmpty())
        return warnText;
    auto text = juce::String(lastMode + 1) + ", " + teui::modeText(lastMode);
    if (lastSync == 1)
        text << ", " << juce::String(lastBpm, 1) << " BPM";
    return text;
}
