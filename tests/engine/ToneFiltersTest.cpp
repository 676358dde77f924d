#include "EngineFixture.h"
#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using te1::RidoZeze;
using testing_response::FirstOrder;
using testing_response::gainDb;
using testing_response::response;

namespace
{
const double kRates[] = {32000.0, 44100.0, 48000.0, 96000.0, 192000.0};
const double kProbeHz[] = {20.0, 100.0, 249.1, 1000.0, 5000.0, 12000.0};

FirstOrder shelfOf(const RidoZeze& e)
{
    return {e.trebleShelf.b0, e.trebleShelf.b1, 0.0, e.trebleShelf.a1};
}

std::unique_ptr<RidoZeze> engineWithTone(double fs, double bass, double treble)
{
    auto e = std::make_unique<RidoZeze>();
    e->bass = bass;
    e->treble.target = treble;
    e->prepare(fs, 1, 1);
    return e;
}

double cornerOfPole(double pole, double fs)
{
    return -std::log(pole) * fs / (2.0 * testing_response::kPi);
}
} // namespace

TEST(ToneFilters, BassAndTrebleAreExactlyFlatAtTheMiddle)
{
    for (double fs : kRates)
    {
        SCOPED_TRACE(fs);
        auto e = engineWithTone(fs, 0.5, 0.5);
        // Numerator equal to denominator, so flat to the last bit.
        EXPECT_EQ(e->tone.b0, 1.0);
        EXPECT_EQ(e->tone.b1, e->tone.a1);
        EXPECT_EQ(e->tone.b2, e->tone.a2);
        EXPECT_EQ(e->trebleShelf.b0, 1.0);
        EXPECT_EQ(e->trebleShelf.b1, e->trebleShelf.a1);
    }
}

TEST(ToneFilters, BassEndsAreMirrorImages)
{
    for (double fs : kRates)
    {
        SCOPED_TRACE(fs);
        auto boost = engineWithTone(fs, 1.0, 0.5);
        auto cut = engineWithTone(fs, 0.0, 0.5);
        EXPECT_NEAR(gainDb(boost->tone, 0.0, fs), 19.06, 1e-9);
        EXPECT_NEAR(gainDb(cut->tone, 0.0, fs), -19.06, 1e-9);
        for (double f : kProbeHz)
            EXPECT_NEAR(std::abs(response(boost->tone, f, fs) * response(cut->tone, f, fs)), 1.0, 1e-9) << f;
        // A shelf, not a tilt: well above its corner it is flat again (within 0.05 dB at 5 kHz).
        EXPECT_NEAR(gainDb(boost->tone, 5000.0, fs), 0.0, 0.05);
    }
}

TEST(ToneFilters, TrebleEndsBoostAndCutBetweenTheirCorners)
{
    // Direct designs (no matching at 48 kHz): the zero and pole sit at the table's corners.
    auto boost = engineWithTone(48000.0, 0.5, 1.0);
    auto cut = engineWithTone(48000.0, 0.5, 0.0);
    const FirstOrder up = shelfOf(*boost);
    const FirstOrder down = shelfOf(*cut);
    EXPECT_NEAR(gainDb(up, 0.0, 48000.0), 0.0, 1e-9);
    EXPECT_NEAR(gainDb(down, 0.0, 48000.0), 0.0, 1e-9);
    const double boostGain = std::pow(10.0, 17.97 / 20.0);
    const double cutGain = std::pow(10.0, 18.24 / 20.0);
    EXPECT_NEAR(cornerOfPole(-up.b1 / up.b0, 48000.0), 1054.1, 1e-6);
    EXPECT_NEAR(cornerOfPole(-up.a1, 48000.0), boostGain * 1054.1, 1e-6);
    EXPECT_NEAR(cornerOfPole(-down.b1 / down.b0, 48000.0), cutGain * 1286.4, 1e-6);
    EXPECT_NEAR(cornerOfPole(-down.a1, 48000.0), 1286.4, 1e-6);
    // Monotonic and never beyond the table's depth.
    double lastUp = 0.0;
    double lastDown = 0.0;
    for (double f = 20.0; f < 24000.0; f *= 1.1)
    {
        const double u = gainDb(up, f, 48000.0);
        const double d = gainDb(down, f, 48000.0);
        EXPECT_GE(u, lastUp) << f;
        EXPECT_LE(d, lastDown) << f;
        EXPECT_LT(u, 17.97);
        EXPECT_GT(d, -18.24);
        lastUp = u;
        lastDown = d;
    }
    EXPECT_GT(lastUp, 16.5); // nearly the full boost near the Nyquist frequency
}

