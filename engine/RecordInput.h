#pragma once

#include "Biquad.h"
#include "FilterDesign.h"
#include "Lanes.h"
#include "Maths.h"

namespace te1
{

// What the record amplifier adds to the input before the record head: a high-pass and a low-pass that
// condition the input, and the mains hum (60 Hz and its odd harmonics) far below the signal.
class RecordInput
{
public:
    void prepare(double fs, const rm::Matcher& matcher, bool matching);
    void reset();
    // The hum's oscillator at its exact phase (so that the rotation from sample to sample cannot drift).
    void resync();

    // The conditioned input for a run of samples of the mono input (the buffers may be the same).
    void condition(const double* in, double* out, int count);
    // The hum's next samples.
    void hum(double* out, int count);

    // The filters and the hum's oscillator, copied where the compiler keeps them in registers over a run
    // that may interleave other stages' samples: running() hands them out, keep() takes them back.
    class Running
    {
    public:
        // The next sample of the mono input, conditioned.
        double condition(double x)
        {
            onePoleStep(high, highpassCoef, x);
            double u = x - high;
            if (matchActive)
            {
                const double v = u;
                u = fir0 * u + fir1 * pre;
                pre = v;
            }
            onePoleStep(low, lowpassCoef, u);
            return low;
        }
        // The hum fundamental's next phasor (cos, sin), which humFrom() takes.
        void turnHum(double& cosine, double& sine)
        {
            phase += increment;
            if (phase > kTwoPi)
                phase -= kTwoPi;
            // As rotate() turns it, lane by lane: the product with the swapped phasor rounds on its own.
            const Doubles2 swapped = __builtin_shufflevector(osc, osc, 1, 0);
            const Doubles2 straight = osc * stepCos;
            osc = straight + unfused(swapped * stepSines);
            cosine = osc[0];
            sine = osc[1];
        }

    private:
        friend class RecordInput;
        bool matchActive;
        double highpassCoef;
        double lowpassCoef;
        double fir0;
        double fir1;
        double high;
        double pre;
        double low;
        double increment;
        double phase;
        Doubles2 osc;
        double stepCos;
        // The step's sine, negated for the cosine's lane.
        Doubles2 stepSines;
    };
    Running running() const;
    void keep(const Running& r);
    // The hum's samples for the fundamental's phasors that turnHum() gave: a run of them, four side by side,
    // or one.
    void humFrom(const double* cosine, const double* sine, double* out, int count) const;
    void humFour(const double* cosine, const double* sine, Doubles4& out) const;
    double humOne(double cosine, double sine) const;
    // The hum fundamental's sine as the hum uses it, and the phase it stands for.
    double humSine() const { return humOsc[1]; }
    double humAngle() const { return humPhase; }
    // The filters' coefficients: the high-pass's one-pole, the low-pass's and its matched pre-section.
    double highpassCoefficient() const { return highpassCoef; }
    double lowpassCoefficient() const { return lowpassCoef; }
    const double (&lowpassPre() const)[2] { return lowpassFir; }

private:
    static constexpr double highpassHz = 48.0;
    static constexpr double lowpassHz = 12500.0;
    static constexpr double humHz = 60.0;
    static constexpr double humDb = -126.3;
    static constexpr double humHarmDb[7] = {-3.8, -4.8, 0.0, -6.4, -12.6, -17.8, -22.8};
    // hum() makes its samples this many at a time: the fundamental's phasor first, then their harmonics.
    static constexpr int humRun = 16;

    template <typename T> void harmonics(const T& sine, const T& cosine, T& sum) const;

    bool matchActive = false;
    double highpassCoef = 0.0;
    double lowpassCoef = 1.0;
    double lowpassFir[2] = {1.0, 0.0};
    double highpassState = 0.0;
    double lowpassPrev = 0.0;
    double lowpassState = 0.0;

    double humIncrement = 0.0;
    double humAmp[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double humPhase = 0.0;
    // Unit phasors (cos, sin) of humPhase and of its step, rotated each sample instead of calling sin.
    double humOsc[2] = {1.0, 0.0};
    double humStep[2] = {1.0, 0.0};
};

} // namespace te1
