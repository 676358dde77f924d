// What the renderer does when a user asks for nothing in particular: the pre-roll, the tail, the
// file it writes, the demo phrase and the listings.
#include "RendererProcess.h"

#include "plugin/processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Most tests here render either a one-second impulse, whose echo can be timed to the sample, or
// the built-in phrase, and then measure the file that comes out. Everything is counted in frames
// at 48 kHz, so expected lengths are exact integers.
class RendererDefaults : public ::testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File dir;
    juce::File impulse;
    static constexpr double kRate = 48000.0;

    void SetUp() override
    {
        dir = folderName.getFile();
        ASSERT_TRUE(dir.createDirectory());
        impulse = dir.getChildFile("impulse.wav");
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the header when it is destroyed at the end of
        // SetUp, before any test hands the file to the renderer.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(impulse), kRate, 1, 24, {}, 0));
        juce::AudioBuffer<float> audio(1, (int)kRate);
        audio.clear();
        // With the impulse on frame 0, the index of a peak in the render is the echo's delay, with
        // nothing to subtract.
        audio.setSample(0, 0, 0.5f);
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File file(const char* name) const { return dir.getChildFile(name); }

    // The time of head 1's first echo of the impulse, steady tape, in seconds; the render's length.
    std::pair<double, int> firstEcho(juce::StringArray preroll)
    {
        // Fully wet, so that the dry impulse at frame 0 is not found as the peak; without
        // feedback, so that no repeat competes with the first echo. The caller's options come
        // first and the two file names last.
        preroll.addArray({"--set", "mode=0", "--set", "wowdepth=0", "--set", "mix=100", "--set", "feedback=0",
                          "--tail", "0", impulse.getFullPathName(), file("echo.wav").getFullPathName()});
        const auto r = runRenderer(preroll);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const auto audio = readRender(file("echo.wav"));
        // An unreadable render has no channel to point at. The length 0 returned here then fails
        // the caller's check against 48000.
        if (audio.getNumSamples() == 0)
            return {0.0, 0};
        const auto* x = audio.getReadPointer(0);
        // Compares magnitudes, as an echo may come out inverted. A peak at index 4800 would give
        // 4800 / 48000 = 0.1 s.
        const auto peak = std::max_element(x, x + audio.getNumSamples(),
                                           [](float a, float b) { return std::abs(a) < std::abs(b); });
        return {(double)(peak - x) / kRate, audio.getNumSamples()};
    }
};

// The highest level of any channel within the window, in decibels. Digital silence gives -200
// rather than minus infinity. The window has to lie inside the buffer.
float peakDb(const juce::AudioBuffer<float>& audio, int start, int count)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max(peak, audio.getMagnitude(ch, start, count));
    return juce::Decibels::gainToDecibels(peak, -200.0f);
}
} // namespace

TEST_F(RendererDefaults, PrerollBringsTheTapeUpToSpeedAndWritesNoneOfIt)
{
    // A long pre-roll shows where the echo of the settled machine lies.
    const auto settled = firstEcho({"--preroll", "10"});
    // Names no pre-roll, so this run measures whether the default is long enough to settle the
    // tape.
    const auto byDefault = firstEcho({});
    const auto fromRest = firstEcho({"--preroll", "0"});
    // Five frames are about 0.1 ms, while the start from rest must be late by at least 10 ms, or
    // 480 frames; the two outcomes cannot be confused.
    EXPECT_NEAR(byDefault.first, settled.first, 5.0 / kRate);
    EXPECT_GT(fromRest.first, settled.first + 0.010) << "a tape at rest runs slow: its first echo comes late";
    // Ten seconds of pre-roll and none give the same 48000 frames, the impulse file's own length.
    for (const auto& run : {settled, byDefault, fromRest})
        EXPECT_EQ(run.second, (int)kRate);
}

