/*
 * Checks that te1::LoopWrap folds a tape position into one loop length with exactly the bits of a
 * plain fmod. Each run of positions goes through a single wrap in order, so anything it carries
 * from call to call is tested along with the arithmetic.
 */
#include "engine/LoopWrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

constexpr double kLength = 23.65;

// fmod keeps the sign of x, so a negative remainder gains one length: -40 gives -16.35, then 7.3.
// A remainder just below zero can round up to kLength itself.
double reference(double x)
{
    const double u = std::fmod(x, kLength);
    return u < 0.0 ? u + kLength : u;
}

// Stricter than ==: 0.0 and -0.0 differ here, and fmod(-kLength, kLength) is -0.0.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(LoopWrap, GivesFmodsBitsAlongTapeRunsJumpsAndEdges)
{
    struct Run
    {
        const char* what;
        std::vector<double> positions;
    };
    std::vector<Run> runs;
    {
        // A head reading at the fastest speed for ten minutes at 96 kHz, sampled sparsely.
        Run r{"forward run", {}};
        for (double x = -0.5; x < 1500.0; x += 2.559 / 96000.0 * 997.0)
            r.positions.push_back(x);
        runs.push_back(r);
    }
    {
        Run r{"jumps both ways", {}};
        for (int n = 0; n < 200; ++n)
            r.positions.push_back(std::fmod(n * 7919.123456789, 3000.0) - 40.0);
        runs.push_back(r);
    }
    {
        Run r{"turn edges", {}};
        for (int n = -3; n < 60; ++n)
            for (double d : {-1e-12, 0.0, 1e-12})
            {
                const double edge = n * kLength;
                r.positions.push_back(edge + d);
                r.positions.push_back(std::nextafter(edge, -1e9));
                r.positions.push_back(std::nextafter(edge, 1e9));
            }
        runs.push_back(r);
    }
    runs.push_back({"zeros and far out", {0.0, -0.0, -kLength, kLength, 1e7 + 0.3, -1e7 - 0.3, 5.0}});

    for (const Run& r : runs)
    {
        te1::LoopWrap wrap(kLength);
        int wrong = 0;
        double first = 0.0;
        // wrong++ runs only after a mismatch, so first keeps the earliest failing position.
        for (double x : r.positions)
            if (!sameBits(wrap(x), reference(x)) && wrong++ == 0)
                first = x;
        EXPECT_EQ(wrong, 0) << r.what << ", first at " << first;
    }
}

TEST(LoopWrap, ANanPositionStaysNanAndTheNextPositionIsExactAgain)
{
    te1::LoopWrap wrap(kLength);
    EXPECT_TRUE(sameBits(wrap(100.0), reference(100.0)));
    EXPECT_TRUE(std::isnan(wrap(std::nan(""))));
    EXPECT_TRUE(sameBits(wrap(300.7), reference(300.7)));
}
