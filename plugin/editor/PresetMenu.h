#pragma once

#include "plugin/processor/PresetLibrary.h"

#include <functional>

// The preset box's list and menu: the factory presets in table order, then the user's files, as one
// circular list for the arrows and as a menu by category.
namespace preset_menu
{
constexpr int kUserItemBase = 1000;
constexpr int kSaveItem = 9001;
constexpr int kLoadItem = 9002;
constexpr int kShowFolderItem = 9003;

// The list position that a step of `direction` reaches from the current preset: 0 to 40 the factory
// presets, from 41 on the user files. A current file missing from the list steps to either end.
int stepPosition(int factoryIndex, const juce::Array<juce::File>& userFiles, const juce::File& current,
                 int direction);
void step(PresetLibrary& presets, int direction);

// The factory presets by category, the user files and the commands; the current preset is ticked.
juce::PopupMenu build(int factoryIndex, const juce::Array<juce::File>& userFiles, const juce::File& current);

// What a chosen item does. `userFiles` is the list the menu was built from; saving and loading go
// through the dialogs the caller opens.
void choose(PresetLibrary& presets, int result, const juce::Array<juce::File>& userFiles,
            const std::function<void()>& askSave, const std::function<void()>& askLoad);

// Where the save dialog starts: the current preset's name in the preset folder ("My Preset" for the
// untouched default).
juce::File proposedSaveFile(int factoryIndex, const juce::String& presetName);

// Shows the preset folder in the file browser, creating it first.
void showFolder();
} // namespace preset_menu
