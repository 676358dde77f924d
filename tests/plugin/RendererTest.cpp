// The renderer as its users run it: a separate process, its exit code, its one-line messages.
#include "RendererProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Writes `length` frames of 24-bit audio that is silent but for frame 0, which is 0.5 on each
// channel. The writer owns the output stream, and its destruction at the end of the function
// completes the header and closes the file, so callers may read or cut the file as soon as this
// returns. FileOutputStream appends to a file that exists, so `file` has to be a new path.
void writeAudio(juce::AudioFormat&& format, const juce::File& file, int channels, double rate, int length)
{
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::FileOutputStream(file), rate, (unsigned int)channels, 24, {}, 0));
    juce::AudioBuffer<float> audio(channels, length);
    audio.clear();
    for (int ch = 0; ch < channels; ++ch)
        audio.setSample(ch, 0, 0.5f);
    writer->writeFromAudioSampleBuffer(audio, 0, length);
}

void writeWav(const juce::File& file, int channels, double rate, int length)
{
    writeAudio(juce::WavAudioFormat(), file, channels, rate, length);
}

// Cuts a 24-bit mono file of `promised` frames, whose audio comes last, down to `held` frames.
void truncateTo(const juce::File& file, int promised, int held)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    // A frame is 3 bytes here, so cutting 4410 frames to 1000 drops 3410 * 3 = 10230 bytes from
    // the end. The header is left alone and goes on promising 4410. `held` must not exceed
    // `promised`, or the subtraction wraps. A failed ASSERT in this helper leaves the helper only;
    // the calling test carries on.
    data.setSize(data.getSize() - (size_t)(promised - held) * 3);
    ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
}

// Flips bits of the byte in the middle of a file, where its audio is.
void corruptMiddleByte(const juce::File& file)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    // XOR with a non-zero value changes the byte whatever it held, and the file keeps its length,
    // so only the content can give the damage away.
    data[data.getSize() / 2] ^= 0x5a;
    ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
}

// The first four bytes of a file.
juce::String magic(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    // Group size 0 puts no spaces between the bytes, giving lower-case text such as "89504e47". A
    // file that cannot be read leaves the block empty, and the result is then an empty string,
    // which matches no expected value.
    return juce::String::toHexString(data.getData(), juce::jmin(4, (int)data.getSize()), 0);
}

// Gives each test a folder of its own holding three short WAV files: 0.1 s of mono at 44.1 kHz,
// 0.1 s of stereo at 96 kHz, and a three-channel file that serves as an input to be refused. Tests
// that count the files in the folder rely on SetUp leaving exactly these three.
class Renderer : public ::testing::Test
{
protected:
    // Supplies just an unused name in the temporary directory; SetUp makes a folder of that name.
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
        writeWav(mono, 1, 44100.0, 4410);
        writeWav(stereo, 2, 96000.0, 9600);
        writeWav(surround, 3, 48000.0, 480);
    }
    // Runs before the members are destroyed, and also after a failed assertion. The folder must be
    // emptied here because TemporaryFile's own cleanup does not delete a folder with files in it.
    void TearDown() override { dir.deleteRecursively(); }

    // Builds a name without creating or checking anything, so it also serves for paths that must
    // not exist.
    juce::String path(const char* name) const { return dir.getChildFile(name).getFullPathName(); }
};
} // namespace

TEST_F(Renderer, RendersAFloatWavAtTheInputsRateWithTheTailAppended)
{
    const auto r = runRenderer(
        {"--set", "mode=3", "--set", "feedback=6", "--tail", "0.5", mono.getFullPathName(), path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.output.isEmpty()) << "no progress bar when standard error is not a terminal";

    juce::WavAudioFormat wav;
    // Passing true makes JUCE delete the stream if the file cannot be opened as WAV; otherwise the
    // reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(path("out.wav"))), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->bitsPerSample, 32u);
    EXPECT_TRUE(reader->usesFloatingPointData);
    // The tail is counted at the input's rate: 0.5 s * 44100 = 22050 frames after the 4410 of the
    // input, 26460 in all.
    EXPECT_EQ(reader->lengthInSamples, 4410 + 22050);

    // One frame per block is the smallest size the renderer accepts. With no tail the output must
    // be exactly as long as the input, so a frame lost or added at a block boundary would show in
    // the length.
    const auto r2 = runRenderer(
        {"--out-channels", "2", "--tail", "0", "--block", "1", mono.getFullPathName(), path("wide.wav")});
    ASSERT_EQ(r2.exitCode, 0) << r2.output;
    reader.reset(wav.createReaderFor(new juce::FileInputStream(juce::File(path("wide.wav"))), true));
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->lengthInSamples, 4410);
}

