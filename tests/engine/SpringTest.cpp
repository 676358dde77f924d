#include "engine/Spring.h"
#include "engine/Laws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using te1::Spring;

namespace
{

std::vector<double> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v)
        x = dist(rng);
    return v;
}

// A noise burst, then silence, so both the driven tank and its decay are compared.
std::vector<double> burstThenSilence(double fs)
{
    std::vector<double> v = noise(static_cast<int>(0.5 * fs), 7);
    v.resize(static_cast<std::size_t>(1.5 * fs), 0.0);
    return v;
}

void prepareWith(Spring& s, double fs, int stages)
{
    s.prepare(fs, true, stages);
}

} // namespace

TEST(SpringTank, TakesTheChainDelayAt900HzOutOfEachLine)
{
    struct Case
    {
        double fs;
        int stages;
        int lengths[3];
    };
    // Without dispersion a line is the whole travel time; 51 sections delay 1.8768 samples each at 48 kHz.
    const Case cases[] = {{48000.0, 51, {1008, 1167, 1277}},
                          {48000.0, 0, {1104, 1262, 1373}},
                          {48000.0, -3, {1104, 1262, 1373}},
                          {96000.0, 0, {2208, 2525, 2746}}};
    for (const Case& c : cases)
    {
        Spring s;
        prepareWith(s, c.fs, c.stages);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(s.lineLengthOf(i), c.lengths[i])
                << "fs " << c.fs << " stages " << c.stages << " spring " << i;
            EXPECT_EQ(s.lineSamples(i), 2 * static_cast<std::size_t>(c.lengths[i]));
        }
    }
}

TEST(SpringTank, ClampsTheNumberOfSectionsAndKeepsLinesAtLeastOneSample)
{
    Spring many;
    prepareWith(many, 48000.0, 500);
    EXPECT_EQ(many.sections(), Spring::MAXN);

    // At a very low rate 51 sections delay more than a whole travel time.
    Spring tiny;
    prepareWith(tiny, 1000.0, 51);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tiny.lineLengthOf(i), 1);
    for (int n = 0; n < 100; ++n)
        EXPECT_TRUE(std::isfinite(tiny.process(n == 0 ? 1.0 : 0.0)));
}

TEST(SpringTank, ScalesEachRoundTripByItsReflectionAndDecaySquared)
{
    // An impulse placed on one spring's outgoing line arrives at the far end once, then again after every
    // round trip of 2 * lineLength samples. Allpass chains and damping have unity gain at DC, so the area
    // of each arrival is the previous one's times reflect * decay^2 (springs 2 and 3 flip sign). Without
    // dispersion the arrivals are short and can be measured one by one; with it they smear over more than
    // a line, so the sum of the whole decaying train is checked: decay / (1 - reflect * decay^2).
    // Tolerance 1e-5 relative: the lines store floats.
    for (int stages : {0, 51})
    {
        for (int spring = 0; spring < 3; ++spring)
        {
            Spring s;
            prepareWith(s, 48000.0, stages);
            s.pluck(spring);
            const int len = s.lineLengthOf(spring);
            const int trips = 250; // enough that the rest of the train is below 1e-10
            std::vector<double> y(static_cast<std::size_t>(2 * len * trips));
            for (double& v : y)
                v = s.process(0.0);

            const double perTrip = s.reflectionOf(spring) * s.decayOf(spring) * s.decayOf(spring);
            if (stages == 0)
            {
                auto area = [&](int trip)
                {
                    const int from = std::max(0, 2 * len * trip - len);
                    double sum = 0.0;
                    for (int n = from; n < 2 * len * trip + len; ++n)
                        sum += y[static_cast<std::size_t>(n)];
                    return sum;
                };
                EXPECT_NEAR(area(0), s.decayOf(spring), 1e-5);
                for (int trip = 1; trip < 4; ++trip)
                    EXPECT_NEAR(area(trip) / area(trip - 1), perTrip, 1e-5)
                        << "spring " << spring << " trip " << trip;
            }
            double total = 0.0;
            for (double v : y)
                total += v;
            EXPECT_NEAR(total / (s.decayOf(spring) / (1.0 - perTrip)), 1.0, 1e-5)
                << "stages " << stages << " spring " << spring;
        }
    }
}

TEST(SpringTank, ResetGivesTheSameOutputAsAFreshTank)
{
    const std::vector<double> in = noise(24000, 3);
    Spring s;
    prepareWith(s, 48000.0, 51);
    std::vector<double> first;
    for (double x : in)
        first.push_back(s.process(x));
    for (int n = 0; n < 5000; ++n)
        s.process(0.3);
    s.reset();
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ(s.process(in[n]), first[n]) << "sample " << n;
}

