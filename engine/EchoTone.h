#pragma once

#include "Biquad.h"
#include "FilterDesign.h"
#include "Smoothing.h"

namespace te1
{

// The heard echo's tone controls: a bass shelf (a second-order section) and a treble shelf (first order)
// whose setting glides, the shelf following it sample by sample.
class EchoTone
{
public:
    void prepare(double fs, const rm::Matcher& matcher, bool matching);
    // Silent filters, the treble at its target.
    void reset();

    // Dial positions 0..1 (0.5 flat); each returns whether it changed the setting.
    bool setBass(double bass);
    bool setTreble(double treble);
    // Both shelves for the settings (the treble at its gliding value).
    void design();

    // The playback of a run of samples in, the heard echo out (the buffers may be the same); the treble
    // glides on the way, the shelf following it sample by sample.
    void process(const double* in, double* out, int count);

    const Biquad& bassSection() const { return bassShelf; }
    rm::Coef trebleSection() const { return {trebleShelf.b0, trebleShelf.b1, 0.0, trebleShelf.a1, 0.0}; }

private:
    // First-order shelf y = b0 x + s; s = b1 x - a1 y.
    struct Shelf
    {
        double b0 = 1.0;
        double b1 = 0.0;
        double a1 = 0.0;
        double s = 0.0;

        double process(double x)
        {
            const double y = b0 * x + s;
            s = b1 * x - a1 * y;
            return y;
        }
    };

public:
    // Both shelves while the treble rests, copied where the compiler keeps them in registers over a run
    // that may interleave other stages' samples: resting() hands them out, keep() takes their states back.
    class Resting
    {
    public:
        double step(double x) { return afterBass(bass.process(x)); }

        // The step split about the bass section, for a caller that runs the section beside others.
        Biquad& bassSection() { return bass; }
        double afterBass(double y) { return shelf.process(y); }

    private:
        friend class EchoTone;
        Biquad bass;
        Shelf shelf;
    };
    bool rests() const { return treble.current == treble.target; }
    Resting resting() const;
    void keep(const Resting& r);

private:
    void setTrebleShelf();

    static constexpr double bassDb[6] = {0.0, 4.95, 8.87, 12.46, 15.87, 19.06};
    static constexpr double bassHz[6] = {159.7, 159.7, 174.9, 192.8, 215.4, 249.1};
    static constexpr double bassZeroQ[6] = {0.357, 0.405, 0.438, 0.462, 0.473, 0.459};
    static constexpr double bassPoleQ[6] = {0.357, 0.314, 0.265, 0.225, 0.196, 0.179};
    static constexpr double trebleBoostDb[6] = {0.0, 1.82, 4.06, 7.14, 11.56, 17.97};
    static constexpr double trebleBoostHz[6] = {702.0, 702.0, 678.0, 798.7, 988.5, 1054.1};
    static constexpr double trebleCutDb[6] = {0.0, 1.82, 4.06, 7.16, 11.61, 18.24};
    static constexpr double trebleCutHz[6] = {923.1, 923.1, 1009.2, 1101.5, 1195.4, 1286.4};

    double sampleRate = 48000.0;
    bool matchActive = false;
    rm::Matcher matcher;
    double paramSmoothCoef = 0.0;
    double bass = 0.5;
    Smoothed treble{0.5, 0.5};
    Biquad bassShelf;
    Shelf trebleShelf;
};

} // namespace te1