TEST(ToneFilters, MatchedTrebleShelfHitsItsPrototypeAtTheMatchPoints)
{
    auto e = engineWithTone(44100.0, 0.5, 1.0);
    ASSERT_TRUE(e->matchActive);
    const double g = std::pow(10.0, 17.97 / 20.0);
    const double pz = std::exp(-2.0 * testing_response::kPi * 1054.1 / 48000.0);
    const double pp = std::exp(-2.0 * testing_response::kPi * g * 1054.1 / 48000.0);
    const double b0 = (1.0 - pp) / (1.0 - pz);
    const FirstOrder prototype{b0, -b0 * pz, 0.0, -pp};
    for (double f : {0.0, 6000.0, 14000.0})
        EXPECT_NEAR(gainDb(shelfOf(*e), f, 44100.0), gainDb(prototype, f, 48000.0), 1e-9) << f;
}

TEST(ToneFilters, AgeChainZeroPassesTheSignalUnchangedAtEveryRate)
{
    for (double fs : kRates)
    {
        auto e = preparedEngine(fs);
        const RidoZeze::AgeChain& c = e->ageChain[0];
        EXPECT_EQ(c.pre0, 1.0) << fs;
        EXPECT_EQ(c.pre1, 0.0);
        EXPECT_EQ(c.onePoleCoef, 1.0);
        EXPECT_EQ(c.twoPole.b0, 1.0);
        EXPECT_EQ(c.twoPole.b1, 0.0);
        EXPECT_EQ(c.twoPole.b2, 0.0);
        EXPECT_EQ(c.twoPole.a1, 0.0);
        EXPECT_EQ(c.twoPole.a2, 0.0);
    }
}

TEST(ToneFilters, MatchedAgeChainsFollowTheir48kHzReferences)
{
    auto e = preparedEngine(44100.0);
    ASSERT_TRUE(e->matchActive);
    const double onePoleHz[] = {5625.0, 3868.0};
    const double twoPoleHz[] = {9267.0, 7798.0};
    const double twoPoleQ[] = {0.902, 0.961};
    for (int k = 1; k <= 2; ++k)
    {
        SCOPED_TRACE(k);
        const RidoZeze::AgeChain& c = e->ageChain[k];
        // As it runs: o += g (pre0 x + pre1 x[n-1] - o).
        const FirstOrder onePole{c.onePoleCoef * c.pre0, c.onePoleCoef * c.pre1, 0.0, c.onePoleCoef - 1.0};
        const double p = std::exp(-2.0 * testing_response::kPi * onePoleHz[k - 1] / 48000.0);
        const FirstOrder onePoleReference{1.0 - p, 0.0, 0.0, -p};
        for (double f : {0.0, 6000.0, 14000.0})
            EXPECT_NEAR(gainDb(onePole, f, 44100.0), gainDb(onePoleReference, f, 48000.0), 1e-9) << f;
        const te1::rm::Coef twoPoleReference =
            te1::rm::poleMappedLowpass(twoPoleHz[k - 1], twoPoleQ[k - 1], 48000.0);
        for (double f : {0.0, 3000.0, 7000.0, 11000.0, 15000.0})
            EXPECT_NEAR(gainDb(c.twoPole, f, 44100.0), gainDb(twoPoleReference, f, 48000.0), 1e-8) << f;
    }
}

