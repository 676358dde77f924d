/*
 * Exercises the preset menu from three sides: stepping with the arrows, building the menu, and
 * acting on a chosen item. The plain tests pass invented file lists and compare returned positions
 * or menu entries. The fixture tests save and delete real presets in a temporary home and watch
 * the processor's preset name and index. Item ids tie the halves together: `build` gives them out
 * and `choose` turns them back into a factory index or a place in the file list.
 */
#include "plugin/editor/PresetMenu.h"
#include "ProcessorFixture.h"

namespace
{
// User files take the positions after this one. The literal 41 and 42 in the stepping tests stand
// for the first and second file, which holds while the factory table has 41 entries.
constexpr int kLastFactory = te_presets::kNumPresets - 1;

// Only paths are made, nothing is written to disk, so these lists suit functions that compare
// paths and names.
juce::Array<juce::File> files(int n)
{
    juce::Array<juce::File> list;
    for (int i = 0; i < n; ++i)
        list.add(juce::File("/presets/user " + juce::String(i) + ".napreset"));
    return list;
}

struct Item
{
    int id;
    juce::String text;
    bool ticked, enabled;
    // Borrowed from the menu that was read, so it may be followed only while that menu is alive.
    const juce::PopupMenu* sub;
};

// The menu's entries other than separators, in order.
std::vector<Item> items(const juce::PopupMenu& menu)
{
    std::vector<Item> list;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
    {
        const auto& i = it.getItem();
        if (!i.isSeparator)
            list.push_back({i.itemID, i.text, i.isTicked, i.isEnabled, i.subMenu.get()});
    }
    return list;
}
} // namespace

TEST(PresetStepping, ArrowsRunThroughFactoryAndUserPresetsAsOneCircle)
{
    struct Case
    {
        // A `factoryIndex` of -1 means that no factory preset is current. A `currentFile` of -1
        // means no user file, and 7 means a file that is not in the list.
        int factoryIndex, userFiles, currentFile, direction, expected;
    };
    const Case cases[] = {
        {kLastFactory, 0, -1, +1, 0},  // last factory preset wraps to "Default"
        {0, 0, -1, -1, kLastFactory},  // and back
        {kLastFactory, 2, -1, +1, 41}, // factory runs on into the user files
        {-1, 2, 1, +1, 0},             // the last user file wraps to "Default"
        {0, 2, -1, -1, 42},            // and back to it
        {-1, 2, 0, -1, kLastFactory},  // the first user file steps back into the factory list
        {-1, 2, 0, +1, 42},            //
        {-1, 2, 7, +1, 0},             // a deleted current file: forward to the start
        {-1, 2, 7, -1, 42},            // backward to the last entry
        {-1, 0, 7, -1, kLastFactory},  //
    };
    const auto list = files(2);
    for (const auto& c : cases)
    {
        // An index of -1 is out of range, for which juce::Array returns a default-constructed,
        // empty File. The path is taken from a list of two even when the case has no user files,
        // so it can name a file the stepping cannot find.
        const auto current = c.currentFile < 2 ? list[c.currentFile] : juce::File("/presets/gone.napreset");
        EXPECT_EQ(preset_menu::stepPosition(c.factoryIndex, files(c.userFiles), current, c.direction),
                  c.expected)
            << "from " << c.factoryIndex << " / file " << c.currentFile << " by " << c.direction;
    }
}

TEST(PresetStepping, CurrentFileIsFoundWhateverItsLetterCase)
{
    const auto list = files(2);
    // The first file is at position 41, so one step forward gives 42. Were the upper-case path not
    // matched, it would count as a deleted file and the step would land on 0.
    const juce::File shouted(list[0].getFullPathName().toUpperCase());
    EXPECT_EQ(preset_menu::stepPosition(-1, list, shouted, +1), 42);
}

class PresetBoxActions : public ProcessorTest
{
protected:
    // The name is given without an extension, and saving adds ".napreset". Saving also makes the
    // file the current preset, which the tests below rely on.
    void saveAs(const char* name) { p.presets().saveUserFile(PresetLibrary::folder().getChildFile(name)); }
};