TEST(SpringTank, VectorisedChainsReproduceTheReference)
{
    struct Case
    {
        double fs;
        int stages;
    };
    // Where the lines hold two look-ahead blocks the last quarter of each chain runs a block late in the
    // spare lanes: 51 sections as 39 leading (six passes of six and one of three) and 12 late, 7 as 6 and
    // 1, 4 as 3 and 1 (no leading section left after the late ones), 0 passes through; 4000 Hz has a
    // 40-sample block, 6000 Hz a 42-sample one (not a whole number of eight-sample steps). Shorter lines
    // run every section in its own lane: 2000 Hz with a 30-sample block, 4000 Hz with 51 sections a
    // 7-sample one (less than one step), 1000 Hz a single sample.
    const Case cases[] = {{48000.0, 51}, {44100.0, 51}, {96000.0, 96}, {48000.0, 7},
                          {48000.0, 0},  {8000.0, 4},   {4000.0, 7},   {6000.0, 51},
                          {2000.0, 7},   {4000.0, 51},  {1000.0, 51}};
    for (const Case& c : cases)
    {
        Spring reference;
        Spring optimised;
        prepareWith(reference, c.fs, c.stages);
        prepareWith(optimised, c.fs, c.stages);
        const std::vector<double> in = burstThenSilence(c.fs);
        double peak = 0.0;
        double worst = 0.0;
        for (double x : in)
        {
            const double r = reference.processReference(x);
            const double o = optimised.process(x);
            peak = std::max(peak, std::fabs(r));
            worst = std::max(worst, std::fabs(r - o));
        }
        EXPECT_GT(peak, 0.01) << c.fs;
        // The vector clones may fuse multiply-adds, which rounds differently; the tank recirculates that
        // to about 1e-5 of the peak and no further (a wrong lane or index would show at full scale).
        EXPECT_LE(worst, 1e-4 * peak) << "fs " << c.fs << " stages " << c.stages;
    }
}

TEST(SpringTank, GivesTheSameSamplesWhateverPiecesTheInputComesIn)
{
    // Pieces end inside and across the look-ahead and the lines' wraps; in place as well as apart.
    struct Case
    {
        double fs;
        int piece;
        bool inPlace;
    };
    const Case cases[] = {{48000.0, 64, false},  {48000.0, 7, true},  {44100.0, 65, false},
                          {44100.0, 1000, true}, {2000.0, 13, false}, {2000.0, 29, true},
                          {96000.0, 513, false}, {96000.0, 1, false}};
    for (const Case& c : cases)
    {
        const std::vector<double> in = burstThenSilence(c.fs);
        Spring bySample;
        Spring byPiece;
        prepareWith(bySample, c.fs, c.fs < 10000.0 ? 7 : Spring::kSections);
        prepareWith(byPiece, c.fs, c.fs < 10000.0 ? 7 : Spring::kSections);
        std::vector<double> out(in.size());
        std::vector<double> buffer = in;
        for (std::size_t n = 0; n < in.size(); n += static_cast<std::size_t>(c.piece))
        {
            const int count = static_cast<int>(std::min(in.size() - n, static_cast<std::size_t>(c.piece)));
            byPiece.process(in.data() + n, c.inPlace ? buffer.data() + n : out.data() + n, count);
        }
        if (c.inPlace)
            out = buffer;
        // The same operations in the same order: the samples are identical, not just close.
        for (std::size_t n = 0; n < in.size(); ++n)
            ASSERT_EQ(out[n], bySample.process(in[n]))
                << "fs " << c.fs << " piece " << c.piece << " sample " << n;
    }
}

TEST(SpringTank, MatchesItsDriveAndDampingOnlyWhereMatchingIsInForce)
{
    struct Case
    {
        double fs;
        int matchFlag;
        bool matched;
    };
    const Case cases[] = {{48000.0, 1, false}, {44100.0, 1, true}, {96000.0, 1, true}, {44100.0, 0, false}};
    for (const Case& c : cases)
    {
        Spring s;
        s.prepare(c.fs, c.matchFlag != 0);
        Spring direct;
        direct.prepare(c.fs, false);
        EXPECT_EQ(s.matching(), c.matched) << c.fs;
        // A match shows as a non-zero second FIR tap and as sections that differ from the direct design.
        EXPECT_EQ(s.designed().dampFir[1] != 0.0, c.matched) << c.fs;
        EXPECT_EQ(s.designed().lp1Fir[1] != 0.0, c.matched) << c.fs;
        EXPECT_EQ(s.designed().lp2Fir[1] != 0.0, c.matched) << c.fs;
        EXPECT_EQ(s.lowpassSection(0).a1 != direct.lowpassSection(0).a1, c.matched) << c.fs;
        EXPECT_EQ(s.lowpassSection(1).a1 != direct.lowpassSection(1).a1, c.matched) << c.fs;
        if (!c.matched)
        {
            EXPECT_EQ(s.designed().dampFir[0], 1.0);
            EXPECT_EQ(s.designed().lp1Fir[0], 1.0);
            EXPECT_EQ(s.designed().lp2Fir[0], 1.0);
        }
    }
}

TEST(SpringTank, StaysWithin90DbOfItsDoublePrecisionDesignAtEveryRate)
{
    // Three plucks a quarter of a second apart and their decay, at the level the reverb dial's top gives
    // them. -90 dBFS is the tolerance of the sound; with the chains' coefficients rounded to float as
    // they are, 176.4 and 192 kHz missed it by 3 to 6 dB here and 88.2 kHz held it by 1.5.
    const double level = te1::dialLaw(te1::reverbLawDb, 10.0);
    for (double fs : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        std::vector<double> in(static_cast<std::size_t>(1.5 * fs), 0.0);
        const std::vector<double> pluck = noise(static_cast<int>(0.004 * fs), 11);
        for (int k = 0; k < 3; ++k)
            for (std::size_t n = 0; n < pluck.size(); ++n)
                in[static_cast<std::size_t>(k * 0.25 * fs) + n] = 1.8 * pluck[n];
        Spring reference;
        Spring optimised;
        reference.prepare(fs, true);
        optimised.prepare(fs, true);
        double peak = 0.0;
        double worst = 0.0;
        for (double x : in)
        {
            const double r = level * reference.processReference(x);
            peak = std::max(peak, std::fabs(r));
            worst = std::max(worst, std::fabs(r - level * optimised.process(x)));
        }
        EXPECT_GT(peak, 0.1) << fs;
        EXPECT_LE(20.0 * std::log10(worst), -90.0) << "fs " << fs;
    }
}
