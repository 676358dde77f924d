/*
 * Drives the processor block by block through ProcessorRig and checks the audio and the meter
 * readings that come back. Where one condition's effect on the sound has to be shown, two rigs get
 * the same treatment apart from it, and their outputs are compared sample for sample. Bypass fades
 * and tape speed take time to settle, so tests that depend on them run lead-in audio before they
 * measure.
 */
#include "ProcessorRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// Exact comparison from sample `from` on, over a's channel count and length, so b must be at least
// as large. A NaN in either buffer counts as a difference, since NaN is unequal even to itself.
bool sameAudio(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

class FixedTempo : public juce::AudioPlayHead
{
public:
    // Left empty, the host still reports a position, but one without a tempo.
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }
};
} // namespace

TEST(BlockProcessing, EmptyBlocksAndUnpreparedProcessorsLeaveBufferAndMetersAlone)
{
    ProcessorRig rig;
    auto input = noise(2, 256);
    EXPECT_TRUE(sameAudio(rig.run(input, 256), input)) << "before prepareToPlay";

    rig.prepare();
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock(empty, midi);
    const auto peaks = rig.processor.meters().takePeaks();
    EXPECT_EQ(peaks.input, 0.0f);
    EXPECT_EQ(peaks.output, 0.0f);

    juce::AudioBuffer<float> tooFew(1, 64);
    tooFew.clear();
    tooFew.setSample(0, 3, 0.7f);
    rig.processor.processBlock(tooFew, midi);
    EXPECT_EQ(tooFew.getSample(0, 3), 0.7f);
    // The 0.7 sample would show here had the one-channel block been metered.
    EXPECT_EQ(rig.processor.meters().takePeaks().input, 0.0f);
}

TEST(BlockProcessing, UnusableInputSamplesBecomeSilenceAndLeaveNoTrace)
{
    // 10000 itself is already unusable, so the guard's limit lies at or below it.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), 1.0e5f, 10000.0f})
    {
        SCOPED_TRACE(bad);
        ProcessorRig damaged, clean;
        for (auto* rig : {&damaged, &clean})
        {
            // Feedback and reverb would carry a bad sample on into later blocks, which the
            // comparison over the whole second would catch.
            rig->set("feedback", 6.0f);
            rig->set("mode", 10.0f);
            rig->set("reverb", 5.0f);
            rig->prepare();
        }
        auto input = noise(2, 48000);
        auto zeroed = input;
        input.setSample(0, 1000, bad);
        input.setSample(1, 1000, bad);
        zeroed.setSample(0, 1000, 0.0f);
        zeroed.setSample(1, 1000, 0.0f);
        EXPECT_TRUE(sameAudio(damaged.run(input), clean.run(zeroed)));

        // Fully bypassed, the output is the guarded input itself.
        ProcessorRig bypassed;
        bypassed.prepare();
        // 4800 samples outlast the 2400-sample power fade, so the next run is bypassed from its
        // first sample.
        bypassed.run(noise(2, 4800), 512, true);
        auto out = bypassed.run(input, 512, true);
        EXPECT_EQ(out.getSample(0, 1000), 0.0f);
        EXPECT_EQ(out.getSample(1, 1000), 0.0f);
        EXPECT_EQ(out.getSample(0, 999), input.getSample(0, 999));
    }
}

TEST(BlockProcessing, ClipsCountOnlyAboveFullScaleAlsoWhileBypassed)
{
    ProcessorRig rig;
    rig.prepare();
    rig.run(noise(2, 4800), 512, true); // let the power fade reach bypass
    // Taken after the lead-in, so the checks count just the clips of the blocks below.
    const int before = rig.processor.meters().clips();

    juce::AudioBuffer<float> fullScale(2, 512);
    fullScale.clear();
    fullScale.setSample(0, 10, 1.0f);
    fullScale.setSample(1, 20, -1.0f);
    rig.run(fullScale, 512, true);
    EXPECT_EQ(rig.processor.meters().clips(), before);
    EXPECT_EQ(rig.processor.meters().takePeaks().output, 1.0f);

    // The single sample above 1.0 adds one clip; the two at exactly +1 and -1 stay uncounted.
    fullScale.setSample(1, 30, 1.001f);
    rig.run(fullScale, 512, true);
    EXPECT_EQ(rig.processor.meters().clips(), before + 1);
    EXPECT_FLOAT_EQ(rig.processor.meters().takePeaks().input, 1.001f);
}

TEST(BlockProcessing, ChannelsBeyondTheLayoutComeBackSilent)
{
    ProcessorRig rig(2, 2);
    rig.prepare();
    auto input = noise(4, 2048);
    auto out = rig.run(input);
    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ(out.getMagnitude(ch, 0, out.getNumSamples()), 0.0f) << ch;
    EXPECT_GT(out.getMagnitude(0, 0, out.getNumSamples()), 0.0f);
}

