#include "RidoZeze.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace te1
{
namespace
{

double smoothingCoef(double time, double fs)
{
    return 1.0 - std::exp(-1.0 / (fs * time));
}

// Position of a 0..1 control on a six-point table that is symmetric about the middle.
struct TablePoint
{
    int i;
    double t;
};

TablePoint tablePoint(double c)
{
    double x = std::abs(2.0 * c - 1.0) * 5.0;
    // The push keeps c in 0..1; this keeps the table index valid regardless (a NaN reads as the middle).
    x = std::isnan(x) ? 0.0 : std::min(x, 5.0);
    const int i = std::min(static_cast<int>(x), 4);
    return {i, x - i};
}

double lerpDb(const double (&table)[6], TablePoint p)
{
    return table[p.i] + p.t * (table[p.i + 1] - table[p.i]);
}

double lerpGeometric(const double (&table)[6], TablePoint p)
{
    return table[p.i] * std::pow(table[p.i + 1] / table[p.i], p.t);
}

int bitCount(int mask)
{
    return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
}

// Shelf with unity DC gain, zero at fz and pole at fp (both limited to limit * rate).
rm::Coef trebleDesign(double fz, double fp, double limitHz, double rate)
{
    const double pz = std::exp(-kTwoPi * std::min(fz, limitHz) / rate);
    const double pp = std::exp(-kTwoPi * std::min(fp, limitHz) / rate);
    const double b0 = (1.0 - pp) / (1.0 - pz);
    return rm::Coef{b0, -b0 * pz, 0.0, -pp, 0.0};
}
} // namespace

double RidoZeze::dbToGain(double db)
{
    return db <= -150.0 ? 0.0 : std::pow(10.0, db / 20.0);
}

double RidoZeze::dialLaw(const double (&law)[11], double v)
{
    // v / 10 limited then times 10; a NaN also lands on 0.
    const double x = v > 0.0 ? std::min(v / 10.0, 1.0) * 10.0 : 0.0;
    const int i = std::min(static_cast<int>(x), 9);
    const double t = x - i;
    const double a = law[i];
    const double b = law[i + 1];
    if (a > -150.0)
        return dbToGain(a + t * (b - a));
    if (b <= -150.0)
        return 0.0;
    return dbToGain(20.0 * std::log10(std::max(std::pow(10.0, b / 20.0) * t, 1e-10)));
}

double RidoZeze::outputLaw(double v)
{
    const double x = v > 0.0 ? std::min(v / 10.0, 1.0) : 0.0;
    return dbToGain((x - 0.5) * 40.0);
}

void RidoZeze::updateTransport()
{
    if (!syncOn)
    {
        const double a = rateKnob >= 0.0 ? std::min(rateKnob, 1.0) * 10.0 : 0.0;
        const int i = std::min(static_cast<int>(a), 9);
        speedFactor = speedLaw[i] + (speedLaw[i + 1] - speedLaw[i]) * (a - i);
        for (int k = 0; k < 3; ++k)
            headPos[k] = baseDelay * headRatio[k];
        return;
    }
    const double v = noteKnob > 0.0 ? std::min(noteKnob, 1.0) : 0.0;
    const int row = std::clamp(static_cast<int>(std::floor(v * 10.0 + 1e-6)), 0, 10);
    const double beat = 60.0 / bpm;
    double t[3];
    for (int k = 0; k < 3; ++k)
    {
        const double nominal = baseDelay * headRatio[k];
        t[k] = std::clamp(noteTable[row][k] * beat, nominal / speedLaw[10], nominal / speedLaw[0]);
    }
    speedFactor = baseDelay / t[0];
    for (int k = 0; k < 3; ++k)
        headPos[k] = t[k] * speedFactor;
}

void RidoZeze::prepare(double fs, int ins, int outs)
{
    sampleRate = fs;
    numInputs = std::clamp(ins, 1, 2);
    numOutputs = std::clamp(outs, 1, 2);

    tape.assign(ringSize, 0.0f);
    tapeStamp.assign(ringSize, 0.0);

    matchActive = matchEnabled != 0 && fs >= 44000.0 && std::abs(fs - 48000.0) > 0.5;
    matcher.fs = fs;

    paramSmoothCoef = smoothingCoef(paramSmoothTime, fs);
    powerRampStep = 1.0 / std::max(powerRampTime * fs, 1.0);
    wowDepthCoef = smoothingCoef(wowDepthTime, fs);
    mixCoef = smoothingCoef(mixTime, fs);
    duckAttackCoef = smoothingCoef(duckAttackTime, fs);
    duckReleaseCoef = 1.0 - std::exp(-1000.0 / (fs * duckReleaseMs));
    cutGlideStep = 1.0 / (cutGlideTime * fs);

    loopLowCutNow = lowCutHz;
    loopHighCutNow = highCutHz;
    loopHighpass.setCoefficients(rm::rbjHighpass(std::min(lowCutHz, directLimit * fs), loopCutQ, fs));
    loopLowpass.setCoefficients(rm::rbjLowpass(std::min(highCutHz, directLimit * fs), loopCutQ, fs));

    if (saturationA > saturationB)
    {
        const double d = saturationB - saturationA;
        const double p = saturationB * d;
        const double q = 2.0 * d;
        saturationLimit = std::abs(p) < 1e-12 ? -1.0 / q : (-q - std::sqrt(q * q - 4.0 * p)) / (2.0 * p);
    }
    else
        saturationLimit = 1e300;

    gainRampLength = std::max(static_cast<int>(std::round(gainRampTime * fs)), 1);
    for (int k = 0; k < 4; ++k)
        slewCoef[k] = smoothingCoef(slewTimes[k], fs);

    playbackHighpass.setCoefficients(
        rm::rbjHighpass(std::min(playbackHighpassHz, directLimit * fs), playbackHighpassQ, fs));

    feedbackTone.setCoefficients(rm::poleMappedLowpass(feedbackToneHz, feedbackToneQ, fs));
    if (matchActive)
        rm::lowpass48(matcher, feedbackTone, feedbackToneHz, feedbackToneQ);

    inputHighpassCoef = rm::onePoleCoef(inputHighpassHz, fs);
    const rm::OnePole inputLowpass =
        rm::designOnePole(matcher, matchActive, inputLowpassHz, referenceLimit, directLimit);
    inputLowpassCoef = inputLowpass.g;
    inputLowpassFir[0] = inputLowpass.c0;
    inputLowpassFir[1] = inputLowpass.c1;

    dryShelfCoef = rm::onePoleCoef(dryShelfHighHz, fs);
    dryShelfMix = 1.0 - dryShelfLowHz / dryShelfHighHz;

    dryLowpass = rm::matchedLowpass(dryLowpassHz, dryLowpassQ, fs);
    dryAllpass = 1.0;
    if (matchActive)
    {
        const rm::DryFit fit = rm::fitDryLowpass(dryLowpassHz, dryLowpassQ, fs, matcher);
        dryLowpass = fit.coef;
        dryAllpass = fit.allpass;
    }
    dryAllpassOn = dryAllpass < 1.0;

    spring.prepare(fs, matchEnabled);

    humOn = humDb > -200.0;
    humIncrement = kTwoPi * humHz / fs;
    for (int k = 0; k < 7; ++k)
    {
        const double level = humDb + humHarmDb[k];
        humAmp[k] = level > -150.0 ? std::sqrt(2.0) * std::pow(10.0, level / 20.0) : 0.0;
    }

    speedNow = speedLaw[0];
    speedBlendA = speedLaw[0];
    speedBlendB = speedLaw[0];
    speedSnap = true;
    wowSnap = true;
    tapePosition = 0.0;
    writeIndex = 0;
    for (int j = 0; j < ringSize; ++j)
        tapeStamp[static_cast<std::size_t>(j)] = -(ringSize - j) * speedNow / fs;
    capstanPhase = 0.0;
    clock = 0.0;
    updateTransport();
    speedFactor = std::max(speedFactor, 0.001);
    for (int i = 0; i < 3; ++i)
    {
        headPosNow[i] = headPos[i];
        readIndex[i] = (ringSize - 2) - static_cast<std::int64_t>(headPos[i] / speedNow * fs);
        splicePhasePrev[i] = 1e9;
        spliceHitTime[i] = -1e9;
        spliceWrap[i].reset();
    }
    headGlideCoef = smoothingCoef(headGlideTime, fs);
    splicePosition = spliceStart;
    writeCount = ringSize;

    reset();
}

void RidoZeze::reset()
{
    std::fill(tape.begin(), tape.end(), 0.0f);

    inputHighpassState = 0.0;
    inputLowpassPrev = 0.0;
    inputLowpassState = 0.0;
    humPhase = 0.0;
    loopSignal = 0.0;
    playbackHighpass.clear();
    playbackPrev = 0.0;
    playbackOnePoleState = 0.0;
    playbackTwoPole.clear();
    for (AgeChain& chain : ageChain)
    {
        chain.onePoleState = 0.0;
        chain.twoPole.clear();
    }
    agePrev = 0.0;
    loopHighpass.clear();
    loopLowpass.clear();
    tone.clear();
    trebleShelf.s = 0.0;
    feedbackTone.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        dryShelfState[ch] = 0.0;
        dryLowpassS1[ch] = 0.0;
        dryLowpassS2[ch] = 0.0;
        dryAllpassState[ch] = 0.0;
    }

    for (Smoothed& s : smoothedParam)
        s.current = s.target;
    for (Smoothed* s : {&wowDepthControl, &mix, &duckAmount, &lowCutWeight, &highCutWeight, &treble})
        s->current = s->target;
    duckEnvelope = 0.0;

    const int ageNow = std::clamp(age, 0, 2);
    for (int k = 0; k < 3; ++k)
    {
        ageWeight[k] = k == ageNow ? 1.0 : 0.0;
        ageIncrement[k] = 0.0;
    }
    ageRampCount = 0;
    ageInEffect = ageNow;

    const int mask = kModeHeads[std::clamp(mode, 0, 11)];
    const double countGain = dbToGain(headCountDb[bitCount(mask)]);
    for (int i = 0; i < 3; ++i)
    {
        const double g = (mask >> i) & 1 ? countGain * dbToGain(headTrimDb[i]) : 0.0;
        headGain[i] = Ramp{g, g, 0.0, 0};
    }
    const double reverb = mode > 3 ? 1.0 : 0.0;
    reverbOn = Ramp{reverb, reverb, 0.0, 0};
    const double maskLevel = dbToGain(maskGainDb[mask]);
    maskGain = Ramp{maskLevel, maskLevel, 0.0, 0};
    const double toneLevel = dbToGain(feedbackToneDb[mask]);
    feedbackToneGain = Ramp{toneLevel, toneLevel, 0.0, 0};

    spring.reset();
    updateFilters();
}

