#include "engine/FilterDesign.h"
#include "FilterResponse.h"
#include "engine/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace te1::rm;
using testing_response::gainDb;
using testing_response::response;

namespace
{
Matcher matcherAt(double fs)
{
    Matcher m;
    m.fs = fs;
    return m;
}

// The one-pole as it runs: y += g (c0 x + c1 x[n-1] - y).
testing_response::FirstOrder runningOnePole(const OnePole& p)
{
    return {p.g * p.c0, p.g * p.c1, 0.0, p.g - 1.0, 0.0};
}
} // namespace

TEST(OnePoleMatch, TwelveAndAHalfKilohertzAt44kHzHitsTheReferenceAtDcAndTheMatchPoints)
{
    const OnePole p = designOnePole(matcherAt(44100.0), true, 12500.0, 21600.0, 0.45);
    ASSERT_TRUE(p.matched);
    // The published figures carry six decimals.
    EXPECT_NEAR(p.g - 1.0, -0.162516, 5e-7);
    EXPECT_NEAR(p.g, 0.837484, 5e-7);
    EXPECT_NEAR(p.c0, 0.978999, 5e-7);
    EXPECT_NEAR(p.c1, 0.021001, 5e-7);

    const double ref = std::exp(-2.0 * testing_response::kPi * 12500.0 / 48000.0);
    const testing_response::FirstOrder reference{1.0 - ref, 0.0, 0.0, -ref, 0.0};
    for (double f : {0.0, 6000.0, 14000.0})
        EXPECT_NEAR(gainDb(runningOnePole(p), f, 44100.0), gainDb(reference, f, 48000.0), 1e-9) << f;
    // Between the points it is close but not exact: the match is not a disguised direct design.
    EXPECT_NEAR(gainDb(runningOnePole(p), 10000.0, 44100.0), gainDb(reference, 10000.0, 48000.0), 0.05);
}

TEST(OnePoleMatch, WithoutMatchingIsTheDirectOnePoleLimitedToItsShareOfTheRate)
{
    const OnePole p = designOnePole(matcherAt(32000.0), false, 16000.0, 21600.0, 0.45);
    EXPECT_FALSE(p.matched);
    EXPECT_DOUBLE_EQ(p.g, 1.0 - std::exp(-2.0 * testing_response::kPi * 14400.0 / 32000.0));
    EXPECT_EQ(p.c0, 1.0);
    EXPECT_EQ(p.c1, 0.0);
}

TEST(Match, At48kHzReproducesTheReference)
{
    const Matcher m = matcherAt(48000.0);
    const Coef references[] = {poleMappedLowpass(350.0, 0.85, 48000.0),
                               poleMappedLowpass(9267.0, 0.902, 48000.0),
                               Coef{1.0 - 0.2, 0.0, 0.0, -0.2, 0.0}};
    const int orders[] = {2, 2, 1};
    for (int i = 0; i < 3; ++i)
    {
        Coef out;
        ASSERT_TRUE(m.match(references[i], orders[i], out)) << i;
        // Rounding only: phi and the reference's frequencies coincide at this rate.
        EXPECT_NEAR(out.b0, references[i].b0, 1e-9) << i;
        EXPECT_NEAR(out.b1, references[i].b1, 1e-9) << i;
        EXPECT_NEAR(out.b2, references[i].b2, 1e-9) << i;
        EXPECT_NEAR(out.a1, references[i].a1, 1e-9) << i;
        EXPECT_NEAR(out.a2, references[i].a2, 1e-9) << i;
    }
}

TEST(Match, SecondOrderAt44kHzHitsTheReferenceAtTheDefaultPoints)
{
    const Coef reference = poleMappedLowpass(7798.0, 0.961, 48000.0);
    Coef out;
    ASSERT_TRUE(matcherAt(44100.0).match(reference, 2, out));
    EXPECT_TRUE(testing_response::stable(out));
    for (double f : {0.0, 3000.0, 7000.0, 11000.0, 15000.0})
        EXPECT_NEAR(gainDb(out, f, 44100.0), gainDb(reference, f, 48000.0), 1e-8) << f;
}

TEST(Match, FailsWithoutPositiveDcGainAndLeavesTheOutputUntouched)
{
    const Matcher m = matcherAt(44100.0);
    const Coef sentinel{0.125, 0.25, 0.5, 0.0625, 0.03125};
    struct Case
    {
        Coef reference;
        int order;
    };
    // A high-pass, a first-order differentiator and a band-pass: none has a DC gain to match.
    const Case cases[] = {{rbjHighpass(1000.0, 0.7071, 48000.0), 2},
                          {Coef{1.0, -1.0, 0.0, -0.5, 0.0}, 1},
                          {Coef{0.1, 0.0, -0.1, -1.6, 0.8}, 2}};
    for (const Case& c : cases)
    {
        Coef out = sentinel;
        EXPECT_FALSE(m.match(c.reference, c.order, out));
        EXPECT_EQ(out.b0, sentinel.b0);
        EXPECT_EQ(out.b1, sentinel.b1);
        EXPECT_EQ(out.b2, sentinel.b2);
        EXPECT_EQ(out.a1, sentinel.a1);
        EXPECT_EQ(out.a2, sentinel.a2);
    }
}

