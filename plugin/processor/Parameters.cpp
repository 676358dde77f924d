/*
 * Turns the rows of kParameters into the framework's parameter objects and gives numbers their
 * text. parameterLayout passes each row to make, which picks the class by the row's type; a float
 * parameter then calls textOf whenever its value has to be shown.
 */
#include "plugin/processor/Parameters.h"

namespace
{
juce::String panText(float v)
{
    // Rounding comes first, so -0.4 reads "C" and -35.2 reads "35 L".
    const int n = juce::roundToInt(std::abs(v));
    if (n == 0)
        return "C";
    return juce::String(n) + (v < 0.0f ? " L" : " R");
}

juce::String textOf(ParamText text, float v)
{
    switch (text)
    {
    case ParamText::knob:
        return juce::String(v, 1);
    case ParamText::pan:
        return panText(v);
    case ParamText::percent:
        return juce::String(juce::roundToInt(v)) + " %";
    case ParamText::milliseconds:
        return juce::String(juce::roundToInt(v)) + " ms";
    case ParamText::lowCut:
        return v <= kLowCutOffBelow ? juce::String("Off") : hzText(v);
    case ParamText::highCut:
        return v >= kHighCutOffAbove ? juce::String("Off") : hzText(v);
    case ParamText::none:
        break;
    }
    return juce::String(v);
}

// Equal travel gives equal ratios: from 20 to 1000 the middle is 20 * sqrt(50), about 141. start
// must be above zero and below end; the clamps keep the logarithm's input positive.
juce::NormalisableRange<float> logRange(float start, float end)
{
    return {start, end,
            [](float s, float e, float p) { return s * std::pow(e / s, juce::jlimit(0.0f, 1.0f, p)); },
            [](float s, float e, float v)
            { return juce::jlimit(0.0f, 1.0f, std::log(juce::jlimit(s, e, v) / s) / std::log(e / s)); },
            [](float s, float e, float v) { return juce::jlimit(s, e, v); }};
}

std::unique_ptr<juce::RangedAudioParameter> make(const ParameterRow& r)
{
    const juce::ParameterID id{r.id, r.version};
    switch (r.type)
    {
    case ParamType::choice:
        return std::make_unique<juce::AudioParameterChoice>(
            id, r.name, juce::StringArray(r.choices, r.numChoices), static_cast<int>(r.defaultValue));
    case ParamType::toggle:
        return std::make_unique<juce::AudioParameterBool>(id, r.name, r.defaultValue >= 0.5f);
    case ParamType::number:
        break;
    }
    // A skew of 0 selects the logarithmic mapping and must not reach the framework's own range,
    // which needs a skew above zero.
    const auto range = r.skew > 0.0f ? juce::NormalisableRange<float>(r.start, r.end, 0.0f, r.skew)
                                     : logRange(r.start, r.end);
    // Captured by value, as the text function outlives this call.
    const auto text = r.text;
    return std::make_unique<juce::AudioParameterFloat>(
        id, r.name, range, r.defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction([text](float v, int)
                                                                          { return textOf(text, v); }));
}
} // namespace

const ParameterRow* findRow(const juce::String& id)
{
    for (const auto& r : kParameters)
        if (id == r.id)
            return &r;
    return nullptr;
}

juce::String hzText(float hz)
{
    if (hz < 1000.0f)
        return juce::String(juce::roundToInt(hz)) + " Hz";
    // 1500 reads "1.50 kHz" and 12000 reads "12.0 kHz".
    return juce::String(hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
}

juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& r : kParameters)
        layout.add(make(r));
    return layout;
}