TEST_F(PresetBoxActions, StepAppliesUserFilesBetweenTheFactoryEnds)
{
    p.presets().applyFactory(3);
    saveAs("Alpha");
    p.presets().applyFactory(5);
    saveAs("Beta");

    // Saving left "Beta" current, so the walk is first put back on the last factory preset.
    p.presets().applyFactory(kLastFactory);
    preset_menu::step(p.presets(), +1);
    EXPECT_EQ(p.session().presetName(), "Alpha");
    preset_menu::step(p.presets(), +1);
    EXPECT_EQ(p.session().presetName(), "Beta");
    preset_menu::step(p.presets(), +1);
    EXPECT_EQ(p.session().presetName(), "Default");
    preset_menu::step(p.presets(), -1);
    EXPECT_EQ(p.session().presetName(), "Beta");
    EXPECT_EQ(p.presets().presetFile(), PresetLibrary::folder().getChildFile("Beta.napreset"));
}

TEST_F(PresetBoxActions, StepFromADeletedFileGoesToEitherEnd)
{
    saveAs("Alpha");
    saveAs("Gone");
    ASSERT_EQ(p.session().presetName(), "Gone");
    ASSERT_TRUE(PresetLibrary::folder().getChildFile("Gone.napreset").deleteFile());

    // "Gone" can no longer be found, so going backward means the last entry of the list, now
    // "Alpha".
    preset_menu::step(p.presets(), -1);
    EXPECT_EQ(p.session().presetName(), "Alpha");

    // Saving again brings the file back and makes it current, so the forward step starts from the
    // same situation as the backward one.
    saveAs("Gone");
    PresetLibrary::folder().getChildFile("Gone.napreset").deleteFile();
    preset_menu::step(p.presets(), +1);
    EXPECT_EQ(p.session().presetName(), "Default");
}

TEST(PresetMenuItems, FactoryPresetsByCategoryThenUserThenCommands)
{
    // Factory preset 24 is current and there are no user files, so exactly one preset and its
    // category should carry a tick.
    const auto menu = preset_menu::build(24, {}, {});
    const auto top = items(menu);
    const juce::StringArray expected{"Default",
                                     "Vocals",
                                     "Guitar",
                                     "Synth",
                                     "Bass",
                                     "Drums",
                                     "Tempo Sync",
                                     "Dub",
                                     "Ambient",
                                     "Lo-Fi",
                                     "Bus",
                                     "FX",
                                     "User",
                                     "Save Preset...",
                                     "Load Preset...",
                                     "Show Presets Folder"};
    ASSERT_EQ(top.size(), static_cast<size_t>(expected.size()));
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(top[i].text, expected[static_cast<int>(i)]);

    // Ids are the table index plus one, because a JUCE popup menu reports 0 when it is dismissed
    // without a choice.
    EXPECT_EQ(top[0].id, 1);
    EXPECT_FALSE(top[0].ticked);
    int next = 1; // every factory preset once, in table order, under its category
    // Entries 1 to 11 are the categories; 12 is the user submenu and 13 to 15 are the commands.
    for (size_t c = 1; c <= 11; ++c)
    {
        ASSERT_NE(top[c].sub, nullptr) << top[c].text;
        EXPECT_EQ(top[c].ticked, top[c].text == "Dub") << top[c].text;
        for (const auto& item : items(*top[c].sub))
        {
            const auto& preset = te_presets::kPresets[static_cast<size_t>(next)];
            EXPECT_EQ(item.id, next + 1);
            EXPECT_EQ(item.text, preset.name);
            EXPECT_EQ(top[c].text, preset.category);
            EXPECT_EQ(item.ticked, next == 24) << item.text;
            ++next;
        }
    }
    // Catches presets missing from the end of the menu, which the comparisons inside the loop
    // would not notice.
    EXPECT_EQ(next, te_presets::kNumPresets);

    const auto user = items(*top[12].sub);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].text, "(no saved presets yet)");
    // The placeholder is disabled so that it can't be chosen as if it were a file.
    EXPECT_FALSE(user[0].enabled);
    EXPECT_FALSE(top[12].ticked);
    EXPECT_EQ(top[13].id, preset_menu::kSaveItem);
    EXPECT_EQ(top[14].id, preset_menu::kLoadItem);
    EXPECT_EQ(top[15].id, preset_menu::kShowFolderItem);
}