TEST(Factor, SplitsSquaredMagnitudesIntoMinimumPhaseSections)
{
    struct Case
    {
        double c0, c1, c2;
        bool strict;
        bool ok;
        double x0, x1, x2;
    };
    // (1, -0.5, 0.06) has zeros at 0.2 and 0.3: c0 = 0.56^2, c2 = 16 * 0.06, c0 + c1 + c2 = 1.56^2.
    const double c0 = 0.56 * 0.56;
    const double c2 = 16.0 * 0.06;
    const double c1 = 1.56 * 1.56 - c0 - c2;
    const Case cases[] = {
        {1.0, 0.0, 0.0, true, true, 1.0, 0.0, 0.0},      {c0, c1, c2, true, true, 1.0, -0.5, 0.06},
        {16.0, -32.0, 16.0, false, true, 1.0, 2.0, 1.0}, // (1 + z^-1)^2: zeros on the circle, allowed loosely
        {16.0, -32.0, 16.0, true, false, 0, 0, 0},       // ... but not as poles
        {0.0, 1.0, 0.0, false, false, 0, 0, 0},          // no DC
        {-1.0, 3.0, 0.0, false, false, 0, 0, 0},         // negative DC
        {1.0, -2.0, 0.0, false, false, 0, 0, 0},         // negative at the Nyquist frequency
    };
    for (const Case& c : cases)
    {
        double out[3] = {7.0, 7.0, 7.0};
        ASSERT_EQ(factor(c.c0, c.c1, c.c2, c.strict, out), c.ok) << c.c0 << " " << c.c1 << " " << c.c2;
        if (!c.ok)
            continue;
        EXPECT_NEAR(out[0], c.x0, 1e-12);
        EXPECT_NEAR(out[1], c.x1, 1e-12);
        EXPECT_NEAR(out[2], c.x2, 1e-12);
    }
}

TEST(Factor, FirstOrderPicksTheRatioBelowOne)
{
    // P = |0.3 + 1 z^-1|^2 has its zero outside; the minimum-phase answer is 1 + 0.3 z^-1.
    const double c0 = 1.3 * 1.3;
    const double c1 = 0.7 * 0.7 - c0;
    double out[3];
    ASSERT_TRUE(factor(c0, c1, 0.0, true, out));
    EXPECT_NEAR(out[0], 1.0, 1e-12);
    EXPECT_NEAR(out[1], 0.3, 1e-12);
    EXPECT_EQ(out[2], 0.0);
}

TEST(Score, IsZeroForTheReferenceAndWeighsATenthOfADecibelAsOneDegree)
{
    const Coef reference = matchedLowpass(23520.0, 0.506, 48000.0);
    EXPECT_NEAR(score(reference, reference, 1.0, 48000.0), 0.0, 1e-9);

    Coef louder = reference;
    const double g = std::pow(10.0, 0.1 / 20.0);
    louder.b0 *= g;
    louder.b1 *= g;
    louder.b2 *= g;
    EXPECT_NEAR(score(reference, louder, 1.0, 48000.0), 1.0, 1e-9);
}

TEST(Score, WithAnAllpassIsItsLargestPhaseInDegreesUpTo16kHz)
{
    const Coef reference = poleMappedLowpass(5000.0, 0.7, 48000.0);
    for (double x : {0.8, 0.9, 0.99})
    {
        // A first-order allpass lags more the higher the frequency: its worst point is the top one.
        const std::complex<double> z1 = std::polar(1.0, -2.0 * testing_response::kPi * 16000.0 / 48000.0);
        const double degrees = std::abs(std::arg((x + z1) / (1.0 + x * z1))) * 180.0 / testing_response::kPi;
        EXPECT_NEAR(score(reference, reference, x, 48000.0), degrees, 1e-9) << x;
    }
}

TEST(AllpassFor, ReturnsExactlyOneWhenNoAllpassImprovesThePhase)
{
    const Coef reference = poleMappedLowpass(5000.0, 0.7, 48000.0);
    EXPECT_EQ(allpassFor(reference, reference, 48000.0), 1.0);
}

TEST(AllpassFor, FindsTheAllpassThatUndoesAPhaseLead)
{
    // The candidate is the inverse of the 0.9 allpass (a pure phase lead), the reference the identity:
    // in series with A_0.9 the candidate is exact, so the search must land there.
    const double x = 0.9;
    const Coef identity;
    const Coef lead{1.0 / x, 1.0, 0.0, 1.0 / x, 0.0};
    // 48 golden-section steps shrink the bracket to about 2e-11.
    EXPECT_NEAR(allpassFor(lead, identity, 48000.0), x, 1e-8);
}

