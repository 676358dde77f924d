#include "engine/Laws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
double db(double gain)
{
    return 20.0 * std::log10(gain);
}
} // namespace

TEST(DbToGain, IsExactlyZeroAtAndBelowMinus150Db)
{
    EXPECT_EQ(te1::dbToGain(-150.0), 0.0);
    EXPECT_EQ(te1::dbToGain(-200.0), 0.0);
    EXPECT_GT(te1::dbToGain(-149.99), 0.0);
    EXPECT_DOUBLE_EQ(te1::dbToGain(0.0), 1.0);
    EXPECT_DOUBLE_EQ(te1::dbToGain(20.0), 10.0);
}

TEST(DialLaw, FollowsTheInputLawAtItsTellingPoints)
{
    // Interpolation happens in dB, so the checks are in dB to 1e-9 dB (rounding only).
    EXPECT_EQ(te1::dialLaw(te1::inputLawDb, 0.0), 0.0);
    EXPECT_NEAR(db(te1::dialLaw(te1::inputLawDb, 5.0)), 0.0, 1e-9);
    EXPECT_NEAR(db(te1::dialLaw(te1::inputLawDb, 10.0)), 8.6, 1e-9);
    EXPECT_NEAR(db(te1::dialLaw(te1::inputLawDb, 7.5)), 4.85, 1e-9);
    // Below 1 the amplitude rises linearly from silence: half way is half the gain of position 1.
    EXPECT_NEAR(te1::dialLaw(te1::inputLawDb, 0.5), 0.5 * std::pow(10.0, -16.9 / 20.0), 1e-15);
    EXPECT_NEAR(db(te1::dialLaw(te1::inputLawDb, 0.5)), -22.92, 0.005);
}

TEST(DialLaw, ClampsOutOfRangeAndNonFiniteValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(te1::dialLaw(te1::echoLawDb, -3.0), 0.0);
    EXPECT_EQ(te1::dialLaw(te1::echoLawDb, nan), 0.0);
    EXPECT_DOUBLE_EQ(te1::dialLaw(te1::echoLawDb, 25.0), te1::dialLaw(te1::echoLawDb, 10.0));
    // A tiny dial value falls below the 1e-10 floor and gives silence, not a denormal-sized gain.
    EXPECT_EQ(te1::dialLaw(te1::feedbackLawDb, 1e-12), 0.0);
}

TEST(DialLaw, FeedbackLawCrossesUnityBetweenSixAndSeven)
{
    EXPECT_NEAR(db(te1::dialLaw(te1::feedbackLawDb, 5.0)), -6.13, 1e-9);
    EXPECT_LT(te1::dialLaw(te1::feedbackLawDb, 6.0), 1.0);
    EXPECT_GT(te1::dialLaw(te1::feedbackLawDb, 7.0), 1.0);
    EXPECT_NEAR(db(te1::dialLaw(te1::feedbackLawDb, 10.0)), 8.2, 1e-9);
}

TEST(OutputLaw, SpansMinus20ToPlus20Db)
{
    EXPECT_NEAR(te1::outputLaw(0.0), 0.1, 1e-15);
    EXPECT_NEAR(te1::outputLaw(5.0), 1.0, 1e-15);
    EXPECT_NEAR(te1::outputLaw(10.0), 10.0, 1e-13);
    EXPECT_NEAR(te1::outputLaw(-1.0), 0.1, 1e-15);
    EXPECT_NEAR(te1::outputLaw(12.0), 10.0, 1e-13);
}
