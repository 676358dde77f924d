/*
 * Checks saving and loading of user preset files and the listing of the preset folder. Tests write
 * files below the fixture's home folder, load them through presets(), and read the effect from the
 * parameters, the session and userValues(). A load has two outcomes here: a valid file replaces
 * the sound and the preset name, while a refused one leaves everything alone, which is checked by
 * taking a snapshot() before and calling expectUnchanged() after. Loads and saves are called
 * without a returned result, so failure is recognised by the lack of change.
 */
#include "ProcessorFixture.h"

namespace
{
// The parameters a preset file holds, in file order, since the first test compares them by
// position. wetonly, splice, bypass and antialias are not among them.
const char* const kSavedIds[] = {"input",  "rate",     "note",   "sync", "feedback", "echo",   "reverb",
                                 "output", "bass",     "treble", "mode", "age",      "echoin", "echopan",
                                 "revpan", "wowdepth", "mix",    "duck", "duckrel",  "lowcut", "highcut"};

// Inserts params as markup without escaping, so callers can pass elements of any kind, including
// odd ones.
juce::String presetText(const juce::String& root, const juce::String& product, const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " product=\"" + product +
           "\" version=\"1\">" + params + "</" + root + ">";
}
} // namespace

class UserPresets : public ProcessorTest
{
protected:
    // Replaces a file of the same name, so cases can reuse one name.
    juce::File write(const juce::String& name, const juce::String& text)
    {
        auto file = home.getChildFile(name);
        file.replaceWithText(text);
        return file;
    }
    // Everything a load may change: parameters, preset properties, slots and the user-file values.
    struct Snapshot
    {
        // Covers both slots and which of them is live, so a load that touched the other slot would
        // be noticed.
        UndoHistory::Step step;
        te_presets::Values userValues;
    };
    Snapshot snapshot() { return {p.history().step(), p.presets().userValues()}; }
    // Tests that use it first apply a factory preset, so that a reset to defaults does not pass as
    // no change.
    void expectUnchanged(const Snapshot& before, const juce::String& what)
    {
        EXPECT_TRUE(UndoHistory::same(p.history().step(), before.step)) << what;
        EXPECT_EQ(p.presets().userValues(), before.userValues) << what;
    }
};

TEST_F(UserPresets, SavedFileHoldsTwentyOneParamsAndLoadsBackIntoAnotherInstance)
{
    p.presets().applyFactory(29);
    set("mode", 3.0f);
    set("wetonly", 1.0f);
    set("splice", 1.0f);
    set("antialias", 1.0f);
    // The chosen name ends in .txt on purpose: the save has to swap the extension and create the
    // preset folder.
    p.presets().saveUserFile(PresetLibrary::folder().getChildFile("Shore Edit.txt"));

    const auto file = PresetLibrary::folder().getChildFile("Shore Edit.napreset");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_FALSE(file.getSiblingFile("Shore Edit.txt").exists());
    const auto text = file.loadFileAsString();
    // Preset files use CR LF line ends, unlike the saved state, which is one line of text.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(text.contains("<NorvePreset product=\"RidoZeze\" version=\"1\">\r\n"));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    ASSERT_EQ(xml->getNumChildElements(), 21);
    for (int i = 0; i < 21; ++i)
    {
        const auto* e = xml->getChildElement(i);
        EXPECT_EQ(e->getTagName(), "param");
        EXPECT_EQ(e->getStringAttribute("id"), kSavedIds[i]);
        // The file holds real units, such as 3.0 for mode, and not normalised values.
        EXPECT_FLOAT_EQ(static_cast<float>(e->getDoubleAttribute("value")), real(kSavedIds[i]))
            << kSavedIds[i];
    }
    EXPECT_EQ(xml->getChildByAttribute("id", "mode")->getStringAttribute("value"), "3.0");

    // Saving also makes the new file the current preset, so the factory index goes to -1 and
    // userValues() takes the 21 saved values.
    EXPECT_EQ(p.session().presetName(), "Shore Edit");
    EXPECT_EQ(p.presets().presetFile(), file);
    EXPECT_EQ(p.presets().factoryIndex(), -1);
    EXPECT_EQ(p.presets().userValues().size(), 21u);
    EXPECT_EQ(p.presets().userValues().count("wetonly"), 0u);

    RidoZezeProcessor other;
    other.presets().applyUserFile(file);
    for (const auto* id : kSavedIds)
        EXPECT_FLOAT_EQ(realValue(other, id), real(id)) << id;
    // These were 1 in the saving instance. They are not part of the file, so the second instance
    // keeps its own 0.
    EXPECT_EQ(realValue(other, "wetonly"), 0.0f);
    EXPECT_EQ(realValue(other, "splice"), 0.0f);
    EXPECT_EQ(realValue(other, "antialias"), 0.0f);
    EXPECT_EQ(other.session().presetName(), "Shore Edit");
    EXPECT_EQ(other.presets().userValues(), p.presets().userValues());
}

