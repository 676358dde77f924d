#pragma once

#include "HeadPlacement.h"
#include "Lanes.h"
#include "Smoothing.h"
#include "Splice.h"

namespace te1
{

// The tape's motion: the capstan's speed smoother gliding to the speed the controls ask for, wow and
// flutter on top, the heads' distances gliding to theirs, and the splice going by. Keeps the tape position
// (in seconds of tape at the slowest speed) and the running clock.
class TapeTransport
{
public:
    // Where the tape and the heads are after a step.
    struct Motion
    {
        double position;
        double clock;
        double speed;
        double headPos[3];
    };

    // Starts the tape from rest at the slowest speed, at position 0, with the heads where they are placed.
    void prepare(double fs);
    // The wow depth at its target.
    void reset();

    // Where the heads go and how fast the tape runs from now on.
    void place(const HeadPlacement& p) { placement = p; }
    // Depth of wow and flutter, 0..2 (1 as the machine has them).
    void setWowDepth(double depth) { wowDepthControl.target = depth; }
    // Tape age 0..2: old tape wobbles more.
    void setAge(int a) { age = a; }
    // The splice moves to where the tape is now.
    void moveSplice() { splice.moveTo(tapePosition); }
    Splice& spliceOf() { return splice; }
    // The tape at its target speed at once (a start-up without the glide).
    void settle();

    // Once a block, before its first run: pending snaps, and with resync the oscillators at their exact
    // phases (so that the rotation from sample to sample cannot drift).
    void beginBlock(bool resync);
    // The next count samples' motions: smoothers and glides, then the tape's advance, in out. What holds
    // still is judged once for every span of samples; the tape moves the same however a block is cut.
    void run(Motion* out, int count);

    // Head k's read position on the tape at m (the samples' motions in turn), through the splice; gain
    // gets the splice's dip.
    double headRead(int k, const Motion& m, bool playing, double& gain)
    {
        return splice.read(k, m.position - m.headPos[k], playing, m.clock, m.headPos[k], m.speed, gain);
    }
    // Head k's reads from motion first to last, as Splice::passQuietly takes them.
    bool passQuietly(int k, const Motion& first, const Motion& last)
    {
        return splice.passQuietly(k, first.position - first.headPos[k], last.position - last.headPos[k],
                                  first.clock);
    }

    double speed() const { return speedNow; }
    // Whether the next block starts by snapping the speed stages and the wow depth to their targets.
    bool snapsPending() const { return speedSnap && wowSnap; }
    // Wow partial k's sine as the tape uses it, and the phase it stands for; the same for the capstan.
    double wowSine(int k) const { return wowSin[k]; }
    double wowAngle(int k) const;
    double capstanSine() const { return capstanOsc[1]; }
    double capstanCosine() const { return capstanOsc[0]; }
    double capstanAngle() const { return capstanPhase; }
    double targetSpeed() const { return placement.speedFactor; }
    double position() const { return tapePosition; }
    double time() const { return clock; }
    double headDistance(int k) const { return headPosNow[k]; }
    // Head k's delay in seconds once the tape runs at its target speed.
    double headDelay(int k) const
    {
        return placement.headPos[static_cast<std::size_t>(k)] / placement.speedFactor;
    }

private:
    // The speed stages and followers, stepped together.
    struct SpeedGlide
    {
        double stage1;
        double stage2;
        double blendA;
        double blendB;
    };

    // What of the speed's glide still moves: everything from the stages on, the followers, follower B
    // alone, nothing.
    enum class Glide
    {
        stages,
        followers,
        followerB,
        none
    };

    // Up to this many samples at a time: the wow is worked out for them before the tape moves.
    static constexpr int span = 64;
    using Lanes = Doubles4;
    static constexpr int lanes = 4;

