#include "EchoRender.h"

#include "engine/Modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// The heads' levels: by the number of heads playing, and each head's trim.
constexpr double headCountDb[4] = {0.0, 0.0, -2.95, -4.7};
constexpr double headTrimDb[3] = {0.0, 1.1, -0.4};

double gainOf(const Echo& e, int k)
{
    return k < 3 ? e.engine.loop().headGain(k) : e.engine.reverbLevel();
}
} // namespace

namespace
{

std::size_t samples(double seconds, double fs = 48000.0)
{
    return static_cast<std::size_t>(std::lround(seconds * fs));
}

std::vector<double> sine(double hz, double amplitude, double seconds, double fs = 48000.0)
{
    std::vector<double> v(samples(seconds, fs));
    for (std::size_t n = 0; n < v.size(); ++n)
        v[n] = amplitude * std::sin(2.0 * 3.14159265358979323846 * hz * n / fs);
    return v;
}

std::vector<double> channel(const std::vector<double>& interleaved, std::size_t ch, std::size_t count)
{
    std::vector<double> v;
    for (std::size_t n = ch; n < interleaved.size(); n += count)
        v.push_back(interleaved[n]);
    return v;
}

double headDelay(int head, int rate)
{
    return te1::baseDelay * te1::headRatio[head] / te1::speedLaw[rate];
}

} // namespace

TEST(EchoPath, EachHeadRepeatsAnImpulseAfterItsDelayAtRate0To10)
{
    // Single-head modes 0, 1, 2 play heads 1, 2, 3. The playback filters move the peak by a few samples,
    // so the peak must sit within 5 samples (0.1 ms) of the head's delay.
    for (int rate : {0, 5, 10})
        for (int head = 0; head < 3; ++head)
        {
            EchoSetup s;
            s.rate = rate;
            s.mode = head;
            auto e = echoEngine(s);
            const double expected = headDelay(head, rate) * s.fs;
            const std::vector<double> y = render(*e, impulse(), samples(0.6));
            const std::size_t at = argPeak(y, static_cast<std::size_t>(0.5 * expected), y.size());
            EXPECT_NEAR(static_cast<double>(at), expected, 5.0) << "rate " << rate << " head " << head + 1;
            EXPECT_GT(std::fabs(y[at]), 1e-3);
        }
}