TEST(BlockProcessing, MonoInputFeedsTheDrySignalOfBothOutputs)
{
    ProcessorRig rig(1, 2);
    rig.set("mix", 0.0f); // dry only
    rig.prepare();
    auto out = rig.run(noise(1, 9600));
    // Equal channels would prove nothing if both were silent.
    EXPECT_GT(out.getMagnitude(1, 0, out.getNumSamples()), 0.05f);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ(out.getSample(0, i), out.getSample(1, i)) << i;
}

TEST(BlockProcessing, BypassFadesToTheInputOverFiftyMilliseconds)
{
    ProcessorRig rig;
    rig.set("mode", 10.0f);
    rig.set("reverb", 6.0f);
    rig.prepare();
    rig.run(noise(2, 24000));
    const auto input = noise(2, 9600, 0.2f, 9);
    const auto out = rig.run(input, 480, true);
    const int fade = 2400; // 50 ms at 48 kHz
    // Halfway, 25 ms in, the output still holds some of the effect, so it differs from the input.
    EXPECT_NE(out.getSample(0, fade / 2), input.getSample(0, fade / 2));
    EXPECT_TRUE(sameAudio(out, input, fade));
}

TEST(BlockProcessing, ResetDuringTheBypassFadeWaitsForTheFadeToEnd)
{
    // Both rigs go through the same steps; the reset is the one difference.
    ProcessorRig withReset, without;
    for (auto* rig : {&withReset, &without})
    {
        rig->set("mode", 0.0f);
        rig->set("feedback", 7.0f);
        rig->set("mix", 100.0f);
        rig->prepare();
        rig->run(noise(2, 24000));
        rig->set("bypass", 1.0f);
    }
    juce::AudioBuffer<float> silence(2, 480);
    silence.clear();

    without.run(silence, 480);
    withReset.run(silence, 480);
    withReset.processor.reset(); // the fade is under way: the reset must wait for it
    EXPECT_TRUE(withReset.processor.resetPending());
    // Covers samples 480 to 959 of the 2400-sample fade, so the pending reset must not be heard
    // yet.
    const auto a = without.run(silence, 480);
    const auto b = withReset.run(silence, 480);
    EXPECT_TRUE(sameAudio(a, b)) << "the reset cut into the fade";

    juce::AudioBuffer<float> longSilence(2, 4800);
    longSilence.clear();
    // Runs past the fade's end, where the waiting reset is carried out.
    without.run(longSilence, 480);
    withReset.run(longSilence, 480);
    EXPECT_FALSE(withReset.processor.resetPending());

    // Back from bypass, only the reset one has an empty tape.
    for (auto* rig : {&withReset, &without})
        rig->set("bypass", 0.0f);
    const auto echoes = without.run(longSilence, 480);
    const auto cleared = withReset.run(longSilence, 480);
    EXPECT_GT(echoes.getMagnitude(0, 0, 4800), 1.0e-3f);
    // The bound sits a thousandfold below the echo's, so a faint residue is not taken for a tape
    // that kept its sound.
    EXPECT_LT(cleared.getMagnitude(0, 0, 4800), 1.0e-6f);
}

TEST(BlockProcessing, ImmediateResetClearsAPendingOne)
{
    ProcessorRig rig;
    rig.prepare();
    rig.set("bypass", 1.0f);
    juce::AudioBuffer<float> silence(2, 64);
    silence.clear();
    rig.run(silence, 64);
    rig.processor.reset();
    EXPECT_TRUE(rig.processor.resetPending());
    // No block runs in between, so the second reset acts on the parameter's new value and also
    // clears the earlier request.
    rig.set("bypass", 0.0f);
    rig.processor.reset();
    EXPECT_FALSE(rig.processor.resetPending());
}

TEST(BlockProcessing, PrepareReportsNoLatency)
{
    ProcessorRig rig;
    // A latency set beforehand shows that the zero comes from prepare().
    rig.processor.setLatencySamples(64);
    rig.prepare(44100.0, 128);
    EXPECT_EQ(rig.processor.getLatencySamples(), 0);
}

TEST(BlockProcessing, HostTempoFallsBackTo120OutsideTheUsableRange)
{
    struct Case
    {
        std::optional<double> bpm;
        float expected;
    };
    // 9999 is still used and 10000 falls back; at the low end the border lies above 1 and at or
    // below 90.
    const Case cases[] = {{std::nullopt, 120.0f}, {0.0, 120.0f}, {1.0, 120.0f},
                          {10000.0, 120.0f},      {90.0, 90.0f}, {9999.0, 9999.0f}};
    for (const auto& c : cases)
    {
        ProcessorRig rig;
        FixedTempo head;
        head.bpm = c.bpm;
        rig.processor.setPlayHead(&head);
        rig.prepare();
        rig.run(noise(2, 64), 64);
        EXPECT_EQ(rig.processor.meters().tempo(), c.expected) << c.bpm.value_or(-1.0);
        EXPECT_EQ(rig.processor.engine().tempo(), (double)c.expected);
    }
}

