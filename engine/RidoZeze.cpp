#include "RidoZeze.h"
#include "CpuFeatures.h"
#include "HeadPlacement.h"
#include "Laws.h"
#include "Modes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace te1
{
namespace
{
double unit(double v)
{
    return std::clamp(v / 10.0, 0.0, 1.0);
}

// Samples this loud are a host fault or damage, never music.
double guard(double x)
{
    return std::fabs(x) < 10000.0 ? x : 0.0;
}

// guard() for lanes of floats before they widen, which is exact, as 10000 is a float.
void guard(Floats4& x)
{
    typedef int Ints4 __attribute__((vector_size(4 * sizeof(int))));
    const Ints4 inRange = (x < 10000.0f) & (x > -10000.0f);
    Ints4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= inRange;
    std::memcpy(&x, &bits, sizeof x);
}
} // namespace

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

    playback.setAntialias(s.antialias);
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
    fused = runsFused();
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
    // The reverb ramp starts only at a block's start: the spring runs for the chunk's first reverbRun
    // samples and stops there, resetting if a ramp down arrives.
    c.reverbRun = reverbOn.current > 0.0 || reverbOn.target > 0.0 ? count : 0;
    c.reverbReset = false;
    // The input's mono sum goes with the glides' values, in the same pass. Halving is exact, so this is the
    // division by the number of inputs; the sum starts from +0 as a silent input's always did.
    const bool both = numInputs == 2;
    const auto mono = [&](int n, double gain)
    { return both ? (0.0 + c.x[n][0] + c.x[n][1]) * gain * 0.5 : (0.0 + c.x[n][0]) * gain; };
    if (inputGain.settled() && echoIn.settled() && reverbGain.settled() && !reverbOn.running())
    {
        // Targets change only between blocks: what rests at the chunk's start rests through it.
        const double in = inputGain.current;
        const double echo = echoIn.current;
        const double reverb = reverbGain.current * reverbOn.current;
        for (int n = 0; n < count; ++n)
        {
            c.inputGain[n] = in;
            c.echoIn[n] = echo;
            c.reverbLevel[n] = reverb;
            c.inMono[n] = mono(n, in);
        }
    }
    else
    {
        for (int n = 0; n < count; ++n)
        {
            inputGain.follow(paramSmoothCoef);
            echoIn.follow(paramSmoothCoef);
            reverbGain.follow(paramSmoothCoef);
            if (reverbOn.step() && reverbOn.target == 0.0)
            {
                c.reverbReset = true;
                c.reverbRun = std::min(c.reverbRun, n);
            }
            c.reverbLevel[n] = reverbGain.current * reverbOn.current;
            c.inputGain[n] = inputGain.current;
            c.echoIn[n] = echoIn.current;
            c.inMono[n] = mono(n, inputGain.current);
        }
    }
    tape.run(c.motion, count);
    tapeLoop.play(tape, c.motion, c.headSum, count);

    playback.process(c.headSum, c.motion, c.playback, count);

    const int reverbRun = c.reverbRun;
    if (reverbRun > 0)
        spring.process(c.inMono, c.reverb, reverbRun);
    if (c.reverbReset)
        spring.reset();
    std::fill(c.reverb + reverbRun, c.reverb + count, 0.0);

    const LoopFeedback::Rest feedbackRest = loopFeedback.rest();
    if (feedbackRest != LoopFeedback::Rest::none && echoTone.rests() && output.rests())
    {
        const bool cuts = feedbackRest == LoopFeedback::Rest::withCuts;
        switch ((cuts ? 4 : 0) | (output.allpass() ? 2 : 0) | (output.ducking() ? 1 : 0))
        {
        case 0:
            runSettled<false, false, false>(c, count);
            break;
        case 1:
            runSettled<false, false, true>(c, count);
            break;
        case 2:
            runSettled<false, true, false>(c, count);
            break;
        case 3:
            runSettled<false, true, true>(c, count);
            break;
        case 4:
            runSettled<true, false, false>(c, count);
            break;
        case 5:
            runSettled<true, false, true>(c, count);
            break;
        case 6:
            runSettled<true, true, false>(c, count);
            break;
        default:
            runSettled<true, true, true>(c, count);
            break;
        }
    }
    else
    {
        for (int n = 0; n < reverbRun; ++n)
            c.reverb[n] *= c.reverbLevel[n];
        input.condition(c.inMono, c.recordInput, count);
        input.hum(c.hum, count);
        loopFeedback.run(c.playback, c.fed, count);
        // The heard echo takes the playback before the loop cuts.
        echoTone.process(c.playback, c.echo, count);
        output.process(c.echo, c.reverb, c.inputGain, c.x, c.y, count);
        for (int n = 0; n < count; ++n)
        {
            double x;
            toRecord(c.hum[n], c.fed[n], c.echoIn[n], c.recordInput[n], x);
            tapeLoop.record(x, c.motion[n].position);
        }
    }
}

