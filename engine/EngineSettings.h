#pragma once

namespace te1
{

// A loop cut is off at the outer end of its range, up to these values; the controls are floats, so they
// compare as floats.
constexpr float kLowCutOffBelow = 20.002f;
constexpr float kHighCutOffAbove = 19998.0f;

// The tempo without a host, or with one whose tempo is unusable.
constexpr double kDefaultTempo = 120.0;

// Every control the engine follows, in the units the panel shows them; the engine applies the dial laws
// and limits. Values out of range are limited, a NaN reads as the low end of its range.
struct EngineSettings
{
    double input = 5.0;         // dial 0..10
    double rate = 5.0;          // dial 0..10
    double note = 4.0;          // note row 0..10
    bool sync = false;          // head times from the note row and the tempo
    double bpm = kDefaultTempo; // host tempo; outside 1..10000 it reads as the default
    double feedback = 3.0;      // dial 0..10
    double echo = 5.0;          // dial 0..10
    double reverb = 0.0;        // dial 0..10
    double output = 5.0;        // dial 0..10
    double bass = 5.0;          // dial 0..10
    double treble = 5.0;        // dial 0..10
    int mode = 0;               // selector position 0..11
    int age = 1;                // tape: 0 new, 1 worn, 2 old
    bool splice = false;        // each change moves the splice to where the tape is
    bool wetOnly = false;
    bool echoIn = true;
    double echoPan = 0.0;       // -100 (left) .. 100 (right)
    double reverbPan = 0.0;     // -100 .. 100
    double wowDepth = 100.0;    // percent 0..200
    double mix = 50.0;          // percent 0..100
    double duck = 0.0;          // percent 0..100
    double duckRelease = 250.0; // ms 50..1000
    // Loop cuts in Hz; each is off at its outer end (20 Hz, 20 kHz). The controls are floats, and these
    // hold their values.
    double lowCut = 20.0;
    double highCut = 20000.0;
    // The saturation oversampled, so that its harmonics do not fold back as tones (costs CPU, not latency).
    bool antialias = false;
    // Off fades the effect out to the dry input over the power ramp.
    bool active = true;
};

} // namespace te1