TEST(DryLowpassFit, ChoosesTheMatchedSectionWithAnAllpassAt44kHzAndTheLeastSquaresFitAt96kHz)
{
    struct Case
    {
        double fs;
        DryFit::Winner winner;
        bool leastSquaresStable;
        double allpass;
        double winnerScore;
        double matchedScore;
        double directScore;
    };
    // Scores to the two digits given for them; the allpass to the four given.
    const Case cases[] = {
        {44100.0, DryFit::Winner::matched, false, 0.9826, 0.19, 0.19, 5.1},
        {96000.0, DryFit::Winner::leastSquares, true, 1.0, 0.02, 5.1, 15.5},
    };
    for (const Case& c : cases)
    {
        const DryFit fit = fitDryLowpass(23520.0, 0.506, c.fs, matcherAt(c.fs));
        SCOPED_TRACE(c.fs);
        EXPECT_EQ(fit.winner, c.winner);
        EXPECT_TRUE(fit.leastSquaresFinite);
        EXPECT_EQ(fit.leastSquaresStable, c.leastSquaresStable);
        ASSERT_TRUE(fit.matchedFound);
        EXPECT_NEAR(fit.allpass, c.allpass, 5e-4);
        EXPECT_NEAR(fit.matchedScore, c.matchedScore, 0.01);
        EXPECT_NEAR(fit.directScore, c.directScore, 0.05);
        const double winnerScore =
            c.winner == DryFit::Winner::matched ? fit.matchedScore : fit.leastSquaresScore;
        EXPECT_NEAR(winnerScore, c.winnerScore, 0.01);

        // The winner, evaluated from its coefficients, is within its score of the 48 kHz design.
        EXPECT_TRUE(testing_response::stable(fit.coef));
        const Coef reference = matchedLowpass(23520.0, 0.506, 48000.0);
        for (double f = 20.0; f <= 16000.0; f *= 1.25)
            EXPECT_NEAR(gainDb(fit.coef, f, c.fs), gainDb(reference, f, 48000.0), 0.1 * winnerScore + 1e-3)
                << f;
    }
}

TEST(DryLowpassFit, RejectsTheUnstableLeastSquaresResultAt44kHz)
{
    const DryFit fit = fitDryLowpass(23520.0, 0.506, 44100.0, matcherAt(44100.0));
    // Given to four digits.
    EXPECT_NEAR(fit.leastSquares.a1, 1.0195, 5e-4);
    EXPECT_NEAR(fit.leastSquares.a2, -0.0422, 5e-4);
    EXPECT_FALSE(testing_response::stable(fit.leastSquares));
}

TEST(DirectDesigns, TwoPoleLowpassesHaveUnityDcGainAndStayStableAtAnyCorner)
{
    struct Case
    {
        double f, q, rate;
    };
    // Corners from the bass region to beyond the Nyquist frequency, Q on both sides of 0.5.
    const Case cases[] = {{350.0, 0.85, 8000.0},    {5959.0, 0.841, 8000.0},   {23520.0, 0.506, 44100.0},
                          {23520.0, 0.506, 8000.0}, {9267.0, 0.902, 384000.0}, {100.0, 0.3, 48000.0},
                          {30000.0, 0.45, 32000.0}, {1000.0, 5.0, 96000.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.f << " Hz, Q " << c.q << " at " << c.rate);
        for (const Coef& design : {poleMappedLowpass(c.f, c.q, c.rate), matchedLowpass(c.f, c.q, c.rate)})
        {
            EXPECT_TRUE(testing_response::finite(design));
            EXPECT_TRUE(testing_response::stable(design));
            EXPECT_NEAR(gainDb(design, 0.0, c.rate), 0.0, 1e-9);
        }
    }
}

TEST(DirectDesigns, CookbookSectionsHaveGainQAtTheirCorner)
{
    for (double q : {0.474, 0.7071, 2.0})
    {
        EXPECT_NEAR(gainDb(rbjLowpass(1000.0, q, 48000.0), 1000.0, 48000.0), 20.0 * std::log10(q), 1e-9);
        EXPECT_NEAR(gainDb(rbjHighpass(1000.0, q, 48000.0), 1000.0, 48000.0), 20.0 * std::log10(q), 1e-9);
    }
    EXPECT_NEAR(std::abs(response(rbjHighpass(87.0, 0.474, 44100.0), 0.0, 44100.0)), 0.0, 1e-12);
    EXPECT_NEAR(gainDb(rbjLowpass(8000.0, 0.7071, 44100.0), 0.0, 44100.0), 0.0, 1e-9);
}

TEST(Lowpass48, CopiesTheMatchIntoTheSectionAndKeepsItsState)
{
    const Matcher m = matcherAt(44100.0);
    te1::Biquad section;
    section.s1 = 0.25;
    section.s2 = -0.5;
    ASSERT_TRUE(lowpass48(m, section, 9267.0, 0.902));
    Coef expected;
    ASSERT_TRUE(m.match(poleMappedLowpass(9267.0, 0.902, 48000.0), 2, expected));
    EXPECT_EQ(section.b0, expected.b0);
    EXPECT_EQ(section.b1, expected.b1);
    EXPECT_EQ(section.b2, expected.b2);
    EXPECT_EQ(section.a1, expected.a1);
    EXPECT_EQ(section.a2, expected.a2);
    EXPECT_EQ(section.s1, 0.25);
    EXPECT_EQ(section.s2, -0.5);
}
