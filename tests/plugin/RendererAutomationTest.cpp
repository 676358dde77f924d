// The renderer's settings as users type them and as they change during a render (--at, --ramp),
// and what it hints at; run as a separate process.
#include "ProcessorFixture.h"
#include "RendererProcess.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

class RendererControl : public ProcessorTest
{
protected:
    juce::String path(const char* name) const { return home.getChildFile(name).getFullPathName(); }

    void SetUp() override
    {
        writeWavFile(home.getChildFile("tone.wav"), sine(1, kRate, 2.0, 220.0, 0.3f), kRate);
    }

    // Renders the 2 s tone with the given options; the output's samples, empty on failure.
    juce::AudioBuffer<float> renderTone(juce::StringArray options, const char* out = "out.wav")
    {
        options.addArray({"--tail", "0", "--block", juce::String(kBlock), path("tone.wav"), path(out)});
        const auto r = runRenderer(options);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return readRender(juce::File(path(out)));
    }

    // The largest second difference over [from, to) in either channel: a step in the waveform shows as
    // a second difference as large as the step, while the tone and its echoes, at 220 Hz, keep it
    // below a few thousandths.
    static float roughness(const juce::AudioBuffer<float>& a, int from, int to)
    {
        float largest = 0.0f;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = juce::jmax(2, from); i < to; ++i)
                largest = juce::jmax(largest, std::abs(a.getSample(ch, i) - 2.0f * a.getSample(ch, i - 1) +
                                                       a.getSample(ch, i - 2)));
        return largest;
    }
};
} // namespace

TEST_F(RendererControl, SettingsAreReadInAnyCaseAndInTheUnitsTheParametersShow)
{
    const struct
    {
        const char* typed;
        const char* id;
        float value;
    } cases[] = {
        {"FEEDBACK=5", "feedback", 5.0f},     {"Mix=50%", "mix", 50.0f},
        {"duckrel=250ms", "duckrel", 250.0f}, {"duckrel=250 ms", "duckrel", 250.0f},
        {"highcut=3kHz", "highcut", 3000.0f}, {"lowcut=300Hz", "lowcut", 300.0f},
        {"lowcut=0.5kHz", "lowcut", 500.0f},  {"highcut=8000Hz", "highcut", 8000.0f},
        {"lowcut=Off", "lowcut", 20.0f},      {"echopan=30L", "echopan", -30.0f},
        {"echopan=30 R", "echopan", 30.0f},   {"revpan=c", "revpan", 0.0f},
        {"MODE=heads 2+3", "mode", 3.0f},     {"wowdepth=150%", "wowdepth", 150.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const auto r = runRenderer({"--demo", "--tail", "0", "--preroll", "0", "--set", "revpan=40", "--set",
                                    c.typed, "--save-state", path("s.state"), "-", path("out.wav")});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        juce::MemoryBlock data;
        ASSERT_TRUE(juce::File(path("s.state")).loadFileAsData(data));
        p.setStateInformation(data.getData(), (int)data.getSize());
        EXPECT_NEAR(real(c.id), c.value, 1e-3f);
    }
}

TEST_F(RendererControl, AStepTakesEffectFromTheBlockHoldingItsMomentAndNotBefore)
{
    const auto plain = renderTone({});
    const auto stepped = renderTone({"--at", "0.5", "ECHO=0", "--at", "1.2", "mode=3"}, "at.wav");
    ASSERT_EQ(plain.getNumSamples(), stepped.getNumSamples());
    const int block = (int)(0.5 * kRate) / kBlock * kBlock;
    EXPECT_EQ(largestDifference(plain, stepped, 0, block), 0.0f) << "a sample before the block changed";
    EXPECT_GT(largestDifference(plain, stepped, block, block + kBlock), 0.0f)
        << "the block holding 0.5 s did not";
}

TEST_F(RendererControl, RampsOfFeedbackEchoAndRatePlayWithoutAClick)
{
    // A click is a second difference larger than the same settings held still show at either end of
    // the ramp: the ramp's render is judged against the larger of the two. The margin of 2 leaves
    // room for the pitch bend that a moving RATE brings (here up to 1.3 times the pitch, which lifts
    // the second difference by its square, 1.7); a step from a jump in the tape's position or a gain
    // would be a second difference of the order of the tone's amplitude, a hundred times more.
    const struct
    {
        const char* id;
        const char* from;
        const char* to;
    } cases[] = {{"feedback", "2", "9"}, {"echo", "2", "10"}, {"rate", "1", "9"}};
    const int from = (int)(0.5 * kRate), to = (int)(1.5 * kRate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const auto start = juce::String(c.id) + "=" + c.from, end = juce::String(c.id) + "=" + c.to;
        const auto ramped = renderTone({"--set", "mode=10", "--set", start, "--ramp", "0.5", "1.5", end});
        const auto low = renderTone({"--set", "mode=10", "--set", start}, "low.wav");
        const auto high = renderTone({"--set", "mode=10", "--set", end}, "high.wav");
        const float still = juce::jmax(roughness(low, from, to), roughness(high, from, to));
        EXPECT_LT(roughness(ramped, from, to), 2.0f * still);
        EXPECT_GT(largestDifference(ramped, low, to, ramped.getNumSamples()), 0.0f) << "the ramp did nothing";
    }
}

TEST_F(RendererControl, HintsNameWhatTheSettingsLoseAndQuietSilencesThem)
{
    const struct
    {
        juce::StringArray args;
        const char* hint; // null: no hint at all
    } cases[] = {
        {{"--preset", "Echo L / Spring R"}, "hint: the output is mono, so echopan 100 L and revpan 100 R"},
        {{"--preset", "Echo L / Spring R", "--out-channels", "2"}, nullptr},
        {{"--preset", "Echo L / Spring R", "--quiet"}, nullptr},
        {{"--preset", "Dotted Eighth", "--tempo", "80"},
         "at 80 BPM the tape cannot reach every synced note: head"},
        {{"--preset", "Dotted Eighth", "--tempo", "120"}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        auto args = c.args;
        args.addArray({"--tail", "0", "--preroll", "0", path("tone.wav"), path("out.wav")});
        const auto r = runRenderer(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (c.hint == nullptr)
            EXPECT_TRUE(r.output.isEmpty()) << r.output;
        else
            EXPECT_TRUE(r.output.contains(c.hint)) << r.output;
    }
}

TEST_F(RendererControl, SavedPresetLoadsIntoTheNextRenderAndSoundsTheSame)
{
    const auto first = renderTone({"--preset", "Dub Spiral", "--set", "rate=8", "--set", "mix=70%",
                                   "--save-preset", path("mine.napreset")});
    const auto second = renderTone({"--preset", path("mine.napreset")}, "again.wav");
    ASSERT_GT(first.getNumSamples(), 0);
    EXPECT_EQ(largestDifference(first, second), 0.0f);
    p.presets().applyUserFile(home.getChildFile("mine.napreset"));
    EXPECT_EQ(p.session().presetName(), "mine");
    EXPECT_FLOAT_EQ(real("rate"), 8.0f);
}
