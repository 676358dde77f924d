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
    const te1::rm::Coef c = e.tone().trebleSection();
    return {c.b0, c.b1, 0.0, c.a1};
}

// bass and treble as dial positions over ten.
std::unique_ptr<RidoZeze> engineWithTone(double fs, double bass, double treble)
{
    auto e = std::make_unique<RidoZeze>();
    te1::EngineSettings s;
    s.bass = 10.0 * bass;
    s.treble = 10.0 * treble;
    e->set(s);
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
        EXPECT_EQ(e->tone().bassSection().b0, 1.0);
        EXPECT_EQ(e->tone().bassSection().b1, e->tone().bassSection().a1);
        EXPECT_EQ(e->tone().bassSection().b2, e->tone().bassSection().a2);
        EXPECT_EQ(shelfOf(*e).b0, 1.0);
        EXPECT_EQ(shelfOf(*e).b1, shelfOf(*e).a1);
    }
}

TEST(ToneFilters, BassEndsAreMirrorImages)
{
    for (double fs : kRates)
    {
        SCOPED_TRACE(fs);
        auto boost = engineWithTone(fs, 1.0, 0.5);
        auto cut = engineWithTone(fs, 0.0, 0.5);
        EXPECT_NEAR(gainDb(boost->tone().bassSection(), 0.0, fs), 19.06, 1e-9);
        EXPECT_NEAR(gainDb(cut->tone().bassSection(), 0.0, fs), -19.06, 1e-9);
        for (double f : kProbeHz)
            EXPECT_NEAR(std::abs(response(boost->tone().bassSection(), f, fs) *
                                 response(cut->tone().bassSection(), f, fs)),
                        1.0, 1e-9)
                << f;
        // A shelf, not a tilt: well above its corner it is flat again (within 0.05 dB at 5 kHz).
        EXPECT_NEAR(gainDb(boost->tone().bassSection(), 5000.0, fs), 0.0, 0.05);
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
    ASSERT_TRUE(e->matching());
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
        const te1::PlaybackColour& c = e->colour();
        EXPECT_EQ(c.agePre(0)[0], 1.0) << fs;
        EXPECT_EQ(c.agePre(0)[1], 0.0);
        EXPECT_EQ(c.ageOnePole(0), 1.0);
        EXPECT_EQ(c.ageTwoPole(0).b0, 1.0);
        EXPECT_EQ(c.ageTwoPole(0).b1, 0.0);
        EXPECT_EQ(c.ageTwoPole(0).b2, 0.0);
        EXPECT_EQ(c.ageTwoPole(0).a1, 0.0);
        EXPECT_EQ(c.ageTwoPole(0).a2, 0.0);
    }
}

TEST(ToneFilters, MatchedAgeChainsFollowTheir48kHzReferences)
{
    auto e = preparedEngine(44100.0);
    ASSERT_TRUE(e->matching());
    const double onePoleHz[] = {5625.0, 3868.0};
    const double twoPoleHz[] = {9267.0, 7798.0};
    const double twoPoleQ[] = {0.902, 0.961};
    for (int k = 1; k <= 2; ++k)
    {
        SCOPED_TRACE(k);
        const te1::PlaybackColour& chains = e->colour();
        const double g = chains.ageOnePole(k);
        // As it runs: o += g (pre0 x + pre1 x[n-1] - o).
        const FirstOrder onePole{g * chains.agePre(k)[0], g * chains.agePre(k)[1], 0.0, g - 1.0};
        const double p = std::exp(-2.0 * testing_response::kPi * onePoleHz[k - 1] / 48000.0);
        const FirstOrder onePoleReference{1.0 - p, 0.0, 0.0, -p};
        for (double f : {0.0, 6000.0, 14000.0})
            EXPECT_NEAR(gainDb(onePole, f, 44100.0), gainDb(onePoleReference, f, 48000.0), 1e-9) << f;
        const te1::rm::Coef twoPoleReference =
            te1::rm::poleMappedLowpass(twoPoleHz[k - 1], twoPoleQ[k - 1], 48000.0);
        for (double f : {0.0, 3000.0, 7000.0, 11000.0, 15000.0})
            EXPECT_NEAR(gainDb(chains.ageTwoPole(k), f, 44100.0), gainDb(twoPoleReference, f, 48000.0), 1e-8)
                << f;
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
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        const te1::PlaybackColour e = playbackAt(48000.0, 1, c.speed);
        EXPECT_EQ(e.designedSpeed(), c.speed);
        EXPECT_NEAR(cornerOfPole(1.0 - e.speedOnePole(), 48000.0), c.onePoleHz, 1e-6);
        // Pole-mapped: radius exp(-w / 2Q).
        const double w = -2.0 * 0.841 * std::log(std::sqrt(e.speedTwoPole().a2));
        EXPECT_NEAR(w * 48000.0 / (2.0 * testing_response::kPi), c.twoPoleHz, 1e-6);
        EXPECT_NEAR(gainDb(e.speedTwoPole(), 0.0, 48000.0), 0.0, 1e-9);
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
        const te1::PlaybackColour e = playbackAt(c.fs, 1, te1::speedLaw[5]);
        const FirstOrder pre{e.speedOnePolePre()[0], e.speedOnePolePre()[1], 0.0, 0.0};
        const FirstOrder onePole{e.speedOnePole(), 0.0, 0.0, e.speedOnePole() - 1.0};
        const double chainDb = gainDb(e.highpass(), 1000.0, c.fs) + gainDb(pre, 1000.0, c.fs) +
                               gainDb(onePole, 1000.0, c.fs) + gainDb(e.speedTwoPole(), 1000.0, c.fs);
        EXPECT_NEAR(chainDb + 20.0 * std::log10(e.driveGain()), 0.0, c.toleranceDb);
    }
}

TEST(ToneFilters, AgeChangeStartsAOnceOnlyCrossfade)
{
    te1::PlaybackColour c = playbackAt(48000.0, 1, te1::speedLaw[5]);
    const int length = te1::gainRampLength(48000.0);
    EXPECT_FALSE(c.crossfading());
    c.design(2, te1::speedLaw[5]);
    ASSERT_TRUE(c.crossfading());
    c.stepAgeRamp();
    EXPECT_DOUBLE_EQ(c.ageWeight(0), 0.0);
    EXPECT_DOUBLE_EQ(c.ageWeight(1), 1.0 - 1.0 / length);
    EXPECT_DOUBLE_EQ(c.ageWeight(2), 1.0 / length);
    // A later redesign for another reason does not restart the crossfade.
    for (int n = 1; n < 100; ++n)
        c.stepAgeRamp();
    c.design(2, te1::speedLaw[5]);
    c.stepAgeRamp();
    EXPECT_NEAR(c.ageWeight(2), 101.0 / length, 1e-12);
    for (int n = 101; n < length; ++n)
        c.stepAgeRamp();
    EXPECT_FALSE(c.crossfading());
    EXPECT_EQ(c.ageWeight(1), 0.0);
    EXPECT_EQ(c.ageWeight(2), 1.0);
}