// Prepares each faulty file first, since many expected messages contain its path, then runs the
// renderer once per table entry. The entries that name `out` share that one path, and it must
// still not exist at the end.
TEST_F(Renderer, BadArgumentsAndFilesEndWithOneLineNamingTheFault)
{
    const auto missing = path("missing.wav");
    const auto notAudio = path("text.wav");
    juce::File(notAudio).replaceWithText("not audio at all");
    const auto out = path("out.wav");
    const auto in = mono.getFullPathName();
    const auto shortWav = path("short.wav"), shortAiff = path("short.aiff"), emptyWav = path("empty.wav");
    writeWav(juce::File(shortWav), 1, 48000.0, 4410);
    truncateTo(juce::File(shortWav), 4410, 1000);
    writeAudio(juce::AiffAudioFormat(), juce::File(shortAiff), 1, 48000.0, 4410);
    truncateTo(juce::File(shortAiff), 4410, 1000);
    writeWav(juce::File(emptyWav), 1, 48000.0, 0);
    // What a format's first bytes promise, with nothing readable after them; and a FLAC file whose
    // audio was changed after it was written (its checksum no longer matches).
    const auto fakeFlac = path("fake.flac"), fakeOgg = path("fake.ogg"), fakeMp3 = path("fake.mp3");
    juce::File(fakeFlac).replaceWithText("fLaC and then nothing of a stream");
    juce::File(fakeOgg).replaceWithText("OggS and then nothing of a page");
    juce::File(fakeMp3).replaceWithText("ID3 and then nothing of a tag");
    const auto badFlac = path("bad.flac");
    {
        // The inner scope destroys the writer, and so completes the file, before the byte is
        // changed. The file holds a tone because FLAC packs silence into very little, which could
        // leave the middle byte outside the audio.
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::FlacAudioFormat().createWriterFor(
            new juce::FileOutputStream(juce::File(badFlac)), 48000.0, 1, 16, {}, 0));
        const auto tone = sine(1, 48000.0, 0.1, 440.0, 0.5f);
        writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    }
    corruptMiddleByte(juce::File(badFlac));
    const auto fastWav = path("fast.wav");
    const auto folderWav = path("folder.wav");
    // A folder with an accepted extension, so that the refusal has to come from its being a folder
    // and not from its name.
    juce::File(folderWav).createDirectory();
    // The high rate makes the size limit reachable with a tiny input: a 3600 s tail at 768000 Hz
    // is 2764800000 frames, and at 2 channels of 4 bytes each that is about 22 GB.
    writeWav(juce::File(fastWav), 2, 768000.0, 16);
    // `args` is the renderer's whole command line; `says` is text its message must contain, not
    // the full message.
    struct Case
    {
        juce::StringArray args;
        juce::String says;
    };
    // Several entries sit just past a limit or separate two faults that look alike. Blocks of 0
    // and 65537 bracket the range 1 to 65536. "lowcut=3kHz" is understood as a number and refused
    // for its range, while "mix=5ms" is refused as no number. "mode=3.5" lies within 0 .. 11 but
    // is not whole. In the "would both be written to" entry both inputs are mono.wav, so their
    // output names collide.
    const Case cases[] = {
        {{missing, out}, "does not exist"},
        {{notAudio, out}, "INPUT " + notAudio + " is not a WAV, AIFF, FLAC or Ogg Vorbis file"},
        {{fakeFlac, out}, "INPUT " + fakeFlac + " is damaged, or not a FLAC file"},
        {{fakeOgg, out}, "INPUT " + fakeOgg + " is damaged, or not an Ogg Vorbis file"},
        {{fakeMp3, out}, "INPUT " + fakeMp3 + " is an MP3 file, which the renderer does not read"},
        {{badFlac, out}, "INPUT " + badFlac + " is damaged: its audio does not match the checksum"},
        {{in, path("out.mp3")}, "OUTPUT " + path("out.mp3") + " must end in .wav, .aif, .aiff or .flac"},
        {{in, path("out")}, "must end in .wav, .aif, .aiff or .flac"},
        {{"--bits", "32", in, out}, "option --bits needs 16 or 24"},
        {{"--set", "FEEDBAK=5", in, out}, "unknown parameter ID FEEDBAK; the nearest are feedback, "},
        {{"--set", "mix=5ms", in, out}, "the value of mix is not a number (optionally with %): 5ms"},
        {{"--set", "lowcut=3kHz", in, out}, "lowcut must be within 20 .. 1000: 3kHz"},
        {{"--at", "1", "nosuch=3", in, out}, "unknown parameter ID nosuch"},
        {{"--at", "-1", "mix=3", in, out}, "option --at needs a time in seconds, 0 or more"},
        {{"--at", "1", "mix=300", in, out}, "mix must be within 0 .. 100: 300"},
        {{"--ramp", "2", "1", "mix=3", in, out}, "END after START"},
        {{"--ramp", "1", "2", in, out}, "then ID=VALUE"},
        {{"--save-preset", path("p.txt"), in, out}, "a file name ending in .napreset"},
        {{"--save-preset", path("no/such/p.napreset"), in, out}, "its folder does not exist"},
        {{"--out-dir", path("nowhere"), in}, "--out-dir " + path("nowhere") + " is not a folder"},
        {{"--out-dir", dir.getFullPathName(), in, mono.getFullPathName()}, "would both be written to"},
        {{"--out-dir", dir.getFullPathName(), "--format", "mp3", in}, "wav, aiff or flac"},
        {{"--out-dir", dir.getFullPathName(), "--jobs", "0", in}, "from 1 to 1024"},
        {{"--out-dir", dir.getFullPathName()}, "at least one INPUT"},
        {{"--out-dir", dir.getFullPathName(), "--save-state", path("s"), in}, "take a single INPUT"},
        {{surround.getFullPathName(), out}, "3 channels"},
        {{"--set", "volume=3", in, out}, "unknown parameter ID volume; the nearest are "},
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
        {{in, folderWav}, "is a folder"},
        {{"--demo", in, out}, "INPUT must be -"},
        {{"--set", "feedback=11", in, out}, "feedback must be within 0 .. 10: 11"},
        {{"--set", "lowcut=5", in, out}, "lowcut must be within 20 .. 1000: 5"},
        {{"--set", "echopan=-101", in, out}, "echopan must be within -100 .. 100: -101"},
        {{"--set", "mode=12", in, out}, "mode must be a whole number within 0 .. 11 or a choice's name: 12"},
        {{"--set", "mode=3.5", in, out},
         "mode must be a whole number within 0 .. 11 or a choice's name: 3.5"},
        {{"--set", "age=ancient", in, out}, "age has no choice named ancient"},
        {{"--set", "sync=0.5", in, out}, "sync must be 0 or 1"},
        {{"--set", "bypass=2", in, out}, "bypass must be 0 or 1"},
        {{"--set", "rate=nan", in, out}, "not a number"},
        {{"--preset", "surf sprung", in, out}, "the nearest are Surf Spring, "},
        {{"--tail", "long", in, out}, "auto or a number of seconds"},
        {{"--preroll", "-1", in, out}, "seconds"},
        {{shortWav, out}, "is truncated: its header promises 4410 frames, the file holds 1000"},
        {{shortAiff, out}, "is truncated: its header promises 4410 frames, the file holds 1000"},
        {{emptyWav, out}, "INPUT " + emptyWav + " holds no audio"},
        {{"--tail", "3600", fastWav, out}, "would be larger than the 4 GiB a WAV file can hold"},
        {{"--snapshot", path("panel.gif")},
         "snapshot " + path("panel.gif") + " must end in .png, .jpg or .jpeg"},
        {{"--snapshot", path("no/such/folder/panel.png")}, "cannot be written: its folder does not exist"},
    };
    for (const auto& c : cases)
    {
        // Adds the command line to any failure below. The checks are EXPECTs, so one bad entry
        // does not stop the rest from running.
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto r = runRenderer(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.output.contains(c.says)) << r.output;
        EXPECT_TRUE(r.output.startsWith("korvane-render: ")) << r.output;
        // trimEnd removes the newline that ends the message; any newline still found would begin a
        // second line.
        EXPECT_EQ(r.output.trimEnd().indexOfChar('\n'), -1) << "more than one line";
    }
    // Checked once after the loop, so a failure here does not tell which entry wrote the file.
    EXPECT_FALSE(juce::File(out).exists());
    EXPECT_FALSE(juce::File(path("panel.gif")).exists());
}

