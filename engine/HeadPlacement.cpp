/*
 * Turns the dials or the host's note and tempo into a tape speed and three head delays. By rate,
 * the heads stay put and the speed sets the delays; in sync the delays come first, and speed and
 * positions follow from them.
 */
#include "HeadPlacement.h"

#include "EngineSettings.h"

#include <algorithm>
#include <cmath>

namespace te1
{

double usableTempo(double bpm)
{
    return bpm > 1.0 && bpm < 10000.0 ? bpm : kDefaultTempo;
}

HeadPlacement placeHeads(double rate, double note, bool sync, double bpm)
{
    HeadPlacement p;
    if (!sync)
    {
        // Written so that a NaN lands on 0.
        const double a = rate >= 0.0 ? std::min(rate / 10.0, 1.0) * 10.0 : 0.0;
        const int i = std::min(static_cast<int>(a), 9);
        // Rate 4.5 gives i = 4 and 1.194 + 0.132 * 0.5 = 1.26; capping i at 9 keeps i + 1 in the
        // table at rate 10.
        p.speedFactor = speedLaw[i] + (speedLaw[i + 1] - speedLaw[i]) * (a - i);
        for (std::size_t k = 0; k < 3; ++k)
        {
            p.headPos[k] = baseDelay * headRatio[k];
            p.delay[k] = p.headPos[k] / p.speedFactor;
        }
        return p;
    }
    const double v = note > 0.0 ? std::min(note / 10.0, 1.0) : 0.0;
    const int row = std::clamp(static_cast<int>(std::floor(v * 10.0 + 1e-6)), 0, 10);
    const double beat = 60.0 / usableTempo(bpm);
    for (std::size_t k = 0; k < 3; ++k)
    {
        const double nominal = baseDelay * headRatio[k];
        p.delay[k] = std::clamp(noteTable[row][k] * beat, nominal / speedLaw[10], nominal / speedLaw[0]);
    }
    // Head 1 thus stays at baseDelay.
    p.speedFactor = baseDelay / p.delay[0];
    for (std::size_t k = 0; k < 3; ++k)
        p.headPos[k] = p.delay[k] * p.speedFactor;
    return p;
}

} // namespace te1
