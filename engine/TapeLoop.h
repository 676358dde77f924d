#pragma once

#include "Lanes.h"
#include "Smoothing.h"
#include "TapeTransport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace te1
{

// The tape loop as a ring of recorded samples, each stamped with the tape position it was recorded at, and
// the three playback heads that find their place by those stamps and read between samples (Catmull-Rom).
// The mode sets which heads sound; a change ramps their gains over kGainRampTime.
class TapeLoop
{
public:
    static constexpr int ringSize = 262144;

    // Sizes the ring (the only allocation) and lays fresh stamps behind the heads of a tape at rest.
    void prepare(double fs, const TapeTransport& transport);
    // Blank tape, head gains at the mode's.
    void reset(int mode);

    // The mode from now on: ramps the head gains when it changes them.
    void setMode(int mode);

    // The heads' sums at the count motions the transport made since the last record(), each sample after
    // its gain step (the heads play tape recorded at least their shortest delay before, never the samples
    // still to be recorded).
    void play(TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum, int count);
    // Records x at tape position stamp; the ring moves on.
    void record(double x, double stamp)
    {
        const std::size_t j = static_cast<std::size_t>(writeCount & ringMask);
        tape[j] = static_cast<float>(x);
        tapeStamp[j] = stamp;
        ++writeCount;
    }

    double headGain(int k) const { return gain[k].current; }
    double headGainTarget(int k) const { return gain[k].target; }

    // The loudest sample on the tape.
    float peak() const;
    // The ring's samples and stamps, where the next sample goes, how many were written since prepare (a
    // prepared ring counts as written once) and where head k's search stands.
    const std::vector<float>& ring() const { return tape; }
    const std::vector<double>& stamps() const { return tapeStamp; }
    int writePosition() const { return static_cast<int>(writeCount & ringMask); }
    std::int64_t written() const { return writeCount; }
    std::int64_t headIndex(int k) const { return readIndex[k]; }

private:
    static constexpr int ringMask = ringSize - 1;
    // Up to this many of the steady heads' reads are taken ahead at once (an engine chunk's worth).
    static constexpr int piece = 128;
    static constexpr double headTrimDb[3] = {0.0, 1.1, -0.4};
    static constexpr double headCountDb[4] = {0.0, 0.0, -2.95, -4.7};

    using Lanes = Doubles4;

    static double gainFor(int mode, int k);
    void playHeads(TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum, int count);
    // Head k's part of the count sums, added to them, its reads as the splice's clearance has them and
    // its gain stepped at each.
    template <Splice::Clearance clear>
    void playHead(int k, TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum,
                  int count);
    // The same for the heads ks (in their order) standing still, each gain staying as it is, not 0, each
    // search staying inside (see searchStaysInside()) and, as far as reach[j] (see searchReach()), off the
    // ring's end over the chunk, head ks[j]'s reads as clears[j] has them: their reads four at a time side
    // by side, the heads' parts added one after the other.
    template <int heads>
    void playSteady(const int* ks, const Splice::Clearance* clears, const std::int64_t* reach,
                    TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum,
                    int count);
    // Such a head k's count reads at the motions and its gain times the splice's dip at each.
    void steadyReads(int k, Splice::Clearance clear, TapeTransport& transport,
                     const TapeTransport::Motion* motion, int count, double* reads, double* scales);
    // The same given each read at a motion, the gain g at each.
    template <typename Read>
    static void steadyReads(const Read& read, const TapeTransport::Motion* motion, int count, double g,
                            double* reads, double* scales);
    // Head k's count (up to piece) reads at the motions in full through the splice, and its gain g times
    // the dip at each.
    static void spliceReads(int k, Splice& splice, const TapeTransport::Motion* motion, int count, double g,
                            double* reads, double* scales);
    // How many samples on from head k's place its search for reads no later than qLast over count reads
    // may look at most: to a stamp past qLast near by, else to the one after the last sample written.
    std::int64_t searchReach(int k, double qLast, int count) const;
    // Whether head k's search over the w samples written, for reads no later than qLast, ends before
    // the samples still to be recorded and within the ring's history.
    bool searchStaysInside(int k, double qLast, std::int64_t w) const;
    // Moves a head's search on from sample i to tape position readPos among the w samples written; its
    // place now.
    std::int64_t seek(std::int64_t i, double readPos, std::int64_t w) const;
    // The tape between sample i and the next at readPos.
    double interpolate(std::int64_t i, double readPos) const;
    // Four climbing reads of a steady head at once, its search's stamp after its place next (moved on)
    // and end the furthest it may look: each times its scale added to its lane of sum.
    void addFour(const double*& next, const double* end, const double* reads, const double* scales,
                 Lanes& sum) const;
    // The same given the reads' fractions and their four neighbours, lane by lane.
    static void addColumns(const Lanes& f, const Lanes& xm, const Lanes& x0, const Lanes& x1, const Lanes& x2,
                           const Lanes& g, Lanes& sum);
    // For a head silent over the motions first to last (w written by the last): moves its search and
    // the splice's record of it on in one step where that lands where sample-by-sample steps would.
    bool skipSilent(int k, TapeTransport& transport, const TapeTransport::Motion& first,
                    const TapeTransport::Motion& last, int count, std::int64_t w);

    std::vector<float> tape;
    std::vector<double> tapeStamp;
    std::int64_t writeCount = 0;
    std::int64_t readIndex[3] = {0, 0, 0};
    int rampLength = 1;
    Ramp gain[3] = {{1.0, 1.0, 0.0, 0}, {}, {}};
    // The mode the gains were last set for.
    int modeInEffect = 0;
    // Whether the CPU runs the build for AVX2 with FMA.
    bool fused = false;
};

} // namespace te1
