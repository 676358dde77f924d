#pragma once

#include "engine/EngineSettings.h"
#include "engine/Modes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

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

// Where a parameter's live value goes in the engine's settings: a number as it is, a choice or
// selector rounded to its index, a switch as on from 0.5 up. At most one of the three is set; the
// host's bypass goes nowhere (the push turns it into `active`).
struct EngineTarget
{
    double te1::EngineSettings::*number = nullptr;
    int te1::EngineSettings::*index = nullptr;
    bool te1::EngineSettings::*flag = nullptr;

    void write(te1::EngineSettings& s, float v) const
    {
        if (number != nullptr)
            s.*number = v;
        else if (index != nullptr)
            s.*index = static_cast<int>(std::round(v));
        else if (flag != nullptr)
            s.*flag = v >= 0.5f;
    }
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
    EngineTarget target;
    bool inPresets = true; // presets set it, save it and mark it modified
    bool inHistory = true; // A/B slots and undo steps hold it

    constexpr ParameterRow outsidePresets() const
    {
        auto r = *this;
        r.inPresets = false;
        return r;
    }
    constexpr ParameterRow outsideHistory() const
    {
        auto r = *this;
        r.inHistory = false;
        return r;
    }
};

// A parameter's default is the engine's: what the engine does before it is told anything.
inline constexpr te1::EngineSettings kEngineDefaults{};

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
using S = te1::EngineSettings;

constexpr ParameterRow number(Param p, const char* id, int version, const char* name, float start, float end,
                              float skew, ParamText text, double S::*target)
{
    return {p,
            id,
            version,
            name,
            ParamType::number,
            start,
            end,
            skew,
            static_cast<float>(kEngineDefaults.*target),
            text,
            nullptr,
            0,
            {target, nullptr, nullptr}};
}
constexpr ParameterRow knob(Param p, const char* id, int version, const char* name, double S::*target)
{
    return number(p, id, version, name, 0.0f, 10.0f, 1.0f, ParamText::knob, target);
}
constexpr ParameterRow pan(Param p, const char* id, int version, const char* name, double S::*target)
{
    return number(p, id, version, name, -100.0f, 100.0f, 1.0f, ParamText::pan, target);
}
template <size_t N, typename T>
constexpr ParameterRow choice(Param p, const char* id, int version, const char* name,
                              const std::array<const char*, N>& names, T S::*target)
{
    EngineTarget to;
    if constexpr (std::is_same_v<T, int>)
        to.index = target;
    else
        to.number = target;
    const auto last = static_cast<float>(N - 1);
    const auto index = static_cast<float>(kEngineDefaults.*target);
    return {
        p,      id, version, name, ParamType::choice, 0.0f, last, 1.0f, index, ParamText::none, names.data(),
        int(N), to};
}
constexpr ParameterRow toggle(Param p, const char* id, int version, const char* name, bool S::*target)
{
    const bool on = kEngineDefaults.*target;
    return {p,
            id,
            version,
            name,
            ParamType::toggle,
            0.0f,
            1.0f,
            1.0f,
            on ? 1.0f : 0.0f,
            ParamText::none,
            nullptr,
            0,
            {nullptr, nullptr, target}};
}
// The host's bypass: off by default, and no setting of the sound.
constexpr ParameterRow bypass(Param p, const char* id, int version, const char* name)
{
    return ParameterRow{
        p, id, version, name, ParamType::toggle, 0.0f, 1.0f, 1.0f, 0.0f, ParamText::none, nullptr, 0, {}}
        .outsidePresets()
        .outsideHistory();
}
} // namespace parameter_rows

