#include "plugin/editor/PluginEditor.h"
#include "plugin/editor/PresetMenu.h"
#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/PresetFile.h"
#include "ui/ModeRules.h"

namespace
{
const char* const kKnobTips[RidoZezeEditor::numKnobs] = {
    "Rate: the tape speed, so the time of every head (each head button shows its time). With SYNC: NOTE, "
    "the note values of heads 1 / 2 / 3.",
    "Feedback: how much of the echo goes back onto the tape. High settings run away into oscillation, as on "
    "the machine.",
    "Echo level.",
    "Reverb level (in the modes with the reverb).",
    "Bass of the echo (the machine's tone control; middle = flat).",
    "Treble of the echo (the machine's tone control; middle = flat).",
    "Wow and flutter of the tape: 0 = steady, 100 % = as the machine, 200 % = a worn transport.",
    "Low cut inside the loop: every repeat gets thinner than the one before (Off at the left).",
    "High cut inside the loop: every repeat gets darker than the one before (Off at the right).",
    "Input level into the machine: higher drives the tape harder.",
    "Output level.",
    "Mix: 50 % = the dry signal and the echo both full (as the machine), 100 % = the echo only, 0 = dry "
    "only.",
    "Duck: the echo dips while you play and comes back in the gaps (0 = off).",
    "Duck release: how fast the echo comes back after ducking.",
};

const char* const kFaderTips[2] = {
    "Echo pan: where the echo sits, left to right (middle = as the machine).",
    "Reverb pan: where the reverb sits, left to right (middle = as the machine).",
};

const char* const kButtonTips[RidoZezeEditor::numButtons] = {
    "Head 1, the shortest echo. Lit = it plays in this mode; the time under it is its delay now. A click "
    "adds "
    "or drops it (only as the machine's modes allow).",
    "Head 2, the middle echo. Lit = it plays in this mode; the time under it is its delay now. A click adds "
    "or "
    "drops it (only as the machine's modes allow).",
    "Head 3, the longest echo. Lit = it plays in this mode; the time under it is its delay now. A click adds "
    "or drops it (only as the machine's modes allow).",
    "Reverb (the spring). Lit = it plays in this mode. A click adds or drops it (only as the machine's modes "
    "allow).",
    "Sync: the heads in time with the song (RATE becomes NOTE: the note values of heads 1 / 2 / 3, in "
    "quarter "
    "notes).",
    "Move splice: puts the tape's splice just before the heads (the loop's join passes at another moment).",
    "Tape: new.",
    "Tape: worn (the default).",
    "Tape: old.",
    "Echo in: off = nothing new goes onto the tape; the repeats already on it play on.",
    "Wet only: the echo and the reverb alone, for a send / aux.",
    "Power: off = the input passes untouched.",
    "Settings A",
    "Settings B",
    "Copy these settings into the other slot (A to B or B to A).",
    "Undo the last change",
    "Redo",
    "Window size",
};
} // namespace

void RidoZezeEditor::wireControls()
{
    for (int k = 0; k < 4; ++k)
        buttons[static_cast<size_t>(head1Button + k)].onClick = [this, k] { clickHead(k); };
    buttons[spliceButton].onClick = [this] { toggleSwitch(view.parameter(Param::splice)); };
    for (int a = 0; a < 3; ++a)
        buttons[static_cast<size_t>(newTapeButton + a)].onClick = [this, a]
        { setChoice(view.parameter(Param::age), a); };
    buttons[powerButton].onClick = [this] { toggleSwitch(view.parameter(Param::bypass)); };
    buttons[aButton].onClick = [this] { view.history().select(0); };
    buttons[bButton].onClick = [this] { view.history().select(1); };
    buttons[copyButton].onClick = [this] { view.history().copyToOther(); };
    buttons[undoButton].onClick = [this] { view.history().undo(); };
    buttons[redoButton].onClick = [this] { view.history().redo(); };

    mixLock.setClickingTogglesState(true);
    mixLock.setToggleState(view.session().mixLock(), juce::dontSendNotification);
    mixLock.onClick = [this] { view.session().setMixLock(mixLock.getToggleState()); };

    presetBox.onStep = [this](int direction) { preset_menu::step(view.presets(), direction); };
    presetBox.onMenu = [this] { showPresetMenu(); };

    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setTooltip(kKnobTips[i]);
    for (size_t i = 0; i < faders.size(); ++i)
        faders[i].setTooltip(kFaderTips[i]);
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].setTooltip(kButtonTips[i]);
    mixLock.setTooltip("MIX LOCK: presets keep this mix");
    inputMeter.setTooltip("Input level (0 dB = full scale).");
    outputMeter.setTooltip("Output level (0 dB = full scale; CLIP lights when the output goes over it).");
    presetBox.setTooltip("Presets: click for the list, arrows step through them");

    // The editor gets its own mouse events directly; these bring it those over its children too.
    for (auto* child : getChildren())
        child->addMouseListener(this, true);
}

void RidoZezeEditor::clickHead(int button)
{
    const auto click = teui::clickHeadButton(teui::modeFromValue(view.value(Param::mode)), button);
    if (click.mode >= 0)
    {
        setChoice(view.parameter(Param::mode), click.mode);
        return;
    }
    warnText = click.warning;
    warnUntil = outside.now() + kWarningMs;
    repaint(modeFieldBounds());
}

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
                 if (safe != nullptr && result > 0)
                     setChoice(safe->view.parameter(Param::mode), result - 1);
             });
}

void RidoZezeEditor::showPresetMenu()
{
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
    PresetLibrary::folder().createDirectory();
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
    if (file.existsAsFile())
        view.presets().applyUserFile(file);
}

bool RidoZezeEditor::onLogo(juce::Point<float> point) const
{
    return logoBounds().contains(point);
}

void RidoZezeEditor::mouseMove(const juce::MouseEvent& e)
{
    const auto wanted = onLogo(e.getEventRelativeTo(this).position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor;
    if (getMouseCursor() != wanted)
        setMouseCursor(wanted);
}

void RidoZezeEditor::mouseDown(const juce::MouseEvent& e)
{
    const bool plain = e.mods.isLeftButtonDown() && !e.mods.isPopupMenu() && !e.mods.isCtrlDown();
    if (plain && onLogo(e.getEventRelativeTo(this).position))
        outside.openLink(juce::URL(kLogoLink));
}

// Pressed and released in the field: a knob dragged up into it must not open the menu.
void RidoZezeEditor::mouseUp(const juce::MouseEvent& e)
{
    const auto field = modeFieldBounds().toFloat();
    const auto here = e.getEventRelativeTo(this);
    if (field.contains(here.position) && field.contains(here.mouseDownPosition))
        showModeMenu();
}
