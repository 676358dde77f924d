// The renderer's inputs and outputs in every format it reads and writes, with files made and judged
// by the tools users have (sox, flac, oggenc, ffmpeg); a test whose tool is missing is skipped.
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kRate = 44100.0;

class RendererFormats : public ::testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File dir;
    juce::File source;

    void SetUp() override
    {
        dir = folderName.getFile();
        ASSERT_TRUE(dir.createDirectory());
        source = dir.getChildFile("source.wav");
        auto audio = sine(2, kRate, 0.5, 330.0, 0.4f);
        audio.applyGain(1, 0, audio.getNumSamples(), 0.5f);
        writeWavFile(source, audio, kRate);
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String path(const juce::String& name) const { return dir.getChildFile(name).getFullPathName(); }

    // The same short render, with the echo and the reverb on, of any input into any output.
    RenderRun render(const juce::String& in, const juce::String& out, juce::StringArray more = {})
    {
        juce::StringArray args{"--set", "mode=10", "--set", "reverb=4", "--tail", "0.2"};
        args.addArray(more);
        args.addArray({in, out});
        return runRenderer(args);
    }

    void requireTools(std::initializer_list<const char*> tools)
    {
        for (const auto* tool : tools)
            if (!haveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
    }
};
} // namespace

TEST_F(RendererFormats, InputsMadeByOtherToolsRenderLikeTheWavTheyCameFrom)
{
    requireTools({"sox", "flac", "oggenc", "ffmpeg"});
    ASSERT_EQ(runTool({"flac", "-s", "-f", "-o", path("in.flac"), source.getFullPathName()}), 0);
    ASSERT_EQ(runTool({"oggenc", "-Q", "-q", "6", "-o", path("in.ogg"), source.getFullPathName()}), 0);
    ASSERT_EQ(runTool({"ffmpeg", "-loglevel", "error", "-y", "-i", source.getFullPathName(), "-b:a", "256k",
                       path("in.mp3")}),
              0);
    ASSERT_EQ(runTool({"sox", source.getFullPathName(), path("in.aiff")}), 0);
    ASSERT_EQ(render(source.getFullPathName(), path("ref.wav")).exitCode, 0);
    const auto reference = readRender(juce::File(path("ref.wav")));
    ASSERT_GT(reference.getNumSamples(), 0);

    // Lossless inputs give the very same render; Vorbis the same length and nearly the same sound:
    // the error stays 20 dB below the signal, which a wrong channel, rate or scale would not. An MP3
    // file is refused by name.
    const struct
    {
        const char* name;
        bool lossless;
    } cases[] = {{"in.flac", true}, {"in.aiff", true}, {"in.ogg", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = render(path(c.name), path("out.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto audio = readRender(juce::File(path("out.wav")));
        ASSERT_EQ(audio.getNumChannels(), 2);
        ASSERT_EQ(audio.getNumSamples(), reference.getNumSamples());
        if (c.lossless)
        {
            EXPECT_EQ(largestDifference(audio, reference), 0.0f);
            continue;
        }
        double error = 0.0, signal = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < reference.getNumSamples(); ++i)
            {
                error += std::pow(audio.getSample(ch, i) - reference.getSample(ch, i), 2.0);
                signal += std::pow(reference.getSample(ch, i), 2.0);
            }
        EXPECT_LT(10.0 * std::log10(error / signal), -20.0);
    }
    const auto mp3 = render(path("in.mp3"), path("out.wav"));
    EXPECT_EQ(mp3.exitCode, 1);
    EXPECT_TRUE(mp3.output.contains("is an MP3 file, which the renderer does not read")) << mp3.output;
}

TEST_F(RendererFormats, OutputFormatFollowsTheExtensionAndBits)
{
    requireTools({"sox"});
    ASSERT_EQ(render(source.getFullPathName(), path("ref.wav")).exitCode, 0);
    const auto reference = readRender(juce::File(path("ref.wav")));
    // What sox says of each file: its type, its sample encoding and its bits.
    const struct
    {
        const char* name;
        const char* bits;
        const char* type;
        const char* encoding;
        int precision;
    } cases[] = {
        {"out.aiff", nullptr, "aifc", "Floating Point PCM", 32},
        {"out.AIF", nullptr, "aifc", "Floating Point PCM", 32},
        {"out.flac", nullptr, "flac", "FLAC", 24},
        {"out16.flac", "16", "flac", "FLAC", 16},
        {"out16.wav", "16", "wav", "Signed Integer PCM", 16},
        {"out24.wav", "24", "wav", "Signed Integer PCM", 24},
        {"out16.aiff", "16", "aiff", "Signed Integer PCM", 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = c.bits == nullptr ? render(source.getFullPathName(), path(c.name))
                                         : render(source.getFullPathName(), path(c.name), {"--bits", c.bits});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        juce::String type, encoding, precision;
        ASSERT_EQ(runTool({"sox", "--i", "-t", path(c.name)}, &type), 0) << type;
        runTool({"sox", "--i", "-e", path(c.name)}, &encoding);
        runTool({"sox", "--i", "-b", path(c.name)}, &precision);
        EXPECT_EQ(type.trim(), c.type);
        EXPECT_EQ(encoding.trim(), c.encoding);
        EXPECT_EQ(precision.trim(), juce::String(c.precision));

        // Float keeps every sample; integers differ by the dither's one step and the rounding's half.
        const auto audio = readRender(juce::File(path(c.name)));
        ASSERT_EQ(audio.getNumSamples(), reference.getNumSamples());
        const float step = std::ldexp(1.0f, 1 - c.precision);
        EXPECT_LE(largestDifference(audio, reference), c.precision == 32 ? 0.0f : 1.5f * step);
    }
}

TEST_F(RendererFormats, SixteenBitsAreDitheredSoASignalBelowOneStepSurvives)
{
    // A sine of a quarter step at 16 bits, dry (mix 0, no echo): rounding alone would write silence;
    // with TPDF dither the sine is still there on average. Its amplitude is measured by correlation
    // with the float render over 2 s (88200 samples), where the dither's noise averages to about 1 %
    // of a step; the tolerance of 10 % of the amplitude leaves room for that many times more.
    const auto quiet = dir.getChildFile("quiet.wav");
    writeWavFile(quiet, sine(1, kRate, 2.0, 441.0, 0.25f / 32768.0f), kRate, 32);
    const juce::StringArray dry{"--set", "mix=0", "--tail", "0"};
    auto args = dry;
    args.addArray({quiet.getFullPathName(), path("float.wav")});
    ASSERT_EQ(runRenderer(args).exitCode, 0);
    args = dry;
    args.addArray({"--bits", "16", quiet.getFullPathName(), path("int.wav")});
    ASSERT_EQ(runRenderer(args).exitCode, 0);
    const auto exact = readRender(juce::File(path("float.wav")));
    const auto dithered = readRender(juce::File(path("int.wav")));
    ASSERT_EQ(exact.getNumSamples(), dithered.getNumSamples());

    double cross = 0.0, energy = 0.0;
    for (int i = 0; i < exact.getNumSamples(); ++i)
    {
        cross += (double)exact.getSample(0, i) * dithered.getSample(0, i);
        energy += (double)exact.getSample(0, i) * exact.getSample(0, i);
    }
    ASSERT_GT(energy, 0.0);
    EXPECT_NEAR(cross / energy, 1.0, 0.1);
    EXPECT_GT(dithered.getMagnitude(0, 0, dithered.getNumSamples()), 0.0f);
}
