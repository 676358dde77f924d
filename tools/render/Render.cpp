/*
 * Renders one input through the processor into one output file, block by block and faster or
 * slower than real time as the machine allows. render() fixes the channel layout, settings, saved
 * files and automation first, then prepares the processor, runs the pre-roll and feeds it the
 * input followed by silence for the tail. The play head is shared state: render() moves it before
 * each block and the processor can query it while it works. Interruption is polled between blocks,
 * and a failure ends the run with a message.
 */
#include "tools/render/Render.h"

#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Automation.h"
#include "tools/render/Hints.h"
#include "tools/render/InputFile.h"
#include "tools/render/Interrupt.h"
#include "tools/render/OutputFile.h"
#include "tools/render/Paths.h"
#include "tools/render/Settings.h"

// While not rolling, as in the pre-roll, the time fields stay unset and the transport reads as
// stopped. The tempo is reported in both phases, but only if one was given.
juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    PositionInfo info;
    if (rolling)
    {
        info.setTimeInSamples(samplePosition);
        info.setTimeInSeconds((double)samplePosition / sampleRate);
    }
    info.setIsPlaying(rolling);
    if (bpm)
        info.setBpm(*bpm);
    return info;
}

namespace
{
using namespace render_defaults;

std::optional<juce::String> saveState(RidoZezeProcessor& processor, const juce::String& path)
{
    juce::MemoryBlock data;
    processor.getStateInformation(data);
    if (!fromCommandLine(path).replaceWithData(data.getData(), data.getSize()))
        return "state " + path + " cannot be written";
    return std::nullopt;
}

std::optional<juce::String> savePreset(RidoZezeProcessor& processor, const juce::String& path)
{
    const auto file = fromCommandLine(path);
    // Checked first so that a path that cannot be written gets its own specific reason.
    if (auto error = unwritableTarget(file, "preset " + path))
        return error;
    processor.presets().saveUserFile(file);
    if (processor.presets().presetFile() != file.withFileExtension(".napreset"))
        return "preset " + path + " cannot be written";
    return std::nullopt;
}

// The tolerance is relative: for a target of 10 a difference up to 0.001 passes. With <= a target
// of zero also counts as reached once the speed is exactly zero.
bool atSetSpeed(const RidoZezeProcessor& processor)
{
    const auto& tape = processor.engine().transport();
    return std::abs(tape.speed() - tape.targetSpeed()) <= kSpeedTolerance * tape.targetSpeed();
}

// Runs the processor on silence, as a host does between inserting the plug-in and playback, for
// the time asked or, by default, until the tape has come up to its set speed.
void preroll(RidoZezeProcessor& processor, const RenderOptions& options, double sampleRate, int channels)
{
    // A time given by the user is run in full, even if the speed settles earlier. Zero gives a
    // length of 0, so the loop below does not run at all.
    const bool untilSettled = !options.prerollSeconds;
    const auto length =
        (juce::int64)std::llround(options.prerollSeconds.value_or(kPrerollCapSeconds) * sampleRate);
    juce::AudioBuffer<float> block(channels, options.blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < length && interruption() == 0; done += block.getNumSamples())
    {
        // The first block sets the speed to reach; only then can it be compared.
        if (untilSettled && done > 0 && atSetSpeed(processor))
            return;
        // The last block is shortened to hit the length exactly; the final true reuses the memory
        // already allocated.
        block.setSize(channels, (int)juce::jmin<juce::int64>(options.blockSize, length - done), false, false,
                      true);
        // The processor writes its output into the same buffer, so without this the previous block
        // would be fed back in as input.
        block.clear();
        processor.processBlock(block, midi);
    }
}

// Counts the run of samples below the quiet level that ends with the block's sample i.
struct QuietRun
{
    float level = juce::Decibels::decibelsToGain((float)kQuietDb);
    juce::int64 length = 0;

    // One channel at or above the level is enough to restart the count; a frame is quiet only when
    // all its channels are.
    void add(const juce::AudioBuffer<float>& block, int i)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            if (std::abs(block.getSample(ch, i)) >= level)
            {
                length = 0;
                return;
            }
        ++length;
    }
};
} // namespace

