#pragma once

#include "LoopWrap.h"

namespace te1
{

// The splice in the tape loop as each playback head passes it: a level dip with two narrow notches, and a
// timing bump that the tape tension gives the heads after the splice has passed the capstan.
class Splice
{
public:
    static constexpr double loopLength = 23.65;
    static constexpr double startPosition = 0.201;

    // The rate the heads read at, one read a sample.
    void setRate(double fs);
    // Puts the splice back where a fresh loop has it and forgets every head's last pass.
    void reset();
    // Moves the splice to tape position p (a jump: no head sees a pass).
    void moveTo(double p) { position = p; }
    double where() const { return position; }

    // Head k reading the tape at q at time clock, its head distance headPos, the tape at speed: returns
    // the read position and sets gain (the level dip; 1 for a head that does not play).
    double read(int k, double q, bool playing, double clock, double headPos, double speed, double& gain);
    // read() in two parts: the read position, the head's record moving on, with the phase u past the
    // splice; then the dip's gains at count such phases.
    static constexpr int lanes = 4;
    double readPhase(int k, double q, double clock, double headPos, double speed, double& u);
    static void dipGains(const double* u, double* gain, int count);
    // Head k reading from qFirst (at clockFirst) up to qLast over a few samples, forward: when no bump
    // runs and none can start, takes the last read as read() would and returns true (the reads are then
    // the q themselves); otherwise changes nothing and returns false.
    bool passQuietly(int k, double qFirst, double qLast, double clockFirst);
    // How a playing head's reads over a few samples meet the splice.
    enum class Clearance
    {
        // Some read may dip or start a bump: read() each.
        none,
        // Every read is the q itself at gain 1.
        quiet,
        // A bump runs past the last read: bumpRead() each (gain 1).
        bump
    };
    // Head k playing from qFirst (at clockFirst) to qLast (at clockLast), forward: unless none, every read
    // stays clear of the dip and starts no bump, and the last one is taken as read() would take it.
    Clearance passClear(int k, double qFirst, double qLast, double clockFirst, double clockLast);
    // Head k's read at q in a chunk that passClear() found running a bump, as read() gives it.
    double bumpRead(int k, double q, double clock, double headPos, double speed);
    // Head k silent from qFirst (at clockFirst) to qLast (at clockLast), count reads forward, its head
    // distance headPos and the speed at the last: when a bump runs through them all and none starts,
    // takes the reads as read() would, sets where the last one falls and returns true; otherwise changes
    // nothing and returns false.
    bool passThroughBump(int k, double qFirst, double qLast, double clockFirst, double clockLast, int count,
                         double headPos, double speed, double& lastRead);
    // When head k's last timing bump started.
    double bumpStart(int k) const { return hitTime[k]; }
    // Where past the splice head k last read.
    double lastPhase(int k) const { return phasePrev[k]; }

    // The dip's shape in dB over the tape position past the splice, and the bump (in tape seconds).
    static constexpr double dipDb = 1.9;
    static constexpr double dipCentre = 0.604;
    static constexpr double dipWidth = 0.62;
    static constexpr double notchDb[2] = {2.0, 2.9};
    static constexpr double notchCentre[2] = {0.397, 0.553};
    static constexpr double notchWidth[2] = {0.0055, 0.019};
    static constexpr double bumpAt = 1.16;
    static constexpr double bumpMs = 7.1;
    static constexpr double bumpTau = 0.45;

private:
    // Reads up to this far past the splice have the dip.
    static constexpr double dipEnd = 1.4;
    static constexpr double bumpLength = 8.0 * bumpTau;

    // Head k's phase at qLast when its reads from qFirst, after the last one, start no bump; else -1.
    double climbPhase(int k, double qFirst, double qLast);
    // Head k's bump decay after count more steps.
    double decayedBy(int k, int count);
    // exp(d / bumpTau) for head k, d >= 0.
    double lag(int k, double d);
    // The timing bump's lag of head k's read, in seconds of tape, sinceHit after the hit with the head d
    // behind in time and the undelayed decay at decay.
    double bumpOffset(int k, double sinceHit, double d, double decay);

    // The grid of delays at which lag() takes the library's exp.
    static constexpr double lagGrid = 4096.0;

    double position = startPosition;
    double phasePrev[3] = {1e9, 1e9, 1e9};
    double hitTime[3] = {-1e9, -1e9, -1e9};
    // Per head exp(-(clock - hitTime) / bumpTau), and exp(d / bumpTau) for the d it was last computed for.
    double bumpDecay[3] = {0.0, 0.0, 0.0};
    double bumpStep = 1.0;
    double lagFor[3] = {-1.0, -1.0, -1.0};
    double lagGain[3] = {1.0, 1.0, 1.0};
    // The grid point below lagFor and exp(it / bumpTau).
    double lagAnchor[3] = {-1.0, -1.0, -1.0};
    double lagAnchorGain[3] = {1.0, 1.0, 1.0};
    // The last decayedBy(): each head's decay before and after stepsFor steps of stepFor.
    double decayFrom[3] = {0.0, 0.0, 0.0};
    double decayTo[3] = {0.0, 0.0, 0.0};
    int stepsFor = -1;
    double stepFor = 0.0;
    LoopWrap wrap[3] = {LoopWrap(loopLength), LoopWrap(loopLength), LoopWrap(loopLength)};
};

} // namespace te1