template <bool Cuts, bool Allpass, bool Ducks> inline void RidoZeze::runSettled(Chunk& c, int count)
{
    // Each stage's recursion waits on its own filter: in one loop they overlap.
    double duck[kChunk];
    output.ducks(c.x, duck, count);
    RecordInput::Running in = input.running();
    LoopFeedback::Settled<Cuts> feedback = loopFeedback.settled<Cuts>();
    EchoTone::Resting tone = echoTone.resting();
    OutputStage::Settled<Allpass> mix = output.settled<Allpass>();
    // The feedback's tone, the echo's bass and the output's two dry low-passes stand at the same place in
    // their stages: one vector runs all four.
    SectionLanes sections;
    sections.load(0, tone.bassSection());
    sections.load(1, feedback.toneSection());
    mix.loadLowpass(sections, 2);
    for (int n = 0; n < count; ++n)
    {
        c.recordInput[n] = in.condition(c.inMono[n]);
        in.turnHum(c.humCos[n], c.humSin[n]);
        const Doubles2 dry = mix.lowpassInput(c.inputGain[n], c.x[n]);
        // The heard echo takes the playback before the loop cuts.
        c.loopBack[n] = feedback.toneInput();
        Doubles4 y;
        sections.process(Doubles4{c.playback[n], c.loopBack[n], dry[0], dry[1]}, y);
        c.echo[n] = tone.afterBass(y[0]);
        c.fed[n] = y[1];
        feedback.pass(c.playback[n]);
        mix.lowpassed(Doubles2{y[2], y[3]}, c.y[n]);
    }
    // What waits on no recursion takes whole runs, in vector lanes: the hum and the loop's feed go to the
    // record head without passing through the chunk.
    mix.template mixLowpassed<Ducks>(c.echo, c.reverb, c.reverbLevel, duck, c.y, count);
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        Doubles4 hum;
        input.humFour(c.humCos + n, c.humSin + n, hum);
        Doubles4 signal;
        Doubles4 toned;
        Doubles4 echoSwitch;
        Doubles4 conditioned;
        std::memcpy(&signal, c.loopBack + n, sizeof signal);
        std::memcpy(&toned, c.fed + n, sizeof toned);
        std::memcpy(&echoSwitch, c.echoIn + n, sizeof echoSwitch);
        std::memcpy(&conditioned, c.recordInput + n, sizeof conditioned);
        Doubles4 fed;
        feedback.feed(signal, toned, fed);
        Doubles4 x;
        toRecord(hum, fed, echoSwitch, conditioned, x);
        for (int k = 0; k < 4; ++k)
            tapeLoop.record(x[k], c.motion[n + k].position);
    }
    for (; n < count; ++n)
    {
        double fed;
        feedback.feed(c.loopBack[n], c.fed[n], fed);
        double x;
        toRecord(input.humOne(c.humCos[n], c.humSin[n]), fed, c.echoIn[n], c.recordInput[n], x);
        tapeLoop.record(x, c.motion[n].position);
    }
    sections.keep(0, tone.bassSection());
    sections.keep(1, feedback.toneSection());
    mix.keepLowpass(sections, 2);
    input.keep(in);
    loopFeedback.keep(feedback);
    echoTone.keep(tone);
    output.keep(mix, c.x, c.y, count);
}

