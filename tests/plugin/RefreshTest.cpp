#include "ProcessorFixture.h"
#include "plugin/editor/PanelRefresh.h"
#include "plugin/editor/PanelView.h"

#include <cmath>

namespace
{
std::array<long, 3> rounded(const std::array<double, 3>& seconds)
{
    return {std::lround(seconds[0] * 1000.0), std::lround(seconds[1] * 1000.0),
            std::lround(seconds[2] * 1000.0)};
}
} // namespace

TEST(HeadTimes, FreeRunningFollowTheRateKnobsSpeedLaw)
{
    EXPECT_EQ(rounded(headTimes(0.0, 0.0, false, 120.0)), (std::array<long, 3>{176, 334, 484}));
    EXPECT_EQ(rounded(headTimes(5.0, 0.0, false, 120.0)), (std::array<long, 3>{133, 252, 365}));
    EXPECT_EQ(rounded(headTimes(10.0, 0.0, false, 120.0)), (std::array<long, 3>{69, 131, 189}));
    // Beyond the knob's ends the speed stays at the law's ends.
    EXPECT_EQ(headTimes(-1.0, 0.0, false, 120.0), headTimes(0.0, 0.0, false, 120.0));
    EXPECT_EQ(headTimes(12.0, 0.0, false, 120.0), headTimes(10.0, 0.0, false, 120.0));
}

TEST(HeadTimes, SyncedTimesAreNoteValuesHeldWithinTheTapesRange)
{
    EXPECT_EQ(rounded(headTimes(5.0, 4.0, true, 120.0)), (std::array<long, 3>{125, 250, 333}));
    // No usable tempo counts as 120 bpm.
    EXPECT_EQ(headTimes(5.0, 4.0, true, 0.0), headTimes(5.0, 4.0, true, 120.0));
    // 5/8 - 1 - 4/3 at 40 bpm asks for more than the slowest tape gives: each head shows its longest time.
    EXPECT_EQ(rounded(headTimes(5.0, 0.0, true, 40.0)), rounded(headTimes(0.0, 0.0, false, 120.0)));
    // 1/16 - 1/8 - 3/16 at 300 bpm asks for less than the fastest gives.
    EXPECT_EQ(rounded(headTimes(5.0, 10.0, true, 300.0)), rounded(headTimes(10.0, 0.0, false, 120.0)));
}

TEST(HeadTimes, TextInMillisecondsUnderASecondThenInSeconds)
{
    EXPECT_EQ(headTimeText(340.4), "340 ms");
    EXPECT_EQ(headTimeText(999.4), "999 ms");
    EXPECT_EQ(headTimeText(1000.0), "1.00 s");
    EXPECT_EQ(headTimeText(1140.0), "1.14 s");
}

class PanelValues : public ProcessorTest
{
};

// The panel's times must be the ones the engine plays; the engine keeps them as tape distance over speed.
TEST_F(PanelValues, HeadTimesAreTheEnginesAfterAPush)
{
    for (float sync : {0.0f, 1.0f})
        for (float knob : {0.0f, 1.0f, 2.5f, 4.0f, 5.0f, 7.3f, 9.0f, 10.0f})
        {
            set("sync", sync);
            set("rate", knob);
            set("note", std::round(knob));
            p.push(true);
            const auto shown = PanelView(p).headTimes();
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(shown[k], p.engine().headDelay(static_cast<int>(k)), 1e-9)
                    << "sync " << sync << ", knob " << knob << ", head " << k;
        }
}

TEST_F(PanelValues, PresetIsMarkedModifiedByAnyListedSettingButTheDrySwitch)
{
    p.presets().applyFactory(23);
    EXPECT_FALSE(p.presets().modified());
    set("wetonly", 1.0f);
    set("splice", 1.0f);
    set("bypass", 1.0f);
    EXPECT_FALSE(p.presets().modified());
    set("feedback", real("feedback") + 0.5f);
    EXPECT_TRUE(p.presets().modified());

    p.presets().applyFactory(23);
    EXPECT_FALSE(p.presets().modified());
    set("mode", 11.0f);
    EXPECT_TRUE(p.presets().modified());
}

TEST_F(PanelValues, MixCountsOnlyWithoutTheLock)
{
    p.presets().applyFactory(5);
    set("mix", 80.0f);
    EXPECT_TRUE(p.presets().modified());
    p.session().setMixLock(true);
    EXPECT_FALSE(p.presets().modified());
    p.presets().applyFactory(7);
    EXPECT_FALSE(p.presets().modified());
    set("echo", 1.0f);
    EXPECT_TRUE(p.presets().modified());
}

TEST_F(PanelValues, UserPresetIsComparedWithItsFileAndUnknownFilesNever)
{
    p.presets().applyFactory(12);
    set("duck", 30.0f);
    p.presets().saveUserFile(PresetLibrary::folder().getChildFile("Mine"));
    EXPECT_FALSE(p.presets().modified());
    set("duck", 0.0f);
    EXPECT_TRUE(p.presets().modified());

    // A project that names a file whose values were never read marks nothing.
    p.presets().readUserValues({});
    EXPECT_FALSE(p.presets().modified());
}

TEST(MeterBallistics, LevelFallsThirtyDbASecondWhileTheHoldStaysForOne)
{
    MeterBallistics m;
    double now = 1000.0;
    m.update(0.0f, now, 0.0);
    EXPECT_EQ(m.level, 0.0f);
    EXPECT_EQ(m.hold, 0.0f);
    // 30 ticks of 33 ms of silence: 0.99 s at 30 dB/s; float steps, so within 1e-3 dB.
    for (int i = 0; i < 30; ++i)
    {
        now += 33.0;
        m.update(-120.0f, now, 0.033);
    }
    EXPECT_NEAR(m.level, -29.7f, 1e-3f);
    EXPECT_EQ(m.hold, 0.0f);
    now += 33.0;
    m.update(-120.0f, now, 0.033);
    EXPECT_EQ(m.hold, -120.0f);
}

TEST(MeterBallistics, HigherPeakRestartsTheHoldAndLowerOneDoesNot)
{
    MeterBallistics m;
    m.update(-20.0f, 0.0, 0.0);
    m.update(-30.0f, 500.0, 0.5);
    EXPECT_EQ(m.hold, -20.0f);
    EXPECT_EQ(m.level, -30.0f); // the fall (15 dB) stops at the new peak
    m.update(-10.0f, 900.0, 0.4);
    EXPECT_EQ(m.hold, -10.0f);
    m.update(-40.0f, 1500.0, 0.2);
    EXPECT_EQ(m.hold, -10.0f); // held until 1900 ms
    m.update(-40.0f, 1901.0, 0.2);
    EXPECT_EQ(m.hold, -40.0f);
}

TEST(MeterBallistics, PeaksInDecibelsWithSilenceAtMinus120)
{
    EXPECT_FLOAT_EQ(peakToDb(1.0f), 0.0f);
    EXPECT_NEAR(peakToDb(0.5f), -6.0206f, 1e-4f);
    EXPECT_EQ(peakToDb(1e-6f), -120.0f);
    EXPECT_EQ(peakToDb(0.0f), -120.0f);
}
