#pragma once

#include "engine/EngineSettings.h"
#include "engine/Modes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

// The plug-in's parameters. kParameters is the one place that names them: the layout, the processor's
// typed references, the editor's attachments and the renderer's listing are all made from it. Code
// refers to a parameter by its Param, never by its ID string.

// In the host's order, which is the order of kParameters.
enum class Param : int
{
    input,
    rate,
    note,
    sync,
    feedback,
    echo,
    reverb,
    output,
    bass,
    treble,
    mode,
    age,
    splice,
    wetonly,
    echoin,
    echopan,
    revpan,
    bypass,
    wowdepth,
    mix,
    duck,
    duckrel,
    lowcut,
    highcut,
    antialias
};
constexpr int kNumParams = 25;

enum class ParamType
{
    number,
    choice,
    toggle
};

// How a number reads; choices read as their names and switches as the framework's on/off.
enum class ParamText
{
    none,
    knob,
    pan,
    percent,
    milliseconds,
    lowCut,
    highCut
};

struct ParameterRow
{
    Param param;
    const char* id;
    int version;
    const char* name;
    ParamType type;
    float start, end; // a choice runs from 0 to its last index, a switch from 0 to 1
    float skew;       // 1 is linear; 0 maps logarithmically
    float defaultValue;
    ParamText text;
    const char* const* choices;
    int numChoices;
};

namespace parameter_choices
{
constexpr std::array<const char*, 11> kNote{"5/8 - 1 - 4/3",    "1/2 - 3/4 - 5/4",  "3/8 - 2/3 - 1",
                                            "1/3 - 5/8 - 3/4",  "1/4 - 1/2 - 2/3",  "3/16 - 3/8 - 5/8",
                                            "1/6 - 1/3 - 1/2",  "1/8 - 1/4 - 3/8",  "3/32 - 3/16 - 1/3",
                                            "1/12 - 1/6 - 1/4", "1/16 - 1/8 - 3/16"};
inline constexpr const auto& kMode = te1::kModeNames;
constexpr std::array<const char*, 3> kAge{"New", "Worn", "Old"};
} // namespace parameter_choices

using te1::kHighCutOffAbove;
using te1::kLowCutOffBelow;

namespace parameter_rows
{
constexpr ParameterRow knob(Param p, const char* id, int version, const char* name, float defaultValue)
{
    return {p,       id, version, name, ParamType::number, 0.0f, 10.0f, 1.0f, defaultValue, ParamText::knob,
            nullptr, 0};
}
constexpr ParameterRow pan(Param p, const char* id, int version, const char* name)
{
    return {p, id, version, name, ParamType::number, -100.0f, 100.0f, 1.0f, 0.0f, ParamText::pan, nullptr, 0};
}
constexpr ParameterRow number(Param p, const char* id, int version, const char* name, float start, float end,
                              float skew, float defaultValue, ParamText text)
{
    return {p, id, version, name, ParamType::number, start, end, skew, defaultValue, text, nullptr, 0};
}
template <size_t N>
constexpr ParameterRow choice(Param p, const char* id, int version, const char* name,
                              const std::array<const char*, N>& names, int defaultIndex)
{
    const auto last = static_cast<float>(N - 1);
    const auto index = static_cast<float>(defaultIndex);
    return {
        p,     id, version, name, ParamType::choice, 0.0f, last, 1.0f, index, ParamText::none, names.data(),
        int(N)};
}
constexpr ParameterRow toggle(Param p, const char* id, int version, const char* name, bool on)
{
    return {
        p,       id, version, name, ParamType::toggle, 0.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f, ParamText::none,
        nullptr, 0};
}
} // namespace parameter_rows

// ID, version, name, range and default; the builder names the text.
constexpr std::array<ParameterRow, kNumParams> kParameters{{
    parameter_rows::knob(Param::input, "input", 1, "Input", 5.0f),
    parameter_rows::knob(Param::rate, "rate", 1, "Rate", 5.0f),
    parameter_rows::choice(Param::note, "note", 1, "Note", parameter_choices::kNote, 4),
    parameter_rows::toggle(Param::sync, "sync", 1, "Sync", false),
    parameter_rows::knob(Param::feedback, "feedback", 1, "Feedback", 3.0f),
    parameter_rows::knob(Param::echo, "echo", 1, "Echo", 5.0f),
    parameter_rows::knob(Param::reverb, "reverb", 1, "Reverb", 0.0f),
    parameter_rows::knob(Param::output, "output", 1, "Output", 5.0f),
    parameter_rows::knob(Param::bass, "bass", 1, "Bass", 5.0f),
    parameter_rows::knob(Param::treble, "treble", 1, "Treble", 5.0f),
    parameter_rows::choice(Param::mode, "mode", 1, "Mode", parameter_choices::kMode, 0),
    parameter_rows::choice(Param::age, "age", 1, "Tape", parameter_choices::kAge, 1),
    parameter_rows::toggle(Param::splice, "splice", 1, "Move splice", false),
    parameter_rows::toggle(Param::wetonly, "wetonly", 1, "Wet only", false),
    parameter_rows::toggle(Param::echoin, "echoin", 1, "Echo input", true),
    parameter_rows::pan(Param::echopan, "echopan", 1, "Echo pan"),
    parameter_rows::pan(Param::revpan, "revpan", 1, "Reverb pan"),
    parameter_rows::toggle(Param::bypass, "bypass", 1, "Bypass", false),
    parameter_rows::number(Param::wowdepth, "wowdepth", 2, "Wow / Flutter", 0.0f, 200.0f, 1.0f, 100.0f,
                           ParamText::percent),
    parameter_rows::number(Param::mix, "mix", 2, "Mix", 0.0f, 100.0f, 1.0f, 50.0f, ParamText::percent),
    parameter_rows::number(Param::duck, "duck", 2, "Duck", 0.0f, 100.0f, 1.0f, 0.0f, ParamText::percent),
    // The skew puts the default at the middle of the control's travel.
    parameter_rows::number(Param::duckrel, "duckrel", 2, "Duck release", 50.0f, 1000.0f, 0.44485423f, 250.0f,
                           ParamText::milliseconds),
    parameter_rows::number(Param::lowcut, "lowcut", 2, "Loop low cut", 20.0f, 1000.0f, 0.0f, 20.0f,
                           ParamText::lowCut),
    parameter_rows::number(Param::highcut, "highcut", 2, "Loop high cut", 1000.0f, 20000.0f, 0.0f, 20000.0f,
                           ParamText::highCut),
    // How the machine runs, not a sound: presets, A/B and undo leave it as it is.
    parameter_rows::toggle(Param::antialias, "antialias", 3, "Anti-aliasing", false),
}};

namespace parameter_rows
{
constexpr bool sameText(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b)
    {
    }
    return *a == *b;
}

constexpr bool followTheirParamsWithUniqueIds()
{
    for (size_t i = 0; i < kParameters.size(); ++i)
    {
        if (static_cast<size_t>(kParameters[i].param) != i)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (sameText(kParameters[i].id, kParameters[j].id))
                return false;
    }
    return true;
}
} // namespace parameter_rows
static_assert(parameter_rows::followTheirParamsWithUniqueIds(),
              "kParameters lists the parameters in the order of Param, each ID once");

constexpr const ParameterRow& row(Param p)
{
    return kParameters[static_cast<size_t>(p)];
}

// The text of a frequency in hertz, as the cut filters show it.
juce::String hzText(float hz);