// Comparing path texts is not enough to pass: the symbolic link and the hard link have names of
// their own but lead to the same data, so writing through either would overwrite the input.
TEST_F(Renderer, InputNamedAgainAsOutputIsRefusedAndLeftAsItWas)
{
    juce::MemoryBlock before;
    ASSERT_TRUE(mono.loadFileAsData(before));
    ASSERT_TRUE(dir.getChildFile("sub").createDirectory());
    ASSERT_TRUE(mono.createSymbolicLink(dir.getChildFile("link.wav"), false));
    // A hard link has no target path to resolve; it is a second directory entry for the same file,
    // recognisable by the file's identity.
    ASSERT_EQ(link(mono.getFullPathName().toRawUTF8(), path("hard.wav").toRawUTF8()), 0);
    for (const auto& output :
         {mono.getFullPathName(), path("sub/../mono.wav"), path("link.wav"), path("hard.wav")})
    {
        SCOPED_TRACE(output);
        const auto r = runRenderer({"--tail", "0", mono.getFullPathName(), output});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output.trimEnd(), "korvane-render: INPUT and OUTPUT are the same file: " + output);
        juce::MemoryBlock after;
        // Read again for each output name, so that the first failure's trace shows which name let
        // the input be changed.
        ASSERT_TRUE(mono.loadFileAsData(after));
        EXPECT_TRUE(after == before);
    }
}

