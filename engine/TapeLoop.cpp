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

double TapeLoop::play(TapeTransport& transport, const TapeTransport::Motion& motion, int pending)
{
    const std::int64_t w = writeCount + pending;
    double headSum = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        const bool playing = gain[k].current != 0.0;
        double spliceGain = 1.0;
        const double readPos = transport.headRead(k, motion, playing, spliceGain);
        headSum += gain[k].current * spliceGain * readHead(k, readPos, w);
    }
    return headSum;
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