TEST_F(UserPresets, SavedNameTakesThePresetExtensionInTheChosenFolder)
{
    // Only the last extension is replaced, so "Lead.v2.xml" keeps its ".v2".
    const std::pair<const char*, const char*> cases[] = {
        {"Lead.txt", "Lead.napreset"},
        {"Lead", "Lead.napreset"},
        {"Lead.v2.xml", "Lead.v2.napreset"},
        {"Lead.napreset", "Lead.napreset"},
    };
    const auto folder = home.getChildFile("elsewhere");
    for (const auto& [chosen, written] : cases)
    {
        p.presets().saveUserFile(folder.getChildFile(chosen));
        EXPECT_TRUE(folder.getChildFile(written).existsAsFile()) << chosen;
        EXPECT_EQ(p.presets().presetFile(), folder.getChildFile(written));
        // Several cases write the same Lead.napreset, so a leftover could satisfy the next case.
        // Deleting the folder also makes each save create it again.
        folder.deleteRecursively();
    }
}

TEST_F(UserPresets, LoadingReadsAnyLetterCaseOfTagsButTheExactProduct)
{
    const auto rate7 = "<param id=\"rate\" value=\"7.0\"/>";
    struct Case
    {
        juce::String text;
        bool loads;
    };
    // Tag names match in any letter case, but the product must be present and match exactly, so
    // "ridozeze" is refused.
    const Case cases[] = {
        {presetText("NorvePreset", "RidoZeze", rate7), true},
        {presetText("norvepreset", "RidoZeze", "<PARAM id=\"rate\" value=\"7\"/>"), true},
        {presetText("NorvePreset", "ridozeze", rate7), false},
        {presetText("NorvePreset", "Other", rate7), false},
        {presetText("OtherPreset", "RidoZeze", rate7), false},
        {"<NorvePreset version=\"1\">" + juce::String(rate7) + "</NorvePreset>", false},
    };
    for (const auto& c : cases)
    {
        // Starts each case from the same factory sound, so a file loaded by the case before cannot
        // affect the result.
        p.presets().applyFactory(23);
        const auto before = snapshot();
        p.presets().applyUserFile(write("Case.napreset", c.text));
        if (c.loads)
        {
            EXPECT_EQ(real("rate"), 7.0f) << c.text;
            EXPECT_EQ(p.session().presetName(), "Case");
            EXPECT_EQ(real("mode"), 0.0f) << "parameters a file does not name go to their defaults";
        }
        else
            expectUnchanged(before, c.text);
    }
}

