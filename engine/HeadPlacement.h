#pragma once

#include <array>

namespace te1
{

// The tape path's geometry and the transport's rule for where the heads sit in time: from the rate dial,
// or in sync from the note row and the tempo, each head then kept within the times the rate dial reaches.
constexpr double baseDelay = 0.17591;
constexpr double headRatio[3] = {1.0, 1.899, 2.749};
constexpr double speedLaw[11] = {1.0, 1.009, 1.04, 1.097, 1.194, 1.326, 1.488, 1.703, 1.941, 2.23, 2.559};
constexpr double noteTable[11][3] = {{5.0 / 8.0, 1.0, 4.0 / 3.0},         {1.0 / 2.0, 3.0 / 4.0, 5.0 / 4.0},
                                     {3.0 / 8.0, 2.0 / 3.0, 1.0},         {1.0 / 3.0, 5.0 / 8.0, 3.0 / 4.0},
                                     {1.0 / 4.0, 1.0 / 2.0, 2.0 / 3.0},   {3.0 / 16.0, 3.0 / 8.0, 5.0 / 8.0},
                                     {1.0 / 6.0, 1.0 / 3.0, 1.0 / 2.0},   {1.0 / 8.0, 1.0 / 4.0, 3.0 / 8.0},
                                     {3.0 / 32.0, 3.0 / 16.0, 1.0 / 3.0}, {1.0 / 12.0, 1.0 / 6.0, 1.0 / 4.0},
                                     {1.0 / 16.0, 1.0 / 8.0, 3.0 / 16.0}};

// A host tempo the transport can use: outside 1..10000 BPM (or not a number) it reads as kDefaultTempo.
double usableTempo(double bpm);

struct HeadPlacement
{
    // Tape speed over the slowest speed's, and each head's distance from the record head in seconds of
    // tape at that slowest speed.
    double speedFactor = 1.0;
    std::array<double, 3> headPos{};
    // Each head's delay in seconds once the tape runs at speedFactor.
    std::array<double, 3> delay{};
};

// rate: dial 0..10; note: row 0..10; bpm: the host tempo (made usable here). Out-of-range dials are
// limited.
HeadPlacement placeHeads(double rate, double note, bool sync, double bpm);

} // namespace te1
