// Batches (--out-dir) and interrupted renders, with the renderer as a separate process.
#include "RendererProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves it to the program to declare this variable; interrupt() passes it on so that the
// child runs with the test's own environment.
extern char** environ;

namespace
{
constexpr double kRate = 44100.0;

// The tests see only what a separate process leaves behind: its exit code, its printed text and
// the files in a folder made anew for each test. Batches write into "out" and single renders
// beside the inputs, so the two never overwrite each other.
class RendererBatch : public ::testing::Test
{
protected:
    // Supplies only an unused name. SetUp makes a folder there and TearDown removes it with all it
    // holds.
    juce::TemporaryFile folderName;
    juce::File dir;

    void SetUp() override
    {
        dir = folderName.getFile();
        ASSERT_TRUE(dir.createDirectory());
        ASSERT_TRUE(dir.getChildFile("out").createDirectory());
        // The three inputs differ in length and in channels or rate, so settings carried over from
        // one file of a batch to the next would show in the comparison with single renders.
        writeWavFile(dir.getChildFile("a.wav"), sine(1, kRate, 0.3, 220.0, 0.3f), kRate);
        writeWavFile(dir.getChildFile("b.wav"), sine(2, kRate, 0.2, 440.0, 0.3f), kRate);
        writeWavFile(dir.getChildFile("c.wav"), sine(1, 48000.0, 0.25, 330.0, 0.3f), 48000.0);
        dir.getChildFile("bad.wav").replaceWithText("not audio");
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String path(const juce::String& name) const { return dir.getChildFile(name).getFullPathName(); }

    // The renderer's temporary files anywhere in the folder.
    int temporaries() const { return dir.findChildFiles(juce::File::findFiles, true, "*_temp*").size(); }

    // Starts the renderer, waits until its temporary output exists (the render is under way), sends
    // `signal` and returns how the process ended; -1 when it ended before the file appeared.
    int interrupt(const juce::StringArray& args, int signal)
    {
        // argv below points into these strings, so the list must be complete before the first
        // pointer is taken: a later push_back could move them.
        std::vector<std::string> strings{KORVANE_RENDER};
        for (const auto& a : args)
            strings.push_back(a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -2;
        // The wait relies on a folder without temporary files at the start; a leftover would end
        // it before this render is under way.
        int status = 0;
        // Polls for the file's appearance; no verdict depends on how long that takes.
        while (temporaries() == 0)
        {
            // A match means the child has ended and been reaped, so its pid may no longer be ours
            // and must not be signalled.
            if (waitpid(pid, &status, WNOHANG) == pid)
                return -1;
            juce::Thread::sleep(5);
        }
        kill(pid, signal);
        waitpid(pid, &status, 0);
        // A death by the signal itself gets its own range: an unhandled SIGTERM (15) gives 1015,
        // not the 143 of a renderer that catches it and exits in order.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
};
} // namespace

TEST_F(RendererBatch, EachOutputIsWhatASingleRenderWritesAndAFailureStopsNoOther)
{
    const juce::StringArray options{"--set",  "mode=10", "--set",  "feedback=6",
                                    "--tail", "0.3",     "--bits", "16"};
    auto args = options;
    args.addArray({"--out-dir", path("out"), "--format", "flac", "--jobs", "2", path("a.wav"),
                   path("bad.wav"), path("b.wav"), path("c.wav")});
    const auto r = runRenderer(args);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(r.output.contains("INPUT " + path("bad.wav") + " is not a WAV")) << r.output;
    EXPECT_TRUE(
        r.output.trimEnd().endsWith("rendered 3 of 4 into " + path("out") + "; failed: " + path("bad.wav")))
        << r.output;
    EXPECT_FALSE(dir.getChildFile("out/bad.flac").exists());

    for (const auto* name : {"a", "b", "c"})
    {
        SCOPED_TRACE(name);
        auto single = options;
        single.addArray({path(juce::String(name) + ".wav"), path(juce::String(name) + "-single.flac")});
        ASSERT_EQ(runRenderer(single).exitCode, 0);
        juce::MemoryBlock batch, alone;
        ASSERT_TRUE(dir.getChildFile("out").getChildFile(juce::String(name) + ".flac").loadFileAsData(batch));
        ASSERT_TRUE(dir.getChildFile(juce::String(name) + "-single.flac").loadFileAsData(alone));
        // Compares whole files, so even the 16-bit dither has to repeat exactly.
        EXPECT_TRUE(batch == alone);
    }
    EXPECT_EQ(temporaries(), 0);
}

TEST_F(RendererBatch, AnInterruptedRenderRemovesItsTemporaryFileAndLeavesTheTarget)
{
    const juce::File target(path("keep.wav"));
    // The codes follow the shell's custom of 128 plus the signal number: SIGINT is 2, hence 130.
    const struct
    {
        int signal;
        int exitCode;
        bool batch;
    } cases[] = {{SIGINT, 130, false}, {SIGTERM, 143, false}, {SIGHUP, 129, false}, {SIGTERM, 143, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.signal) + (c.batch ? " batch" : ""));
        ASSERT_TRUE(target.replaceWithText("an earlier render"));
        ASSERT_TRUE(dir.getChildFile("out/a.wav").replaceWithText("an earlier render"));
        // An hour of tail: far longer than the test waits for.
        const juce::StringArray args =
            c.batch
                ? juce::StringArray{"--tail", "3600", "--out-dir", path("out"), path("a.wav"), path("b.wav")}
                : juce::StringArray{"--tail", "3600", path("a.wav"), target.getFullPathName()};
        EXPECT_EQ(interrupt(args, c.signal), c.exitCode);
        EXPECT_EQ(temporaries(), 0);
        EXPECT_EQ(target.loadFileAsString(), "an earlier render");
        EXPECT_EQ(dir.getChildFile("out/a.wav").loadFileAsString(), "an earlier render");
        // This output had no earlier version, so its presence would mean that the batch went on
        // after the signal.
        EXPECT_FALSE(dir.getChildFile("out/b.wav").exists());
    }
}