TEST_F(UserPresets, LoadedValuesFollowTheFileAndTheRestGoToDefaults)
{
    p.presets().applyFactory(29);
    set("wetonly", 1.0f);
    set("highcut", 3000.0f);
    // The name comes from the file, "Dub Spiral". The elements mix valid entries with repeated,
    // non-finite, unknown and incomplete ones, and the checks below take them apart.
    p.presets().applyUserFile(
        write("Dub Spiral.napreset", presetText("NorvePreset", "RidoZeze",
                                                "<param id=\"rate\" value=\"2\"/>"
                                                "<param id=\"rate\" value=\"3\"/>"
                                                "<param id=\"echo\" value=\"nan\"/>"
                                                "<param id=\"feedback\" value=\"inf\"/>"
                                                "<param id=\"wetonly\" value=\"0\"/>"
                                                "<param id=\"splice\" value=\"1\"/>"
                                                "<param id=\"bypass\" value=\"1\"/>"
                                                "<param id=\"nothing\" value=\"4\"/>"
                                                "<param id=\"duck\"/>"
                                                "<other id=\"reverb\" value=\"9\"/>"
                                                "<param id=\"treble\" value=\"1e300\"/>")));
    EXPECT_EQ(real("rate"), 3.0f) << "a later element overwrites an earlier one";
    // echo and feedback have non-finite values in the file. Such entries are dropped, so both get
    // their defaults as if they were not named.
    EXPECT_EQ(real("echo"), 5.0f);
    EXPECT_EQ(real("feedback"), 3.0f);
    // Was 3000 and is not in the file, so it goes to its default instead of keeping the old value.
    EXPECT_EQ(real("highcut"), 20000.0f);
    // The element names reverb but its tag is not param, so it is ignored. State blocks differ
    // here: there a child with any tag counts.
    EXPECT_EQ(real("reverb"), 0.0f);
    // 1e300 is finite but far above the range, so the parameter stops at its maximum of 10.
    EXPECT_EQ(real("treble"), 10.0f);
    // The file asks for the opposite value of wetonly, splice and bypass, and none of them follows
    // it.
    EXPECT_EQ(real("wetonly"), 1.0f);
    EXPECT_EQ(real("splice"), 0.0f);
    EXPECT_EQ(real("bypass"), 0.0f);
    // Holds the values as read from the file, before they are fitted to a range: 1e300 becomes the
    // largest float, an unknown id is kept, and duck without a value counts as 0. Dropped entries
    // and the three parameters that a preset does not set are missing.
    EXPECT_EQ(p.presets().userValues(), (te_presets::Values{{"rate", 3.0f},
                                                            {"nothing", 4.0f},
                                                            {"duck", 0.0f},
                                                            {"treble", std::numeric_limits<float>::max()}}));
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
    EXPECT_EQ(p.presets().factoryIndex(), -1);
}

TEST_F(UserPresets, FilesThatAreNoPresetChangeNothing)
{
    // Target of the entity case below. If the entity were expanded from this file, rate would read
    // 9.
    const auto secret = home.getChildFile("secret.txt");
    secret.replaceWithText("9");
    juce::String huge = presetText("NorvePreset", "RidoZeze", "<param id=\"rate\" value=\"7\"/>");
    // The text is a valid preset followed by 2 MiB of spaces, so size is the one reason to refuse
    // it.
    huge += juce::String::repeatedString(" ", static_cast<int>(2 * 1024 * 1024));
    const auto deep = juce::String::repeatedString("<param>", 120000);

    // Dropping 20 characters removes the 14 of "</NorvePreset>" and the last 6 of the element, so
    // the text ends in the middle of a tag. The entity case cuts the declaration from
    // presetText(), because the document type has to stand between the declaration and the root.
    const std::pair<const char*, juce::String> cases[] = {
        {"empty.napreset", ""},
        {"text.napreset", "rate=7"},
        {"truncated.napreset",
         presetText("NorvePreset", "RidoZeze", "<param id=\"rate\" value=\"7\"/>").dropLastCharacters(20)},
        {"huge.napreset", huge},
        {"entity.napreset",
         "<?xml version=\"1.0\"?><!DOCTYPE NorvePreset [<!ENTITY r SYSTEM \"secret.txt\">]>" +
             presetText("NorvePreset", "RidoZeze", "<param id=\"rate\" value=\"&r;\"/>")
                 .fromFirstOccurrenceOf("?>", false, false)},
        {"loop.napreset", "<!DOCTYPE NorvePreset [<!ENTITY a \"&a;&a;\">]><NorvePreset "
                          "product=\"RidoZeze\">&a;</NorvePreset>"},
        {"deep.napreset", "<NorvePreset product=\"RidoZeze\">" + deep},
    };
    p.presets().applyFactory(23);
    for (const auto& [name, text] : cases)
    {
        const auto before = snapshot();
        p.presets().applyUserFile(write(name, text));
        expectUnchanged(before, name);
    }

    // One snapshot serves the four paths below, as none of them may change anything.
    const auto before = snapshot();
    p.presets().applyUserFile(home.getChildFile("missing.napreset"));
    expectUnchanged(before, "missing");
    const auto folder = home.getChildFile("folder.napreset");
    folder.createDirectory();
    p.presets().applyUserFile(folder);
    expectUnchanged(before, "folder");
    p.presets().applyUserFile(juce::File());
    expectUnchanged(before, "empty path");
    // This path can be opened but never reaches an end, so a load that read until the end of the
    // file would not return.
    p.presets().applyUserFile(juce::File("/dev/zero"));
    expectUnchanged(before, "a device");
}

