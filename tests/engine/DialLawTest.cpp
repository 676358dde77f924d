#include "engine/RidoZeze.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using te1::RidoZeze;

namespace
{
double db(double gain)
{
    return 20.0 * std::log10(gain);
}
} // namespace

TEST(DbToGain, IsExactlyZeroAtAndBelowMinus150Db)
{
    EXPECT_EQ(RidoZeze::dbToGain(-150.0), 0.0);
    EXPECT_EQ(RidoZeze::dbToGain(-200.0), 0.0);
    EXPECT_GT(RidoZeze::dbToGain(-149.99), 0.0);
    EXPECT_DOUBLE_EQ(RidoZeze::dbToGain(0.0), 1.0);
    EXPECT_DOUBLE_EQ(RidoZeze::dbToGain(20.0), 10.0);
}

TEST(DialLaw, FollowsTheInputLawAtItsTellingPoints)
{
    // Interpolation happens in dB, so the checks are in dB to 1e-9 dB (rounding only).
    EXPECT_EQ(RidoZeze::dialLaw(RidoZeze::inputLawDb, 0.0), 0.0);
    EXPECT_NEAR(db(RidoZeze::dialLaw(RidoZeze::inputLawDb, 5.0)), 0.0, 1e-9);
    EXPECT_NEAR(db(RidoZeze::dialLaw(RidoZeze::inputLawDb, 10.0)), 8.6, 1e-9);
    EXPECT_NEAR(db(RidoZeze::dialLaw(RidoZeze::inputLawDb, 7.5)), 4.85, 1e-9);
    // Below 1 the amplitude rises linearly from silence: half way is half the gain of position 1.
    EXPECT_NEAR(RidoZeze::dialLaw(RidoZeze::inputLawDb, 0.5), 0.5 * std::pow(10.0, -16.9 / 20.0), 1e-15);
    EXPECT_NEAR(db(RidoZeze::dialLaw(RidoZeze::inputLawDb, 0.5)), -22.92, 0.005);
}

TEST(DialLaw, ClampsOutOfRangeAndNonFiniteValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(RidoZeze::dialLaw(RidoZeze::echoLawDb, -3.0), 0.0);
    EXPECT_EQ(RidoZeze::dialLaw(RidoZeze::echoLawDb, nan), 0.0);
    EXPECT_DOUBLE_EQ(RidoZeze::dialLaw(RidoZeze::echoLawDb, 25.0),
                     RidoZeze::dialLaw(RidoZeze::echoLawDb, 10.0));
    // A tiny dial value falls below the 1e-10 floor and gives silence, not a denormal-sized gain.
    EXPECT_EQ(RidoZeze::dialLaw(RidoZeze::feedbackLawDb, 1e-12), 0.0);
}

TEST(DialLaw, FeedbackLawCrossesUnityBetweenSixAndSeven)
{
    EXPECT_NEAR(db(RidoZeze::dialLaw(RidoZeze::feedbackLawDb, 5.0)), -6.13, 1e-9);
    EXPECT_LT(RidoZeze::dialLaw(RidoZeze::feedbackLawDb, 6.0), 1.0);
    EXPECT_GT(RidoZeze::dialLaw(RidoZeze::feedbackLawDb, 7.0), 1.0);
    EXPECT_NEAR(db(RidoZeze::dialLaw(RidoZeze::feedbackLawDb, 10.0)), 8.2, 1e-9);
}

TEST(OutputLaw, SpansMinus20ToPlus20Db)
{
    EXPECT_NEAR(RidoZeze::outputLaw(0.0), 0.1, 1e-15);
    EXPECT_NEAR(RidoZeze::outputLaw(5.0), 1.0, 1e-15);
    EXPECT_NEAR(RidoZeze::outputLaw(10.0), 10.0, 1e-13);
    EXPECT_NEAR(RidoZeze::outputLaw(-1.0), 0.1, 1e-15);
    EXPECT_NEAR(RidoZeze::outputLaw(12.0), 10.0, 1e-13);
}