    // What the motion takes from each sample of a span: the speed and the capstan's step, turn (cos, sin)
    // and flutter scale (while the speed moves; else at 0 alone; one sample past the span, as the capstan
    // turns a sample ahead), and the sines the oscillators' phasors a and b read, lane by lane. Whole
    // lanes: past the span's samples the speed repeats its last, the sines hold zeros.
    struct Turns
    {
        double speed[span + lanes];
        double step[span + lanes];
        double turnCos[span + lanes];
        double turnSin[span + lanes];
        double scale[span + lanes];
        double sinesA[lanes][span];
        double sinesB[lanes][span];
    };

    void runSpans(Motion* out, int count);
    void runSpan(Motion* out, int count);
    // The speed, the clock and the heads' distances at each sample; the oscillators' sines beside them,
    // into turns. Every recursion of the motion but the tape's position.
    template <Glide glide> void moveTape(bool headsMove, Motion* out, Turns& turns, int count);
    template <Glide glide, bool headsMove> void moveTape(Motion* out, Turns& turns, int count);
    // The tape's position at each sample from turns; the modulation of four samples at a time.
    template <bool speedMoves> void advanceTape(Motion* out, const Turns& turns, int count);
    template <Glide glide> double stepSpeed(SpeedGlide& g) const;
    // The speed's glide over count samples into turns, and the capstan's drive at each.
    template <Glide glide> void glideSpeed(Turns& turns, int count);
    // The capstan's step, turn and flutter scale for turns' speeds at n and the count (up to four) after.
    void driveCapstan(Turns& turns, int n, int count) const;
    // Head k's distance a sample after it was at h.
    double glideHead(int k, double h) const
    {
        return h + headGlideCoef * (placement.headPos[static_cast<std::size_t>(k)] - h);
    }

    static constexpr double headGlideTime = 0.05;
    static constexpr double wowDepthTime = 0.05;
    // Blend followers A and B, then the speed stages' rising and falling times.
    static constexpr double slewTimes[4] = {0.192, 0.616, 0.31, 0.49};
    static constexpr double speedBlend = 0.73;
    static constexpr double capstanHz = 1.5;
    static constexpr double capstanDepth = 0.0045;
    static constexpr double capstan2Depth[3] = {0.00069, 0.00083, 0.00114};
    static constexpr double capstanSlope = 0.3;
    // The wow's partials.
    static constexpr double wowHz[6] = {0.16, 0.32, 0.55, 0.79, 1.0, 1.2};
    static constexpr double wowPhase[6] = {0.0, 1.7, 3.4, 5.1, 6.8, 8.5};
    static constexpr double wowDepth[6] = {0.0002, 0.00051, 0.0003, 0.00024, 0.0001, 0.0002};
    static constexpr double wowAgeScale[3] = {0.5, 1.0, 2.0};

    // Multiplications by these stand for divisions by the rate on every sample.
    double samplePeriod = 1.0 / 48000.0;
    double capstanStep = 0.0;
    HeadPlacement placement;
    int age = 1;
    Smoothed wowDepthControl{1.0, 1.0};
    double wowDepthCoef = 0.0;
    double slewCoef[4] = {0.0, 0.0, 0.0, 0.0};
    double headGlideCoef = 0.0;

    double speedNow = 1.0;
    SpeedGlide speedGlide{1.0, 1.0, 1.0, 1.0};
    // Whether speedNow is the blend a step of speedGlide gave (not set by prepare or settle).
    bool speedStepped = false;
    double headPosNow[3] = {};
    double tapePosition = 0.0;
    double clock = 0.0;
    double capstanPhase = 0.0;
    bool speedSnap = false;
    bool wowSnap = false;

    // Unit phasors (cos, sin) of the wow partials at clock and of capstanPhase, rotated each sample
    // instead of calling sin; the wow steps are fixed for the rate.
    double wowCos[6] = {};
    double wowSin[6] = {};
    double wowStepCos[6] = {};
    double wowStepSin[6] = {};
    double capstanOsc[2] = {1.0, 0.0};

    // Whether the CPU runs the build for AVX2 with FMA.
    bool fused = false;
    Splice splice;
};

} // namespace te1