void RidoZeze::updateFilters()
{
    filtersDirty = false;
    const double fs = sampleRate;

    // Make-up so that 1 kHz reaches the saturation at its head-sum level with the base playback corners.
    {
        const double rate = matchActive ? rm::kDesignRate : fs;
        const rm::Coef highpass =
            matchActive ? rm::rbjHighpass(std::min(playbackHighpassHz, referenceLimit), playbackHighpassQ,
                                          rm::kDesignRate)
                        : rm::Coef{playbackHighpass.b0, playbackHighpass.b1, playbackHighpass.b2,
                                   playbackHighpass.a1, playbackHighpass.a2};
        const double p = std::exp(-kTwoPi * playbackOnePoleHz / rate);
        const rm::Coef onePole{1.0 - p, 0.0, 0.0, -p, 0.0};
        const rm::Coef twoPole = rm::poleMappedLowpass(playbackTwoPoleHz, playbackTwoPoleQ, rate);
        const double g = std::sqrt(rm::magnitudeSquared(highpass, 1000.0, rate) *
                                   rm::magnitudeSquared(onePole, 1000.0, rate) *
                                   rm::magnitudeSquared(twoPole, 1000.0, rate));
        drive = 1.0 / std::max(g, 1e-6);
    }

    for (int k = 0; k < 3; ++k)
    {
        AgeChain& chain = ageChain[k];
        chain.pre0 = 1.0;
        chain.pre1 = 0.0;
        chain.twoPole.b1 = 0.0;
        chain.twoPole.b2 = 0.0;
        if (ageOnePoleHz[k] <= 0.0)
        {
            chain.onePoleCoef = 1.0;
            chain.twoPole.b0 = 1.0;
            chain.twoPole.a1 = 0.0;
            chain.twoPole.a2 = 0.0;
            continue;
        }
        const rm::OnePole onePole =
            rm::designOnePole(matcher, matchActive, ageOnePoleHz[k], toneReferenceLimit, toneDirectLimit);
        chain.onePoleCoef = onePole.g;
        chain.pre0 = onePole.c0;
        chain.pre1 = onePole.c1;
        if (!matchActive || !rm::lowpass48(matcher, chain.twoPole,
                                           std::min(ageTwoPoleHz[k], toneReferenceLimit), ageTwoPoleQ[k]))
            chain.twoPole.setCoefficients(
                rm::poleMappedLowpass(std::min(ageTwoPoleHz[k], toneDirectLimit * fs), ageTwoPoleQ[k], fs));
    }

    const int ageNow = std::clamp(age, 0, 2);
    if (ageNow != ageInEffect)
    {
        for (int k = 0; k < 3; ++k)
            ageIncrement[k] = ((k == ageNow ? 1.0 : 0.0) - ageWeight[k]) / gainRampLength;
        ageRampCount = gainRampLength;
        ageInEffect = ageNow;
    }

    setLoopLowpass();

    {
        const TablePoint p = tablePoint(bass);
        const double gDb = lerpDb(bassDb, p);
        const double w = kTwoPi * lerpGeometric(bassHz, p);
        const double qz = lerpGeometric(bassZeroQ, p);
        const double qp = lerpGeometric(bassPoleQ, p);
        const double wz = std::pow(10.0, gDb / 40.0) * w;
        double n2 = wz * wz;
        double n1 = wz / qz;
        double d2 = w * w;
        double d1 = w / qp;
        if (bass < 0.5)
        {
            std::swap(n2, d2);
            std::swap(n1, d1);
        }
        const double k = 2.0 * fs;
        const double d = d2 + k * k + d1 * k;
        tone.b0 = (n2 + k * k + n1 * k) / d;
        tone.b1 = 2.0 * (n2 - k * k) / d;
        tone.b2 = (n2 + k * k - n1 * k) / d;
        tone.a1 = 2.0 * (d2 - k * k) / d;
        tone.a2 = (d2 + k * k - d1 * k) / d;
    }

    setTrebleShelf();
}

