/*
 * Defines the host parameters: their ids, ranges, defaults and display text. Small factories build
 * the repeated kinds, and layout gathers everything into the list from which the processor's
 * constructor builds its value tree. The ids are a contract, because lookups, saved states and
 * preset files all find parameters by them. Text functions receive real values, not normalised
 * ones.
 */
#include "plugin/PluginProcessor.h"

namespace
{
using Float = juce::AudioParameterFloat;
using Attributes = juce::AudioParameterFloatAttributes;

Attributes withText(std::function<juce::String(float)> text)
{
    // The function is captured by value because the attributes outlive this call. The host's
    // length limit is ignored.
    return Attributes().withStringFromValueFunction([text](float v, int) { return text(v); });
}

juce::String knobText(float v)
{
    return juce::String(v, 1);
}

juce::String panText(float v)
{
    // Rounding comes before the side is chosen, so -0.4 reads "C" and not "0 L"; -30 reads "30 L".
    const int n = juce::roundToInt(std::abs(v));
    if (n == 0)
        return "C";
    return juce::String(n) + (v < 0.0f ? " L" : " R");
}

juce::String percentText(float v)
{
    return juce::String(juce::roundToInt(v)) + " %";
}
juce::String msText(float v)
{
    return juce::String(juce::roundToInt(v)) + " ms";
}
juce::String lowCutText(float v)
{
    // The threshold lies just above the range's 20 Hz end, so a value that comes back from the
    // logarithmic conversion slightly off still reads Off.
    return v <= 20.002f ? juce::String("Off") : hzText(v);
}
juce::String highCutText(float v)
{
    // The same margin at the upper end, just below 20000 Hz.
    return v >= 19998.0f ? juce::String("Off") : hzText(v);
}

std::unique_ptr<Float> knob(const char* id, const char* name, float defaultValue)
{
    return std::make_unique<Float>(juce::ParameterID{id, 1}, name,
                                   juce::NormalisableRange<float>(0.0f, 10.0f), defaultValue,
                                   withText(knobText));
}

std::unique_ptr<Float> pan(const char* id, const char* name)
{
    return std::make_unique<Float>(juce::ParameterID{id, 1}, name,
                                   juce::NormalisableRange<float>(-100.0f, 100.0f), 0.0f, withText(panText));
}

// Equal knob travel gives equal frequency ratios. From 20 to 1000, the middle position gives 20 *
// sqrt(50), about 141 Hz. The start must be above zero and differ from the end, or the logarithms
// and the division break down.
juce::NormalisableRange<float> logRange(float start, float end)
{
    // The functions are, in order, from normalised, to normalised, and snap. Snapping only clamps,
    // so the range has no steps. Clamping before the logarithm keeps its argument at 1 or more.
    return {start, end,
            [](float s, float e, float p) { return s * std::pow(e / s, juce::jlimit(0.0f, 1.0f, p)); },
            [](float s, float e, float v)
            { return juce::jlimit(0.0f, 1.0f, std::log(juce::jlimit(s, e, v) / s) / std::log(e / s)); },
            [](float s, float e, float v) { return juce::jlimit(s, e, v); }};
}
} // namespace

