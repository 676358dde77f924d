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

// Four values stored as lanes, put together in registers: a wide load of narrow stores would stall, and
// element by element the compiler clears a half with an instruction some tools cannot decode.
inline void store(double a, double b, double c, double d, double* to)
{
    const Doubles2 low = {a, b};
    const Doubles2 high = {c, d};
    const Doubles4 lanes = __builtin_shufflevector(low, high, 0, 1, 2, 3);
    std::memcpy(to, &lanes, sizeof lanes);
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
    using Clearance = Splice::Clearance;
    // The heads are independent of one another, so each is judged on its own first; the sums then add
    // their parts in the order of the heads.
    int playing[3];
    Clearance clears[3];
    bool steady[3];
    std::int64_t reach[3];
    int heads = 0;
    bool allSteady = true;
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
        const Clearance clear =
            last.headPos[k] == first.headPos[k]
                ? splice.passClear(k, first.position - first.headPos[k], last.position - last.headPos[k],
                                   first.clock, last.clock)
                : Clearance::none;
        // Standing still, the head's reads lie at or before the last one's place on the tape (a bump only
        // holds them back); the search ends before the last sample written, or before a stamp past that
        // place, so its stamps and the neighbours of its places lie between the sample before it and the
        // one after that: in order unless they cross the ring's end, which the straight form takes.
        const double qLast = last.position - last.headPos[k];
        const std::int64_t start = readIndex[k] & ringMask;
        reach[heads] = searchReach(k, qLast, count);
        const bool still = settled && gain[k].current != 0.0 && last.headPos[k] == first.headPos[k] &&
                           searchStaysInside(k, qLast, writeCount + count - 1) && start >= 1 &&
                           start + reach[heads] + 1 < ringSize;
        playing[heads] = k;
        clears[heads] = clear;
        steady[heads] = still;
        allSteady = allSteady && still;
        ++heads;
    }
    if (allSteady && heads == 3)
        playSteady<3>(playing, clears, reach, transport, motion, headSum, count);
    else if (allSteady && heads == 2)
        playSteady<2>(playing, clears, reach, transport, motion, headSum, count);
    else
        for (int j = 0; j < heads; ++j)
        {
            const int k = playing[j];
            if (steady[j])
                playSteady<1>(playing + j, clears + j, reach + j, transport, motion, headSum, count);
            else if (clears[j] == Clearance::quiet)
                playHead<Clearance::quiet>(k, transport, motion, headSum, count);
            else if (clears[j] == Clearance::bump)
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

template <int heads>
void TapeLoop::playSteady(const int* ks, const Splice::Clearance* clears, const std::int64_t* reach,
                          TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum,
                          int count)
{
    const double* stamp = tapeStamp.data();
    // Each head's stamp after its search's place, where it started and the stamp after the last one
    // written, the furthest the search may look.
    const double* next[heads];
    const double* from[heads];
    const double* end[heads];
    for (int j = 0; j < heads; ++j)
    {
        const std::int64_t i = readIndex[ks[j]];
        from[j] = stamp + (i & ringMask) + 1;
        next[j] = from[j];
        end[j] = from[j] - 1 + reach[j];
    }
    // The heads' reads and their gains times the splice's dip at each, a piece at a time.
    double reads[heads][piece];
    double scales[heads][piece];
    for (int at = 0; at < count; at += piece)
    {
        const int length = std::min(piece, count - at);
        for (int j = 0; j < heads; ++j)
            steadyReads(ks[j], clears[j], transport, motion + at, length, reads[j], scales[j]);
        double* sum = headSum + at;
        int n = 0;
        // Four reads of each head at a time: their searches, then their interpolations side by side.
        for (; n + 4 <= length; n += 4)
        {
            Lanes s;
            std::memcpy(&s, sum + n, sizeof s);
#pragma GCC unroll 3
            for (int j = 0; j < heads; ++j)
                addFour(next[j], end[j], reads[j] + n, scales[j] + n, s);
            std::memcpy(sum + n, &s, sizeof s);
        }
        for (; n < length; ++n)
#pragma GCC unroll 3
            for (int j = 0; j < heads; ++j)
            {
                const double readPos = reads[j][n];
                while (*next[j] <= readPos)
                    ++next[j];
                sum[n] += scales[j][n] * interpolate(next[j] - stamp - 1, readPos);
            }
    }
    for (int j = 0; j < heads; ++j)
        readIndex[ks[j]] += next[j] - from[j];
}

void TapeLoop::steadyReads(int k, Splice::Clearance clear, TapeTransport& transport,
                           const TapeTransport::Motion* motion, int count, double* reads, double* scales)
{
    const double g = gain[k].current;
    Splice& splice = transport.spliceOf();
    if (clear == Splice::Clearance::none)
        spliceReads(k, splice, motion, count, g, reads, scales);
    else if (clear == Splice::Clearance::bump)
        steadyReads([&](const TapeTransport::Motion& m)
                    { return splice.bumpRead(k, m.position - m.headPos[k], m.clock, m.headPos[k], m.speed); },
                    motion, count, g, reads, scales);
    else
        steadyReads([k](const TapeTransport::Motion& m) { return m.position - m.headPos[k]; }, motion, count,
                    g, reads, scales);
}

template <typename Read>
inline void TapeLoop::steadyReads(const Read& read, const TapeTransport::Motion* motion, int count, double g,
                                  double* reads, double* scales)
{
    const Lanes scale = Lanes{} + g;
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        const double r0 = read(motion[n]);
        const double r1 = read(motion[n + 1]);
        const double r2 = read(motion[n + 2]);
        const double r3 = read(motion[n + 3]);
        store(r0, r1, r2, r3, reads + n);
        std::memcpy(scales + n, &scale, sizeof scale);
    }
    for (; n < count; ++n)
    {
        reads[n] = read(motion[n]);
        scales[n] = g;
    }
}

