/*
 * Pins down the parameters a host sees and the way their values reach the engine. One table gives
 * the expected order, ranges, defaults and texts, and the tests compare a fresh processor with it,
 * then check live values, displayed texts and the mapping between normalised and real values. The
 * last test sends every default through the rows of kParameters into spoiled engine settings, so
 * that a setting without a row is noticed. Values in the tables are in real units, while hosts and
 * getText() work with 0 to 1.
 */
#include "plugin/processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace
{
// One expected parameter, matched to the processor's list by position. A null defaultText leaves
// the text unchecked, as for the on/off switches.
struct ParamRow
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
    const char* defaultText;
    int version;
};

// The host's parameter order with ranges, defaults and their texts.
const ParamRow kTable[] = {
    {"input", "Input", 0, 10, 5, "5.0", 1},
    {"rate", "Rate", 0, 10, 5, "5.0", 1},
    {"note", "Note", 0, 10, 4, "1/4 - 1/2 - 2/3", 1},
    {"sync", "Sync", 0, 1, 0, nullptr, 1},
    {"feedback", "Feedback", 0, 10, 3, "3.0", 1},
    {"echo", "Echo", 0, 10, 5, "5.0", 1},
    {"reverb", "Reverb", 0, 10, 0, "0.0", 1},
    {"output", "Output", 0, 10, 5, "5.0", 1},
    {"bass", "Bass", 0, 10, 5, "5.0", 1},
    {"treble", "Treble", 0, 10, 5, "5.0", 1},
    {"mode", "Mode", 0, 11, 0, "Head 1", 1},
    {"age", "Tape", 0, 2, 1, "Worn", 1},
    {"splice", "Move splice", 0, 1, 0, nullptr, 1},
    {"wetonly", "Wet only", 0, 1, 0, nullptr, 1},
    {"echoin", "Echo input", 0, 1, 1, nullptr, 1},
    {"echopan", "Echo pan", -100, 100, 0, "C", 1},
    {"revpan", "Reverb pan", -100, 100, 0, "C", 1},
    {"bypass", "Bypass", 0, 1, 0, nullptr, 1},
    {"wowdepth", "Wow / Flutter", 0, 200, 100, "100 %", 2},
    {"mix", "Mix", 0, 100, 50, "50 %", 2},
    {"duck", "Duck", 0, 100, 0, "0 %", 2},
    {"duckrel", "Duck release", 50, 1000, 250, "250 ms", 2},
    {"lowcut", "Loop low cut", 20, 1000, 20, "Off", 2},
    {"highcut", "Loop high cut", 1000, 20000, 20000, "Off", 2},
    {"antialias", "Anti-aliasing", 0, 1, 0, nullptr, 3},
};

class Parameters : public ::testing::Test
{
protected:
    RidoZezeProcessor processor;

    // The id must exist in the tree: an unknown one gives a null pointer, which is dereferenced
    // here.
    juce::RangedAudioParameter& param(const char* id) { return *processor.tree.getParameter(id); }

    // Converts the real value to 0 to 1 first, so the text is made from the value after that
    // conversion, as a host would ask for it.
    juce::String textAt(const char* id, float realValue)
    {
        auto& p = param(id);
        return p.getText(p.convertTo0to1(realValue), 0);
    }
};
} // namespace

TEST_F(Parameters, FreshInstanceListsTheTableInHostOrderWithDefaults)
{
    const auto& params = processor.getParameters();
    // Rows are paired by index, so a different count stops the test before it compares the wrong
    // pairs.
    ASSERT_EQ(params.size(), (int)std::size(kTable));
    for (size_t i = 0; i < std::size(kTable); ++i)
    {
        const auto& row = kTable[i];
        SCOPED_TRACE(row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[(int)i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), row.id);
        EXPECT_EQ(p->getName(100), row.name);
        EXPECT_EQ(p->getVersionHint(), row.version);
        EXPECT_FLOAT_EQ(p->getNormalisableRange().start, row.start);
        EXPECT_FLOAT_EQ(p->getNormalisableRange().end, row.end);
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValue()), row.defaultValue);
        EXPECT_TRUE(p->isAutomatable());
        if (row.defaultText != nullptr)
        {
            EXPECT_EQ(p->getText(p->getDefaultValue(), 0), row.defaultText);
        }
    }
}

