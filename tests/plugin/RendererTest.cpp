// The renderer as its users run it: a separate process, its exit code, its one-line messages.
#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
struct Result
{
    // Stays -1 when the process cannot be started. A test that expects success then fails, but one
    // that expects an error should check the output too, since -1 also counts as non-zero.
    int exitCode = -1;
    juce::String output;
};

Result render(juce::StringArray args)
{
    // The program comes first in the argument list. args is a copy, so the caller's list stays as
    // it was.
    args.insert(0, KORVANE_RENDER);
    juce::ChildProcess child;
    Result r;
    if (!child.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    // Reads until the child closes its output, and only then waits for it. Waiting first could
    // hang: a child that fills the pipe stops until somebody reads.
    r.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    r.exitCode = (int)child.getExitCode();
    return r;
}

// Writes a 24-bit file that is silent but for a first sample of 0.5 in each channel. The writer
// owns the stream and completes the file when it is destroyed on return, so the file is ready for
// another process afterwards.
void writeWav(const juce::File& file, int channels, double rate, int length)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), rate, (unsigned int)channels, 24, {}, 0));
    juce::AudioBuffer<float> audio(channels, length);
    audio.clear();
    for (int ch = 0; ch < channels; ++ch)
        audio.setSample(ch, 0, 0.5f);
    writer->writeFromAudioSampleBuffer(audio, 0, length);
}

class Renderer : public ::testing::Test
{
protected:
    // Used for its unique path alone; the folder made there is deleted in TearDown().
    juce::TemporaryFile folderName;
    juce::File dir;
    juce::File mono, stereo, surround;

    void SetUp() override
    {
        dir = folderName.getFile();
        ASSERT_TRUE(dir.createDirectory());
        mono = dir.getChildFile("mono.wav");
        stereo = dir.getChildFile("stereo.wav");
        surround = dir.getChildFile("three.wav");
        // Three inputs that differ in rate and channels: 0.1 s of mono at 44.1 kHz, 0.1 s of
        // stereo at 96 kHz, and a short three-channel file that serves as an input to be refused.
        writeWav(mono, 1, 44100.0, 4410);
        writeWav(stereo, 2, 96000.0, 9600);
        writeWav(surround, 3, 48000.0, 480);
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String path(const char* name) const { return dir.getChildFile(name).getFullPathName(); }
};
} // namespace

TEST_F(Renderer, RendersAFloatWavAtTheInputsRateWithTheTailAppended)
{
    const auto r = render(
        {"--set", "mode=3", "--set", "feedback=6", "--tail", "0.5", mono.getFullPathName(), path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.output.isEmpty()) << "no progress bar when standard error is not a terminal";

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(path("out.wav"))), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->bitsPerSample, 32u);
    EXPECT_TRUE(reader->usesFloatingPointData);
    // The tail is counted at the input's rate: 0.5 s at 44100 Hz adds 22050 frames to the 4410 of
    // the input, 26460 in all.
    EXPECT_EQ(reader->lengthInSamples, 4410 + 22050);

    // Blocks of one sample are the smallest allowed. The length must still come out as exactly the
    // input's 4410 frames, now in two channels from a mono file.
    const auto r2 = render(
        {"--out-channels", "2", "--tail", "0", "--block", "1", mono.getFullPathName(), path("wide.wav")});
    ASSERT_EQ(r2.exitCode, 0) << r2.output;
    reader.reset(wav.createReaderFor(new juce::FileInputStream(juce::File(path("wide.wav"))), true));
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->lengthInSamples, 4410);
}