void TapeLoop::spliceReads(int k, Splice& splice, const TapeTransport::Motion* motion, int count, double g,
                           double* reads, double* scales)
{
    double r[piece];
    // Set throughout, as some compilers cannot tell that the dip reads only the count phases set.
    double u[piece] = {};
    double gains[piece];
    for (int n = 0; n < count; ++n)
    {
        const TapeTransport::Motion& m = motion[n];
        r[n] = splice.readPhase(k, m.position - m.headPos[k], m.clock, m.headPos[k], m.speed, u[n]);
    }
    Splice::dipGains(u, gains, count);
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        store(r[n], r[n + 1], r[n + 2], r[n + 3], reads + n);
        store(g * gains[n], g * gains[n + 1], g * gains[n + 2], g * gains[n + 3], scales + n);
    }
    for (; n < count; ++n)
    {
        reads[n] = r[n];
        scales[n] = g * gains[n];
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

std::int64_t TapeLoop::searchReach(int k, double qLast, int count) const
{
    // The search moves on about a sample a read.
    const std::int64_t i = readIndex[k];
    const std::int64_t near = std::min<std::int64_t>(count + count / 4 + 8, writeCount - 1 - i);
    return near > 0 && tapeStamp[static_cast<std::size_t>((i + near) & ringMask)] > qLast ? near
                                                                                          : writeCount - i;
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

inline void TapeLoop::addFour(const double*& next, const double* end, const double* reads,
                              const double* scales, Lanes& sum) const
{
    Lanes r;
    Lanes g;
    std::memcpy(&r, reads, sizeof r);
    std::memcpy(&g, scales, sizeof g);
    // Mostly each read moves the search on by one sample: then the stamps on either side of the places
    // are the next five as they lie, and one comparison of them finds it so.
    if (next + 4 <= end)
    {
        Lanes p0;
        Lanes p1;
        std::memcpy(&p0, next, sizeof p0);
        std::memcpy(&p1, next + 1, sizeof p1);
        const auto oneEach = (p0 <= r) & (p1 > r);
        if ((oneEach[0] & oneEach[1] & oneEach[2] & oneEach[3]) != 0)
        {
            // The places follow one another, so each column of neighbours is the one before shifted on by
            // one. Each read lies between its stamps, so its fraction needs no clamp: the rounded
            // differences keep their order, and the division of the smaller by the larger stays within 1.
            const float* t = tape.data() + (next - tapeStamp.data()) - 1;
            Lanes x[4];
            for (int c = 0; c < 4; ++c)
            {
                Floats4 v;
                std::memcpy(&v, t + c, sizeof v);
                x[c] = Lanes{v[0], v[1], v[2], v[3]};
            }
            addColumns((r - p0) / (p1 - p0), x[0], x[1], x[2], x[3], g, sum);
            next += 4;
            return;
        }
    }
    const double* after[4];
    for (int l = 0; l < 4; ++l)
    {
        while (*next <= r[l])
            ++next;
        after[l] = next;
    }
    // The stamps on either side of each place, reads 0 and 2 in one, 1 and 3 in the other.
    const Lanes even = {after[0][-1], after[0][0], after[2][-1], after[2][0]};
    const Lanes odd = {after[1][-1], after[1][0], after[3][-1], after[3][0]};
    const Lanes p0 = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    const Lanes p1 = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
    // The scalar form's operations, lane by lane: clamp takes v < 0 ? 0 : 1 < v ? 1 : v.
    const Lanes zero = {};
    const Lanes one = zero + 1.0;
    Lanes f = (r - p0) / (p1 - p0);
    f = f < zero ? zero : f;
    f = one < f ? one : f;
    f = p1 > p0 ? f : zero;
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
    addColumns(f, __builtin_shufflevector(evenLow, evenHigh, 0, 1, 4, 5),
               __builtin_shufflevector(oddLow, oddHigh, 0, 1, 4, 5),
               __builtin_shufflevector(evenLow, evenHigh, 2, 3, 6, 7),
               __builtin_shufflevector(oddLow, oddHigh, 2, 3, 6, 7), g, sum);
}

inline void TapeLoop::addColumns(const Lanes& f, const Lanes& xm, const Lanes& x0, const Lanes& x1,
                                 const Lanes& x2, const Lanes& g, Lanes& sum)
{
    Lanes x;
    catmullRom(xm, x0, x1, x2, f, x);
    sum += g * x;
}

float TapeLoop::peak() const
{
    float p = 0.0f;
    for (float v : tape)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace te1
