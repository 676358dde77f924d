#include "RidoZeze.h"
#include "HeadPlacement.h"
#include "Laws.h"
#include "Modes.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{
double unit(double v)
{
    return std::clamp(v / 10.0, 0.0, 1.0);
}

// Samples this loud are a host fault or damage, never music.
double guard(float x)
{
    return std::fabs(x) < 10000.0f ? x : 0.0f;
}

double guard(double x)
{
    return std::fabs(x) < 10000.0 ? x : 0.0;
}
} // namespace

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target)
#define KORVANE_ENGINE_DISPATCH
#endif
#endif

void RidoZeze::set(const EngineSettings& s)
{
    bpm = usableTempo(s.bpm);
    inputGain.target = inputLaw.at(s.input);
    output.setEchoGain(echoLaw.at(s.echo));
    reverbGain.target = reverbLaw.at(s.reverb);
    output.setOutputGain(outputLevel.at(s.output));
    loopFeedback.setGain(feedbackLaw.at(s.feedback));

    filtersDirty = echoTone.setBass(unit(s.bass)) || filtersDirty;
    filtersDirty = echoTone.setTreble(unit(s.treble)) || filtersDirty;

    tape.place(placeHeads(s.rate, s.note, s.sync, bpm));

    mode = clampMode(s.mode);
    const int a = std::clamp(s.age, 0, 2);
    if (a != age)
    {
        age = a;
        filtersDirty = true;
    }
    tape.setAge(age);

    if (s.splice != spliceOn)
    {
        spliceOn = s.splice;
        tape.moveSplice();
    }

    output.setWetOnly(s.wetOnly);
    echoIn.target = s.echoIn ? 1.0 : 0.0;
    output.setEchoPan(std::clamp(s.echoPan / 200.0 + 0.5, 0.0, 1.0));
    output.setReverbPan(std::clamp(s.reverbPan / 200.0 + 0.5, 0.0, 1.0));
    tape.setWowDepth(std::clamp(s.wowDepth / 100.0, 0.0, 2.0));
    output.setMix(std::clamp(s.mix / 100.0, 0.0, 1.0));
    output.setDuck(std::clamp(s.duck / 100.0, 0.0, 1.0));
    output.setDuckRelease(std::clamp(s.duckRelease, 50.0, 1000.0));

    const bool lowCutOn = !(static_cast<float>(s.lowCut) <= kLowCutOffBelow);
    loopFeedback.setLowCut(lowCutOn, std::clamp(s.lowCut, 20.0, 1000.0));
    const bool highCutOn = !(static_cast<float>(s.highCut) >= kHighCutOffAbove);
    loopFeedback.setHighCut(highCutOn, std::clamp(s.highCut, 1000.0, 20000.0));

    output.setPower(s.active);
}

void RidoZeze::prepare(double fs, int ins, int outs)
{
    sampleRate = fs;
    numInputs = std::clamp(ins, 1, 2);
    numOutputs = std::clamp(outs, 1, 2);
    matchActive = matchEnabled && rm::matchesAt(fs);
    matcher.fs = fs;
    paramSmoothCoef = smoothingCoef(kParamSmoothTime, fs);
    rampLength = gainRampLength(fs);
#ifdef KORVANE_ENGINE_DISPATCH
    __builtin_cpu_init();
    fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    // A chunk stays shorter than the tape that passes in a tenth of the shortest head delay.
    chunkLength = std::clamp(static_cast<int>(0.1 * baseDelay / speedLaw[10] * fs), 1, kChunk);

    tape.prepare(fs);
    tapeLoop.prepare(fs, tape);
    input.prepare(fs, matcher, matchActive);
    playback.prepare(fs, matcher, matchActive);
    loopFeedback.prepare(fs, matcher, matchActive);
    echoTone.prepare(fs, matcher, matchActive);
    spring.prepare(fs, matchEnabled);
    output.prepare(fs, numInputs, numOutputs, matcher, matchActive);
    reset();
}

void RidoZeze::reset()
{
    tape.reset();
    tapeLoop.reset(mode);
    input.reset();
    playback.reset(age);
    loopFeedback.reset(mode);
    echoTone.reset();
    output.reset();
    inputGain.snap();
    echoIn.snap();
    reverbGain.snap();
    reverbOn.jump(modeHasReverb(mode) ? 1.0 : 0.0);
    spring.reset();
    sinceResync = oscResync;
    design();
}

void RidoZeze::design()
{
    filtersDirty = false;
    playback.design(age, tape.speed());
    echoTone.design();
}

void RidoZeze::beginBlock()
{
    if (filtersDirty)
        design();
    // The oscillators return to their exact phases at the first block start after each oscResync samples,
    // so that small blocks do not pay for it more often.
    const bool resync = sinceResync >= oscResync;
    if (resync)
        sinceResync = 0;
    tape.beginBlock(resync);
    tapeLoop.setMode(mode);
    const double reverbTarget = modeHasReverb(mode) ? 1.0 : 0.0;
    if (reverbTarget != reverbOn.target)
        reverbOn.start(reverbTarget, rampLength);
    loopFeedback.setMode(mode);
    if (resync)
        input.resync();
}