void RidoZeze::setTrebleShelf()
{
    const double c = treble.current;
    const TablePoint p = tablePoint(c);
    const bool boost = c >= 0.5;
    const double f = boost ? lerpGeometric(trebleBoostHz, p) : lerpGeometric(trebleCutHz, p);
    const double g = std::pow(10.0, (boost ? lerpDb(trebleBoostDb, p) : lerpDb(trebleCutDb, p)) / 20.0);
    const double fz = boost ? f : g * f;
    const double fp = boost ? g * f : f;

    rm::Coef shelf = trebleDesign(fz, fp, toneDirectLimit * sampleRate, sampleRate);
    if (matchActive)
    {
        rm::Coef matched;
        if (matcher.match(trebleDesign(fz, fp, toneReferenceLimit, rm::kDesignRate), 1, matched))
            shelf = matched;
    }
    trebleShelf.b0 = shelf.b0;
    trebleShelf.b1 = shelf.b1;
    trebleShelf.a1 = shelf.a1;
}

void RidoZeze::setLoopLowpass()
{
    const double fs = sampleRate;
    designSpeed = speedNow;
    const double r = speedNow / speedLaw[5];
    const double f1 = playbackOnePoleHz * std::pow(r, playbackOnePoleExp);
    const double f2 = playbackTwoPoleHz * std::pow(r, playbackTwoPoleExp);

    const rm::OnePole onePole =
        rm::designOnePole(matcher, matchActive, f1, toneReferenceLimit, toneDirectLimit);
    playbackOnePoleCoef = onePole.g;
    playbackPre[0] = onePole.c0;
    playbackPre[1] = onePole.c1;
    if (!matchActive ||
        !rm::lowpass48(matcher, playbackTwoPole, std::min(f2, toneReferenceLimit), playbackTwoPoleQ))
        playbackTwoPole.setCoefficients(
            rm::poleMappedLowpass(std::min(f2, toneDirectLimit * fs), playbackTwoPoleQ, fs));
}

} // namespace te1