TEST_F(UserPresets, ListingSortsIgnoringCaseAndStaysInTheFolder)
{
    // A missing folder gives an empty list and is not an error.
    EXPECT_TRUE(PresetLibrary::userFiles().isEmpty()) << "no folder yet";
    const auto dir = PresetLibrary::folder();
    EXPECT_EQ(dir, home.getChildFile("Library/Audio/Presets/NORVE AUDIO/RidoZeze"));
    for (const auto* name :
         {"Brass.napreset", "alpha.napreset", "Charlie.napreset", "notes.txt", "sub/inner.napreset"})
    {
        // create() also makes missing parent folders, which is how both the preset folder and
        // "sub" come into being.
        dir.getChildFile(name).create();
    }
    const auto files = PresetLibrary::userFiles();
    // notes.txt has another extension and inner.napreset lies one folder down, so three of the
    // five files remain.
    ASSERT_EQ(files.size(), 3);
    // A plain comparison of character codes would put the capitals B and C before the small a.
    EXPECT_EQ(files[0], dir.getChildFile("alpha.napreset"));
    EXPECT_EQ(files[1], dir.getChildFile("Brass.napreset"));
    EXPECT_EQ(files[2], dir.getChildFile("Charlie.napreset"));
}

TEST_F(UserPresets, FailedSaveLeavesTargetPresetAndFolderAsTheyWere)
{
    p.presets().applyFactory(23);
    const auto before = snapshot();

    // An ordinary file stands where the preset's folder would have to be, so the folder cannot be
    // created.
    const auto notAFolder = home.getChildFile("plain");
    notAFolder.replaceWithText("x");
    p.presets().saveUserFile(notAFolder.getChildFile("Mine.napreset"));
    expectUnchanged(before, "folder cannot be made");
    EXPECT_EQ(notAFolder.loadFileAsString(), "x");

    const auto occupied = home.getChildFile("Busy.napreset");
    // Makes Busy.napreset itself a folder with a file in it, so the save has a target it cannot
    // replace.
    occupied.getChildFile("inside").create();
    p.presets().saveUserFile(occupied);
    expectUnchanged(before, "target is a folder");
    EXPECT_TRUE(occupied.getChildFile("inside").existsAsFile());
    // The two entries are "plain" and "Busy.napreset". The count covers the top level of home.
    EXPECT_EQ(home.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2) << "no temporary file left";

    p.presets().saveUserFile(juce::File());
    expectUnchanged(before, "nothing chosen");
}

TEST_F(UserPresets, SavingOverAFileReplacesItWhole)
{
    const auto target = home.getChildFile("Old.napreset");
    // 20000 characters, longer than a preset, so writing over the start alone would leave old text
    // at the end.
    target.replaceWithText(juce::String::repeatedString("old ", 5000));
    set("rate", 8.0f);
    p.presets().saveUserFile(target);
    const auto xml = juce::parseXML(target);
    ASSERT_NE(xml, nullptr);
    // Reading 8.0 back exactly shows that the number in the text has no rounding residue.
    EXPECT_EQ(xml->getChildByAttribute("id", "rate")->getDoubleAttribute("value"), 8.0);
    EXPECT_FALSE(target.loadFileAsString().contains("old"));
    // The target is the sole entry, so a save leaves no helper file beside it.
    EXPECT_EQ(home.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}
