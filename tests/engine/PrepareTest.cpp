#include "EngineFixture.h"
#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using te1::RidoZeze;
using testing_response::gainDb;

namespace
{
constexpr int N = RidoZeze::ringSize;

// Every coefficient that prepare and the filter updates compute, flattened for comparison.
std::vector<double> coefficients(const RidoZeze& e)
{
    std::vector<double> v = {
        e.paramSmoothCoef,    e.powerRampStep,      e.wowDepthCoef,       e.mixCoef,
        e.duckAttackCoef,     e.duckReleaseCoef,    e.cutGlideStep,       double(e.gainRampLength),
        e.headGlideCoef,      e.saturationLimit,    e.inputHighpassCoef,  e.inputLowpassCoef,
        e.inputLowpassFir[0], e.inputLowpassFir[1], e.dryShelfCoef,       e.dryShelfMix,
        e.dryLowpass.b0,      e.dryLowpass.b1,      e.dryLowpass.b2,      e.dryLowpass.a1,
        e.dryLowpass.a2,      e.dryAllpass,         e.humIncrement,       e.drive,
        e.playbackPre[0],     e.playbackPre[1],     e.playbackOnePoleCoef};
    for (double c : e.slewCoef)
        v.push_back(c);
    for (double a : e.humAmp)
        v.push_back(a);
    for (const te1::Biquad* b :
         {&e.loopHighpass, &e.loopLowpass, &e.playbackHighpass, &e.feedbackTone, &e.playbackTwoPole, &e.tone,
          &e.ageChain[0].twoPole, &e.ageChain[1].twoPole, &e.ageChain[2].twoPole})
        v.insert(v.end(), {b->b0, b->b1, b->b2, b->a1, b->a2});
    for (const RidoZeze::AgeChain& c : e.ageChain)
        v.insert(v.end(), {c.pre0, c.pre1, c.onePoleCoef});
    v.insert(v.end(), {e.trebleShelf.b0, e.trebleShelf.b1, e.trebleShelf.a1});
    return v;
}
} // namespace

TEST(Prepare, StartsTheTapeWithAFullRingOfStampedHistory)
{
    struct Case
    {
        double fs;
        std::int64_t readIndex[3];
    };
    // readIndex = 262142 - trunc(headPos * fs) at the starting speed 1 with the heads at rate 5.
    const Case cases[] = {{44100.0, {254385, 247411, 240817}},
                          {48000.0, {253699, 246108, 238931}},
                          {96000.0, {245255, 230073, 215719}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fs);
        auto e = preparedEngine(c.fs);
        EXPECT_EQ(e->writeCount, N);
        EXPECT_EQ(e->writeIndex, 0);
        EXPECT_EQ(e->speedNow, 1.0);
        EXPECT_NEAR(e->speedFactor, 1.326, 1e-12);
        EXPECT_TRUE(e->speedSnap);
        EXPECT_TRUE(e->wowSnap);
        EXPECT_EQ(e->tapePosition, 0.0);
        EXPECT_EQ(e->splicePosition, 0.201);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(e->readIndex[i], c.readIndex[i]) << "head " << i + 1;
            EXPECT_EQ(e->headPosNow[i], e->headPos[i]);
            EXPECT_EQ(e->splicePhasePrev[i], 1e9);
            EXPECT_EQ(e->spliceHitTime[i], -1e9);
        }
        ASSERT_EQ(e->tape.size(), std::size_t(N));
        ASSERT_EQ(e->tapeStamp.size(), std::size_t(N));
        EXPECT_TRUE(std::all_of(e->tape.begin(), e->tape.end(), [](float s) { return s == 0.0f; }));
        // As if the tape had run at speed 1 for one ring: the newest slot one sample before position 0.
        EXPECT_DOUBLE_EQ(e->tapeStamp[N - 1], -1.0 / c.fs);
        EXPECT_DOUBLE_EQ(e->tapeStamp[0], -N / c.fs);
        EXPECT_DOUBLE_EQ(e->tapeStamp[N / 2], -(N / 2) / c.fs);
        EXPECT_TRUE(std::is_sorted(e->tapeStamp.begin(), e->tapeStamp.end()));
    }
}

