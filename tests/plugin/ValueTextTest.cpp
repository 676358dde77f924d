/*
 * Checks valueFromText, which turns typed text into a parameter's value, against the real
 * parameter table. Two tables of cases cover the texts that must be read and those that must be
 * refused with a message; both start the output from -1, a value that no case expects. A last test
 * goes the other way, feeding the text a live processor's parameters show back through the same
 * function.
 */
#include "plugin/processor/ValueText.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
const ParameterRow& rowOf(const char* id)
{
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The first row
    // stands in for a missing one, so a wrong ID is reported without a null dereference.
    const auto* r = findRow(id);
    EXPECT_NE(r, nullptr) << id;
    return r != nullptr ? *r : kParameters.front();
}
} // namespace

TEST(ValueText, NumbersTakeTheirUnitsInAnyCaseAndChoicesAndSwitchesTheirNames)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // Values are expected in the parameter's own unit: "0.5 S" is 500 because duckrel counts in
    // ms, and "3kHz" is 3000. "Off" is the open end of a filter's range, so 20 for lowcut but
    // 20000 for highcut.
    const Case cases[] = {
        {"feedback", " 6.5 ", 6.5f},
        {"feedback", "1e1", 10.0f},
        {"mix", "75", 75.0f},
        {"mix", "75%", 75.0f},
        {"wowdepth", "150 %", 150.0f},
        {"duckrel", "250ms", 250.0f},
        {"duckrel", "0.5 S", 500.0f},
        {"lowcut", "250 Hz", 250.0f},
        {"lowcut", "OFF", 20.0f},
        {"highcut", "3kHz", 3000.0f},
        {"highcut", "2.5 k", 2500.0f},
        {"highcut", "off", 20000.0f},
        {"echopan", "-40", -40.0f},
        {"echopan", "40 l", -40.0f},
        {"echopan", "25R", 25.0f},
        {"echopan", "c", 0.0f},
        {"mode", "7", 7.0f},
        {"age", "old", 2.0f},
        {"note", "1/4 - 1/2 - 2/3", 4.0f},
        {"sync", "On", 1.0f},
        {"sync", "0", 0.0f},
    };
    for (const auto& c : cases)
    {
        float value = -1.0f;
        const auto error = valueFromText(rowOf(c.id), c.text, value);
        EXPECT_FALSE(error.has_value()) << c.id << "=" << c.text << ": " << error.value_or("");
        EXPECT_FLOAT_EQ(value, c.value) << c.id << "=" << c.text;
    }
}

TEST(ValueText, TextNoValueOfTheParameterSaysWhyAndLeavesTheValueAlone)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* says;
    };
    // The last column need only be a part of the message. Ranges are judged after the unit is
    // applied: "3 s" is 3000 ms, which is outside 50 .. 1000.
    const Case cases[] = {
        {"feedback", "11", "feedback must be within 0 .. 10: 11"},
        {"feedback", "5 ms", "the value of feedback is not a number: 5 ms"},
        {"mix", "loud", "the value of mix is not a number (optionally with %): loud"},
        {"mix", "", "is not a number"},
        {"duckrel", "3 s", "duckrel must be within 50 .. 1000: 3 s"},
        {"duckrel", "3 kHz", "not a number (optionally with ms or s)"},
        {"highcut", "30k", "highcut must be within 1000 .. 20000: 30k"},
        {"lowcut", "5", "lowcut must be within 20 .. 1000: 5"},
        {"echopan", "-40 L", "not a number, C, or a number with L or R"},
        {"echopan", "101 R", "echopan must be within -100 .. 100"},
        {"rate", "nan", "not a number"},
        {"rate", "inf", "not a number"},
        {"rate", "5.5.5", "not a number"},
        {"mode", "3.5", "mode must be a whole number within 0 .. 11 or a choice's name: 3.5"},
        {"mode", "12", "mode must be a whole number within 0 .. 11"},
        {"age", "ancient", "age has no choice named ancient"},
        {"sync", "0.5", "sync must be 0 or 1 (Off or On): 0.5"},
        {"bypass", "yes", "bypass must be 0 or 1"},
    };
    for (const auto& c : cases)
    {
        float value = -1.0f;
        const auto error = valueFromText(rowOf(c.id), c.text, value);
        // ASSERT, since the next line dereferences the error.
        ASSERT_TRUE(error.has_value()) << c.id << "=" << c.text;
        EXPECT_TRUE(error->contains(c.says)) << *error;
        EXPECT_EQ(value, -1.0f) << c.id << "=" << c.text;
    }
    EXPECT_EQ(findRow("volume"), nullptr);
}

using ShownValueText = ProcessorTest;

// What the panel and the host show can be typed back: the value returns, to the shown precision.
TEST_F(ShownValueText, EveryParametersShownTextReadsBackAsItsValue)
{
    for (const auto& r : kParameters)
        for (const float at : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f})
        {
            auto& parameter = param(r.id);
            const float v = parameter.convertFrom0to1(at);
            const auto shown = parameter.getText(at, 0);
            float read = -1.0f;
            const auto error = valueFromText(r, shown, read);
            ASSERT_FALSE(error.has_value()) << r.id << " " << shown << ": " << error.value_or("");
            // Half the last digit shown: a tenth on the knobs, whole units, 2 or 3 digits of a kHz.
            const float tolerance = r.text == ParamText::knob ? 0.05f : 0.5f + 0.005f * std::abs(v);
            // Choices and switches show the name of a whole step, so they are compared with the
            // rounded value. Away from the knobs the tolerance grows with the value: 1.75 at 250,
            // 100.5 at 20000.
            EXPECT_NEAR(read, r.type == ParamType::number ? v : std::round(v), tolerance)
                << r.id << " " << shown;
        }
}
