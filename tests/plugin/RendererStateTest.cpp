// The renderer's saved-state and user-preset options, run as a separate process.
#include "ProcessorFixture.h"
#include "RendererProcess.h"

namespace
{
// Returns a plain pair, so that a test can unpack it into two names and refill them later with
// std::tie.
std::pair<int, juce::String> run(const juce::StringArray& args)
{
    const auto r = runRenderer(args);
    return {r.exitCode, r.output};
}
} // namespace

// Settings make a round trip between two processes: the renderer writes a state file with
// --save-state, restore() loads it into the fixture's processor p, and the test reads the values
// there. What is checked is therefore what a host would get from the file, not what the renderer
// says about it.
class RendererState : public ProcessorTest
{
protected:
    juce::String path(const char* name) const { return home.getChildFile(name).getFullPathName(); }
    // Renders the built-in phrase without a tail, with the given options first.
    std::pair<int, juce::String> renderDemo(juce::StringArray options)
    {
        // The audio goes to the same out.wav each time; most tests care only about the state file
        // and the messages.
        options.addArray({"--demo", "--tail", "0", "-", path("out.wav")});
        return run(options);
    }
    // A failed assertion leaves only this helper. The test goes on with p as it was, and the
    // checks after the call still run.
    void restore(const juce::String& file)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(juce::File(file).loadFileAsData(data)) << file;
        p.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    }
};

TEST_F(RendererState, SavedStateHoldsTheSettingsAndRestoresIntoTheNextRender)
{
    // The preset sets the ground and --set changes one value on top of it: rate must be 8, while
    // feedback keeps the preset's 6.2.
    auto [code, output] =
        renderDemo({"--preset", "Dub Spiral", "--set", "rate=8", "--save-state", path("a.state")});
    ASSERT_EQ(code, 0) << output;
    restore(path("a.state"));
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
    EXPECT_FLOAT_EQ(real("rate"), 8.0f);
    EXPECT_FLOAT_EQ(real("feedback"), 6.2f);

    // Rate is not given this time, so the 8 found afterwards can come only from a.state.
    std::tie(code, output) =
        renderDemo({"--state", path("a.state"), "--set", "echo=2", "--save-state", path("b.state")});
    ASSERT_EQ(code, 0) << output;
    restore(path("b.state"));
    EXPECT_FLOAT_EQ(real("rate"), 8.0f) << "the restored state is the starting point";
    EXPECT_FLOAT_EQ(real("echo"), 2.0f);
}

TEST_F(RendererState, DamagedStateIsAnErrorAndNothingIsRendered)
{
    // Two ways to fail: a file whose content is no state, and one that does not exist. The message
    // has to name the file in both.
    home.getChildFile("bad.state").replaceWithText("VC2! not a state");
    for (const auto* state : {"bad.state", "missing.state"})
    {
        const auto [code, output] = renderDemo({"--state", path(state)});
        EXPECT_NE(code, 0) << state;
        EXPECT_TRUE(output.contains(path(state))) << output;
        // A render that went ahead with default settings in spite of the error would leave this
        // file.
        EXPECT_FALSE(home.getChildFile("out.wav").exists()) << state;
    }
}

TEST_F(RendererState, UserPresetFileIsLoadedAndABadOneIsAnError)
{
    set("rate", 2.0f);
    set("mode", 5.0f);
    p.presets().saveUserFile(home.getChildFile("Slow Five.napreset"));

    auto [code, output] =
        renderDemo({"--preset", path("Slow Five.napreset"), "--save-state", path("s.state")});
    ASSERT_EQ(code, 0) << output;
    // A second processor, because p already holds rate 2 and mode 5 from the set() calls and would
    // pass even if nothing were restored.
    RidoZezeProcessor loaded;
    juce::MemoryBlock data;
    ASSERT_TRUE(home.getChildFile("s.state").loadFileAsData(data));
    loaded.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    // The preset's name comes from the file's name without its extension.
    EXPECT_EQ(loaded.session().presetName(), "Slow Five");
    EXPECT_FLOAT_EQ(realValue(loaded, "rate"), 2.0f);
    EXPECT_FLOAT_EQ(realValue(loaded, "mode"), 5.0f);

    // Well-formed XML that names another product, so being readable is not enough to be accepted.
    home.getChildFile("Junk.napreset").replaceWithText("<NorvePreset product=\"Other\"/>");
    const struct
    {
        juce::String file, says;
    } bad[] = {{path("Junk.napreset"), "is not a preset of this plug-in, or it is damaged"},
               {path("Missing.napreset"), "does not exist"}};
    for (const auto& c : bad)
    {
        std::tie(code, output) = renderDemo({"--preset", c.file});
        EXPECT_NE(code, 0);
        // Compares the entire output: the error is one line, with nothing printed before or after
        // it.
        EXPECT_EQ(output.trimEnd(), "korvane-render: preset file " + c.file + " " + c.says);
    }
}

