#pragma once

#include "Biquad.h"
#include "FilterDesign.h"

#include <vector>

namespace te1
{

struct SpringSpare;

// Three-spring reverb tank: per spring an outgoing and a returning delay line, each with a chain of
// dispersive allpass sections, loss and damping at the reflection, and a drive filter in front.
// prepare sizes the six lines; reset and process never allocate.
//
// The six chains (three springs, two directions) run as the lanes of one vector, and process() runs them
// a block ahead: what a chain reads for the next aheadSize samples is already in its line, because a
// line is only overwritten a whole line length after it was written. Where the lines hold two blocks,
// the chains' last quarters run in the two spare lanes, a block later than the rest: lane 6 takes those
// of the three outgoing chains one after another, lane 7 those of the returning ones, so a block takes three
// quarters of the vector sections; the few sections after the late ones run in the drive's loop while
// process() feeds the block before them. The chains run in float; above 48 kHz in a form whose coefficients
// keep their precision (see prepare). processReference() is the design sample by sample with the chains in
// double, which process() must reproduce within the tolerance; drive one object with only one of them between
// resets, since process() keeps the chain states up to two blocks ahead and in its own order.
class Spring
{
public:
    static constexpr int MAXN = 96;
    // The tank's dispersion sections per chain.
    static constexpr int kSections = 51;
    // Chain lanes: 2 * i the outgoing chain of spring i + 1, 2 * i + 1 its returning one, 6 and 7 spare.
    static constexpr int kLanes = 8;
    static constexpr int kAheadMax = 64;
    // A chain kernel: count samples of rows through `stages` sections from states s1, s2 on, with the
    // form's two coefficients; spare, where not null, the late quarter lanes 6 and 7 run.
    using ChainKernel = void (*)(float (*s1)[kLanes], float (*s2)[kLanes], float (*rows)[kLanes], int count,
                                 int stages, float c1, float c2, const SpringSpare* spare);

    // The drive's one-poles and the damping as designed for the rate.
    struct Design
    {
        double dampCoef = 1.0;
        double dampFir[2] = {1.0, 0.0};
        double lp1Coef = 1.0;
        double lp1Fir[2] = {1.0, 0.0};
        double lp2Coef = 1.0;
        double lp2Fir[2] = {1.0, 0.0};
    };

    // Sizes the lines and designs every filter for fs with `sections` allpass sections a chain (clamped
    // into 0..MAXN), then resets. matching: whether rates other than 48 kHz may match its responses.
    void prepare(double fs, bool matching, int sections = kSections);
    void reset();
    // count samples of the engine's mono input in, the sum of the three outgoing waves out; in and out may
    // be the same array.
    void process(const double* in, double* out, int count);
    double process(double x)
    {
        double y;
        process(&x, &y, 1);
        return y;
    }
    double processReference(double x);
    // A unit pulse at the read end of spring i's outgoing line.
    void pluck(int i) { lineOut[i][0] = 1.0f; }

    int sections() const { return numStages; }
    int lineLengthOf(int i) const { return lineLength[i]; }
    std::size_t lineSamples(int i) const { return lineOut[i].size() + lineBack[i].size(); }
    // Whether every sample in the lines is silence.
    bool silent() const;
    double decayOf(int i) const { return decay[i]; }
    double reflectionOf(int i) const { return reflect[i]; }
    bool matching() const { return matchActive; }
    const Design& designed() const { return design; }
    // The drive's fourth-order low-pass, section 0 or 1.
    const Biquad& lowpassSection(int n) const { return n == 0 ? lp4a : lp4b; }

private:
    static constexpr double lineTime[3] = {0.023, 0.0263, 0.0286};
    static constexpr double lineGainDb[3] = {-1.0, 0.0, -3.0};
    // Per-spring values have a fourth entry, always zero, so that the three are one vector.
    static constexpr double reflect[4] = {1.0, -1.0, -1.0, 0.0};
    static constexpr double t60 = 3.08;
    static constexpr double dampHz = 7000.0;
    static constexpr double apHz = 3967.0;
    static constexpr double apBwHz = 1726.0;
    static constexpr double hp1Hz = 186.6;
    static constexpr double hp1Q = 0.942;
    static constexpr double hp2Hz = 949.3;
    static constexpr double hp2Q = 0.58;
    static constexpr double lp1Hz = 894.3;
    static constexpr double lp2Hz = 798.2;
    static constexpr double lp4Hz = 4800.0;
    static constexpr double driveDb = 5.4;

    using Row = float[kLanes];

    // The drive filters on in, then damping, reflection and line writes for count (at most kAheadMax)
    // samples from the chain outputs in rows and the drive e; y is the sum of the outgoing waves. Two loops:
    // in one, the drive's and the damping's states do not fit the registers. tail, where not null: the rows
    // of the block filled last, which the chains' sections after the late ones take in the drive's loop.
    template <typename R> void feed(const double* in, const R* rows, double* y, int count, Row* tail);
    template <bool Match, bool Exact> void driveBeside(const double* in, double* e, int count, Row* tail);
    template <bool Match, typename Extra>
    void driveWith(const double* in, double* e, int count, const Extra& extra);
    template <bool Match, typename R> void feedWith(const double* e, const R* rows, double* y, int count);
    void fillAhead();
    // Copies aheadSize samples of the lines from `offset` samples after their positions into lanes 0..5.
    void gather(int offset, Row* rows);

    double sampleRate = 48000.0;
    int numStages = 0;
    // The dispersion sections' coefficients, and the float chains' two in their kernel's form.
    double apA1 = 0.0;
    double apA2 = 0.0;
    float chainC1 = 0.0f;
    float chainC2 = 0.0f;
    bool exactChains = false;
    ChainKernel chains = nullptr;
    int lineLength[3] = {1, 1, 1};
    double decay[4] = {};
    double lineGain[4] = {};
    double driveGain = 1.0;
    Biquad hp1;
    Biquad hp2;
    Design design;
    bool matchActive = false;
    rm::Matcher matcher;

    std::vector<float> lineOut[3];
    std::vector<float> lineBack[3];
    int lineIndex[3] = {0, 0, 0};
    // Section j's two allpass states, per lane; processReference's in double.
    alignas(64) Row chainS1[MAXN] = {};
    alignas(64) Row chainS2[MAXN] = {};
    double referenceS1[MAXN][6] = {};
    double referenceS2[MAXN][6] = {};
    // Chain outputs for the coming samples (lanes as above), and how far process() has used them.
    alignas(64) Row ahead[kAheadMax] = {};
    // Where the quarters run late: the leading sections' outputs, this block's and the next one's in turn.
    alignas(64) Row leading[2][kAheadMax] = {};
    int leadingSide = 0;
    bool leadingPrimed = false;
    // Sections a chain runs late, in the spare lanes (0: none, every section runs in its own lane).
    int lateSections = 0;
    // Whether the sections after the late ones run in process()'s drive loop rather than in the kernel.
    bool tailBeside = false;
    int aheadSize = 1;
    int aheadCount = 0;
    int aheadPos = 0;
    double damp[4] = {};
    double dampPrev[4] = {};
    double lp1State = 0.0;
    double lp1Prev = 0.0;
    double lp2State = 0.0;
    double lp2Prev = 0.0;
    Biquad lp4a;
    Biquad lp4b;
};

} // namespace te1
