/*
 * Takes the echo signal through the engine one sample at a time. prepareBlock turns the mode into
 * ramp targets and has to run before a block's samples, since filter redesigns and mode changes
 * are taken up there. processSample moves the smoothers, records input and feedback in a ring
 * buffer, reads it back at three heads, colours the sum and hands echo, reverb and ducking to the
 * output stage. loopSignal carries each sample's playback into the next sample's recording.
 */
#include "Maths.h"
#include "RidoZeze.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{

// Starts from the current value, so a new target in mid-ramp causes no jump. The length must not
// be zero. From 0 to 1 in 4 samples the steps give 0.25, 0.5, 0.75 and then the target itself.
void startRamp(RidoZeze::Ramp& r, double target, int length)
{
    r.target = target;
    r.increment = (target - r.current) / length;
    r.count = length;
}

// Returns true on the sample at which the ramp arrives.
bool stepRamp(RidoZeze::Ramp& r)
{
    if (r.count <= 0)
        return false;
    if (--r.count > 0)
    {
        r.current += r.increment;
        return false;
    }
    // The last step assigns the target instead of adding, so no rounding error stays behind.
    // Silent heads are recognised by a gain of exactly zero.
    r.current = r.target;
    return true;
}

void smooth(RidoZeze::Smoothed& s, double coef)
{
    s.current += coef * (s.target - s.current);
}

// A one-pole that lands on its target once it is within eps.
void smoothAndSnap(RidoZeze::Smoothed& s, double coef, double eps)
{
    smooth(s, coef);
    if (std::fabs(s.target - s.current) < eps)
        s.current = s.target;
}

// A linear glide towards the target, clamped at it.
void glide(RidoZeze::Smoothed& s, double step)
{
    if (s.current < s.target)
        s.current = std::min(s.current + step, s.target);
    else if (s.current > s.target)
        s.current = std::max(s.current - step, s.target);
}

// Counts the lowest three bits, one per head: mask 5 is heads 0 and 2, so 2.
int activeHeads(int mask)
{
    return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
}
} // namespace

void RidoZeze::prepareBlock()
{
    if (filtersDirty)
        updateFilters();
    // The snap flags work once: they drop the glide for this block and are cleared.
    if (speedSnap)
    {
        speedStage1 = speedFactor;
        speedStage2 = speedFactor;
        speedSnap = false;
    }
    if (wowSnap)
    {
        wowDepthControl.current = wowDepthControl.target;
        wowSnap = false;
    }

    const int m = std::clamp(mode, 0, 11);
    const int mask = kModeHeads[m];
    const double countGain = dbToGain(headCountDb[activeHeads(mask)]);
    double targets[3];
    bool changed = false;
    for (int k = 0; k < 3; ++k)
    {
        // Compared with the ramp's target, since comparing with its moving value would restart the
        // ramp at every block.
        targets[k] = (mask >> k) & 1 ? countGain * dbToGain(headTrimDb[k]) : 0.0;
        changed = changed || targets[k] != headGain[k].target;
    }
    // One changed head restarts all three ramps, so they arrive on the same sample.
    if (changed)
        for (int k = 0; k < 3; ++k)
            startRamp(headGain[k], targets[k], gainRampLength);

    const double reverbTarget = m > 3 ? 1.0 : 0.0;
    if (reverbTarget != reverbOn.target)
        startRamp(reverbOn, reverbTarget, gainRampLength);
    const double maskTarget = dbToGain(maskGainDb[mask]);
    if (maskTarget != maskGain.target)
        startRamp(maskGain, maskTarget, gainRampLength);
    const double toneTarget = dbToGain(feedbackToneDb[mask]);
    if (toneTarget != feedbackToneGain.target)
        startRamp(feedbackToneGain, toneTarget, gainRampLength);

    echoMakeupGain = dbToGain(echoMakeupDb);
    dryTrimGain = dbToGain(dryTrimDb);
    syncOscillators();
}