TEST(EchoPath, ModeChangesRampTheHeadAndReverbGainsOver300Ms)
{
    struct Case
    {
        int from;
        int to;
    };
    const Case cases[] = {{0, 10}, {10, 3}, {4, 11}, {2, 6}};
    for (const Case& c : cases)
    {
        EchoSetup s;
        s.mode = c.from;
        auto e = echoEngine(s);
        double start[4];
        for (int k = 0; k < 4; ++k)
            start[k] = gainOf(*e, k);

        const int mask = te1::kModeHeads[static_cast<std::size_t>(c.to)];
        const int heads = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
        double target[4];
        for (int k = 0; k < 3; ++k)
            target[k] =
                (mask >> k) & 1 ? te1::dbToGain(headCountDb[heads]) * te1::dbToGain(headTrimDb[k]) : 0.0;
        target[3] = c.to > 3 ? 1.0 : 0.0;

        e->settings.mode = c.to;
        const std::vector<double> noise = sine(440.0, 0.2, 0.4);
        const std::size_t half = samples(0.15);
        render(*e, noise, half);
        auto now = [&](int k) { return gainOf(*e, k); };
        // Linear ramps: half way after 0.15 s (to rounding of the summed increments).
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(now(k), 0.5 * (start[k] + target[k]), 1e-9)
                << c.from << " -> " << c.to << " gain " << k;
        render(*e, noise, samples(0.15) - 1);
        for (int k = 0; k < 4; ++k)
        {
            if (start[k] != target[k])
            {
                EXPECT_NE(now(k), target[k]) << c.from << " -> " << c.to << " arrives early, gain " << k;
            }
        }
        render(*e, noise, 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(now(k), target[k]) << c.from << " -> " << c.to << " gain " << k;
    }
}

TEST(EchoPath, SwitchingToReverbOnlyFadesTheEchoOutWithinTheRamp)
{
    EchoSetup s;
    s.mode = 0;
    s.reverb = 0.0;
    auto e = echoEngine(s);
    // Quiet, so that the saturation after the head gains is nearly linear.
    const std::vector<double> tone = sine(1000.0, 0.01, 2.0);
    std::vector<double> before = render(*e, tone, samples(1.0));
    const double steady = peakOf(before, samples(0.5), before.size());
    ASSERT_GT(steady, 1e-3);

    e->settings.mode = 11;
    const std::vector<double> rest(tone.begin() + static_cast<long>(samples(1.0)), tone.end());
    const std::vector<double> after = render(*e, rest, samples(1.0));
    // Linear fade: half at 0.15 s (2 %: the peak is taken over 2 ms of the fade); after the ramp and
    // 50 ms of filter ringing, silence.
    EXPECT_NEAR(peakOf(after, samples(0.149), samples(0.151)) / steady, 0.5, 0.01);
    EXPECT_LT(peakOf(after, samples(0.35), after.size()), 1e-6 * steady);
}

TEST(EchoPath, ReverbOnlyModeRecordsButNeitherPlaysNorCirculates)
{
    // With every head at 0 the echo level cannot matter: the output is the reverb alone.
    std::vector<double> outputs[2];
    for (int i = 0; i < 2; ++i)
    {
        EchoSetup s;
        s.mode = 11;
        s.feedback = 2.0;
        s.echo = i == 0 ? 1.0 : 0.0;
        auto e = echoEngine(s);
        outputs[i] = render(*e, sine(500.0, 0.3, 0.5), samples(1.5));
        EXPECT_EQ(e->engine.feedback().loopSignal(), 0.0);
        EXPECT_GT(e->engine.loop().peak(), 0.1f) << "the tape still records";
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_GT(peakOf(outputs[0], samples(0.6), outputs[0].size()), 1e-3) << "the reverb still sounds";
}

TEST(EchoPath, WithEchoInOffTheLoopRepeatsOnlyWhatIsOnTheTape)
{
    // An impulse is recorded, then echo-in goes off; a later burst must leave no trace in the repeats,
    // which keep coming at multiples of the head delay. 1e-12: echo-in glides towards 0 without reaching
    // it exactly, e^-40 after 0.8 s.
    std::vector<double> wet[2];
    for (int i = 0; i < 2; ++i)
    {
        EchoSetup s;
        s.mode = 0;
        s.feedback = 0.9;
        auto e = echoEngine(s);
        render(*e, impulse(), 512);
        e->settings.echoIn = false;
        render(*e, {}, samples(0.8));
        wet[i] = render(*e, i == 0 ? std::vector<double>{} : sine(700.0, 0.5, 0.3), samples(1.0));
    }
    for (std::size_t n = 0; n < wet[0].size(); ++n)
        ASSERT_NEAR(wet[0][n], wet[1][n], 1e-12) << n;
    // The repeats go on: something circulates a full second later.
    EXPECT_GT(peakOf(wet[0], samples(0.8), wet[0].size()), 1e-3);
}

TEST(EchoPath, LoopCutsLeaveTheFirstEchoAndFilterTheSecond)
{
    EchoSetup s;
    s.mode = 0;
    s.feedback = 1.0;
    const std::size_t delay = static_cast<std::size_t>(headDelay(0, 5) * s.fs);
    auto plain = echoEngine(s);
    s.lowCutHz = 1500.0;
    s.highCutHz = 2500.0;
    auto cut = echoEngine(s);

    const std::vector<double> click = impulse();
    const std::vector<double> a = render(*plain, click, 3 * delay);
    const std::vector<double> b = render(*cut, click, 3 * delay);
    // Everything before the second repeat comes straight from the tape: bit for bit the same.
    for (std::size_t n = 0; n < 2 * delay - 10; ++n)
        ASSERT_EQ(a[n], b[n]) << n;
    EXPECT_GT(peakOf(a, delay - 10, delay + 100), 0.05);
    // A band of 1.5 to 2.5 kHz keeps far less of a click than the open loop (about 28 %).
    EXPECT_LT(energyOf(b, 2 * delay - 10, 3 * delay - 10), 0.5 * energyOf(a, 2 * delay - 10, 3 * delay - 10));
}

TEST(EchoPath, RunawayFeedbackSettlesIntoABoundedOscillation)
{
    // Above 0 dB of loop gain the repeats grow until the saturation holds them.
    EchoSetup s;
    s.mode = 10;
    s.feedback = te1::dialLaw(te1::feedbackLawDb, 10.0);
    s.reverb = 0.0;
    auto e = echoEngine(s);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> dist(-0.3, 0.3);
    std::vector<double> burst(samples(0.05));
    for (double& v : burst)
        v = dist(rng);
    const std::vector<double> y = render(*e, burst, samples(20.0));
    const double late = peakOf(y, samples(17.0), y.size());
    EXPECT_LT(peakOf(y, 0, y.size()), 1.0);
    EXPECT_GT(late, 0.02) << "still oscillating after 20 s";
    EXPECT_NEAR(late, peakOf(y, samples(14.0), samples(17.0)), 0.5 * late) << "steady, not growing";
}

TEST(EchoPath, DuckingLowersTheWetSignalBy24And8DbAtMinus10And30Dbfs)
{
    struct Case
    {
        double inputDb;
        double reductionDb;
    };
    // 0.8 dB per dB above -40 dBFS, never more than 24 dB: at -10 dBFS the two meet, at 0 dBFS the limit
    // holds; half a dB either side of -40 dBFS tells where it starts.
    const Case cases[] = {{0.0, 24.0}, {-10.0, 24.0}, {-30.0, 8.0}, {-39.5, 0.4}, {-40.5, 0.0}, {-50.0, 0.0}};
    for (const Case& c : cases)
    {
        // A square wave keeps |x| constant, so the envelope settles exactly on the input peak.
        const double a = std::pow(10.0, c.inputDb / 20.0);
        std::vector<double> square(samples(1.0));
        for (std::size_t n = 0; n < square.size(); ++n)
            square[n] = (n / 24) % 2 ? a : -a;
        std::vector<double> y[2];
        for (int i = 0; i < 2; ++i)
        {
            EchoSetup s;
            s.mode = 4;
            s.wetOnly = true;
            s.duck = i;
            auto e = echoEngine(s);
            y[i] = render(*e, square, square.size());
        }
        // Checked where the wet signal is well above rounding; 0.01 dB.
        for (std::size_t n = samples(0.5); n < y[0].size(); ++n)
        {
            if (std::fabs(y[0][n]) > 1e-4)
            {
                ASSERT_NEAR(20.0 * std::log10(y[1][n] / y[0][n]), -c.reductionDb, 0.01)
                    << c.inputDb << " dBFS";
            }
        }
    }
}

TEST(EchoPath, MixWetOnlyAndPansShareOutTheSignals)
{
    // Mode 4 gives both an echo and a reverb; a short burst gives dry, echo and reverb in one render.
    const std::vector<double> burst = sine(300.0, 0.3, 0.05);
    auto run = [&](EchoSetup s)
    {
        auto e = echoEngine(s);
        return render(*e, burst, samples(0.6));
    };
    EchoSetup s;
    s.mode = 4;
    s.mix = 0.0;
    const std::vector<double> dry = run(s);
    s.mix = 1.0;
    const std::vector<double> wet = run(s);
    s.mix = 0.5;
    const std::vector<double> half = run(s);
    s.wetOnly = true;
    const std::vector<double> halfWetOnly = run(s);
    EXPECT_GT(peakOf(dry, 0, samples(0.05)), 0.1);
    EXPECT_LT(peakOf(dry, samples(0.1), dry.size()), 1e-3) << "mix 0: the dry signal alone";
    // At 50 % both sides are at full level: the sum of the two extremes (to rounding).
    for (std::size_t n = 0; n < half.size(); ++n)
        ASSERT_NEAR(half[n], dry[n] + wet[n], 1e-12) << n;
    EXPECT_EQ(halfWetOnly, wet);

    // Stereo: echo hard left and reverb hard right each carry twice the mono signal on their side.
    s = EchoSetup{};
    s.mode = 0;
    const std::vector<double> monoEcho = run(s);
    s.mode = 11;
    const std::vector<double> monoReverb = run(s);
    s.outs = 2;
    s.mode = 0;
    s.echoPan = 0.0;
    const std::vector<double> echoLeft = run(s);
    s.mode = 11;
    s.reverbPan = 1.0;
    const std::vector<double> reverbRight = run(s);
    for (std::size_t n = 0; n < monoEcho.size(); ++n)
    {
        ASSERT_EQ(echoLeft[2 * n], 2.0 * monoEcho[n]) << n;
        ASSERT_EQ(echoLeft[2 * n + 1], 0.0) << n;
        ASSERT_EQ(reverbRight[2 * n], 0.0) << n;
        ASSERT_EQ(reverbRight[2 * n + 1], 2.0 * monoReverb[n]) << n;
    }

    // Mono output ignores the pans.
    s.outs = 1;
    s.mode = 4;
    s.echoPan = 0.1;
    s.reverbPan = 0.9;
    EXPECT_EQ(run(s), wet);
}

TEST(EchoPath, StereoInputFeedsTheEchoItsAverageAndEachDryPathItsOwnChannel)
{
    EchoSetup s;
    s.mode = 0;
    s.mix = 0.5;
    s.outs = 2;
    auto mono = echoEngine(s);
    // Quiet enough that the saturation is nearly linear.
    const std::vector<double> tone = sine(400.0, 0.02, 0.3);
    const std::vector<double> monoOut = render(*mono, tone, samples(0.5));

    // Left carries the tone, right the same tone at half level and inverted: the average is a quarter.
    s.ins = 2;
    auto stereo = echoEngine(s);
    std::vector<double> in;
    for (double v : tone)
    {
        in.push_back(v);
        in.push_back(-0.5 * v);
    }
    const std::vector<double> out = render(*stereo, in, samples(0.5));
    const std::size_t delay = static_cast<std::size_t>(headDelay(0, 5) * s.fs);
    const std::vector<double> left = channel(out, 0, 2);
    const std::vector<double> monoLeft = channel(monoOut, 0, 2);
    // After the input ends only the echo remains: a quarter of the mono echo, to 2 % (the saturation
    // bends the louder mono echo by about 1 %).
    // 20 ms after the input the dry path has died away.
    const double ratio = peakOf(left, samples(0.32), samples(0.3) + delay) /
                         peakOf(monoLeft, samples(0.32), samples(0.3) + delay);
    EXPECT_NEAR(ratio, 0.25, 0.25 * 0.02);
    // Before the first echo each output is its own input's dry path: the right one inverted at half level.
    const std::vector<double> right = channel(out, 1, 2);
    for (std::size_t n = 0; n < delay - 10; ++n)
        ASSERT_NEAR(right[n], -0.5 * left[n], 1e-12) << n;
}

TEST(EchoPath, LoopCutsFadeOverTwentyMillisecondsAndGlideToNewCorners)
{
    EchoSetup s;
    s.mode = 0;
    s.feedback = 0.8;
    s.lowCutHz = 300.0;
    auto e = echoEngine(s);
    const std::vector<double> tone = sine(200.0, 0.2, 1.0);
    render(*e, tone, samples(0.5));
    const te1::LoopFeedback& loop = e->engine.feedback();
    ASSERT_NE(loop.lowCut().s1, 0.0);

    // Off: a straight fade over 0.02 s, then the filter's state is cleared.
    e->settings.lowCut = 20.0;
    const std::vector<double> rest(tone.begin() + static_cast<long>(samples(0.5)), tone.end());
    render(*e, rest, samples(0.01));
    EXPECT_NEAR(loop.lowCutWeight(), 0.5, 1e-9);
    EXPECT_NE(loop.lowCut().s1, 0.0);
    render(*e, rest, samples(0.01));
    EXPECT_EQ(loop.lowCutWeight(), 0.0);
    EXPECT_EQ(loop.lowCut().s1, 0.0);
    EXPECT_EQ(loop.lowCut().s2, 0.0);

    // On again at a new corner: the weight fades in while the corner glides from where it was.
    e->settings.lowCut = 600.0;
    render(*e, rest, 1);
    EXPECT_GT(loop.lowCutCorner(), 300.0);
    EXPECT_LT(loop.lowCutCorner(), 301.0);
    render(*e, rest, samples(0.3));
    EXPECT_EQ(loop.lowCutWeight(), 1.0);
    EXPECT_EQ(loop.lowCutCorner(), 600.0);
}

TEST(EchoPath, AgeChangeCrossfadesTheChainsOver300Ms)
{
    EchoSetup s;
    s.age = 0;
    auto e = echoEngine(s);
    e->settings.age = 2;
    const te1::PlaybackColour& colour = e->engine.colour();
    render(*e, {}, samples(0.15));
    EXPECT_NEAR(colour.ageWeight(0), 0.5, 1e-9);
    EXPECT_NEAR(colour.ageWeight(2), 0.5, 1e-9);
    EXPECT_EQ(colour.ageWeight(1), 0.0);
    render(*e, {}, samples(0.15));
    EXPECT_EQ(colour.ageWeight(0), 0.0);
    EXPECT_EQ(colour.ageWeight(2), 1.0);
    EXPECT_FALSE(colour.crossfading());
}

TEST(EchoPath, TheDryPathShelvesTheLowestBass)
{
    // The dry shelf takes about 5.2 dB off 20 Hz against 1 kHz; 0.1 dB for reading the level as a peak.
    auto dryLevel = [](double hz)
    {
        EchoSetup s;
        s.mix = 0.0;
        auto e = echoEngine(s);
        const std::vector<double> y = render(*e, sine(hz, 0.1, 1.0), samples(1.0));
        return peakOf(y, samples(0.5), y.size());
    };
    EXPECT_NEAR(20.0 * std::log10(dryLevel(20.0) / dryLevel(1000.0)), -5.2, 0.1);
}

TEST(EchoPath, AReverbSwitchedOffAndOnAgainStartsFromAnEmptyTank)
{
    EchoSetup s;
    s.mode = 4;
    // Echo level 0: only the reverb reaches the output (the tape's hum would otherwise play through head 1).
    s.echo = 0.0;
    auto e = echoEngine(s);
    render(*e, sine(300.0, 0.3, 0.5), samples(0.5));
    ASSERT_FALSE(e->engine.reverb().silent());
    e->settings.mode = 0;
    render(*e, {}, samples(0.31));
    EXPECT_TRUE(e->engine.reverb().silent());
    // Back on without input: only the tank's 1e-20 offset could sound, where a kept tank would still
    // ring at about -6 dB of its level 0.3 s ago.
    e->settings.mode = 4;
    const std::vector<double> y = render(*e, {}, samples(0.3));
    EXPECT_LT(peakOf(y, 0, y.size()), 1e-15);
}

TEST(EchoPath, SwitchedOffTheOutputsFadeOver50MsToTheUntouchedInputs)
{
    // Stereo in and out, a busy mode: after the 50 ms ramp each output is its own input, sample for
    // sample; halfway the input is still mixed with the effect.
    EchoSetup s;
    s.ins = 2;
    s.outs = 2;
    s.mode = 10;
    s.feedback = 0.8;
    s.duck = 0.3;
    auto e = echoEngine(s);
    std::vector<double> in(2 * samples(1.0));
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = 0.3 * std::sin(0.01 * static_cast<double>(n)) * (n % 2 == 0 ? 1.0 : -0.7);
    render(*e, in, samples(0.5));
    e->settings.active = false;
    const std::vector<double> y = render(*e, in, samples(1.0));
    const std::size_t rampEnd = samples(0.05);
    double duringRamp = 0.0;
    for (std::size_t n = 2 * (rampEnd / 2); n < 2 * rampEnd; ++n)
        duringRamp = std::max(duringRamp, std::fabs(y[n] - in[n]));
    EXPECT_GT(duringRamp, 1e-3);
    for (std::size_t n = 2 * rampEnd; n < y.size(); ++n)
        ASSERT_EQ(y[n], in[n]) << n;
    EXPECT_TRUE(e->engine.resting());
}
