#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What the editor's timer derives from the processor before it compares it with what the panel shows.

// Each head's delay in seconds, as the engine's transport sets it: from the rate knob, or in sync
// from the note row and the tempo, held within the range the tape speeds allow.
std::array<double, 3> headTimes(double rate, double note, bool sync, double hostTempo);

// A head's delay as its button prints it: "340 ms", or "1.14 s" from a second up.
juce::String headTimeText(double ms);

// A linear peak in dB; -120 for silence.
float peakToDb(float peak);

// A meter's shown level jumps up to each peak and falls by 30 dB a second; its hold keeps the
// highest recent peak for a second.
struct MeterBallistics
{
    static constexpr float kFallDbPerSecond = 30.0f;
    static constexpr double kHoldMs = 1000.0;

    float level = -100.0f;
    float hold = -100.0f;
    double holdUntil = 0.0;

    void update(float peakDb, double nowMs, double dtSeconds);
};