TEST(ToneFilters, PlaybackLowpassesFollowTheTapeSpeed)
{
    struct Case
    {
        double speed;
        double onePoleHz;
        double twoPoleHz;
    };
    // At the middle of the rate dial the base corners; the rest from the speed laws (four digits).
    const double fast = 2.559 / 1.326;
    const double slow = 1.0 / 1.326;
    const Case cases[] = {{1.326, 3897.0, 5959.0},
                          {2.559, 3897.0 * std::pow(fast, 1.798), 5959.0 * std::pow(fast, 0.347)},
                          {1.0, 3897.0 * std::pow(slow, 1.798), 5959.0 * std::pow(slow, 0.347)}};
    auto e = preparedEngine(48000.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        e->speedNow = c.speed;
        e->setLoopLowpass();
        EXPECT_EQ(e->designSpeed, c.speed);
        EXPECT_NEAR(cornerOfPole(1.0 - e->playbackOnePoleCoef, 48000.0), c.onePoleHz, 1e-6);
        // Pole-mapped: radius exp(-w / 2Q).
        const double w = -2.0 * 0.841 * std::log(std::sqrt(e->playbackTwoPole.a2));
        EXPECT_NEAR(w * 48000.0 / (2.0 * testing_response::kPi), c.twoPoleHz, 1e-6);
        EXPECT_NEAR(gainDb(e->playbackTwoPole, 0.0, 48000.0), 0.0, 1e-9);
    }
    EXPECT_NEAR(cases[1].onePoleHz, 12700.0, 50.0); // "about 12.7 kHz and 7.5 kHz"
    EXPECT_NEAR(cases[1].twoPoleHz, 7500.0, 50.0);
}

TEST(ToneFilters, DriveRestoresTheLevelOfOneKilohertzAtTheBaseCorners)
{
    struct Case
    {
        double fs;
        double toleranceDb;
    };
    // Direct designs give exactly 0 dB; matched ones match at other points than 1 kHz.
    const Case cases[] = {{48000.0, 1e-9}, {32000.0, 1e-9}, {44100.0, 0.02}, {96000.0, 0.02}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fs);
        auto e = preparedEngine(c.fs);
        e->speedNow = RidoZeze::speedLaw[5];
        e->setLoopLowpass();
        const FirstOrder pre{e->playbackPre[0], e->playbackPre[1], 0.0, 0.0};
        const FirstOrder onePole{e->playbackOnePoleCoef, 0.0, 0.0, e->playbackOnePoleCoef - 1.0};
        const double chainDb = gainDb(e->playbackHighpass, 1000.0, c.fs) + gainDb(pre, 1000.0, c.fs) +
                               gainDb(onePole, 1000.0, c.fs) + gainDb(e->playbackTwoPole, 1000.0, c.fs);
        EXPECT_NEAR(chainDb + 20.0 * std::log10(e->drive), 0.0, c.toleranceDb);
    }
}

TEST(ToneFilters, AgeChangeStartsAOnceOnlyCrossfade)
{
    auto e = preparedEngine(48000.0);
    ASSERT_EQ(e->age, 1);
    e->age = 2;
    e->filtersDirty = true;
    e->updateFilters();
    EXPECT_FALSE(e->filtersDirty);
    EXPECT_EQ(e->ageInEffect, 2);
    EXPECT_EQ(e->ageRampCount, e->gainRampLength);
    EXPECT_DOUBLE_EQ(e->ageIncrement[0], 0.0);
    EXPECT_DOUBLE_EQ(e->ageIncrement[1], -1.0 / e->gainRampLength);
    EXPECT_DOUBLE_EQ(e->ageIncrement[2], 1.0 / e->gainRampLength);
    // A later redesign for another reason does not restart the crossfade.
    e->ageRampCount = 5;
    e->updateFilters();
    EXPECT_EQ(e->ageRampCount, 5);
}
