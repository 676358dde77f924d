/*
 * Turns typed text into a parameter value, or into a message that says why it cannot. Choices and
 * switches have their own readers; other parameters try their special words first, then a number
 * with an optional unit, scaled to the parameter's own unit and checked against its range. An
 * empty optional means success, and the output value is written only then.
 */
#include "plugin/processor/ValueText.h"

#include <cmath>

namespace
{
struct Unit
{
    // Lower case, as it is compared with the lower-cased unit of the text.
    const char* name;
    // Multiplies the number given into the parameter's own unit: 3 with "khz" becomes 3000.
    float factor;
};

// The units a number may carry, the parameter's own (factor 1) first.
std::vector<Unit> unitsOf(ParamText text)
{
    switch (text)
    {
    case ParamText::percent:
        return {{"%", 1.0f}};
    case ParamText::milliseconds:
        return {{"ms", 1.0f}, {"s", 1000.0f}};
    case ParamText::lowCut:
    case ParamText::highCut:
        return {{"hz", 1.0f}, {"khz", 1000.0f}, {"k", 1000.0f}};
    case ParamText::pan:
        return {{"r", 1.0f}, {"l", -1.0f}};
    case ParamText::knob:
    case ParamText::none:
        break;
    }
    // With no units listed, a number followed by anything is refused.
    return {};
}

juce::String unitList(ParamText text)
{
    // These endings complete the "is not a number" messages, so they must name the same units and
    // words that the parser accepts.
    switch (text)
    {
    case ParamText::percent:
        return " (optionally with %)";
    case ParamText::milliseconds:
        return " (optionally with ms or s)";
    case ParamText::lowCut:
    case ParamText::highCut:
        return " (optionally with Hz or kHz), or Off";
    case ParamText::pan:
        return ", C, or a number with L or R";
    case ParamText::knob:
    case ParamText::none:
        break;
    }
    return {};
}

struct Number
{
    double value;
    juce::String unit; // lower case, trimmed; empty when none
};

// A finite number at the start of the text and what follows it; read alike in every locale, as a
// host may have set its own.
std::optional<Number> leadingNumber(const juce::String& text)
{
    const auto start = text.getCharPointer();
    auto end = start;
    const double v = juce::CharacterFunctions::readDoubleValue(end);
    // The digit check refuses words such as "nan" and "inf" as well as plain text. A number too
    // large for a double, such as 1e999, has digits but is not finite.
    if (!juce::String(start, end).containsAnyOf("0123456789") || !std::isfinite(v))
        return std::nullopt;
    // "3 kHz" gives 3 and "khz".
    return Number{v, juce::String(end).trim().toLowerCase()};
}

juce::String rangeText(const ParameterRow& r)
{
    return juce::String(r.start) + " .. " + juce::String(r.end);
}

std::optional<juce::String> withinRange(const ParameterRow& r, double v, const juce::String& text,
                                        float& value)
{
    // Both ends of the range are allowed, and the check is made on the double, before it is
    // narrowed to float.
    if (v < r.start || v > r.end)
        return juce::String(r.id) + " must be within " + rangeText(r) + ": " + text;
    value = (float)v;
    return std::nullopt;
}

std::optional<juce::String> choiceValue(const ParameterRow& r, const juce::String& t, float& value)
{
    // Names go before indices, so a name that is itself a number wins: with the choices "1", "2"
    // and "4", the text "2" gives index 1.
    for (int i = 0; i < r.numChoices; ++i)
        if (t.equalsIgnoreCase(r.choices[i]))
        {
            value = (float)i;
            return std::nullopt;
        }
    const auto number = leadingNumber(t);
    // A number with something after it can only have been meant as a name, and no name matched.
    if (!number || number->unit.isNotEmpty())
        return juce::String(r.id) + " has no choice named " + t;
    // 1.5 differs from its floor of 1 and is refused rather than rounded.
    if (number->value != std::floor(number->value) || number->value < r.start || number->value > r.end)
        return juce::String(r.id) + " must be a whole number within " + rangeText(r) +
               " or a choice's name: " + t;
    value = (float)number->value;
    return std::nullopt;
}

std::optional<juce::String> switchValue(const ParameterRow& r, const juce::String& t, float& value)
{
    const auto number = leadingNumber(t);
    // Compared as a number, so "1.0" is On as well as "1", while "0.5" and "1 %" match neither.
    for (const auto& [v, word] : {std::pair{0.0f, "off"}, std::pair{1.0f, "on"}})
        if (t.equalsIgnoreCase(word) || (number && number->unit.isEmpty() && number->value == v))
        {
            value = v;
            return std::nullopt;
        }
    return juce::String(r.id) + " must be 0 or 1 (Off or On): " + t;
}
} // namespace

std::optional<juce::String> valueFromText(const ParameterRow& r, const juce::String& text, float& value)
{
    const auto t = text.trim();
    if (r.type == ParamType::choice)
        return choiceValue(r, t, value);
    if (r.type == ParamType::toggle)
        return switchValue(r, t, value);

    if (t.equalsIgnoreCase("off") && (r.text == ParamText::lowCut || r.text == ParamText::highCut))
    {
        // Off is the end of the range where each filter cuts least: the lowest frequency for the
        // low cut, the highest for the high cut.
        value = r.text == ParamText::lowCut ? r.start : r.end;
        return std::nullopt;
    }
    if (t.equalsIgnoreCase("c") && r.text == ParamText::pan)
    {
        value = 0.0f;
        return std::nullopt;
    }
    const auto number = leadingNumber(t);
    if (!number)
        return "the value of " + juce::String(r.id) + " is not a number" + unitList(r.text) + ": " + t;
    // A bare number keeps its sign, so a pan of "-40" is accepted here.
    if (number->unit.isEmpty())
        return withinRange(r, number->value, t, value);
    for (const auto& unit : unitsOf(r.text))
        if (number->unit == unit.name)
        {
            // A pan's side goes with a distance from the centre, never with a sign of its own.
            if (r.text == ParamText::pan && number->value < 0.0)
                break;
            // The range applies to the scaled value: "0.25 s" is checked as 250, while a message
            // quotes the text as typed.
            return withinRange(r, number->value * unit.factor, t, value);
        }
    return "the value of " + juce::String(r.id) + " is not a number" + unitList(r.text) + ": " + t;
}