// The stages' steps are inlined into it, and it into its clone, so that each compiles them for its target.
__attribute__((flatten)) void RidoZeze::runChunk(Chunk& c, int count)
{
    // The tape the heads play was recorded at least their shortest delay earlier, more than a chunk ago:
    // each stage can take the whole chunk in turn, each sample in the order the machine runs it.
    for (int n = 0; n < count; ++n)
    {
        const double* x = c.x[n];
        inputGain.follow(paramSmoothCoef);
        echoIn.follow(paramSmoothCoef);
        reverbGain.follow(paramSmoothCoef);
        c.reverbReset[n] = reverbOn.step() && reverbOn.target == 0.0;
        c.reverbActive[n] = reverbOn.current > 0.0 || reverbOn.target > 0.0;
        c.reverbLevel[n] = reverbGain.current * reverbOn.current;
        c.inputGain[n] = inputGain.current;
        c.echoIn[n] = echoIn.current;
        double sum = 0.0;
        for (int ch = 0; ch < numInputs; ++ch)
            sum += x[ch];
        // Halving is exact, so this is the division by the number of inputs.
        c.inMono[n] = sum * inputGain.current * (numInputs == 2 ? 0.5 : 1.0);
    }
    for (int n = 0; n < count; ++n)
        c.motion[n] = tape.step();
    tapeLoop.play(tape, c.motion, c.headSum, count);

    for (int n = 0; n < count; ++n)
    {
        playback.followSpeed(c.motion[n].speed);
        c.playback[n] = playback.shape(c.headSum[n]);
    }
    for (int n = 0; n < count; ++n)
        c.playback[n] = playback.saturate(c.playback[n]);
    for (int n = 0; n < count; ++n)
    {
        playback.stepAgeRamp();
        c.playback[n] = playback.age(c.playback[n]);
    }

    for (int n = 0; n < count; ++n)
        c.recordInput[n] = input.condition(c.inMono[n]);
    for (int n = 0; n < count; ++n)
        c.hum[n] = input.hum();
    for (int n = 0; n < count; ++n)
    {
        loopFeedback.step();
        const double fed = loopFeedback.feed();
        tapeLoop.record(c.hum[n] + fed + c.echoIn[n] * c.recordInput[n], c.motion[n].position);
        loopFeedback.take(c.playback[n]);
    }

    for (int n = 0; n < count; ++n)
    {
        echoTone.step();
        // The heard echo takes the playback before the loop cuts.
        c.echo[n] = echoTone.process(c.playback[n]);
    }
    // The spring takes each run of samples that it is on for, without a reset inside, in one call.
    for (int n = 0; n < count;)
    {
        if (c.reverbReset[n])
            spring.reset();
        int end = n + 1;
        while (end < count && c.reverbActive[end] == c.reverbActive[n] && !c.reverbReset[end])
            ++end;
        if (c.reverbActive[n])
        {
            spring.process(c.inMono + n, c.reverb + n, end - n);
            for (; n < end; ++n)
                c.reverb[n] *= c.reverbLevel[n];
        }
        for (; n < end; ++n)
            c.reverb[n] = 0.0;
    }
    for (int n = 0; n < count; ++n)
    {
        output.step();
        const double duck = output.duckGain(c.x[n]);
        output.process(c.echo[n], c.reverb[n], duck, c.inputGain[n], c.x[n], c.y[n]);
    }
}

#ifdef KORVANE_ENGINE_DISPATCH
__attribute__((flatten, target("avx2,fma")))
#endif
void RidoZeze::runChunkFused(Chunk& c, int count)
{
    runChunk(c, count);
}

template <typename T> void RidoZeze::run(const T* const* inputs, T* const* outputs, int numSamples)
{
    beginBlock();
    sinceResync += numSamples;
    const T* in0 = inputs[0];
    const T* in1 = inputs[numInputs - 1];
    T* out0 = outputs[0];
    T* out1 = outputs[numOutputs - 1];
    for (int at = 0; at < numSamples; at += chunkLength)
    {
        const int count = std::min(chunkLength, numSamples - at);
        for (int n = 0; n < count; ++n)
        {
            chunk.x[n][0] = guard(in0[at + n]);
            chunk.x[n][1] = guard(in1[at + n]);
        }
        if (fused)
            runChunkFused(chunk, count);
        else
            runChunk(chunk, count);
        for (int n = 0; n < count; ++n)
        {
            out0[at + n] = static_cast<T>(chunk.y[n][0]);
            if (numOutputs > 1)
                out1[at + n] = static_cast<T>(chunk.y[n][1]);
        }
    }
}

void RidoZeze::process(const float* const* inputs, float* const* outputs, int numSamples)
{
    run(inputs, outputs, numSamples);
}

void RidoZeze::process(const double* const* inputs, double* const* outputs, int numSamples)
{
    run(inputs, outputs, numSamples);
}

} // namespace te1
