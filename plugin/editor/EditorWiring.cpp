/*
 * Turns clicks, menu answers, file dialogs and mouse events into calls on the processor's parts,
 * reached through view. Most handlers leave the panel's look alone: what they change comes back
 * through the parameter attachments or the next timer tick. Menus and file choosers answer after
 * the function that opened them has returned, so their callbacks hold a SafePointer and do nothing
 * once the editor is gone.
 */
#include "plugin/editor/PluginEditor.h"
#include "plugin/editor/PresetMenu.h"
#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/PresetFile.h"
#include "ui/ModeRules.h"

// Call this once, after all children have been added: the loop at the end listens to the children
// present at that moment, and one added later would not pass its mouse events on to the panel.
void RidoZezeEditor::wireControls()
{
    // The buttons that stand for parameters are wired by their attachments (setUpButtons).
    buttons[aButton].onClick = [this] { view.history().select(0); };
    buttons[bButton].onClick = [this] { view.history().select(1); };
    buttons[copyButton].onClick = [this] { view.history().copyToOther(); };
    buttons[undoButton].onClick = [this] { view.history().undo(); };
    buttons[redoButton].onClick = [this] { view.history().redo(); };

    // The lock flips itself on a click, so onClick already finds the new state in getToggleState.
    // The starting state is set without a notification, so that opening the editor writes nothing
    // back.
    mixLock.setClickingTogglesState(true);
    mixLock.setToggleState(view.session().mixLock(), juce::dontSendNotification);
    mixLock.onClick = [this] { view.session().setMixLock(mixLock.getToggleState()); };

    presetBox.onStep = [this](int direction) { preset_menu::step(view.presets(), direction); };
    presetBox.onMenu = [this] { showPresetMenu(); };

    mixLock.setTooltip("MIX LOCK: presets keep this mix");
    inputMeter.setTooltip("Input level (0 dB = full scale).");
    outputMeter.setTooltip("Output level (0 dB = full scale; CLIP lights when the output goes over it).");
    presetBox.setTooltip("Presets: click for the list, arrows step through them");
    wireValueControls();

    // The editor gets its own mouse events directly; these bring it those over its children too.
    for (auto* child : getChildren())
        child->addMouseListener(this, true);
}

// The button is 0 to 2 for the heads and 3 for the reverb. A result of 0 or more is the mode to
// set; with a negative one the mode stays as it is and the warning is shown.
void RidoZezeEditor::clickHead(int button)
{
    const auto click = teui::clickHeadButton(teui::modeFromValue(view.value(Param::mode)), button);
    if (click.mode >= 0)
    {
        setChoice(view.parameter(Param::mode), click.mode);
        return;
    }
    warn(click.warning);
}

// The text takes the place of the mode in its field until refresh finds warnUntil passed. A second
// warning replaces the first and starts the time again. The time must come from the same clock as
// the timer's tick, as it does here.
void RidoZezeEditor::warn(const juce::String& text)
{
    warnText = text;
    warnUntil = outside.now() + kWarningMs;
    repaint(modeFieldBounds());
}

// The panel's menus all pass through here, which gives them the same look and one place where they
// are shown.
void RidoZezeEditor::openMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                              std::function<void(int)> done)
{
    menu.setLookAndFeel(&menuLook);
    outside.showMenu(std::move(menu), options, std::move(done));
}

void RidoZezeEditor::showModeMenu()
{
    const auto area = localAreaToGlobal(modeFieldBounds());
    openMenu(teui::modeMenu(teui::modeFromValue(view.value(Param::mode))),
             juce::PopupMenu::Options().withTargetScreenArea(area).withStandardItemHeight(
                 juce::roundToInt(22.0f * uiScale)),
             [safe = juce::Component::SafePointer<RidoZezeEditor>(this)](int result)
             {
                 // Item ids start at 1 because JUCE answers 0 for a dismissed menu: item 5 sets
                 // choice 4, and 0 sets nothing.
                 if (safe != nullptr && result > 0)
                     setChoice(safe->view.parameter(Param::mode), result - 1);
             });
}