TEST(Prepare, ClampsChannelCountsIntoOneOrTwo)
{
    struct Case
    {
        int ins, outs, expectIns, expectOuts;
    };
    const Case cases[] = {{0, 5, 1, 2}, {2, 1, 2, 1}, {-3, 2, 1, 2}, {1, 1, 1, 1}};
    for (const Case& c : cases)
    {
        auto e = preparedEngine(48000.0, c.ins, c.outs);
        EXPECT_EQ(e->numInputs, c.expectIns);
        EXPECT_EQ(e->numOutputs, c.expectOuts);
    }
}

TEST(Prepare, DerivesRampLengthsAndTheSaturationLimit)
{
    struct Case
    {
        double fs;
        int rampLength;
    };
    // 0.3 * 11025 = 3307.5 rounds away from zero.
    const Case cases[] = {{44100.0, 13230}, {48000.0, 14400}, {11025.0, 3308}, {8000.0, 2400}};
    for (const Case& c : cases)
    {
        auto e = preparedEngine(c.fs);
        EXPECT_EQ(e->gainRampLength, c.rampLength) << c.fs;
        EXPECT_DOUBLE_EQ(e->powerRampStep, 1.0 / (0.05 * c.fs));
        EXPECT_DOUBLE_EQ(e->cutGlideStep, 1.0 / (0.02 * c.fs));
        EXPECT_NEAR(e->saturationLimit, 0.65561, 5e-6); // given to five digits
        EXPECT_NEAR(e->dryShelfMix, 0.51011, 5e-6);
    }
}

