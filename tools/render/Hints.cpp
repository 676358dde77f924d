/*
 * Compares the settings in force with what will be heard and words each gap as one line. Both
 * checks first ask whether the mode uses the heads or the reverb concerned, so a setting that has
 * no effect raises no hint.
 */
#include "tools/render/Hints.h"

#include "engine/HeadPlacement.h"
#include "engine/Modes.h"

namespace
{
float realValue(RidoZezeProcessor& processor, Param param)
{
    // getValue() lies between 0 and 1, while the tests below need the parameter's own scale.
    const auto& p = processor.parameter(param);
    return p.convertFrom0to1(p.getValue());
}

juce::String textOf(RidoZezeProcessor& processor, Param param)
{
    const auto& p = processor.parameter(param);
    return p.getParameterID() + " " + p.getCurrentValueAsText();
}

juce::String milliseconds(double seconds)
{
    return juce::String(juce::roundToInt(seconds * 1000.0)) + " ms";
}
} // namespace

juce::StringArray hintsFor(RidoZezeProcessor& processor, const RenderOptions& options, int outChannels)
{
    juce::StringArray hints;
    const int mode = juce::roundToInt(realValue(processor, Param::mode));
    const bool echoes = te1::modeHeadCount(mode) > 0;

    juce::StringArray panned;
    if (echoes && realValue(processor, Param::echopan) != 0.0f)
        panned.add(textOf(processor, Param::echopan));
    if (te1::modeHasReverb(mode) && realValue(processor, Param::revpan) != 0.0f)
        panned.add(textOf(processor, Param::revpan));
    if (outChannels == 1 && !panned.isEmpty())
        hints.add("the output is mono, so " + panned.joinIntoString(" and ") +
                  (panned.size() > 1 ? " are" : " is") + " heard as centred; --out-channels 2 keeps the pan");

    if (echoes && realValue(processor, Param::sync) >= 0.5f)
    {
        const double bpm = te1::usableTempo(options.tempo.value_or(render_defaults::kTempoWithoutHost));
        const double note = realValue(processor, Param::note);
        const auto placed = te1::placeHeads(realValue(processor, Param::rate), note, true, bpm);
        // The small addition keeps a note of 2.9999999 in row 3 instead of row 2, and the limits
        // keep the index within 0 to 10.
        const auto row = (size_t)juce::jlimit(0, 10, (int)std::floor(note + 1.0e-6));
        juce::StringArray held;
        for (int k = 0; k < 3; ++k)
        {
            // The table counts in beats: 0.5 at 120 BPM asks for 0.25 s. A difference below a
            // nanosecond is taken as rounding.
            const double asked = te1::noteTable[row][k] * 60.0 / bpm;
            if (te1::modeHasHead(mode, k) && std::abs(placed.delay[(size_t)k] - asked) > 1.0e-9)
                held.add("head " + juce::String(k + 1) + " plays at " +
                         milliseconds(placed.delay[(size_t)k]) + " instead of " + milliseconds(asked));
        }
        // Zeros go before the point, so 120.0 becomes 120 and 98.5 stays.
        if (!held.isEmpty())
            hints.add("at " + juce::String(bpm, 1).trimCharactersAtEnd("0").trimCharactersAtEnd(".") +
                      " BPM the tape cannot reach every synced note: " + held.joinIntoString(", ") +
                      " (the end of its travel)");
    }
    return hints;
}