// Returns nullopt on success. progress receives the finished share, up to 1, and either callback
// may be empty.
std::optional<juce::String> render(const RenderOptions& options, const std::function<void(double)>& progress,
                                   const std::function<void(const juce::String&)>& notice)
{
    const juce::File outFile = fromCommandLine(options.output);
    if (!options.demo && sameFile(fromCommandLine(options.input), outFile))
        return "INPUT and OUTPUT are the same file: " + options.output;

    Source source;
    if (auto error = readInput(options, source))
        return error;

    const int inChannels = source.audio.getNumChannels();
    const int outChannels = options.outChannels == 0 ? inChannels : options.outChannels;
    // Mono may widen to two channels, but no downmix is offered.
    if (inChannels == 2 && outChannels == 1)
        return juce::String("a stereo INPUT can only be rendered to 2 output channels");

    RidoZezeProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inChannels));
    layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outChannels));
    if (!processor.setBusesLayout(layout))
        return juce::String("the processor refused the channel layout");
    // The order counts: the saves below have to see the settings applied, and must come before
    // automation starts to move parameters.
    if (auto error = applySettings(processor, options))
        return error;
    if (options.saveStateFile.isNotEmpty())
        if (auto error = saveState(processor, options.saveStateFile))
            return error;
    if (options.savePresetFile.isNotEmpty())
        if (auto error = savePreset(processor, options.savePresetFile))
            return error;
    Automation automation;
    if (auto error = automation.prepare(processor, options.automation, source.sampleRate))
        return error;
    if (notice)
        for (const auto& hint : hintsFor(processor, options, outChannels))
            notice("hint: " + hint);

    if (auto error = unwritableTarget(outFile, "OUTPUT " + options.output))
        return error;

    const double rate = source.sampleRate;
    const int inputLength = source.audio.getNumSamples();
    // For an automatic tail this is an upper bound: 10 s of input at 48000 Hz gives 480000 +
    // 2880000 frames. The size check below uses it too, so the output fits even if the tail never
    // falls quiet.
    const juce::int64 total =
        inputLength + (juce::int64)std::llround(options.tailSeconds.value_or(kTailCapSeconds) * rate);
    const OutputEncoding encoding{*outputFormatOf(options.output), options.bits, rate, outChannels};
    if (!encoding.holds((juce::uint64)total))
        return "OUTPUT " + options.output + " would be larger than the 4 GiB " + encoding.name() +
               " can hold";

    // Written beside the target and moved over it only when complete; an interrupted or failed
    // render removes it as it returns.
    juce::TemporaryFile temp(outFile);
    // Declared after temp and so destroyed before it: on an early return the file is closed first
    // and deleted afterwards.
    const auto writer = openOutput(temp.getFile(), encoding);
    if (writer == nullptr)
        return "OUTPUT " + options.output + " cannot be written";

    RenderPlayHead playHead;
    playHead.bpm = options.tempo;
    playHead.sampleRate = rate;
    // The processor keeps a pointer, so later changes to playHead take effect without another
    // call.
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(rate, options.blockSize);
    processor.prepareToPlay(rate, options.blockSize);
    preroll(processor, options, rate, outChannels);
    playHead.rolling = true;
    // preroll() just returns when interrupted, so the reason has to be picked up here.
    if (interruption() != 0)
        return juce::String("interrupted");

    const bool ringOut = !options.tailSeconds;
    // Rounded up and compared with block starts: 0.5 s at 44100 Hz is frame 22050, so with blocks
    // of 512 bypass begins at 22528. Without the option the limit is out of reach.
    const juce::int64 bypassFrom = options.bypassFrom ? (juce::int64)std::ceil(*options.bypassFrom * rate)
                                                      : std::numeric_limits<juce::int64>::max();
    const auto quietNeeded = (juce::int64)std::llround(kQuietSeconds * rate);
    QuietRun quiet;
    bool rungOut = false;
    juce::AudioBuffer<float> block(outChannels, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < total && !rungOut; start += options.blockSize)
    {
        if (interruption() != 0)
            return juce::String("interrupted");
        const int n = (int)juce::jmin<juce::int64>(options.blockSize, total - start);
        block.setSize(outChannels, n, false, false, true);
        block.clear();
        // Whatever is not copied stays silent: the second channel of a mono input, and everything
        // past the input's end, which forms the tail.
        for (int ch = 0; ch < inChannels; ++ch)
            if (start < inputLength)
                block.copyFrom(ch, 0, source.audio, ch, (int)start,
                               (int)juce::jmin<juce::int64>(n, inputLength - start));

        // Position and automation both have to be set before the block is processed, as they apply
        // to this block.
        playHead.samplePosition = start;
        automation.beforeBlock(start, n);
        if (start >= bypassFrom)
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);

        int keep = n;
        for (int i = 0; ringOut && i < n; ++i)
        {
            quiet.add(block, i);
            // Quiet frames inside the input count towards the run, but the render cannot end
            // before the input does. At 48000 Hz, with 480000 input frames and quiet from frame
            // 470000 on, it ends after 518000 frames.
            if (start + i + 1 >= inputLength && quiet.length >= quietNeeded)
            {
                keep = i + 1;
                rungOut = true;
                break;
            }
        }
        if (!writer->write(block, keep))
            return "OUTPUT " + options.output + " could not be written completely";
        // total includes the longest tail allowed, so an early end jumps straight to 1.
        if (progress)
            progress(rungOut ? 1.0 : (double)(start + n) / (double)total);
    }
    processor.releaseResources();

    if (ringOut && !rungOut && notice)
        notice("the tail was cut at " + juce::String(kTailCapSeconds, 0) +
               " s while the echo still sustains itself; --tail SECONDS sets its length");
    // The file is complete only after this succeeds, so it must come before the move onto the
    // target.
    if (!writer->finish())
        return "OUTPUT " + options.output + " could not be written completely";
    if (!temp.overwriteTargetFileWithTemporary())
        return "OUTPUT " + options.output + " could not be replaced";
    return std::nullopt;
}
