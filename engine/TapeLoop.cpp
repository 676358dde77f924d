#include "TapeLoop.h"
#include "Laws.h"
#include "Modes.h"
#include "TapeTransport.h"

#include <algorithm>
#include <cmath>

namespace te1
{

double TapeLoop::gainFor(int mode, int k)
{
    return modeHasHead(mode, k) ? dbToGain(headCountDb[modeHeadCount(mode)]) * dbToGain(headTrimDb[k]) : 0.0;
}

void TapeLoop::prepare(double fs, const TapeTransport& transport)
{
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
        const bool steady = settled && gain[k].current != 0.0 &&
                            searchStaysInside(k, last.position - last.headPos[k], writeCount + count - 1);
        if (clear == Clearance::quiet && steady)
            playHead<Clearance::quiet, true>(k, transport, motion, headSum, count);
        else if (clear == Clearance::quiet)
            playHead<Clearance::quiet, false>(k, transport, motion, headSum, count);
        else if (clear == Clearance::bump && steady)
            playHead<Clearance::bump, true>(k, transport, motion, headSum, count);
        else if (clear == Clearance::bump)
            playHead<Clearance::bump, false>(k, transport, motion, headSum, count);
        else
            playHead<Clearance::none, false>(k, transport, motion, headSum, count);
    }
}

template <Splice::Clearance clear, bool steady>
void TapeLoop::playHead(int k, TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum,
                        int count)
{
    Splice& splice = transport.spliceOf();
    const double* stamp = tapeStamp.data();
    std::int64_t i = readIndex[k];
    double g = gain[k].current;
    // A steady search keeps the stamps on either side of its place.
    double p0 = stamp[i & ringMask];
    double p1 = stamp[(i + 1) & ringMask];
    for (int n = 0; n < count; ++n)
    {
        if (!steady)
        {
            gain[k].step();
            g = gain[k].current;
        }
        const TapeTransport::Motion& m = motion[n];
        double spliceGain = 1.0;
        double readPos = m.position - m.headPos[k];
        if (clear == Splice::Clearance::bump)
            readPos = splice.bumpRead(k, readPos, m.clock, m.headPos[k], m.speed);
        if (clear == Splice::Clearance::none)
            readPos = transport.headRead(k, m, g != 0.0, spliceGain);
        if (steady)
        {
            while (p1 <= readPos)
            {
                ++i;
                p0 = p1;
                p1 = stamp[(i + 1) & ringMask];
            }
            headSum[n] += g * interpolate(i, p0, p1, readPos);
        }
        else
        {
            i = seek(i, readPos, writeCount + n);
            headSum[n] += g * spliceGain * (g == 0.0 ? 0.0 : interpolate(i, readPos));
        }
    }
    readIndex[k] = i;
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
    const double* stamp = tapeStamp.data();
    std::int64_t j = i;
    while (w - j > 4 && ((j + 1) & ringMask) <= ringSize - 4)
    {
        const double* s = stamp + ((j + 1) & ringMask);
        if (!((s[0] <= readPos) & (s[1] <= readPos) & (s[2] <= readPos) & (s[3] <= readPos)))
            break;
        j += 4;
    }
    readIndex[k] = seek(j, readPos, w);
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
    return interpolate(i, tapeStamp[static_cast<std::size_t>(i & ringMask)],
                       tapeStamp[static_cast<std::size_t>((i + 1) & ringMask)], readPos);
}

double TapeLoop::interpolate(std::int64_t i, double p0, double p1, double readPos) const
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
    const double f = p1 > p0 ? std::clamp((readPos - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
    const double xm = tape[jm];
    const double x0 = tape[j0];
    const double x1 = tape[j1];
    const double x2 = tape[j2];
    return x0 + f * (0.5 * (x1 - xm) +
                     f * (xm - 2.5 * x0 + 2.0 * x1 - 0.5 * x2 + f * (1.5 * (x0 - x1) + 0.5 * (x2 - xm))));
}

float TapeLoop::peak() const
{
    float p = 0.0f;
    for (float v : tape)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace te1
