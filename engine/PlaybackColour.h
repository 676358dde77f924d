#pragma once

#include "Biquad.h"
#include "FilterDesign.h"
#include "Oversampled.h"
#include "TapeTransport.h"

#include <array>

namespace te1
{

// The playback electronics between the heads and the rest of the machine: a high-pass, low-passes that
// follow the tape speed, the drive into the tape saturation, then the tape age's low-pass chain. All three
// age chains run, so an age change crossfades over kGainRampTime between warmed-up filters.
class PlaybackColour
{
public:
    static constexpr double saturationA = 1.253;
    static constexpr double saturationB = 0.619;
    static constexpr double saturationKnee = 0.2104;
    static constexpr double saturationPower = 4.95;

    void prepare(double fs, const rm::Matcher& matcher, bool matching);
    // Silent filters, the age chain of `age` alone.
    void reset(int age);
    // The drive and the age chains, and a crossfade to `age` when it changed; then the speed's low-passes.
    void design(int age, double speed);
    // One sample: the age crossfade's step.
    void stepAgeRamp();
    // The head sums of a run of samples in, the playback signal out (the buffers may be the same): shape,
    // saturate, age. The speed's low-passes follow the tape's speed at each sample, redesigned once it has
    // moved 0.2 % from their design.
    void process(const double* headSum, const TapeTransport::Motion* motion, double* out, int count);
    // One sample at the design speed.
    double process(double headSum)
    {
        TapeTransport::Motion still{};
        still.speed = designSpeed;
        double out;
        process(&headSum, &still, &out, 1);
        return out;
    }

    // Whether the saturation runs oversampled, so that its harmonics do not fold back into the band; off, it
    // runs at the rate as it always did. A change crossfades between the two over 2 ms, since the
    // oversampling's filters delay the playback by a few samples.
    void setAntialias(bool on);
    bool antialiased() const { return antialias; }

    // The tape saturation: odd, monotonic, flat at +-0.20023 from saturationLimit() up.
    double saturate(double x) const;
    double saturationLimit() const { return limit; }
    double driveGain() const { return drive; }
    // The age chains' weights in the output (1 for the age in effect outside a crossfade).
    double ageWeight(int k) const { return weight[k]; }
    bool crossfading() const { return ageRampCount > 0; }
    // Age chain k's one-pole and two-pole, as designed for the rate.
    double ageOnePole(int k) const { return chain[k].onePoleCoef; }
    const Biquad& ageTwoPole(int k) const { return chain[k].twoPole; }
    // Age chain k's matched pre-section (1, 0 when not matching).
    std::array<double, 2> agePre(int k) const { return {chain[k].pre0, chain[k].pre1}; }
    double designedSpeed() const { return designSpeed; }
    // The playback one-pole's coefficient and matched pre-section, and the two-pole, at the design speed.
    double speedOnePole() const { return onePoleCoef; }
    const double (&speedOnePolePre() const)[2] { return pre; }
    const Biquad& speedTwoPole() const { return twoPole; }
    const Biquad& highpass() const { return playbackHighpass; }

private:
    // One tape-age chain: pre-section (used only while matching), one-pole, two-pole.
    struct AgeChain
    {
        double pre0 = 1.0;
        double pre1 = 0.0;
        double onePoleCoef = 1.0;
        double onePoleState = 0.0;
        Biquad twoPole;
    };

    void setSpeedLowpass(double speed);
    template <bool Antialias>
    void runAs(bool crossfading, const double* headSum, const TapeTransport::Motion* motion, double* out,
               int count);
    template <bool Matching, bool Crossfading, bool Antialias>
    void run(const double* headSum, const TapeTransport::Motion* motion, double* out, int count);
    static double saturateWithin(double x, double limit);

    // The filters and the curve take a run in pieces of up to this many samples: short enough that the
    // processor starts a piece's filters while the last piece's age chains still wait on their recursions.
    static constexpr int kPiece = 16;
    static constexpr double highpassHz = 87.0;
    static constexpr double highpassQ = 0.474;
    static constexpr double onePoleHz = 3897.0;
    static constexpr double onePoleExp = 1.798;
    static constexpr double twoPoleHz = 5959.0;
    static constexpr double twoPoleQ = 0.841;
    static constexpr double twoPoleExp = 0.347;
    static constexpr double ageOnePoleHz[3] = {0.0, 5625.0, 3868.0};
    static constexpr double ageTwoPoleHz[3] = {0.0, 9267.0, 7798.0};
    static constexpr double ageTwoPoleQ[3] = {0.7, 0.902, 0.961};

    double sampleRate = 48000.0;
    bool matchActive = false;
    rm::Matcher matcher;
    int rampLength = 1;
    double limit = 0.0;
    bool antialias = false;
    Oversampled oversampled;
    // The oversampled saturation's share of the output, moving by fadeStep for fadeLeft more samples.
    double oversampledShare = 0.0;
    double fadeStep = 0.0;
    int fadeLeft = 0;
    int fadeLength = 1;

    Biquad playbackHighpass;
    double pre[2] = {1.0, 0.0};
    double prev = 0.0;
    double onePoleCoef = 1.0;
    double onePoleState = 0.0;
    Biquad twoPole;
    double drive = 1.0;
    double designSpeed = 1.0;
    double speedTolerance = 0.002;

    AgeChain chain[3];
    double agePrev = 0.0;
    double weight[3] = {0.0, 1.0, 0.0};
    double increment[3] = {0.0, 0.0, 0.0};
    int ageRampCount = 0;
    int ageInEffect = 1;
};

} // namespace te1