void RidoZezeEditor::showPresetMenu()
{
    // The callback keeps the list the menu was built from, so the answer is matched with the same
    // files even if the folder changes while the menu is open.
    const auto files = PresetLibrary::userFiles();
    openMenu(preset_menu::build(view.presets().factoryIndex(), files, view.presets().presetFile()),
             juce::PopupMenu::Options()
                 .withTargetComponent(&presetBox)
                 .withMinimumWidth(presetBox.getWidth())
                 .withStandardItemHeight(juce::roundToInt(24.0f * uiScale)),
             [safe = juce::Component::SafePointer<RidoZezeEditor>(this), files](int result)
             {
                 if (safe == nullptr)
                     return;
                 preset_menu::choose(
                     safe->view.presets(), result, files, [safe] { safe->askSave(); },
                     [safe] { safe->askLoad(); });
             });
}

void RidoZezeEditor::askSave()
{
    // The folder may not exist before the first save, and the dialog should have it to open in.
    PresetLibrary::folder().createDirectory();
    // Held in a member because launchAsync returns at once and the chooser must live until the
    // dialog has answered. Opening another dialog replaces it.
    fileChooser = std::make_unique<juce::FileChooser>(
        "Save preset",
        preset_menu::proposedSaveFile(view.presets().factoryIndex(), view.session().presetName()),
        preset_file::kPattern);
    fileChooser->launchAsync(
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = juce::Component::SafePointer<RidoZezeEditor>(this)](const juce::FileChooser& fc)
        {
            if (safe != nullptr)
                safe->view.presets().saveUserFile(fc.getResult());
        });
}

void RidoZezeEditor::askLoad()
{
    const auto dir = PresetLibrary::folder();
    dir.createDirectory();
    fileChooser = std::make_unique<juce::FileChooser>("Load preset", dir, preset_file::kPattern);
    fileChooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<RidoZezeEditor>(this)](const juce::FileChooser& fc)
        {
            if (safe != nullptr)
                safe->loadChosen(fc.getResult());
        });
}

void RidoZezeEditor::loadChosen(const juce::File& file)
{
    // A cancelled dialog gives an empty File, which does not exist, so nothing is loaded; a folder
    // is passed over in the same way.
    if (file.existsAsFile())
        view.presets().applyUserFile(file);
}

bool RidoZezeEditor::onLogo(juce::Point<float> point) const
{
    // Without the logo's image the bounds are empty and contain no point, so neither the hand
    // cursor nor the link appears.
    return logoBounds().contains(point);
}

void RidoZezeEditor::mouseMove(const juce::MouseEvent& e)
{
    // The event may come from a child, with the position in that child's coordinates, so it is
    // turned into the panel's first.
    const auto wanted = onLogo(e.getEventRelativeTo(this).position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor;
    if (getMouseCursor() != wanted)
        setMouseCursor(wanted);
}

void RidoZezeEditor::mouseDown(const juce::MouseEvent& e)
{
    // A press anywhere else on the panel lets the typed value go.
    if (e.eventComponent != &valueField && !valueField.isParentOf(e.eventComponent))
        valueField.close();
    // Ctrl is ruled out separately, because isPopupMenu counts a Ctrl-click as a menu click on
    // macOS but not on the other platforms.
    const bool plain = e.mods.isLeftButtonDown() && !e.mods.isPopupMenu() && !e.mods.isCtrlDown();
    if (plain && onLogo(e.getEventRelativeTo(this).position))
        outside.openLink(juce::URL(kLogoLink));
}

// Pressed and released in the field: a knob dragged up into it must not open the menu.
void RidoZezeEditor::mouseUp(const juce::MouseEvent& e)
{
    // Both points of the event are moved into the panel's coordinates, so the press and the
    // release can be tested against the same rectangle.
    const auto field = modeFieldBounds().toFloat();
    const auto here = e.getEventRelativeTo(this);
    if (field.contains(here.position) && field.contains(here.mouseDownPosition))
        showModeMenu();
}