TEST(PresetMenuItems, UserFilesByNameWithTheCurrentFileTicked)
{
    const auto list = files(3);
    // The current file is passed in upper case, so the tick too must ignore letter case.
    const auto menu = preset_menu::build(-1, list, juce::File(list[1].getFullPathName().toUpperCase()));
    const auto top = items(menu);
    EXPECT_FALSE(top[0].ticked);
    const auto& userEntry = top[12];
    ASSERT_EQ(userEntry.text, "User");
    EXPECT_TRUE(userEntry.ticked);
    const auto user = items(*userEntry.sub);
    ASSERT_EQ(user.size(), 3u);
    for (int j = 0; j < 3; ++j)
    {
        // The id encodes the place in the list handed to `build`, so `choose` must be given that
        // same list.
        EXPECT_EQ(user[static_cast<size_t>(j)].id, preset_menu::kUserItemBase + j);
        EXPECT_EQ(user[static_cast<size_t>(j)].text, "user " + juce::String(j));
        EXPECT_EQ(user[static_cast<size_t>(j)].ticked, j == 1);
    }

    // With both a factory index and a file given, the factory preset takes the tick. The menu is a
    // temporary that is gone after this line, so only copied fields are read and `sub` must not be
    // followed.
    const auto factory = items(preset_menu::build(0, list, list[1]));
    EXPECT_TRUE(factory[0].ticked);
    EXPECT_FALSE(factory[12].ticked);
}

TEST_F(PresetBoxActions, MenuChoicesApplyPresetsOrOpenTheDialogs)
{
    int saves = 0, loads = 0;
    const auto save = [&saves] { ++saves; };
    const auto load = [&loads] { ++loads; };

    // Id 24 is table index 23.
    preset_menu::choose(p.presets(), 24, {}, save, load);
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
    EXPECT_EQ(p.presets().factoryIndex(), 23);

    saveAs("Kept");
    // This list plays the part of the one the menu was built from; "Kept" is its sole entry and so
    // has the id `kUserItemBase`.
    const auto captured = PresetLibrary::userFiles();
    // Moves away from "Kept", which saving had made current, so that the choice has a visible
    // effect.
    p.presets().applyFactory(0);
    preset_menu::choose(p.presets(), preset_menu::kUserItemBase, captured, save, load);
    EXPECT_EQ(p.session().presetName(), "Kept");

    // A file deleted while the menu was open is still looked up by its path, and then changes nothing.
    p.presets().applyFactory(2);
    captured[0].deleteFile();
    preset_menu::choose(p.presets(), preset_menu::kUserItemBase, captured, save, load);
    EXPECT_EQ(p.presets().factoryIndex(), 2);

    // Id 0 is a dismissed menu and leaves the preset alone.
    preset_menu::choose(p.presets(), 0, captured, save, load);
    EXPECT_EQ(p.presets().factoryIndex(), 2);
    preset_menu::choose(p.presets(), preset_menu::kSaveItem, captured, save, load);
    preset_menu::choose(p.presets(), preset_menu::kLoadItem, captured, save, load);
    // Exactly one call each also proves that none of the earlier choices opened a dialog.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(loads, 1);
}

TEST_F(PresetBoxActions, SaveProposesThePresetsNameOrMyPresetForTheDefault)
{
    // Reads the processor at each call, so the same lambda serves before and after the preset
    // changes.
    const auto proposed = [this]
    { return preset_menu::proposedSaveFile(p.presets().factoryIndex(), p.session().presetName()); };
    EXPECT_EQ(proposed(), PresetLibrary::folder().getChildFile("My Preset.napreset"));
    p.presets().applyFactory(23);
    EXPECT_EQ(proposed(), PresetLibrary::folder().getChildFile("Dub Spiral.napreset"));
    // Confirms that the proposal lies in the fixture's temporary home.
    EXPECT_TRUE(proposed().isAChildOf(home));
}
