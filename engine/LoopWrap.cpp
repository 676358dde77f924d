/*
 * Finds the turn anew with fmod and stores it for the quick path.
 */
#include "LoopWrap.h"

#include <cmath>

namespace te1
{

double LoopWrap::refind(double x)
{
    const double u = std::fmod(x, loopLength);
    // A non-finite position must not overwrite the stored turn.
    if (!std::isfinite(u))
        return u;
    const double n = std::round((x - u) / loopLength);
    turn = n * loopLength;
    turnError = std::fma(n, loopLength, -turn);
    return u;
}

} // namespace te1