TEST(BlockProcessing, NonFiniteLiveValuesActAsTheirDefaults)
{
    ProcessorRig poisoned, fresh;
    for (auto* rig : {&poisoned, &fresh})
        rig->prepare();
    // This goes around the parameter's range conversion, so the NaN reaches the audio code as it
    // is.
    for (const char* id : {"output", "mode", "mix", "lowcut"})
        poisoned.processor.tree.getRawParameterValue(id)->store(std::numeric_limits<float>::quiet_NaN());
    const auto input = noise(2, 24000);
    EXPECT_TRUE(sameAudio(poisoned.run(input), fresh.run(input)));
}

TEST(BlockProcessing, HeadsEchoAfterTheirDelaysFreeAndInSync)
{
    struct Case
    {
        const char* what;
        int mode;
        float rate;
        bool sync;
        float note;
        double bpm;
        double delayMs;
    };
    // Modes 0, 1 and 2 play heads 1, 2 and 3 alone. In sync the fraction is of one beat: at 120
    // bpm a beat is 500 ms, so 1/4 gives 125; at 100 it is 600 ms, so 5/8 gives 375. Beyond a
    // head's reach the delay stops at its limit: on head 1, 5/8 at 120 would be 312.5 but is held
    // at 175.91, and 1/16 would be 31.25 but is held at 68.742.
    const Case cases[] = {
        {"rate 0 head 1", 0, 0.0f, false, 4, 120, 175.91},
        {"rate 5 head 1", 0, 5.0f, false, 4, 120, 132.66},
        {"rate 5 head 2", 1, 5.0f, false, 4, 120, 251.93},
        {"rate 5 head 3", 2, 5.0f, false, 4, 120, 364.69},
        {"rate 10 head 3", 2, 10.0f, false, 4, 120, 188.97},
        {"1/4 at 120", 0, 5.0f, true, 4, 120, 125.0},
        {"1/2 at 120", 1, 5.0f, true, 4, 120, 250.0},
        {"2/3 at 120", 2, 5.0f, true, 4, 120, 333.33},
        {"5/8 at 120, held at head 1's longest", 0, 5.0f, true, 0, 120, 175.91},
        {"4/3 at 120, held at head 3's longest", 2, 5.0f, true, 0, 120, 483.58},
        {"1/16 at 120, held at head 1's shortest", 0, 5.0f, true, 10, 120, 68.742},
        {"5/8 at 100 on head 3", 2, 5.0f, true, 5, 100, 375.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProcessorRig rig(1, 1);
        FixedTempo head;
        head.bpm = c.bpm;
        rig.processor.setPlayHead(&head);
        rig.set("mode", (float)c.mode);
        rig.set("rate", c.rate);
        rig.set("sync", c.sync ? 1.0f : 0.0f);
        rig.set("note", c.note);
        // One clean repeat is left: no feedback for further ones, no wow to shift it, and no dry
        // impulse, which could otherwise be the peak.
        rig.set("feedback", 0.0f);
        rig.set("wowdepth", 0.0f);
        rig.set("mix", 100.0f);
        rig.prepare();
        // After preparation the tape starts at its slowest speed and takes a few seconds to settle.
        juce::AudioBuffer<float> spinUp(1, 5 * 48000);
        spinUp.clear();
        rig.run(spinUp);
        const auto out = rig.run(impulse(1, 48000));
        int peakAt = 0;
        for (int i = 1; i < out.getNumSamples(); ++i)
            if (std::abs(out.getSample(0, i)) > std::abs(out.getSample(0, peakAt)))
                peakAt = i;
        // The playback filters and the capstan's flutter move the peak by well under a millisecond.
        EXPECT_NEAR(peakAt / 48.0, c.delayMs, 1.0);
    }
}

TEST(BlockProcessing, ProcessingAllocatesNothingAfterPrepare)
{
    ALLOCATION_COUNTER_REQUIRED();
    ProcessorRig rig(1, 2);
    FixedTempo head;
    head.bpm = 133.0;
    rig.processor.setPlayHead(&head);
    rig.prepare(44100.0, 512);
    const auto input = noise(2, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        buffer.makeCopyOf(input, true);
        // Every twentieth block changes the settings, so mode, age, sync and filter switches
        // happen during processing; the ten changes reach modes 0 to 9.
        if (block % 20 == 0)
        {
            rig.set("mode", (float)(block / 20 % 12));
            rig.set("treble", (float)(block % 11));
            rig.set("age", (float)(block / 20 % 3));
            rig.set("sync", (float)(block / 40 % 2));
            rig.set("lowcut", block % 40 == 0 ? 20.0f : 300.0f);
        }
        // Only the audio thread's work counts: setting parameters may post messages.
        const allocation_counter::Scoped scope;
        // Blocks 25, 75, 125 and 175 take the host's bypass route, so the switch there and back is
        // counted as well.
        if (block % 50 == 25)
            rig.processor.processBlockBypassed(buffer, midi);
        else
            rig.processor.processBlock(buffer, midi);
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0u);
}