TEST_F(Renderer, BadArgumentsAndFilesEndWithOneLineNamingTheFault)
{
    const auto missing = path("missing.wav");
    const auto notAudio = path("text.wav");
    juce::File(notAudio).replaceWithText("not audio at all");
    const auto out = path("out.wav");
    const auto in = mono.getFullPathName();
    struct Case
    {
        juce::StringArray args;
        const char* says;
    };
    // Each entry is meant to have a single fault beside otherwise valid arguments, so the message
    // can be traced to it. The block sizes test just outside both ends of the range, 0 and 65537,
    // and a number that is not whole. A new message in the renderer needs its fragment here.
    const Case cases[] = {
        {{missing, out}, "does not exist"},
        {{notAudio, out}, "not a WAV or AIFF file"},
        {{surround.getFullPathName(), out}, "3 channels"},
        {{"--set", "volume=3", in, out}, "unknown parameter ID volume"},
        {{"--preset", "No Such Preset", in, out}, "unknown preset No Such Preset"},
        {{"--set", "mix=loud", in, out}, "not a number"},
        {{"--set", "mix", in, out}, "ID=VALUE"},
        {{"--block", "0", in, out}, "1 to 65536"},
        {{"--block", "65537", in, out}, "1 to 65536"},
        {{"--block", "2.5", in, out}, "1 to 65536"},
        {{"--out-channels", "3", in, out}, "1 or 2"},
        {{"--out-channels", "1", stereo.getFullPathName(), out}, "stereo INPUT"},
        {{"--tempo", "fast", in, out}, "tempo"},
        {{"--tail", "-1", in, out}, "seconds"},
        {{"--frobnicate", in, out}, "unknown option"},
        {{in}, "INPUT and OUTPUT"},
        {{in, path("no/such/folder/out.wav")}, "folder does not exist"},
        {{in, dir.getFullPathName()}, "is a folder"},
        {{"--demo", in, out}, "INPUT must be -"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto r = render(c.args);
        EXPECT_NE(r.exitCode, 0);
        // Looks for a fragment, so the rest of the sentence may change; the next check fixes the
        // program's name at the start.
        EXPECT_TRUE(r.output.contains(c.says)) << r.output;
        EXPECT_TRUE(r.output.startsWith("korvane-render: ")) << r.output;
        // trimEnd() removes the line break that ends the message, so one found after that means a
        // second line. indexOfChar() gives -1 when there is none.
        EXPECT_EQ(r.output.trimEnd().indexOfChar('\n'), -1) << "more than one line";
    }
    // One check after the loop is enough for the cases that name this output: had one of them
    // written it, the file would still be there.
    EXPECT_FALSE(juce::File(out).exists());
}

TEST_F(Renderer, AFailedRenderLeavesAnExistingOutputAndNoTemporaryFile)
{
    const juce::File out(path("keep.wav"));
    // Plain text stands in for an earlier result, so that any write to the file can be seen by
    // comparing its content.
    out.replaceWithText("an earlier render");
    const auto r = render({"--set", "nosuch=1", mono.getFullPathName(), out.getFullPathName()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(out.loadFileAsString(), "an earlier render");
    // The four files are the three inputs from SetUp() and keep.wav. A fifth would be something
    // the refused run left in the output folder.
    EXPECT_EQ(dir.getNumberOfChildFiles(juce::File::findFiles), 4) << "a temporary file was left behind";

    const auto ok = render({"--tail", "0", mono.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(out.loadFileAsString(), "an earlier render");
    // Still four after a successful render: the new file took the place of the old one, and
    // nothing else remains beside it.
    EXPECT_EQ(dir.getNumberOfChildFiles(juce::File::findFiles), 4);
}

TEST(RendererPresets, ListsTheFactoryPresetsByCategory)
{
    // The listing also reads the user preset folder: keep it away from the real home.
    const juce::TemporaryFile home;
    ASSERT_TRUE(home.getFile().createDirectory());
    // Has to be set before render() is called, because the child process gets its copy of the
    // environment when it starts.
    setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    const auto r = render({"--list-presets"});
    // Deleted before the results are checked, since a failing ASSERT would leave the test at once
    // and skip the clean-up.
    home.getFile().deleteRecursively();
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = juce::StringArray::fromLines(r.output.trimEnd());
    // Default stands alone at the top without a category. Category names start at the margin, and
    // their presets follow, indented by two spaces.
    EXPECT_EQ(lines[0], "Default");
    EXPECT_EQ(lines[1], "Vocals");
    EXPECT_EQ(lines[2], "  Vocal Slap");
    EXPECT_TRUE(lines.contains("FX"));
    EXPECT_TRUE(lines.contains("  Echo L / Spring R"));
}

TEST(RendererParams, ListsEveryParameterAsTheHostSeesIt)
{
    const auto r = render({"--list-params"});
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = juce::StringArray::fromLines(r.output.trimEnd());
    RidoZezeProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ(lines.size(), params.size());
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& p = *dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        const auto& range = p.getNormalisableRange();
        const auto fields = juce::StringArray::fromTokens(lines[i], "\t", "");
        ASSERT_EQ(fields.size(), 6) << lines[i];
        EXPECT_EQ(fields[0].getIntValue(), i);
        EXPECT_EQ(fields[1], p.getParameterID());
        EXPECT_EQ(fields[2], p.getName(64));
        EXPECT_EQ(fields[3], juce::String(range.start) + " .. " + juce::String(range.end)) << fields[1];
        EXPECT_FLOAT_EQ(fields[4].getFloatValue(), p.convertFrom0to1(p.getDefaultValue())) << fields[1];
        EXPECT_EQ(fields[5], p.getText(p.getDefaultValue(), 64)) << fields[1];
    }
}

TEST(RendererDemo, TheBuiltInPhraseEchoes)
{
    juce::TemporaryFile out(".wav");
    // mode=0 with mix=100 and feedback=0 leaves a single echo without the dry phrase, and the tail
    // of one second gives the last echoes room to sound.
    const auto r = render({"--demo", "--set", "mode=0", "--set", "mix=100", "--set", "feedback=0", "--tail",
                           "1", "-", out.getFile().getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(out.getFile()), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> audio(1, (int)reader->lengthInSamples);
    // Reads the left channel only, as the last two arguments say, which matches the one-channel
    // buffer.
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, false);
    // Echo only: the drum hit at 3 s is heard again after head 1's delay, not before.
    const int hit = (int)(3.0 * reader->sampleRate);
    // At 48 kHz the quiet window covers the first 83 ms after the hit, and the next one the 250 ms
    // that follow. Settings that bring head 1's delay under 83 ms would put the echo into the
    // quiet window.
    EXPECT_LT(audio.getMagnitude(0, hit, 4000), 0.02f);
    EXPECT_GT(audio.getMagnitude(0, hit + 4000, 12000), 0.05f);
}
