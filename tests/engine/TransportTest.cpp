#include "engine/HeadPlacement.h"

#include <gtest/gtest.h>

#include <limits>

using te1::HeadPlacement;
using te1::placeHeads;

namespace
{
void expectDelaysMs(const HeadPlacement& p, const double (&ms)[3], double tolerance)
{
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(1000.0 * p.headPos[k] / p.speedFactor, ms[k], tolerance) << "head " << k + 1;
        EXPECT_NEAR(p.delay[k], p.headPos[k] / p.speedFactor, 1e-15) << "head " << k + 1;
    }
}
} // namespace

TEST(Transport, FreeRunningMovesOnlyTheSpeed)
{
    struct Case
    {
        double rateKnob;
        double speed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Interpolated between the speed law's points; a NaN or negative knob is rate 0, above 1 is rate 10.
    const Case cases[] = {{0.5, 1.326}, {0.0, 1.0}, {1.0, 2.559}, {0.25, 1.0685},
                          {-0.3, 1.0},  {nan, 1.0}, {1.7, 2.559}, {0.95, 2.3945}};
    for (const Case& c : cases)
    {
        const HeadPlacement p = placeHeads(10.0 * c.rateKnob, 4.0, false, 120.0);
        EXPECT_NEAR(p.speedFactor, c.speed, 1e-12) << c.rateKnob;
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(p.headPos[k], te1::baseDelay * te1::headRatio[k]);
    }
    expectDelaysMs(placeHeads(5.0, 4.0, false, 120.0), {132.66, 251.93, 364.69}, 0.005); // two decimals
}

TEST(Transport, TempoSyncSetsTheSpeedFromHeadOneAndMovesTheOthers)
{
    struct Case
    {
        double bpm;
        double noteKnob;
        double speed;
        double headPos[3];
        double delaysMs[3];
    };
    // Rows 4 and 5 are in range; rows 0 and 10 are held at the ends of every head's range.
    const Case cases[] = {
        {120.0, 0.4, 1.40728, {0.17591, 0.35182, 0.46909}, {125.0, 250.0, 333.333}},
        {120.0, 0.0, 1.0, {0.17591, 0.334053, 0.483577}, {175.91, 334.05, 483.58}},
        {120.0, 1.0, 2.559, {0.17591, 0.334053, 0.483577}, {68.742, 130.54, 188.97}},
        {100.0, 0.5, 1.56364, {0.17591, 0.35182, 0.58637}, {112.5, 225.0, 375.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, note " << c.noteKnob);
        // The rate dial is ignored in sync.
        const HeadPlacement p = placeHeads(9.0, 10.0 * c.noteKnob, true, c.bpm);
        // Tolerances follow the digits given for each figure.
        EXPECT_NEAR(p.speedFactor, c.speed, 5e-6);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(p.headPos[k], c.headPos[k], 5e-6) << "head " << k + 1;
        expectDelaysMs(p, c.delaysMs, 0.005);
        EXPECT_DOUBLE_EQ(p.headPos[0], te1::baseDelay);
    }
}

TEST(Transport, NoteKnobPicksItsRowRobustly)
{
    struct Case
    {
        double noteKnob;
        double head1Ms;
        double head3Ms;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At 100 bpm a quarter lasts 0.6 s. 0.7 times ten is 6.999... in floating point and still lands on
    // row 7 (1/8, 3/8); 0.69999 is row 6 (1/6, 1/2). Notes outside a head's range are held at its ends.
    const Case cases[] = {{0.7, 75.0, 225.0},   {0.69999, 100.0, 300.0}, {0.6, 100.0, 300.0},
                          {0.3, 175.91, 450.0}, {-1.0, 175.91, 483.58},  {nan, 175.91, 483.58},
                          {2.0, 68.742, 188.97}};
    for (const Case& c : cases)
    {
        const HeadPlacement p = placeHeads(5.0, 10.0 * c.noteKnob, true, 100.0);
        // The range ends carry five significant digits.
        EXPECT_NEAR(1000.0 * p.delay[0], c.head1Ms, 0.005) << c.noteKnob;
        EXPECT_NEAR(1000.0 * p.delay[2], c.head3Ms, 0.005) << c.noteKnob;
    }
}

TEST(Transport, AnUnusableTempoReadsAs120Bpm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bpm : {0.0, 1.0, 10000.0, -5.0, nan})
    {
        EXPECT_EQ(te1::usableTempo(bpm), 120.0) << bpm;
        EXPECT_EQ(placeHeads(5.0, 4.0, true, bpm).delay, placeHeads(5.0, 4.0, true, 120.0).delay) << bpm;
    }
    for (double bpm : {1.5, 90.0, 9999.0})
        EXPECT_EQ(te1::usableTempo(bpm), bpm);
}
