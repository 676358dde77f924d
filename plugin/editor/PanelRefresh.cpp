/*
 * Works out the values a timer tick shows, without touching the panel: the heads' delays and their
 * text, and the meters' levels from the peaks and the time passed.
 */
#include "plugin/editor/PanelRefresh.h"

#include "engine/HeadPlacement.h"

std::array<double, 3> headTimes(double rate, double note, bool sync, double hostTempo)
{
    return te1::placeHeads(rate, note, sync, hostTempo).delay;
}

juce::String headTimeText(double ms)
{
    if (ms >= 1000.0)
        return juce::String(ms / 1000.0, 2) + " s";
    return juce::String(juce::roundToInt(ms)) + " ms";
}

float peakToDb(float peak)
{
    // Keeps 0 away from log10 and leaves no jump, since 1e-6 is -120 dB itself; a peak of 0.5
    // gives about -6.
    return peak <= 1e-6f ? -120.0f : 20.0f * std::log10(peak);
}

void MeterBallistics::update(float peakDb, double nowMs, double dtSeconds)
{
    level = std::max(peakDb, level - kFallDbPerSecond * static_cast<float>(dtSeconds));
    // Once its time has run out, the hold drops to the present peak, not to the falling level.
    if (peakDb >= hold || nowMs > holdUntil)
    {
        hold = peakDb;
        holdUntil = nowMs + kHoldMs;
    }
}