// Finds the pair of recorded samples whose tape stamps enclose readPos and interpolates between
// them with a cubic through four points. The search resumes at the head's last index and never
// steps back.
double RidoZeze::readHead(int k, double readPos)
{
    const std::int64_t w = writeCount;
    std::int64_t i = readIndex[k];
    while (i < w && tapeStamp[static_cast<std::size_t>((i + 1) & ringMask)] <= readPos)
        ++i;
    // Beyond the ring's history the oldest sample that still has three neighbours plays.
    if (w - i > ringSize - 8)
        i = w - (ringSize - 8);
    // Stored before the early return, so a silent head keeps up with the tape and has no backlog
    // to walk through when it fades in.
    readIndex[k] = i;
    if (headGain[k].current == 0.0)
        return 0.0;

    const double p0 = tapeStamp[static_cast<std::size_t>(i & ringMask)];
    const double p1 = tapeStamp[static_cast<std::size_t>((i + 1) & ringMask)];
    // Two equal stamps would divide by zero; the earlier sample then plays as it is.
    const double f = p1 > p0 ? std::clamp((readPos - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
    const double xm = tape[static_cast<std::size_t>((i - 1) & ringMask)];
    const double x0 = tape[static_cast<std::size_t>(i & ringMask)];
    const double x1 = tape[static_cast<std::size_t>((i + 1) & ringMask)];
    const double x2 = tape[static_cast<std::size_t>((i + 2) & ringMask)];
    return x0 + f * (0.5 * (x1 - xm) +
                     f * (xm - 2.5 * x0 + 2.0 * x1 - 0.5 * x2 + f * (1.5 * (x0 - x1) + 0.5 * (x2 - xm))));
}

double RidoZeze::loopFilter(double p)
{
    struct Cut
    {
        Smoothed& weight;
        double& now;
        double target;
        Biquad& filter;
        bool highpass;
    };
    // The entries refer to the members themselves, so the loops below change the engine's state;
    // only the target frequency is a copy.
    Cut cuts[2] = {{lowCutWeight, loopLowCutNow, lowCutHz, loopHighpass, true},
                   {highCutWeight, loopHighCutNow, highCutHz, loopLowpass, false}};
    for (Cut& c : cuts)
    {
        if (c.weight.current == c.weight.target)
            continue;
        glide(c.weight, cutGlideStep);
        if (c.weight.current >= 1.0 || c.weight.current <= 0.0)
        {
            // Landing exactly on the target ends the glide. A filter faded out completely is also
            // cleared, so its old state cannot sound at the next fade-in.
            c.weight.current = c.weight.target;
            if (c.weight.target == 0.0)
                c.filter.clear();
        }
    }
    for (Cut& c : cuts)
    {
        if (c.now == c.target)
            continue;
        // The filter is redesigned on each sample of a cutoff glide. Landing within a millionth of
        // the target, 0.001 Hz at 1 kHz, puts an end to that.
        c.now += paramSmoothCoef * (c.target - c.now);
        if (std::fabs(c.target - c.now) <= 1e-6 * c.target)
            c.now = c.target;
        const double f = std::min(c.now, directLimit * sampleRate);
        c.filter.setCoefficients(c.highpass ? rm::rbjHighpass(f, loopCutQ, sampleRate)
                                            : rm::rbjLowpass(f, loopCutQ, sampleRate));
    }
    double s = p;
    // Blends dry and filtered signal by the weight: at 0.25 a quarter is filtered, at 1 all of it.
    if (lowCutWeight.current > 0.0)
        s += (loopHighpass.process(s) - s) * lowCutWeight.current;
    if (highCutWeight.current > 0.0)
        s += (loopLowpass.process(s) - s) * highCutWeight.current;
    return s;
}

void RidoZeze::processSample(const double* x, double* y)
{
    // Smoothers and ramps.
    for (int k = 0; k < kNumSmoothed; ++k)
        if (k != kPower)
            smooth(smoothedParam[k], paramSmoothCoef);
    glide(smoothedParam[kPower], powerRampStep);
    smoothAndSnap(wowDepthControl, wowDepthCoef, 1e-9);
    smoothAndSnap(mix, mixCoef, 1e-9);
    smoothAndSnap(duckAmount, paramSmoothCoef, 1e-9);
    if (treble.current != treble.target)
    {
        smoothAndSnap(treble, paramSmoothCoef, 1e-6);
        setTrebleShelf();
    }
    for (Ramp& g : headGain)
        stepRamp(g);
    // stepRamp is true on the arrival sample alone, so the spring is reset once, when the fade-out
    // is complete, and no old tail returns later.
    if (stepRamp(reverbOn) && reverbOn.target == 0.0)
        spring.reset();
    stepRamp(maskGain);
    stepRamp(feedbackToneGain);
    if (ageRampCount > 0)
    {
        if (--ageRampCount > 0)
            for (int k = 0; k < 3; ++k)
                ageWeight[k] += ageIncrement[k];
        else
            for (int k = 0; k < 3; ++k)
                ageWeight[k] = k == age ? 1.0 : 0.0;
    }

    // Inputs and the ducker.
    double sum = 0.0;
    for (int c = 0; c < numInputs; ++c)
        sum += x[c];
    const double duck = duckGain(x);

    // Transport.
    for (int k = 0; k < 3; ++k)
        headPosNow[k] += headGlideCoef * (headPos[k] - headPosNow[k]);
    moveSpeed();
    // The low-pass follows the tape speed, but only after a drift of more than 0.2 % from the
    // speed it was designed for, which spares a redesign per sample.
    if (std::fabs(speedNow - designSpeed) > 0.002 * designSpeed)
        setLoopLowpass();

    // Halving is exact, so this is the division by the number of inputs.
    const double inMono = sum * smoothedParam[kInputGain].current * (numInputs == 2 ? 0.5 : 1.0);
    advanceTape();

    // Record: conditioned input, feedback and hum.
    inputHighpassState += inputHighpassCoef * (inMono - inputHighpassState);
    double u = inMono - inputHighpassState;
    if (matchActive)
    {
        const double in = u;
        u = inputLowpassFir[0] * u + inputLowpassFir[1] * inputLowpassPrev;
        inputLowpassPrev = in;
    }
    inputLowpassState += inputLowpassCoef * (u - inputLowpassState);
    const double recordInput = inputLowpassState;

    double hum = 0.0;
    if (humOn)
    {
        humPhase += humIncrement;
        if (humPhase > kTwoPi)
            humPhase -= kTwoPi;
        rotate(humOsc, humStep[0], humStep[1]);
        // Odd harmonics by sin((m + 2) x) = 2 cos(2x) sin(m x) - sin((m - 2) x).
        const double c = 2.0 * (humOsc[0] * humOsc[0] - humOsc[1] * humOsc[1]);
        double prev = humOsc[1];
        // The first step takes m = 1: sin(-x) is -sin(x), so subtracting it adds the fundamental.
        // The loop goes on from the 5th to the 13th harmonic.
        double cur = prev + c * prev;
        hum = humAmp[0] * prev + humAmp[1] * cur;
        for (int j = 2; j < 7; ++j)
        {
            const double next = c * cur - prev;
            prev = cur;
            cur = next;
            hum += humAmp[j] * cur;
        }
    }

    // This is the previous sample's playback. With the tone gain at 1 it passes unchanged; at 0.5
    // half of the part that feedbackTone removes is taken out.
    const double fed = loopSignal;
    const double low = feedbackTone.process(fed);
    const double feedback = (fed + (feedbackToneGain.current - 1.0) * (fed - low)) *
                            smoothedParam[kFeedbackGain].current * maskGain.current;
    const double record = hum + feedback + smoothedParam[kEchoIn].current * recordInput;
    // Written before the heads read, because readHead may search up to and including the sample at
    // writeCount.
    tape[static_cast<std::size_t>(writeIndex)] = static_cast<float>(record);
    tapeStamp[static_cast<std::size_t>(writeIndex)] = tapePosition;

    // Playback.
    double headSum = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        const bool playing = headGain[k].current != 0.0;
        double spliceGain = 1.0;
        const double readPos = spliceRead(k, tapePosition - headPosNow[k], playing, spliceGain);
        headSum += headGain[k].current * spliceGain * readHead(k, readPos);
    }
    // The index wraps while the count runs on. readHead masks the running count to find a slot, so
    // both must advance together.
    writeIndex = (writeIndex + 1) & ringMask;
    ++writeCount;

    const double p = colourPlayback(headSum);
    // The unfiltered playback goes round when both cuts are off. Testing current and target
    // weights keeps the filter running through fades in both directions.
    loopSignal = p;
    if (lowCutWeight.current > 0.0 || lowCutWeight.target > 0.0 || highCutWeight.current > 0.0 ||
        highCutWeight.target > 0.0)
        loopSignal = loopFilter(p);

    // The heard echo takes the playback before the loop cuts.
    const double e = tone.process(p);
    const double echo = trebleShelf.b0 * e + trebleShelf.s;
    trebleShelf.s = trebleShelf.b1 * e - trebleShelf.a1 * echo;

    double reverb = 0.0;
    // The spring is fed with the input, not the echo, and keeps running while its gain fades out.
    if (reverbOn.current > 0.0 || reverbOn.target > 0.0)
        reverb = spring.process(inMono) * smoothedParam[kReverbGain].current * reverbOn.current;

    outputStage(echo, reverb, duck, x, y);
}

} // namespace te1
