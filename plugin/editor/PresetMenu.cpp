/*
 * Treats the factory presets and the user's files as one numbered ring, and translates between
 * ring positions, menu item ids and preset loads. The arrows go through step, the menu through
 * build and then choose. A user item's id holds just an index, so choose needs the same file list
 * that build got. A negative factoryIndex means the current preset is sought among the files by
 * path.
 */
#include "plugin/editor/PresetMenu.h"

#include "plugin/processor/PresetFile.h"

namespace preset_menu
{
namespace
{
int indexOf(const juce::Array<juce::File>& files, const juce::File& file)
{
    // Paths are compared without regard to case; -1 means not listed.
    for (int k = 0; k < files.size(); ++k)
        if (files[k].getFullPathName().equalsIgnoreCase(file.getFullPathName()))
            return k;
    return -1;
}
} // namespace

int stepPosition(int factoryIndex, const juce::Array<juce::File>& userFiles, const juce::File& current,
                 int direction)
{
    const int n = te_presets::kNumPresets + userFiles.size();
    // C++ % keeps the sign of its left side, hence the added n: with 41 factory presets and 2
    // files, stepping back from 0 gives (-1 + 43) % 43 = 42, the last file.
    const auto wrap = [n](int p) { return ((p % n) + n) % n; };
    if (factoryIndex >= 0)
        return wrap(factoryIndex + direction);
    const int k = indexOf(userFiles, current);
    if (k < 0)
        return direction <= 0 ? n - 1 : 0;
    return wrap(te_presets::kNumPresets + k + direction);
}

void step(PresetLibrary& presets, int direction)
{
    const auto files = PresetLibrary::userFiles();
    const int p = stepPosition(presets.factoryIndex(), files, presets.presetFile(), direction);
    if (p >= te_presets::kNumPresets)
        presets.applyUserFile(files[p - te_presets::kNumPresets]);
    else
        presets.applyFactory(p);
}

juce::PopupMenu build(int factoryIndex, const juce::Array<juce::File>& userFiles, const juce::File& current)
{
    juce::PopupMenu menu;
    menu.addItem(1, te_presets::kPresets[0].name, true, factoryIndex == 0);
    menu.addSeparator();

    // The inner loop advances n, past at least one entry each time. Presets of one category must
    // be adjacent in the table, or the category would get a second submenu.
    for (int n = 1; n < te_presets::kNumPresets;)
    {
        const juce::String category = te_presets::kPresets[static_cast<size_t>(n)].category;
        juce::PopupMenu sub;
        bool ticked = false;
        for (;
             n < te_presets::kNumPresets && category == te_presets::kPresets[static_cast<size_t>(n)].category;
             ++n)
        {
            // Ids are the table index plus one, because 0 means nothing was chosen; choose
            // subtracts it again.
            sub.addItem(n + 1, te_presets::kPresets[static_cast<size_t>(n)].name, true, factoryIndex == n);
            ticked = ticked || factoryIndex == n;
        }
        menu.addSubMenu(category, sub, true, nullptr, ticked);
    }
    menu.addSeparator();

    juce::PopupMenu user;
    const int currentFile = factoryIndex < 0 ? indexOf(userFiles, current) : -1;
    for (int j = 0; j < userFiles.size(); ++j)
        user.addItem(kUserItemBase + j, userFiles[j].getFileNameWithoutExtension(), true, j == currentFile);
    if (userFiles.isEmpty())
        user.addItem(kUserItemBase, "(no saved presets yet)", false, false);
    menu.addSubMenu("User", user, true, nullptr, currentFile >= 0);

    menu.addSeparator();
    menu.addItem(kSaveItem, "Save Preset...");
    menu.addItem(kLoadItem, "Load Preset...");
    menu.addItem(kShowFolderItem, "Show Presets Folder");
    return menu;
}

void choose(PresetLibrary& presets, int result, const juce::Array<juce::File>& userFiles,
            const std::function<void()>& askSave, const std::function<void()>& askLoad)
{
    if (result <= 0)
        return;
    // The command ids also lie above kUserItemBase, so they are tested before the user range.
    if (result == kShowFolderItem)
        showFolder();
    else if (result == kLoadItem)
        askLoad();
    else if (result == kSaveItem)
        askSave();
    else if (result >= kUserItemBase && result - kUserItemBase < userFiles.size())
        presets.applyUserFile(userFiles[result - kUserItemBase]);
    else
        presets.applyFactory(result - 1);
}

juce::File proposedSaveFile(int factoryIndex, const juce::String& presetName)
{
    const auto name = factoryIndex == 0 ? juce::String("My Preset") : presetName;
    return PresetLibrary::folder().getChildFile(name + preset_file::kExtension);
}

void showFolder()
{
    const auto dir = PresetLibrary::folder();
    // createDirectory also succeeds when the folder already exists.
    if (dir.createDirectory().wasOk() && dir.isDirectory())
        dir.startAsProcess();
}
} // namespace preset_menu