TEST_F(Parameters, LiveValuesStartAtTheDefaultsAndFollowTheTree)
{
    for (const auto& r : kParameters)
    {
        SCOPED_TRACE(r.id);
        auto& p = param(r.id);
        EXPECT_FLOAT_EQ(processor.live(r.param), p.convertFrom0to1(p.getDefaultValue()));
        // Moves the parameter to the top of its range, after which the live value must equal the
        // tree's float exactly. Only echoin and highcut already stand there by default.
        p.setValueNotifyingHost(1.0f);
        EXPECT_EQ(processor.live(r.param), processor.tree.getRawParameterValue(r.id)->load());
    }
    // Live values are in real units: mix reads 80 here, not the 0.8 that the host sends.
    param("mix").setValueNotifyingHost(param("mix").convertTo0to1(80.0f));
    EXPECT_FLOAT_EQ(processor.live(Param::mix), 80.0f);
}

TEST_F(Parameters, ListedParametersAreAllButBypassSpliceAndAntialiasing)
{
    // The table has 25 parameters, and leaving out three gives 22.
    ASSERT_EQ(processor.listed().size(), 22);
    juce::StringArray ids;
    for (auto* p : processor.listed())
        ids.add(p->getParameterID());
    EXPECT_FALSE(ids.contains("bypass"));
    EXPECT_FALSE(ids.contains("splice"));
    EXPECT_FALSE(ids.contains("antialias"));
    EXPECT_EQ(ids[0], "input");
    // Leaving some out keeps the order of the rest: highcut is at index 23 in the table, and
    // splice and bypass before it are gone, which gives 21.
    EXPECT_EQ(ids[21], "highcut");
}

TEST_F(Parameters, ValueTextsReadAsThePanelShowsThem)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The cuts read "Off" slightly before their end stops, so 20.002 Hz is off while 20.01 Hz
    // shows its frequency. Pan values that round to zero read as centre, so -0.4 is "C" and -0.6
    // is "1 L".
    const Case cases[] = {
        {"input", 3.5f, "3.5"},
        {"rate", 10.0f, "10.0"},
        {"lowcut", 20.0f, "Off"},
        {"lowcut", 20.002f, "Off"},
        {"lowcut", 20.01f, "20 Hz"},
        {"lowcut", 250.0f, "250 Hz"},
        {"highcut", 20000.0f, "Off"},
        {"highcut", 19999.0f, "Off"},
        {"highcut", 19997.9f, "20.0 kHz"},
        {"highcut", 4500.0f, "4.50 kHz"},
        {"highcut", 12000.0f, "12.0 kHz"},
        {"echopan", -0.4f, "C"},
        {"echopan", -0.6f, "1 L"},
        {"echopan", 100.0f, "100 R"},
        {"revpan", -30.0f, "30 L"},
        {"echopan", 2.5f, "2 R"}, // halves round to even
        {"mix", 0.0f, "0 %"},
        {"wowdepth", 200.0f, "200 %"},
        {"duck", 12.5f, "12 %"},
        {"duckrel", 1000.0f, "1000 ms"},
        {"mode", 10.0f, "All heads + Reverb"},
        {"note", 0.0f, "5/8 - 1 - 4/3"},
        {"note", 10.0f, "1/16 - 1/8 - 3/16"},
        {"age", 2.0f, "Old"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " at " + juce::String(c.value));
        EXPECT_EQ(textAt(c.id, c.value), c.text);
    }
}

TEST(HzText, ChoosesUnitsBeforeRounding)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    // The unit and the number of decimals follow the unrounded value. 999.6 is below 1000 and
    // stays in Hz although it prints as 1000, and 9999.9 keeps two decimals while 10000 has one.
    const Case cases[] = {{20.0f, "20 Hz"},       {999.4f, "999 Hz"},    {999.6f, "1000 Hz"},
                          {1000.0f, "1.00 kHz"},  {4500.0f, "4.50 kHz"}, {9999.9f, "10.00 kHz"},
                          {10000.0f, "10.0 kHz"}, {19997.9f, "20.0 kHz"}};
    for (const auto& c : cases)
        EXPECT_EQ(hzText(c.hz), c.text) << c.hz;
}

