#include "TapeLoop.h"
#include "CpuFeatures.h"
#include "Laws.h"
#include "Modes.h"
#include "TapeTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace te1
{
namespace
{
// Catmull-Rom between x0 and x1 at fraction f, for one read or for lanes of reads, operation by operation
// the same.
template <typename T>
inline void catmullRom(const T& xm, const T& x0, const T& x1, const T& x2, const T& f, T& out)
{
    out = x0 + f * (0.5 * (x1 - xm) +
                    f * (xm - 2.5 * x0 + 2.0 * x1 - 0.5 * x2 + f * (1.5 * (x0 - x1) + 0.5 * (x2 - xm))));
}

// Head k's read position at m, through as much of the splice as the chunk's clearance leaves to do;
// spliceGain gets the dip where the splice reads in full.
template <Splice::Clearance clear>
inline double readAt(int k, TapeTransport& transport, const TapeTransport::Motion& m, bool playing,
                     double& spliceGain)
{
    const double readPos = m.position - m.headPos[k];
    if (clear == Splice::Clearance::bump)
        return transport.spliceOf().bumpRead(k, readPos, m.clock, m.headPos[k], m.speed);
    if (clear == Splice::Clearance::none)
        return transport.headRead(k, m, playing, spliceGain);
    return readPos;
}
} // namespace

double TapeLoop::gainFor(int mode, int k)
{
    return modeHasHead(mode, k) ? dbToGain(headCountDb[modeHeadCount(mode)]) * dbToGain(headTrimDb[k]) : 0.0;
}

void TapeLoop::prepare(double fs, const TapeTransport& transport)
{
    fused = runsFused();
    tape.assign(ringSize, 0.0f);
    tapeStamp.assign(ringSize, 0.0);
    rampLength = gainRampLength(fs);
    const double speed = transport.speed();
    for (int j = 0; j < ringSize; ++j)
        tapeStamp[static_cast<std::size_t>(j)] = -(ringSize - j) * speed / fs;
    for (int k = 0; k < 3; ++k)
        readIndex[k] = (ringSize - 2) - static_cast<std::int64_t>(transport.headDistance(k) / speed * fs);
    writeCount = ringSize;
}

void TapeLoop::reset(int mode)
{
    std::fill(tape.begin(), tape.end(), 0.0f);
    for (int k = 0; k < 3; ++k)
        gain[k].jump(gainFor(mode, k));
    modeInEffect = mode;
}

void TapeLoop::setMode(int mode)
{
    if (mode == modeInEffect)
        return;
    modeInEffect = mode;
    double targets[3];
    bool changed = false;
    for (int k = 0; k < 3; ++k)
    {
        targets[k] = gainFor(mode, k);
        changed = changed || targets[k] != gain[k].target;
    }
    if (changed)
        for (int k = 0; k < 3; ++k)
            gain[k].start(targets[k], rampLength);
}

void TapeLoop::play(TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum, int count)
{
    runOutOfLine(fused, [&] { playHeads(transport, motion, headSum, count); });
}

inline __attribute__((always_inline)) void
TapeLoop::playHeads(TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum, int count)
{
    if (count <= 0)
        return;
    const TapeTransport::Motion& first = motion[0];
    const TapeTransport::Motion& last = motion[count - 1];
    Splice& splice = transport.spliceOf();
    std::fill(headSum, headSum + count, 0.0);
    // The heads are independent of one another: each takes the chunk in turn, and the sums add their
    // parts in the order of the heads.
    for (int k = 0; k < 3; ++k)
    {
        // A head whose gain is 0 and stays 0 over the chunk adds nothing: its search and its splice record
        // move on once, where they can.
        const bool settled = gain[k].count <= 0;
        if (gain[k].current == 0.0 && gain[k].target == 0.0 &&
            skipSilent(k, transport, first, last, count, writeCount + count - 1))
        {
            if (!settled)
                for (int n = 0; n < count; ++n)
                    gain[k].step();
            continue;
        }
        // With the head standing still the reads only climb, so the splice can judge the chunk by its ends.
        using Clearance = Splice::Clearance;
        const Clearance clear =
            last.headPos[k] == first.headPos[k]
                ? splice.passClear(k, first.position - first.headPos[k], last.position - last.headPos[k],
                                   first.clock, last.clock)
                : Clearance::none;
        // Standing still, the head's reads lie at or before the last one's place on the tape (a bump only
        // holds them back).
        const bool steady = settled && gain[k].current != 0.0 && last.headPos[k] == first.headPos[k] &&
                            searchStaysInside(k, last.position - last.headPos[k], writeCount + count - 1);
        if (steady && clear == Clearance::quiet)
            playSteady<Clearance::quiet>(k, transport, motion, headSum, count);
        else if (steady && clear == Clearance::bump)
            playSteady<Clearance::bump>(k, transport, motion, headSum, count);
        else if (steady)
            playSteady<Clearance::none>(k, transport, motion, headSum, count);
        else if (clear == Clearance::quiet)
            playHead<Clearance::quiet>(k, transport, motion, headSum, count);
        else if (clear == Clearance::bump)
            playHead<Clearance::bump>(k, transport, motion, headSum, count);
        else
            playHead<Clearance::none>(k, transport, motion, headSum, count);
    }
}

template <Splice::Clearance clear>
void TapeLoop::playHead(int k, TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum,
                        int count)
{
    std::int64_t i = readIndex[k];
    for (int n = 0; n < count; ++n)
    {
        gain[k].step();
        const double g = gain[k].current;
        double spliceGain = 1.0;
        const double readPos = readAt<clear>(k, transport, motion[n], g != 0.0, spliceGain);
        i = seek(i, readPos, writeCount + n);
        headSum[n] += g * spliceGain * (g == 0.0 ? 0.0 : interpolate(i, readPos));
    }
    readIndex[k] = i;
}

template <Splice::Clearance clear>
void TapeLoop::playSteady(int k, TapeTransport& transport, const TapeTransport::Motion* motion,
                          double* headSum, int count)
{
    // The search ends before the last sample written, so its stamps and the neighbours of its places lie
    // between the sample before it and the one after the last written: in order unless they cross the
    // ring's end, which the straight form takes.
    const std::size_t start = static_cast<std::size_t>(readIndex[k] & ringMask);
    if (start - 1 >= ringSize - 1 - static_cast<std::size_t>(writeCount - readIndex[k]))
    {
        playHead<clear>(k, transport, motion, headSum, count);
        return;
    }
    const double* stamp = tapeStamp.data();
    const double g = gain[k].current;
    // The stamp after the search's place.
    const double* next = stamp + start + 1;
    // Where the splice reads in full, it takes a piece of reads ahead, so that the dip's gains go four
    // at a time.
    double pieceReads[piece];
    double pieceScales[piece];
    int pieceEnd = 0;
    // Each read, and the head's gain times the splice's dip at it.
    const auto readOf = [&](int n, double& scale)
    {
        double readPos;
        if (clear == Splice::Clearance::none)
        {
            if (n == pieceEnd)
            {
                pieceEnd = std::min(count, n + piece);
                spliceReads(k, transport.spliceOf(), motion + n, pieceEnd - n, g, pieceReads, pieceScales);
            }
            readPos = pieceReads[n % piece];
            scale = pieceScales[n % piece];
        }
        else
        {
            double spliceGain = 1.0;
            readPos = readAt<clear>(k, transport, motion[n], true, spliceGain);
            scale = g * spliceGain;
        }
        return readPos;
    };
    const auto seekTo = [&](double readPos)
    {
        while (*next <= readPos)
            ++next;
    };
    // The stamp after the last one written, the furthest the search may look.
    const double* end = stamp + start + (writeCount - readIndex[k]);
    int n = 0;
    // Four reads at a time: their searches, then their interpolations side by side.
    for (; n + 4 <= count; n += 4)
    {
        // The reads and scales go to the lanes in registers, in pairs: a wide load of narrow stores would
        // stall, and element by element the compiler clears a half with an instruction some tools cannot
        // decode.
        double g0;
        double g1;
        double g2;
        double g3;
        const double r0 = readOf(n, g0);
        const double r1 = readOf(n + 1, g1);
        const double r2 = readOf(n + 2, g2);
        const double r3 = readOf(n + 3, g3);
        const Pair r01 = {r0, r1};
        const Pair r23 = {r2, r3};
        const Pair g01 = {g0, g1};
        const Pair g23 = {g2, g3};
        const Lanes r = __builtin_shufflevector(r01, r23, 0, 1, 2, 3);
        const Lanes scale = __builtin_shufflevector(g01, g23, 0, 1, 2, 3);
        // Mostly each read moves the search on by one sample: then the stamps on either side of the
        // places are the next five as they lie, and one comparison of them finds it so.
        if (next + 4 <= end)
        {
            Lanes p0;
            Lanes p1;
            std::memcpy(&p0, next, sizeof p0);
            std::memcpy(&p1, next + 1, sizeof p1);
            const auto oneEach = (p0 <= r) & (p1 > r);
            if ((oneEach[0] & oneEach[1] & oneEach[2] & oneEach[3]) != 0)
            {
                addRun(next - stamp, p0, p1, r, scale, headSum + n);
                next += 4;
                continue;
            }
        }
        const double* after[4];
        seekTo(r0);
        after[0] = next;
        seekTo(r1);
        after[1] = next;
        seekTo(r2);
        after[2] = next;
        seekTo(r3);
        after[3] = next;
        addFour(after, r, scale, headSum + n);
    }
    for (; n < count; ++n)
    {
        double scale;
        const double readPos = readOf(n, scale);
        seekTo(readPos);
        headSum[n] += scale * interpolate(next - stamp - 1, readPos);
    }
    readIndex[k] += next - (stamp + start + 1);
}

void TapeLoop::spliceReads(int k, Splice& splice, const TapeTransport::Motion* motion, int count, double g,
                           double* reads, double* scales)
{
    double u[piece];
    for (int n = 0; n < count; ++n)
    {
        const TapeTransport::Motion& m = motion[n];
        reads[n] = splice.readPhase(k, m.position - m.headPos[k], m.clock, m.headPos[k], m.speed, u[n]);
    }
    for (int n = 0; n < count; n += Splice::lanes)
    {
        const int four = std::min(Splice::lanes, count - n);
        double phases[Splice::lanes];
        double gains[Splice::lanes];
        for (int l = 0; l < Splice::lanes; ++l)
            phases[l] = u[n + std::min(l, four - 1)];
        Splice::dipGains(phases, gains, four);
        for (int l = 0; l < four; ++l)
            scales[n + l] = g * gains[l];
    }
}

bool TapeLoop::skipSilent(int k, TapeTransport& transport, const TapeTransport::Motion& first,
                          const TapeTransport::Motion& last, int count, std::int64_t w)
{
    // With the head standing still the reads only climb (a timing bump slows them by a small part of the
    // tape's speed at most), and the stamps climb, so the search over the samples ends where one search
    // for the last read ends, as long as it neither reaches the samples still to be recorded nor falls
    // behind the ring's history.
    const std::int64_t i = readIndex[k];
    const double qLast = last.position - last.headPos[k];
    if (last.headPos[k] != first.headPos[k] || !searchStaysInside(k, qLast, w))
        return false;
    double readPos = qLast;
    if (!transport.passQuietly(k, first, last) &&
        !transport.spliceOf().passThroughBump(k, first.position - first.headPos[k], qLast, first.clock,
                                              last.clock, count, last.headPos[k], last.speed, readPos))
        return false;
    // Most of a chunk's stamps lie before the last read: four at a time while they do.
    // A stamp is never NaN, so four lie before it when the largest does. The blocks stay short of the
    // samples still to be recorded and of the ring's end.
    const std::size_t from = static_cast<std::size_t>((i + 1) & ringMask);
    const std::int64_t blockLast = std::min(w - 5, i + ringSize - 4 - static_cast<std::int64_t>(from));
    const double* s = tapeStamp.data() + from;
    std::int64_t j = i;
    // The search moves on about a sample a read. The stamps climb, so when one lies before the last read
    // all before it do: from as far on as that holds the blocks have little left.
    for (const std::int64_t ahead : {i + count - 4, i + count / 2})
        if (ahead > j && ahead <= blockLast && s[ahead - i] <= readPos)
        {
            s += ahead - i;
            j = ahead;
            break;
        }
    while (j <= blockLast && std::max(std::max(s[0], s[1]), std::max(s[2], s[3])) <= readPos)
    {
        j += 4;
        s += 4;
    }
    readIndex[k] = seek(j, readPos, w);
    // Where the next chunk's search will land, long out of the caches by then unless asked for now.
    __builtin_prefetch(tapeStamp.data() + ((readIndex[k] + count) & ringMask));
    return true;
}

bool TapeLoop::searchStaysInside(int k, double qLast, std::int64_t w) const
{
    // No read passes the last one, and the last sample written has a stamp past it.
    const std::int64_t i = readIndex[k];
    return w - i <= ringSize - 8 && i <= writeCount - 2 &&
           tapeStamp[static_cast<std::size_t>((writeCount - 1) & ringMask)] > qLast;
}

std::int64_t TapeLoop::seek(std::int64_t i, double readPos, std::int64_t w) const
{
    const double* stamp = tapeStamp.data();
    while (i < w && stamp[(i + 1) & ringMask] <= readPos)
        ++i;
    // Beyond the ring's history the oldest sample that still has three neighbours plays.
    return w - i > ringSize - 8 ? w - (ringSize - 8) : i;
}

double TapeLoop::interpolate(std::int64_t i, double readPos) const
{
    const std::size_t j0 = static_cast<std::size_t>(i & ringMask);
    std::size_t jm = j0 - 1;
    std::size_t j1 = j0 + 1;
    std::size_t j2 = j0 + 2;
    // Only at the ring's ends do the neighbours wrap.
    if (jm >= ringSize - 3)
    {
        jm &= ringMask;
        j1 &= ringMask;
        j2 &= ringMask;
    }
    const double p0 = tapeStamp[j0];
    const double p1 = tapeStamp[j1];
    const double f = p1 > p0 ? std::clamp((readPos - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
    const double xm = tape[jm];
    const double x0 = tape[j0];
    const double x1 = tape[j1];
    const double x2 = tape[j2];
    double x;
    catmullRom(xm, x0, x1, x2, f, x);
    return x;
}

void TapeLoop::addFour(const double* const* after, const Lanes& readPos, const Lanes& g,
                       double* headSum) const
{
    // The stamps on either side of each place, reads 0 and 2 in one, 1 and 3 in the other.
    const Lanes even = {after[0][-1], after[0][0], after[2][-1], after[2][0]};
    const Lanes odd = {after[1][-1], after[1][0], after[3][-1], after[3][0]};
    const Lanes p0 = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    const Lanes p1 = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
    // Each read's four neighbours as a row, the rows turned into columns.
    Lanes row[4];
    for (int l = 0; l < 4; ++l)
    {
        const float* t = tape.data() + (after[l] - tapeStamp.data()) - 2;
        row[l] = Lanes{t[0], t[1], t[2], t[3]};
    }
    const Lanes evenLow = __builtin_shufflevector(row[0], row[1], 0, 4, 2, 6);
    const Lanes oddLow = __builtin_shufflevector(row[0], row[1], 1, 5, 3, 7);
    const Lanes evenHigh = __builtin_shufflevector(row[2], row[3], 0, 4, 2, 6);
    const Lanes oddHigh = __builtin_shufflevector(row[2], row[3], 1, 5, 3, 7);
    addColumns(p0, p1, __builtin_shufflevector(evenLow, evenHigh, 0, 1, 4, 5),
               __builtin_shufflevector(oddLow, oddHigh, 0, 1, 4, 5),
               __builtin_shufflevector(evenLow, evenHigh, 2, 3, 6, 7),
               __builtin_shufflevector(oddLow, oddHigh, 2, 3, 6, 7), readPos, g, headSum);
}

void TapeLoop::addRun(std::ptrdiff_t first, const Lanes& p0, const Lanes& p1, const Lanes& readPos,
                      const Lanes& g, double* headSum) const
{
    // The places follow one another, so each column of neighbours is the one before shifted on by one.
    const float* t = tape.data() + first - 1;
    Lanes x[4];
    for (int c = 0; c < 4; ++c)
    {
        Floats4 v;
        std::memcpy(&v, t + c, sizeof v);
        x[c] = Lanes{v[0], v[1], v[2], v[3]};
    }
    addColumns(p0, p1, x[0], x[1], x[2], x[3], readPos, g, headSum);
}

inline void TapeLoop::addColumns(const Lanes& p0, const Lanes& p1, const Lanes& xm, const Lanes& x0,
                                 const Lanes& x1, const Lanes& x2, const Lanes& readPos, const Lanes& g,
                                 double* headSum)
{
    // The scalar form's operations, lane by lane: clamp takes v < 0 ? 0 : 1 < v ? 1 : v.
    const Lanes zero = {};
    const Lanes one = zero + 1.0;
    Lanes f = (readPos - p0) / (p1 - p0);
    f = f < zero ? zero : f;
    f = one < f ? one : f;
    f = p1 > p0 ? f : zero;
    Lanes x;
    catmullRom(xm, x0, x1, x2, f, x);
    Lanes sum;
    std::memcpy(&sum, headSum, sizeof sum);
    sum += g * x;
    std::memcpy(headSum, &sum, sizeof sum);
}

float TapeLoop::peak() const
{
    float p = 0.0f;
    for (float v : tape)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace te1
