#pragma once

#include "plugin/processor/Meters.h"
#include "plugin/processor/Parameters.h"
#include "plugin/processor/PresetLibrary.h"
#include "plugin/processor/Session.h"
#include "plugin/processor/UndoHistory.h"

#include <array>

class RidoZezeProcessor;

// What the panel reads of the processor and asks of it: the parameters and the parts it shows; not
// the engine, the host's entry points or the saved state.
class PanelView
{
public:
    explicit PanelView(RidoZezeProcessor& processor);

    juce::RangedAudioParameter& parameter(Param p) const;
    // The current value in real units (a choice's index, 0 or 1 for a switch).
    float value(Param p) const;
    // Each head's delay in seconds as the engine sets it, from the live values and the tempo in use.
    std::array<double, 3> headTimes() const;

    Meters& meters() const;
    Session& session() const;
    UndoHistory& history() const;
    PresetLibrary& presets() const;

private:
    RidoZezeProcessor& processor;
};