// ID, version, name, range, where the value goes in the engine (which gives the default), and what
// carries it; the builder names the text.
constexpr std::array<ParameterRow, kNumParams> kParameters{{
    parameter_rows::knob(Param::input, "input", 1, "Input", &te1::EngineSettings::input),
    parameter_rows::knob(Param::rate, "rate", 1, "Rate", &te1::EngineSettings::rate),
    parameter_rows::choice(Param::note, "note", 1, "Note", parameter_choices::kNote,
                           &te1::EngineSettings::note),
    parameter_rows::toggle(Param::sync, "sync", 1, "Sync", &te1::EngineSettings::sync),
    parameter_rows::knob(Param::feedback, "feedback", 1, "Feedback", &te1::EngineSettings::feedback),
    parameter_rows::knob(Param::echo, "echo", 1, "Echo", &te1::EngineSettings::echo),
    parameter_rows::knob(Param::reverb, "reverb", 1, "Reverb", &te1::EngineSettings::reverb),
    parameter_rows::knob(Param::output, "output", 1, "Output", &te1::EngineSettings::output),
    parameter_rows::knob(Param::bass, "bass", 1, "Bass", &te1::EngineSettings::bass),
    parameter_rows::knob(Param::treble, "treble", 1, "Treble", &te1::EngineSettings::treble),
    parameter_rows::choice(Param::mode, "mode", 1, "Mode", parameter_choices::kMode,
                           &te1::EngineSettings::mode),
    parameter_rows::choice(Param::age, "age", 1, "Tape", parameter_choices::kAge, &te1::EngineSettings::age),
    // Each change moves the splice: a command, not part of a setting.
    parameter_rows::toggle(Param::splice, "splice", 1, "Move splice", &te1::EngineSettings::splice)
        .outsidePresets()
        .outsideHistory(),
    // The dry path depends on how the plug-in is wired in, not on the sound.
    parameter_rows::toggle(Param::wetonly, "wetonly", 1, "Wet only", &te1::EngineSettings::wetOnly)
        .outsidePresets(),
    parameter_rows::toggle(Param::echoin, "echoin", 1, "Echo input", &te1::EngineSettings::echoIn),
    parameter_rows::pan(Param::echopan, "echopan", 1, "Echo pan", &te1::EngineSettings::echoPan),
    parameter_rows::pan(Param::revpan, "revpan", 1, "Reverb pan", &te1::EngineSettings::reverbPan),
    parameter_rows::bypass(Param::bypass, "bypass", 1, "Bypass"),
    parameter_rows::number(Param::wowdepth, "wowdepth", 2, "Wow / Flutter", 0.0f, 200.0f, 1.0f,
                           ParamText::percent, &te1::EngineSettings::wowDepth),
    parameter_rows::number(Param::mix, "mix", 2, "Mix", 0.0f, 100.0f, 1.0f, ParamText::percent,
                           &te1::EngineSettings::mix),
    parameter_rows::number(Param::duck, "duck", 2, "Duck", 0.0f, 100.0f, 1.0f, ParamText::percent,
                           &te1::EngineSettings::duck),
    // The skew puts the default at the middle of the control's travel.
    parameter_rows::number(Param::duckrel, "duckrel", 2, "Duck release", 50.0f, 1000.0f, 0.44485423f,
                           ParamText::milliseconds, &te1::EngineSettings::duckRelease),
    parameter_rows::number(Param::lowcut, "lowcut", 2, "Loop low cut", 20.0f, 1000.0f, 0.0f,
                           ParamText::lowCut, &te1::EngineSettings::lowCut),
    parameter_rows::number(Param::highcut, "highcut", 2, "Loop high cut", 1000.0f, 20000.0f, 0.0f,
                           ParamText::highCut, &te1::EngineSettings::highCut),
    // How the machine runs, not a sound: presets, A/B and undo leave it as it is.
    parameter_rows::toggle(Param::antialias, "antialias", 3, "Anti-aliasing", &te1::EngineSettings::antialias)
        .outsidePresets()
        .outsideHistory(),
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

// Every parameter of the table, in its order, for the processor's tree.
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();

// The row of the parameter with this ID; none for an ID that is not ours.
const ParameterRow* findRow(const juce::String& id);

// The text of a frequency in hertz, as the cut filters show it.
juce::String hzText(float hz);