juce::String hzText(float hz)
{
    // Precision follows size: 440 reads "440 Hz", 1500 reads "1.50 kHz" and 12500 reads "12.5
    // kHz".
    if (hz < 1000.0f)
        return juce::String(juce::roundToInt(hz)) + " Hz";
    return juce::String(hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
}

juce::AudioProcessorValueTreeState::ParameterLayout RidoZezeProcessor::layout()
{
    using juce::ParameterID;
    // The position in this list is the parameter's value and picks the row of the engine's note
    // table, so the eleven entries must keep the order of rows 0 to 10.
    const juce::StringArray notes{"5/8 - 1 - 4/3",    "1/2 - 3/4 - 5/4",  "3/8 - 2/3 - 1",
                                  "1/3 - 5/8 - 3/4",  "1/4 - 1/2 - 2/3",  "3/16 - 3/8 - 5/8",
                                  "1/6 - 1/3 - 1/2",  "1/8 - 1/4 - 3/8",  "3/32 - 3/16 - 1/3",
                                  "1/12 - 1/6 - 1/4", "1/16 - 1/8 - 3/16"};
    // The index goes to the engine as its mode number, and the editor's kModeText lists the same
    // twelve modes in the same order. Moving an entry would change what a saved index selects.
    const juce::StringArray modes{"Head 1",
                                  "Head 2",
                                  "Head 3",
                                  "Heads 2+3",
                                  "Head 1 + Reverb",
                                  "Head 2 + Reverb",
                                  "Head 3 + Reverb",
                                  "Heads 1+2 + Reverb",
                                  "Heads 2+3 + Reverb",
                                  "Heads 1+3 + Reverb",
                                  "All heads + Reverb",
                                  "Reverb only"};

    juce::AudioProcessorValueTreeState::ParameterLayout l;
    // Both loop cuts default to the end of their range that reads Off. The skew of the duck
    // release puts its default at mid travel: (250 - 50) / 950 is about 0.21, and raised to
    // 0.44485 that is 0.5. Its interval of 0 means no steps. The choice defaults are indices, so
    // note 4 is "1/4 - 1/2 - 2/3" and tape 1 is "Worn".
    l.add(knob("input", "Input", 5.0f), knob("rate", "Rate", 5.0f),
          std::make_unique<juce::AudioParameterChoice>(ParameterID{"note", 1}, "Note", notes, 4),
          std::make_unique<juce::AudioParameterBool>(ParameterID{"sync", 1}, "Sync", false),
          knob("feedback", "Feedback", 3.0f), knob("echo", "Echo", 5.0f), knob("reverb", "Reverb", 0.0f),
          knob("output", "Output", 5.0f), knob("bass", "Bass", 5.0f), knob("treble", "Treble", 5.0f),
          std::make_unique<juce::AudioParameterChoice>(ParameterID{"mode", 1}, "Mode", modes, 0),
          std::make_unique<juce::AudioParameterChoice>(ParameterID{"age", 1}, "Tape",
                                                       juce::StringArray{"New", "Worn", "Old"}, 1),
          std::make_unique<juce::AudioParameterBool>(ParameterID{"splice", 1}, "Move splice", false),
          std::make_unique<juce::AudioParameterBool>(ParameterID{"wetonly", 1}, "Wet only", false),
          std::make_unique<juce::AudioParameterBool>(ParameterID{"echoin", 1}, "Echo input", true),
          pan("echopan", "Echo pan"), pan("revpan", "Reverb pan"),
          std::make_unique<juce::AudioParameterBool>(ParameterID{"bypass", 1}, "Bypass", false),
          std::make_unique<Float>(ParameterID{"wowdepth", 2}, "Wow / Flutter",
                                  juce::NormalisableRange<float>(0.0f, 200.0f), 100.0f,
                                  withText(percentText)),
          std::make_unique<Float>(ParameterID{"mix", 2}, "Mix", juce::NormalisableRange<float>(0.0f, 100.0f),
                                  50.0f, withText(percentText)),
          std::make_unique<Float>(ParameterID{"duck", 2}, "Duck",
                                  juce::NormalisableRange<float>(0.0f, 100.0f), 0.0f, withText(percentText)),
          std::make_unique<Float>(ParameterID{"duckrel", 2}, "Duck release",
                                  juce::NormalisableRange<float>(50.0f, 1000.0f, 0.0f, 0.44485423f), 250.0f,
                                  withText(msText)),
          std::make_unique<Float>(ParameterID{"lowcut", 2}, "Loop low cut", logRange(20.0f, 1000.0f), 20.0f,
                                  withText(lowCutText)),
          std::make_unique<Float>(ParameterID{"highcut", 2}, "Loop high cut", logRange(1000.0f, 20000.0f),
                                  20000.0f, withText(highCutText)));
    return l;
}
