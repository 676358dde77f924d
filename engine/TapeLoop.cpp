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
    writeIndex = 0;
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

void TapeLoop::stepGains()
{
    for (Ramp& g : gain)
        g.step();
}

void TapeLoop::play(TapeTransport& transport, const TapeTransport::Motion* motion, double* headSum, int count)
{
    if (count <= 0)
        return;
    // A head whose gain is 0 and stays 0 over the chunk adds nothing: its search and its splice record
    // move on once, where they can.
    bool skip[3];
    for (int k = 0; k < 3; ++k)
        skip[k] = gain[k].current == 0.0 && gain[k].target == 0.0 &&
                  skipSilent(k, transport, motion[0], motion[count - 1], writeCount + count - 1);
    for (int n = 0; n < count; ++n)
    {
        stepGains();
        const std::int64_t w = writeCount + n;
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            if (skip[k])
                continue;
            const bool playing = gain[k].current != 0.0;
            double spliceGain = 1.0;
            const double readPos = transport.headRead(k, motion[n], playing, spliceGain);
            sum += gain[k].current * spliceGain * readHead(k, readPos, w);
        }
        headSum[n] = sum;
    }
}

bool TapeLoop::skipSilent(int k, TapeTransport& transport, const TapeTransport::Motion& first,
                          const TapeTransport::Motion& last, std::int64_t w)
{
    // With the head standing still the reads only climb, and the stamps climb, so the search over the
    // samples ends where one search for the last read ends, as long as it neither reaches the samples
    // still to be recorded nor falls behind the ring's history.
    if (last.headPos[k] != first.headPos[k])
        return false;
    std::int64_t i = readIndex[k];
    if (w - i > ringSize - 8)
        return false;
    const double readPos = last.position - last.headPos[k];
    while (i < w && tapeStamp[static_cast<std::size_t>((i + 1) & ringMask)] <= readPos)
        ++i;
    if (i >= writeCount || !transport.passQuietly(k, first, last))
        return false;
    readIndex[k] = i;
    return true;
}

double TapeLoop::readHead(int k, double readPos, std::int64_t w)
{
    std::int64_t i = readIndex[k];
    while (i < w && tapeStamp[static_cast<std::size_t>((i + 1) & ringMask)] <= readPos)
        ++i;
    // Beyond the ring's history the oldest sample that still has three neighbours plays.
    if (w - i > ringSize - 8)
        i = w - (ringSize - 8);
    readIndex[k] = i;
    if (gain[k].current == 0.0)
        return 0.0;

    const double p0 = tapeStamp[static_cast<std::size_t>(i & ringMask)];
    const double p1 = tapeStamp[static_cast<std::size_t>((i + 1) & ringMask)];
    const double f = p1 > p0 ? std::clamp((readPos - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
    const double xm = tape[static_cast<std::size_t>((i - 1) & ringMask)];
    const double x0 = tape[static_cast<std::size_t>(i & ringMask)];
    const double x1 = tape[static_cast<std::size_t>((i + 1) & ringMask)];
    const double x2 = tape[static_cast<std::size_t>((i + 2) & ringMask)];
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
