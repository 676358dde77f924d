/*
 * Checks the built-in preset table in three ways: its order and names, the parsing of its id=value
 * texts, and the effect of applying each row to a processor. Rows are sparse, so a listed
 * parameter that a row doesn't name is expected back at its default, apart from wetonly and a
 * locked mix. The fixture moves the parameters away from their defaults first, since a value that
 * already matched would prove nothing.
 */
#include "ProcessorFixture.h"

#include <set>

using te_presets::kPresets;

TEST(FactoryPresets, DefaultComesFirstThenFortyUniquelyNamedPresetsInCategoryRuns)
{
    ASSERT_EQ(kPresets.size(), 41u);
    EXPECT_STREQ(kPresets[0].name, "Default");
    EXPECT_STREQ(kPresets[0].category, "");
    EXPECT_STREQ(kPresets[0].values, "");

    // A category is added when it differs from the last one added, so one that came back later in
    // the table would appear twice and fail the comparison.
    juce::StringArray runs;
    std::set<juce::String> names{"Default"};
    for (size_t i = 1; i < kPresets.size(); ++i)
    {
        if (runs.isEmpty() || runs[runs.size() - 1] != kPresets[i].category)
            runs.add(kPresets[i].category);
        EXPECT_TRUE(names.insert(kPresets[i].name).second) << kPresets[i].name;
    }
    EXPECT_EQ(runs, juce::StringArray({"Vocals", "Guitar", "Synth", "Bass", "Drums", "Tempo Sync", "Dub",
                                       "Ambient", "Lo-Fi", "Bus", "FX"}));
}

TEST(FactoryPresets, ValueTextSyntax)
{
    struct Case
    {
        const char* text;
        te_presets::Values expected;
    };
    // Tokens without an equals sign, or with nothing before it, are dropped. The later of two
    // equal ids wins, and a value that doesn't start with a number reads as 0. The first equals
    // sign splits the token: a=b=3 gives a the text b=3, hence 0.
    const Case cases[] = {
        {"", {}},
        {"rate=8 feedback=1", {{"rate", 8.0f}, {"feedback", 1.0f}}},
        {"  rate=1   echo=2.5 ", {{"rate", 1.0f}, {"echo", 2.5f}}},
        {"=5 rate 7", {}},
        {"rate=2 rate=3", {{"rate", 3.0f}}},
        {"rate=", {{"rate", 0.0f}}},
        {"rate=4.5x echopan=-70", {{"rate", 4.5f}, {"echopan", -70.0f}}},
        {"a=b=3", {{"a", 0.0f}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(te_presets::parseValues(c.text), c.expected) << c.text;
}

TEST(FactoryPresets, RowsParseToTheSettingsTheirTextsName)
{
    const std::pair<int, te_presets::Values> rows[] = {
        {1, {{"mode", 0}, {"rate", 8}, {"feedback", 1}, {"echo", 4.5f}, {"bass", 4}, {"wowdepth", 70}}},
        {29,
         {{"mode", 9},
          {"rate", 1},
          {"feedback", 5},
          {"echo", 5},
          {"reverb", 4},
          {"mix", 75},
          {"highcut", 3000},
          {"wowdepth", 150},
          {"revpan", -30},
          {"echopan", 30}}},
        {34, {{"mix", 100}, {"mode", 11}, {"reverb", 6}}},
        {40,
         {{"mode", 7},
          {"rate", 5},
          {"feedback", 4},
          {"echo", 4.5f},
          {"reverb", 3.5f},
          {"echopan", -100},
          {"revpan", 100},
          {"output", 4.5f}}},
    };
    for (const auto& [index, expected] : rows)
        EXPECT_EQ(te_presets::parseFactory(index), expected) << kPresets[static_cast<size_t>(index)].name;
}

class FactoryApply : public ProcessorTest
{
protected:
    // Every listed parameter and the untouched switches away from their defaults.
    void scramble()
    {
        // Aims at least 0.4 away from the default: 0 goes to 0.9 and 0.5 goes to 0.1.
        for (auto* q : p.listed())
            q->setValueNotifyingHost(q->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
        set("splice", 1.0f);
        set("bypass", 1.0f);
        set("antialias", 1.0f);
    }
};

TEST_F(FactoryApply, EveryRowSetsItsValuesDefaultsTheRestAndLeavesTheSwitches)
{
    for (int lock = 0; lock < 2; ++lock)
    {
        p.session().setMixLock(lock == 1);
        for (int i = 0; i < te_presets::kNumPresets; ++i)
        {
            // Scrambling before each row keeps values left by the previous row from passing for
            // this one's.
            scramble();
            const float mixBefore = param("mix").getValue();
            const auto values = te_presets::parseFactory(i);
            // The loop further down walks the parameters, not the row's ids, so a misspelt id
            // would go unnoticed there.
            for (const auto& [id, value] : values)
                EXPECT_NE(p.tree.getParameter(id), nullptr)
                    << kPresets[static_cast<size_t>(i)].name << " " << id;

            p.presets().applyFactory(i);

            const auto name = juce::String(kPresets[static_cast<size_t>(i)].name);
            EXPECT_EQ(p.session().presetName(), name);
            EXPECT_EQ(p.presets().presetFile(), juce::File());
            EXPECT_EQ(p.presets().factoryIndex(), i);
            EXPECT_EQ(real("splice"), 1.0f) << name;
            EXPECT_EQ(real("bypass"), 1.0f) << name;
            EXPECT_EQ(real("antialias"), 1.0f) << name;
            for (auto* q : p.listed())
            {
                const auto id = q->getParameterID();
                const auto it = values.find(id);
                float expected = it != values.end() ? q->convertTo0to1(it->second) : q->getDefaultValue();
                // wetonly keeps the 0.9 from scramble() whatever the row holds. A locked mix keeps
                // its scrambled value too, while an unlocked one follows the row or its default.
                if (id == "wetonly")
                    expected = 0.9f;
                else if (id == "mix" && lock == 1)
                    expected = mixBefore;
                // Choices and switches are stored as their nearest step; floats exactly as converted.
                EXPECT_NEAR(q->getValue(), expected, 1e-6f) << name << " " << id;
            }
        }
    }
}

TEST_F(FactoryApply, IndexOutsideTheTableChangesNothing)
{
    p.presets().applyFactory(23);
    scramble();
    const auto before = p.history().step();
    // Valid indexes run from 0 to 40, so 41 is the first past the end. The preset name stays that
    // of row 23, applied before the scramble.
    p.presets().applyFactory(41);
    p.presets().applyFactory(-1);
    EXPECT_TRUE(UndoHistory::same(p.history().step(), before));
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
}

TEST_F(FactoryApply, NameAloneTellsTheFactoryPreset)
{
    EXPECT_EQ(p.session().presetName(), "Default");
    EXPECT_EQ(p.presets().factoryIndex(), 0);
    p.presets().applyFactory(23);
    set("rate", 9.0f);
    // The changed rate doesn't matter, as the index follows the session's preset name and file.
    EXPECT_EQ(p.presets().factoryIndex(), 23);
    // Case counts in the name, and below, a file path rules out a factory preset even when the
    // name matches exactly.
    p.session().setPreset("dub spiral", {});
    EXPECT_EQ(p.presets().factoryIndex(), -1);
    p.session().setPreset("Dub Spiral", "/somewhere/Dub Spiral.napreset");
    EXPECT_EQ(p.presets().factoryIndex(), -1);
}
