/*
 * Runs the command-line renderer as a separate process and judges it by its exit code and by the
 * picture it writes. Each test sets up a temporary file name for the picture; where one is
 * expected, it is loaded back and one pixel of the ECHO IN button tells whether the settings were
 * applied.
 */
#include "EditorPixels.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// Returns the exit code, or -1 when the renderer cannot be started or does not finish in time.
int render(const juce::StringArray& options)
{
    juce::StringArray command{KORVANE_RENDER};
    command.addArray(options);
    juce::ChildProcess process;
    if (!process.start(command))
        return -1;
    // Reading the output to its end first keeps the renderer from blocking on a full pipe.
    process.readAllProcessOutput();
    return process.waitForProcessToFinish(60000) ? (int)process.getExitCode() : -1;
}
} // namespace

TEST(EditorSnapshot, RendererDrawsThePanelAtTheAskedWidth)
{
    const juce::TemporaryFile file(".png");
    struct Case
    {
        const char* width;
        int pixels;
    };
    for (const auto& c : {Case{nullptr, 1200}, Case{"600", 600}, Case{"2400", 2400}})
    {
        juce::StringArray options{"--snapshot", file.getFile().getFullPathName()};
        if (c.width != nullptr)
            options.addArray({"--width", c.width});
        ASSERT_EQ(render(options), 0);

        const auto image = juce::ImageFileFormat::loadFrom(file.getFile());
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.pixels);
        EXPECT_EQ(image.getHeight(), c.pixels / 3);
        // ECHO IN is on by default, so its button is lit: the snapshot shows the settings.
        const float s = (float)c.pixels / 1200.0f;
        // The point is 522, 99 on the 1200-wide panel; at 600 it becomes 261, 50.
        const auto echoIn = image.getPixelAt(juce::roundToInt(522.0f * s), juce::roundToInt(99.0f * s));
        EXPECT_TRUE(pixels::orange(echoIn)) << c.pixels << ": " << echoIn.toDisplayString(false);
    }
}

TEST(EditorSnapshot, RendererAppliesTheSettingsBeforeDrawing)
{
    const juce::TemporaryFile file(".png");
    const auto echoIn = [&file](const juce::StringArray& settings)
    {
        juce::StringArray options{"--snapshot", file.getFile().getFullPathName()};
        options.addArray(settings);
        EXPECT_EQ(render(options), 0);
        return juce::ImageFileFormat::loadFrom(file.getFile()).getPixelAt(522, 99);
    };
    EXPECT_TRUE(pixels::orange(echoIn({})));
    EXPECT_FALSE(pixels::orange(echoIn({"--set", "echoin=0"})));
    // Settings are applied in order, so the later value for a parameter wins.
    EXPECT_TRUE(pixels::orange(echoIn({"--set", "echoin=0", "--set", "echoin=1"})));
}

TEST(EditorSnapshot, RendererRefusesAMissingFileNameOrAWidthOutOfRangeOrBadSettings)
{
    const juce::TemporaryFile file(".png");
    const auto path = file.getFile().getFullPathName();
    // Code 2 stands for a malformed command line, code 1 for a setting or preset that does not
    // exist.
    EXPECT_EQ(render({"--snapshot"}), 2);
    EXPECT_EQ(render({"--snapshot", "--width", "600"}), 2);
    EXPECT_EQ(render({"--snapshot", path, "--width", "0"}), 2);
    EXPECT_EQ(render({"--snapshot", path, "--width", "wide"}), 2);
    EXPECT_EQ(render({"--snapshot", path, "in.wav", "out.wav"}), 2);
    EXPECT_EQ(render({"--snapshot", path, "--set", "nosuch=1"}), 1);
    EXPECT_EQ(render({"--snapshot", path, "--preset", "No Such Preset"}), 1);
    // TemporaryFile only picks a name and does not create the file, so a file here could only come
    // from the renderer.
    EXPECT_FALSE(file.getFile().existsAsFile());
}
