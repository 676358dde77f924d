#pragma once

#include <cmath>

namespace te1
{

// Position within a loop of the given length, exactly as fmod then + length when negative gives it, at
// the cost of two subtractions while successive positions stay in one turn. n length is held as a rounded
// product and its exact error: x minus the product is exact by Sterbenz's lemma and the result is
// representable, so the second subtraction is exact too. A result outside the loop means the turn
// changed, and the turn is found again.
class LoopWrap
{
public:
    explicit LoopWrap(double length) : loopLength(length) {}

    double operator()(double x)
    {
        if (x >= 0.0)
        {
            const double u = (x - turn) - turnError;
            if (u >= 0.0 && u < loopLength)
                return u;
            return refind(x);
        }
        if (x > -loopLength)
            return x + loopLength;
        const double u = std::fmod(x, loopLength);
        return u < 0.0 ? u + loopLength : u;
    }

    // Forgets the turn (the next position finds it again).
    void reset()
    {
        turn = 0.0;
        turnError = 0.0;
    }

private:
    double refind(double x);

    double loopLength;
    double turn = 0.0;
    double turnError = 0.0;
};

} // namespace te1