// Only where the chunk's whole work is inlined into the clone: a stage whose settled step is built for
// AVX2 with FMA and whose gliding path is not would round the two apart.
#if defined(KORVANE_ENGINE_DISPATCH) && defined(KORVANE_CHUNK_CLONE)
__attribute__((flatten, target("avx2,fma")))
#endif
void RidoZeze::runChunkFused(Chunk& c, int count)
{
    runChunk(c, count);
}

template <typename T>
inline __attribute__((always_inline)) void RidoZeze::run(const T* const* inputs, T* const* outputs,
                                                         int numSamples)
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
        // Floats go four frames at a time, interleaved before they widen and narrowed before they part.
        constexpr bool inFours = std::is_same_v<T, float>;
        int n = 0;
        if constexpr (inFours)
        {
            for (; n + 4 <= count; n += 4)
            {
                Floats4 a;
                Floats4 b;
                std::memcpy(&a, in0 + at + n, sizeof a);
                std::memcpy(&b, in1 + at + n, sizeof b);
                guard(a);
                guard(b);
                const Doubles4 first =
                    __builtin_convertvector(__builtin_shufflevector(a, b, 0, 4, 1, 5), Doubles4);
                const Doubles4 second =
                    __builtin_convertvector(__builtin_shufflevector(a, b, 2, 6, 3, 7), Doubles4);
                std::memcpy(chunk.x[n], &first, sizeof first);
                std::memcpy(chunk.x[n + 2], &second, sizeof second);
            }
        }
        for (; n < count; ++n)
        {
            // Widening is exact; the test on the double compiles to vector lanes.
            chunk.x[n][0] = guard(static_cast<double>(in0[at + n]));
            chunk.x[n][1] = guard(static_cast<double>(in1[at + n]));
        }
        if (fused)
            runChunkFused(chunk, count);
        else
            runChunk(chunk, count);
        n = 0;
        if constexpr (inFours)
        {
            for (; n + 4 <= count; n += 4)
            {
                Doubles4 first;
                Doubles4 second;
                std::memcpy(&first, chunk.y[n], sizeof first);
                std::memcpy(&second, chunk.y[n + 2], sizeof second);
                const Floats4 a = __builtin_convertvector(first, Floats4);
                const Floats4 b = __builtin_convertvector(second, Floats4);
                const Floats4 left = __builtin_shufflevector(a, b, 0, 2, 4, 6);
                std::memcpy(out0 + at + n, &left, sizeof left);
                if (numOutputs > 1)
                {
                    const Floats4 right = __builtin_shufflevector(a, b, 1, 3, 5, 7);
                    std::memcpy(out1 + at + n, &right, sizeof right);
                }
            }
        }
        for (int k = n; k < count; ++k)
            out0[at + k] = static_cast<T>(chunk.y[k][0]);
        if (numOutputs > 1)
        {
            for (int k = n; k < count; ++k)
                out1[at + k] = static_cast<T>(chunk.y[k][1]);
        }
    }
}

template <typename T>
#ifdef KORVANE_ENGINE_DISPATCH
__attribute__((target("avx2,fma")))
#endif
void RidoZeze::runFused(const T* const* inputs, T* const* outputs, int numSamples)
{
    run(inputs, outputs, numSamples);
}

void RidoZeze::process(const float* const* inputs, float* const* outputs, int numSamples)
{
    if (fused)
        runFused(inputs, outputs, numSamples);
    else
        run(inputs, outputs, numSamples);
}

void RidoZeze::process(const double* const* inputs, double* const* outputs, int numSamples)
{
    if (fused)
        runFused(inputs, outputs, numSamples);
    else
        run(inputs, outputs, numSamples);
}

} // namespace te1