TEST(Prepare, TwiceAtTheSameRateGivesIdenticalCoefficientsAndASilentTape)
{
    auto once = preparedEngine(44100.0);
    auto twice = preparedEngine(96000.0);
    std::fill(twice->tape.begin(), twice->tape.end(), 0.25f);
    twice->tone.s1 = 0.5;
    twice->prepare(44100.0, 1, 1);
    twice->prepare(44100.0, 1, 1);
    EXPECT_EQ(coefficients(*once), coefficients(*twice));
    EXPECT_EQ(once->tapeStamp, twice->tapeStamp);
    EXPECT_TRUE(std::all_of(twice->tape.begin(), twice->tape.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(twice->tone.s1, 0.0);
}

TEST(Reset, SilencesTapeAndFiltersButKeepsStampsAndTargets)
{
    auto e = preparedEngine(48000.0, 2, 2);
    std::fill(e->tape.begin(), e->tape.end(), 0.5f);
    e->tapeStamp[5] = 123.0;
    for (te1::Biquad* b : {&e->loopHighpass, &e->loopLowpass, &e->playbackHighpass, &e->feedbackTone,
                           &e->playbackTwoPole, &e->tone, &e->ageChain[2].twoPole})
        b->s1 = b->s2 = 0.3;
    e->dryLowpassS1[1] = e->dryAllpassState[0] = e->dryShelfState[1] = 0.2;
    e->inputHighpassState = e->inputLowpassState = e->playbackOnePoleState = 0.1;
    e->trebleShelf.s = 0.1;
    e->loopSignal = 0.7;
    e->duckEnvelope = 0.4;
    for (RidoZeze::Smoothed& s : e->smoothedParam)
        s.target = 0.375;
    e->mix.target = 0.9;
    e->lowCutWeight.target = 1.0;
    e->headGain[0].count = 17;

    e->reset();

    EXPECT_TRUE(std::all_of(e->tape.begin(), e->tape.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(e->tapeStamp[5], 123.0);
    for (const te1::Biquad* b : {&e->loopHighpass, &e->loopLowpass, &e->playbackHighpass, &e->feedbackTone,
                                 &e->playbackTwoPole, &e->tone, &e->ageChain[2].twoPole})
    {
        EXPECT_EQ(b->s1, 0.0);
        EXPECT_EQ(b->s2, 0.0);
    }
    EXPECT_EQ(e->dryLowpassS1[1], 0.0);
    EXPECT_EQ(e->dryAllpassState[0], 0.0);
    EXPECT_EQ(e->dryShelfState[1], 0.0);
    EXPECT_EQ(e->inputHighpassState, 0.0);
    EXPECT_EQ(e->inputLowpassState, 0.0);
    EXPECT_EQ(e->playbackOnePoleState, 0.0);
    EXPECT_EQ(e->trebleShelf.s, 0.0);
    EXPECT_EQ(e->loopSignal, 0.0);
    EXPECT_EQ(e->duckEnvelope, 0.0);
    for (const RidoZeze::Smoothed& s : e->smoothedParam)
        EXPECT_EQ(s.current, 0.375);
    EXPECT_EQ(e->mix.current, 0.9);
    EXPECT_EQ(e->lowCutWeight.current, 1.0);
    EXPECT_EQ(e->headGain[0].count, 0);
}

TEST(Reset, SetsHeadAndReverbGainsFromTheMode)
{
    struct Case
    {
        int mode;
        double headDb[3]; // -999 for a silent head
        double reverb;
        double feedbackToneDb;
    };
    const double off = -999.0;
    // Each active head: the head-count level plus its trim; out-of-range modes are clamped.
    const Case cases[] = {
        {0, {0.0, off, off}, 0.0, 0.0},
        {3, {off, -2.95 + 1.1, -2.95 - 0.4}, 0.0, -1.34},
        {7, {-2.95, -2.95 + 1.1, off}, 1.0, -1.34},
        {10, {-4.7, -4.7 + 1.1, -4.7 - 0.4}, 1.0, -2.12},
        {11, {off, off, off}, 1.0, 0.0},
        {-4, {0.0, off, off}, 0.0, 0.0},
        {15, {off, off, off}, 1.0, 0.0},
    };
    auto e = preparedEngine(48000.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        e->mode = c.mode;
        e->reset();
        for (int i = 0; i < 3; ++i)
        {
            const double expected = c.headDb[i] == off ? 0.0 : std::pow(10.0, c.headDb[i] / 20.0);
            EXPECT_NEAR(e->headGain[i].current, expected, 1e-12) << "head " << i + 1;
            EXPECT_EQ(e->headGain[i].target, e->headGain[i].current);
        }
        EXPECT_EQ(e->reverbOn.current, c.reverb);
        EXPECT_EQ(e->reverbOn.target, c.reverb);
        EXPECT_NEAR(e->feedbackToneGain.current, std::pow(10.0, c.feedbackToneDb / 20.0), 1e-12);
        EXPECT_EQ(e->maskGain.current, 1.0);
    }
}

TEST(Reset, SetsTheAgeWeightsWithoutACrossfade)
{
    auto e = preparedEngine(48000.0);
    e->age = 2;
    e->reset();
    EXPECT_EQ(e->ageWeight[0], 0.0);
    EXPECT_EQ(e->ageWeight[1], 0.0);
    EXPECT_EQ(e->ageWeight[2], 1.0);
    EXPECT_EQ(e->ageRampCount, 0);
    EXPECT_EQ(e->ageInEffect, 2);
}

TEST(Prepare, MatchesFiltersOnlyWhereMatchingIsInForce)
{
    struct Case
    {
        double fs;
        int enabled;
        bool matching;
        bool dryAllpassOn;
    };
    // Matching needs at least 44 kHz and a rate more than 0.5 Hz away from 48 kHz; the dry allpass is
    // chosen at 44.1 kHz only (at 96 kHz the least-squares fit wins without one).
    const Case cases[] = {{48000.0, 1, false, false}, {47999.6, 1, false, false}, {48000.4, 1, false, false},
                          {44100.0, 1, true, true},   {44000.0, 1, true, true},   {43999.0, 1, false, false},
                          {32000.0, 1, false, false}, {96000.0, 1, true, false},  {44100.0, 0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fs << " Hz, enabled " << c.enabled);
        auto e = std::make_unique<RidoZeze>();
        e->matchEnabled = c.enabled;
        e->prepare(c.fs, 1, 1);
        EXPECT_EQ(e->matchActive, c.matching);
        EXPECT_EQ(e->dryAllpassOn, c.dryAllpassOn);
        EXPECT_EQ(e->dryAllpass < 1.0, c.dryAllpassOn);

        const te1::rm::Coef poleMapped = te1::rm::poleMappedLowpass(350.0, 0.85, c.fs);
        const te1::rm::Coef reference = te1::rm::poleMappedLowpass(350.0, 0.85, 48000.0);
        if (c.matching)
        {
            // Matched designs hit the 48 kHz reference at their match points.
            for (double f : {0.0, 3000.0, 7000.0, 11000.0, 15000.0})
                EXPECT_NEAR(gainDb(e->feedbackTone, f, c.fs), gainDb(reference, f, 48000.0), 1e-6) << f;
            EXPECT_NE(e->inputLowpassFir[1], 0.0);
            EXPECT_NE(e->ageChain[1].pre1, 0.0);
            EXPECT_NE(e->playbackPre[1], 0.0);
        }
        else
        {
            EXPECT_EQ(e->feedbackTone.b0, poleMapped.b0);
            EXPECT_EQ(e->feedbackTone.a1, poleMapped.a1);
            EXPECT_EQ(e->feedbackTone.a2, poleMapped.a2);
            EXPECT_EQ(e->feedbackTone.b1, 0.0);
            EXPECT_EQ(e->inputLowpassFir[0], 1.0);
            EXPECT_EQ(e->inputLowpassFir[1], 0.0);
            EXPECT_EQ(e->ageChain[1].pre0, 1.0);
            EXPECT_EQ(e->ageChain[1].pre1, 0.0);
            const te1::rm::Coef direct = te1::rm::matchedLowpass(23520.0, 0.506, c.fs);
            EXPECT_EQ(e->dryLowpass.b0, direct.b0);
            EXPECT_EQ(e->dryLowpass.a1, direct.a1);
            EXPECT_EQ(e->dryLowpass.b2, 0.0);
        }
    }
}

TEST(Prepare, LimitsCookbookCornersBelowTheNyquistFrequency)
{
    auto e = std::make_unique<RidoZeze>();
    e->highCutHz = 16000.0;
    e->lowCutHz = 1000.0;
    e->prepare(32000.0, 1, 1);
    // The cookbook section has gain Q at its corner: 16 kHz is designed at 0.45 * 32 kHz.
    EXPECT_NEAR(gainDb(e->loopLowpass, 14400.0, 32000.0), 20.0 * std::log10(0.7071), 1e-9);
    EXPECT_NEAR(gainDb(e->loopHighpass, 1000.0, 32000.0), 20.0 * std::log10(0.7071), 1e-9);
    EXPECT_EQ(e->loopHighCutNow, 16000.0);
    EXPECT_EQ(e->loopLowCutNow, 1000.0);
}

TEST(Prepare, EveryFilterIsFiniteAndStableAtEveryRate)
{
    const double rates[] = {8000.0,  11025.0,  16000.0,  22050.0,  32000.0, 43999.0, 44000.0,
                            44100.0, 47999.6,  48000.0,  48000.4,  50000.0, 64000.0, 88200.0,
                            96000.0, 176400.0, 192000.0, 352800.0, 384000.0};
    struct Setting
    {
        double bass, treble, lowCut, highCut, speed;
    };
    const Setting settings[] = {{0.0, 0.0, 20.0, 1000.0, 1.0},
                                {0.5, 0.5, 100.0, 8000.0, 1.326},
                                {1.0, 1.0, 1000.0, 20000.0, 2.559},
                                {0.3, 0.8, 20.0, 20000.0, 0.001}};
    for (double fs : rates)
        for (const Setting& s : settings)
        {
            SCOPED_TRACE(testing::Message() << fs << " Hz, bass " << s.bass << ", speed " << s.speed);
            auto e = std::make_unique<RidoZeze>();
            e->bass = s.bass;
            e->treble.target = s.treble;
            e->lowCutHz = s.lowCut;
            e->highCutHz = s.highCut;
            e->prepare(fs, 2, 2);
            e->speedNow = s.speed;
            e->setLoopLowpass();

            for (const te1::Biquad* b :
                 {&e->loopHighpass, &e->loopLowpass, &e->playbackHighpass, &e->feedbackTone,
                  &e->playbackTwoPole, &e->tone, &e->ageChain[0].twoPole, &e->ageChain[1].twoPole,
                  &e->ageChain[2].twoPole})
            {
                EXPECT_TRUE(testing_response::finite(*b));
                EXPECT_TRUE(testing_response::stable(*b));
            }
            EXPECT_TRUE(testing_response::finite(e->dryLowpass));
            EXPECT_TRUE(testing_response::stable(e->dryLowpass));
            EXPECT_GE(e->dryAllpass, 0.8);
            EXPECT_LE(e->dryAllpass, 1.0);
            const testing_response::FirstOrder shelf{e->trebleShelf.b0, e->trebleShelf.b1, 0.0,
                                                     e->trebleShelf.a1};
            EXPECT_TRUE(testing_response::finite(shelf));
            EXPECT_LT(std::abs(shelf.a1), 1.0);
            // One-poles: 0 < g <= 1 puts the pole 1 - g in [0, 1).
            for (double g :
                 {e->inputHighpassCoef, e->inputLowpassCoef, e->dryShelfCoef, e->playbackOnePoleCoef,
                  e->ageChain[0].onePoleCoef, e->ageChain[1].onePoleCoef, e->ageChain[2].onePoleCoef})
            {
                EXPECT_GT(g, 0.0);
                EXPECT_LE(g, 1.0);
            }
            for (double c : {e->inputLowpassFir[0], e->inputLowpassFir[1], e->playbackPre[0],
                             e->playbackPre[1], e->ageChain[1].pre0, e->ageChain[1].pre1, e->ageChain[2].pre0,
                             e->ageChain[2].pre1, e->drive})
                EXPECT_TRUE(std::isfinite(c));
            EXPECT_GT(e->drive, 0.0);
            for (double c : {e->paramSmoothCoef, e->wowDepthCoef, e->mixCoef, e->duckAttackCoef,
                             e->duckReleaseCoef, e->headGlideCoef, e->slewCoef[0], e->slewCoef[3]})
            {
                EXPECT_GT(c, 0.0);
                EXPECT_LT(c, 1.0);
            }
        }
}

TEST(Prepare, SetsUpTheSpringForTheRateAndTheMatchingFlag)
{
    auto e = preparedEngine(48000.0);
    EXPECT_EQ(e->spring.sampleRate, 48000.0);
    EXPECT_EQ(e->spring.lineLength[0], 1008);
    EXPECT_EQ(e->spring.lineLength[1], 1167);
    EXPECT_EQ(e->spring.lineLength[2], 1277);
    EXPECT_FALSE(e->spring.matchActive);

    e->prepare(44100.0, 1, 1);
    EXPECT_EQ(e->spring.sampleRate, 44100.0);
    EXPECT_TRUE(e->spring.matchActive);

    e->matchEnabled = 0;
    e->prepare(44100.0, 1, 1);
    EXPECT_FALSE(e->spring.matchActive);
}