TEST_F(Renderer, SnapshotIsWrittenInTheFormatItsExtensionNames)
{
    // The expected values are written the way magic() returns them, in lower-case hex without
    // spaces. The capitals in "panel.JPG" check that the case of the extension does not matter.
    const struct
    {
        const char* name;
        const char* magic;
    } cases[] = {{"panel.png", "89504e47"}, {"panel.JPG", "ffd8ffe0"}, {"panel.jpeg", "ffd8ffe0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = runRenderer({"--snapshot", path(c.name), "--width", "300"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(magic(juce::File(path(c.name))), c.magic);
    }
}

TEST_F(Renderer, AFailedRenderLeavesAnExistingOutputAndNoTemporaryFile)
{
    const juce::File out(path("keep.wav"));
    out.replaceWithText("an earlier render");
    // The unknown parameter makes the run fail although both INPUT and OUTPUT are usable.
    const auto r = runRenderer({"--set", "nosuch=1", mono.getFullPathName(), out.getFullPathName()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(out.loadFileAsString(), "an earlier render");
    // Four files are the three from SetUp plus keep.wav. A file added to the fixture changes this
    // count and the one at the end of the test.
    EXPECT_EQ(dir.getNumberOfChildFiles(juce::File::findFiles), 4) << "a temporary file was left behind";

    // The same output is now replaced by a render that succeeds, and the unchanged count shows
    // that success leaves nothing extra behind either.
    const auto ok = runRenderer({"--tail", "0", mono.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(out.loadFileAsString(), "an earlier render");
    EXPECT_EQ(dir.getNumberOfChildFiles(juce::File::findFiles), 4);
}

TEST(RendererPresets, ListsTheFactoryPresetsByCategory)
{
    // The listing also reads the user preset folder: keep it away from the real home.
    const juce::TemporaryFile home;
    ASSERT_TRUE(home.getFile().createDirectory());
    // Must come before the run, because a child process receives its environment when it starts.
    setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    const auto r = runRenderer({"--list-presets"});
    // Done before the checks, since a failed ASSERT returns at once and would skip it.
    home.getFile().deleteRecursively();
    ASSERT_EQ(r.exitCode, 0);
    // Only the end is trimmed: the two leading spaces that set a preset apart from its category
    // are part of what is compared. An index past the last line yields an empty string, so a short
    // listing fails the checks without reading out of bounds.
    const auto lines = juce::StringArray::fromLines(r.output.trimEnd());
    EXPECT_EQ(lines[0], "Default");
    EXPECT_EQ(lines[1], "Vocals");
    EXPECT_EQ(lines[2], "  Vocal Slap");
    EXPECT_TRUE(lines.contains("FX"));
    EXPECT_TRUE(lines.contains("  Echo L / Spring R"));
}

TEST(RendererDemo, TheBuiltInPhraseEchoes)
{
    // The suffix gives the output an extension the renderer accepts. Declared before the reader,
    // this object is destroyed after it, so the file is closed by the time it is deleted.
    juce::TemporaryFile out(".wav");
    const auto r = runRenderer({"--demo", "--set", "mode=0", "--set", "mix=100", "--set", "feedback=0",
                                "--tail", "1", "-", out.getFile().getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(out.getFile()), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> audio(1, (int)reader->lengthInSamples);
    // The last two arguments choose the reader's left channel alone, which fills the single
    // channel of the buffer.
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, false);
    // Echo only: the drum hit at 3 s is heard again after head 1's delay, not before.
    const int hit = (int)(3.0 * reader->sampleRate);
    // The two windows adjoin: frames 0 to 4000 after the hit must stay quiet, and the echo must
    // peak within the next 12000. They are counted in frames, so their duration depends on the
    // rate; at 48000 Hz, for example, `hit` is 144000 and the windows last 83 ms and 250 ms. The
    // quiet check also needs sounds from before 3 s to have died away.
    EXPECT_LT(audio.getMagnitude(0, hit, 4000), 0.02f);
    EXPECT_GT(audio.getMagnitude(0, hit + 4000, 12000), 0.05f);
}