TEST_F(RendererState, PresetNamesMatchInAnyLetterCaseAndUserPresetsByTheirListedName)
{
    set("rate", 3.0f);
    // Saved in the library's folder and not in home, because here the preset is asked for by name
    // and not by path.
    p.presets().saveUserFile(PresetLibrary::folder().getChildFile("Night Drive.napreset"));
    const struct
    {
        const char* asked;
        const char* loads;
    } cases[] = {{"surf spring", "Surf Spring"},
                 {"DUB SPIRAL", "Dub Spiral"},
                 {"echo l / spring r", "Echo L / Spring R"},
                 {"night drive", "Night Drive"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.asked);
        const auto [code, output] = renderDemo({"--preset", c.asked, "--save-state", path("s.state")});
        ASSERT_EQ(code, 0) << output;
        restore(path("s.state"));
        // The state must carry the listed spelling, not the one typed: "surf spring" is stored as
        // "Surf Spring".
        EXPECT_EQ(p.session().presetName(), c.loads);
    }
}

TEST_F(RendererState, ChoicesAndSwitchesTakeTheirNamesInAnyLetterCase)
{
    // A choice is stored as its index and a switch as 0 or 1, so "age=old" reads back as 2. A bare
    // number is taken as the index itself, as in "mode=7". The note names contain spaces, slashes
    // and dashes, which must reach the comparison unsplit.
    const struct
    {
        const char* setting;
        const char* id;
        float value;
    } cases[] = {{"age=old", "age", 2.0f},
                 {"age=New", "age", 0.0f},
                 {"note=1/4 - 1/2 - 2/3", "note", 4.0f},
                 {"note=1/16 - 1/8 - 3/16", "note", 10.0f},
                 {"mode=head 1", "mode", 0.0f},
                 {"mode=HEADS 2+3", "mode", 3.0f},
                 {"mode=reverb only", "mode", 11.0f},
                 {"mode=7", "mode", 7.0f},
                 {"sync=on", "sync", 1.0f},
                 {"echoin=OFF", "echoin", 0.0f},
                 {"wetonly=1", "wetonly", 1.0f},
                 {"antialias=on", "antialias", 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        const auto [code, output] = renderDemo({"--set", c.setting, "--save-state", path("s.state")});
        ASSERT_EQ(code, 0) << output;
        // The state is replaced before each check, so the value read belongs to this case's
        // render.
        restore(path("s.state"));
        EXPECT_FLOAT_EQ(real(c.id), c.value);
    }
}

TEST_F(RendererState, PresetListEndsWithTheUserFilesInTheirOrder)
{
    const auto dir = PresetLibrary::folder();
    // Both files are empty, so the listing has to work from the file names alone. Creating zeta
    // first shows that the order is not that of creation.
    dir.getChildFile("zeta.napreset").create();
    dir.getChildFile("Alpha.napreset").create();
    const auto [code, output] = run({"--list-presets"});
    ASSERT_EQ(code, 0) << output;
    const auto lines = juce::StringArray::fromLines(output.trimEnd());
    // Keeps the indexes below from going negative. They count from the end, so the built-in
    // presets may grow in number without touching this test.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], "User");
    EXPECT_EQ(lines[lines.size() - 2], "  Alpha\t" + dir.getChildFile("Alpha.napreset").getFullPathName());
    EXPECT_EQ(lines[lines.size() - 1], "  zeta\t" + dir.getChildFile("zeta.napreset").getFullPathName());
    // The heading follows the last built-in preset directly, with no blank line between them.
    EXPECT_TRUE(output.contains("  Echo L / Spring R\nUser\n"));
}