TEST_F(RendererDefaults, TailRingsOutUntilASecondOfQuietAndANumberKeepsItsLength)
{
    const auto out = file("ring.wav").getFullPathName();
    const int second = (int)kRate;
    const int phrase = 4 * second;

    auto r = runRenderer({"--demo", "--preset", "Dub Spiral", "-", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // No notice was printed, so the tail ended by itself and was not cut at the cap.
    EXPECT_TRUE(r.output.isEmpty()) << r.output;
    auto audio = readRender(juce::File(out));
    const int length = audio.getNumSamples();
    ASSERT_GT(length, phrase + 2 * second) << "longer than the old fixed tail";
    EXPECT_LT(peakDb(audio, length - second, second), -90.0f);
    // Looks at the single frame before the last second. It must still reach -90 dB in some
    // channel; otherwise the render ran on longer than the quiet second required.
    EXPECT_GE(peakDb(audio, length - second - 1, 1), -90.0f) << "ends the moment a second has been quiet";

    r = runRenderer({"--demo", "--preset", "Dub Spiral", "--tail", "1.5", "-", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // A numeric tail ignores the level: 192000 + 72000 = 264000 frames. The multiplication has to
    // come first, since 3 / 2 alone is 1 in integers.
    EXPECT_EQ(readRender(juce::File(out)).getNumSamples(), phrase + second * 3 / 2);
}

TEST_F(RendererDefaults, SelfSustainingEchoIsCutAtTheCapAndSaysSo)
{
    const auto out = file("runaway.wav").getFullPathName();
    const auto r = runRenderer({"--demo", "--set", "feedback=10", "--set", "mode=10", "-", out});
    // Reaching the cap is a notice and not a failure, so the exit code stays 0.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.output.startsWith("korvane-render: the tail was cut at 60 s")) << r.output;
    const auto audio = readRender(juce::File(out));
    EXPECT_EQ(audio.getNumSamples(), (4 + 60) * (int)kRate);
    // The last second is still loud, which shows that the cap ended the render and not a decay.
    EXPECT_GT(peakDb(audio, audio.getNumSamples() - (int)kRate, (int)kRate), -40.0f);
}

TEST_F(RendererDefaults, FloatWavHeaderIsComplete)
{
    const auto out = file("header.wav");
    // One and two channels, because the byte rate, the frame size, the speaker mask and the data
    // size all depend on the count.
    for (const char* channels : {"1", "2"})
    {
        SCOPED_TRACE(channels);
        const auto r = runRenderer(
            {"--out-channels", channels, "--tail", "0", impulse.getFullPathName(), out.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        juce::MemoryBlock data;
        ASSERT_TRUE(out.loadFileAsData(data));
        // The stream reads the block's memory without copying it, so data must outlive it. Each
        // read below moves the position on: the checks follow the file's layout and cannot be
        // reordered or left out.
        juce::MemoryInputStream in(data, false);
        // The fifth byte stays zero and ends the string after the four characters read.
        char id[5] = {};
        const auto chunkId = [&]
        {
            in.read(id, 4);
            return juce::String(id);
        };
        ASSERT_EQ(chunkId(), "RIFF");
        // The RIFF size leaves out the chunk's own id and size field, 8 bytes together.
        EXPECT_EQ(in.readInt(), (int)data.getSize() - 8);
        ASSERT_EQ(chunkId(), "WAVE");
        ASSERT_EQ(chunkId(), "fmt ");
        // The extensible block names the speakers, and two bytes beyond its extension keep
        // readers that look for more after it quiet.
        EXPECT_EQ(in.readInt(), 42);
        // readShort is signed and would return -2 here, hence the cast.
        EXPECT_EQ((juce::uint16)in.readShort(), 0xfffe);
        const int numChannels = in.readShort();
        EXPECT_EQ(numChannels, juce::String(channels).getIntValue());
        EXPECT_EQ(in.readInt(), (int)kRate);
        EXPECT_EQ(in.readInt(), (int)kRate * numChannels * 4);
        EXPECT_EQ(in.readShort(), numChannels * 4);
        EXPECT_EQ(in.readShort(), 32);
        // Valid bits (2), mask (4) and sub-format (16) make 22; the two extra bytes are the zero
        // read before "fact". With the 16 basic bytes and this size field, 16 + 2 + 24 gives the
        // 42 above.
        EXPECT_EQ(in.readShort(), 24) << "the extension's size";
        EXPECT_EQ(in.readShort(), 32) << "valid bits";
        EXPECT_EQ(in.readInt(), numChannels == 1 ? 0x4 : 0x3) << "centre, or left and right";
        const unsigned char floatFormat[16] = {3,    0, 0, 0,    0, 0,    0x10, 0,
                                               0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
        unsigned char subFormat[16] = {};
        in.read(subFormat, 16);
        EXPECT_EQ(std::memcmp(subFormat, floatFormat, 16), 0) << "IEEE float";
        EXPECT_EQ(in.readShort(), 0);
        ASSERT_EQ(chunkId(), "fact");
        EXPECT_EQ(in.readInt(), 4);
        // Counts frames, so it is 48000 for stereo too, where the data holds 96000 samples.
        EXPECT_EQ(in.readInt(), (int)kRate) << "the frame count";
        ASSERT_EQ(chunkId(), "data");
        EXPECT_EQ(in.readInt(), (int)kRate * numChannels * 4);
        // Exactly the declared size is left: the data is not cut short and no chunk follows it.
        EXPECT_EQ(in.getNumBytesRemaining(), (juce::int64)kRate * numChannels * 4);
    }
}

TEST(RendererDemoPhrase, NotesEndWithoutAClick)
{
    juce::TemporaryFile out(".wav");
    const auto r = runRenderer({"--demo", "--bypass-from", "0", "--preroll", "0", "--tail", "0", "-",
                                out.getFile().getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto audio = readRender(out.getFile());
    // Also guards the reads below: the last window ends at frame 158400 + 240, well inside 192000.
    ASSERT_EQ(audio.getNumSamples(), 4 * 48000);
    const auto* x = audio.getReadPointer(0);
    // Where each note and the drum hit end. A step there would make the second difference jump to
    // the note's remaining level (several thousandths); the notes' own curvature stays far below.
    for (const double end : {0.6, 0.85, 1.10, 1.35, 2.10, 2.85, 3.30})
    {
        SCOPED_TRACE(end);
        // Rounded, since a product such as 1.10 * 48000 need not come out whole. The window
        // reaches 240 frames, or 5 ms, to each side.
        const int centre = (int)std::lround(end * 48000.0);
        float largest = 0.0f;
        // For a level of 0.005 dropping to 0 the expression gives 0 - 0.010 + 0.005 = -0.005, over
        // the limit of 0.002.
        for (int i = centre - 240; i < centre + 240; ++i)
            largest = std::max(largest, std::abs(x[i] - 2.0f * x[i - 1] + x[i - 2]));
        EXPECT_LT(largest, 0.002f);
    }
}

TEST(RendererListings, ParamsListEveryParameterAsTheHostSeesItAndEveryChoiceByIndexAndName)
{
    const auto r = runRenderer({"--list-params"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Trimmed first, as a newline at the end would add an empty line and upset the final count.
    const auto lines = juce::StringArray::fromLines(r.output.trimEnd());
    EXPECT_TRUE(lines[0].startsWith("#\tID\tname\trange\tdefault")) << lines[0];

    RidoZezeProcessor processor;
    const auto& params = processor.getParameters();
    // The next line to check, starting after the heading. Parameters and their choices both move
    // it on, so one line missing or too many shifts all that follow.
    int line = 1;
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        ASSERT_LT(line, lines.size());
        const auto& range = p->getNormalisableRange();
        const auto fields = juce::StringArray::fromTokens(lines[line++], "\t", "");
        ASSERT_EQ(fields.size(), 6) << lines[line - 1];
        EXPECT_EQ(fields[0].getIntValue(), i);
        EXPECT_EQ(fields[1], p->getParameterID());
        EXPECT_EQ(fields[2], p->getName(64));
        EXPECT_EQ(fields[3], juce::String(range.start) + " .. " + juce::String(range.end)) << fields[1];
        // The host's default is normalised to 0..1; the listing shows it in the parameter's own
        // units, then as display text.
        EXPECT_FLOAT_EQ(fields[4].getFloatValue(), p->convertFrom0to1(p->getDefaultValue())) << fields[1];
        EXPECT_EQ(fields[5], p->getText(p->getDefaultValue(), 64)) << fields[1];
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p))
        {
            for (int c = 0; c < choice->choices.size(); ++c)
                EXPECT_EQ(lines[line++], "\t\t" + juce::String(c) + "\t" + choice->choices[c]);
        }
    }
    // Nothing may follow the last parameter.
    EXPECT_EQ(line, lines.size());
}

TEST(RendererListings, HelpStatesTheDefaultOfEveryValueThatHasOne)
{
    const auto r = runRenderer({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    // An option's description runs on until the next option.
    const auto help = r.output.fromFirstOccurrenceOf("\n  --", true, false);
    for (const char* option : {"--tempo", "--block", "--out-channels", "--preroll", "--tail", "--width"})
    {
        SCOPED_TRACE(option);
        // The space after the name keeps a longer option with the same beginning from matching,
        // and the cut at the next option keeps a neighbour's "default" from counting.
        const auto from = help.fromFirstOccurrenceOf("\n  " + juce::String(option) + " ", false, false);
        ASSERT_TRUE(from.isNotEmpty());
        EXPECT_TRUE(from.upToFirstOccurrenceOf("\n  --", false, false).contains("default"));
    }
}