TEST_F(Parameters, SkewedAndLogarithmicRangesMapAsTheControlsTravel)
{
    // Float ranges are computed in single precision; 0.01 Hz/ms is far below what a control can show.
    EXPECT_NEAR(param("duckrel").convertFrom0to1(0.5f), 250.0f, 0.01f);
    // Halfway on a logarithmic range is the geometric mean of its ends: about 141 Hz here and
    // about 4472 Hz for the high cut.
    EXPECT_NEAR(param("lowcut").convertFrom0to1(0.5f), std::sqrt(20.0f * 1000.0f), 0.01f);
    EXPECT_NEAR(param("highcut").convertFrom0to1(0.5f), std::sqrt(1000.0f * 20000.0f), 0.5f);
    // Values beyond either end are clamped in both directions, so 5 Hz maps to 0 and a position of
    // 1.5 gives 20000 Hz.
    EXPECT_FLOAT_EQ(param("lowcut").convertTo0to1(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(param("highcut").convertTo0to1(30000.0f), 1.0f);
    EXPECT_FLOAT_EQ(param("lowcut").convertFrom0to1(-0.5f), 20.0f);
    EXPECT_FLOAT_EQ(param("highcut").convertFrom0to1(1.5f), 20000.0f);
    // No snapping: a cut keeps any value inside its range.
    EXPECT_FLOAT_EQ(param("lowcut").getNormalisableRange().snapToLegalValue(123.456f), 123.456f);
    EXPECT_FLOAT_EQ(param("lowcut").getNormalisableRange().snapToLegalValue(5000.0f), 1000.0f);
    for (float p : {0.1f, 0.37f, 0.8f})
        EXPECT_NEAR(param("highcut").convertTo0to1(param("highcut").convertFrom0to1(p)), p, 1e-5f);
}

namespace
{
// Every setting the engine follows, so that a field no row writes shows in a comparison.
auto fieldsOf(te1::EngineSettings& s)
{
    // The tie holds references, so spoiling writes into the settings themselves. A new engine
    // setting must be added here, or the comparison will not cover it.
    return std::tie(s.input, s.rate, s.note, s.sync, s.bpm, s.feedback, s.echo, s.reverb, s.output, s.bass,
                    s.treble, s.mode, s.age, s.splice, s.wetOnly, s.echoIn, s.echoPan, s.reverbPan,
                    s.wowDepth, s.mix, s.duck, s.duckRelease, s.lowCut, s.highCut, s.active);
}

std::vector<double> valuesOf(te1::EngineSettings& s)
{
    // Braces evaluate the fields from left to right, so an index in a failure message counts along
    // the tie above, from zero.
    return std::apply([](auto&... field) { return std::vector<double>{static_cast<double>(field)...}; },
                      fieldsOf(s));
}

void spoil(double& v)
{
    // NaN is near no number, so a field left unwritten fails the comparison whatever its default.
    v = std::numeric_limits<double>::quiet_NaN();
}
void spoil(int& v)
{
    // An int has no NaN; -1 is a value that a setting counted from zero does not take.
    v = -1;
}
void spoil(bool& v)
{
    // Flipping the default makes a switch that no row writes differ from the expected one.
    v = !v;
}
} // namespace

TEST_F(Parameters, RowsAtTheirDefaultsWriteEveryEngineSettingAtItsOwnDefault)
{
    te1::EngineSettings written, expected;
    // Spoiling has to come before the rows write, since untouched defaults would hide a missing
    // row.
    std::apply([](auto&... field) { (spoil(field), ...); }, fieldsOf(written));
    for (const auto& r : kParameters)
        r.target.write(written, processor.live(r.param));
    // What the push sets itself: the tempo in use and the power.
    written.bpm = expected.bpm;
    written.active = expected.active;
    // The tolerance grows with the value: a wanted 20000 allows 0.02, and values up to 1 allow
    // 0.000001.
    const auto got = valuesOf(written), wanted = valuesOf(expected);
    ASSERT_EQ(got.size(), wanted.size());
    // A live value is the float the parameter's range maps its default to: within a part in 1e6.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], wanted[i], 1e-6 * std::max(1.0, std::abs(wanted[i]))) << "field " << i;
}
