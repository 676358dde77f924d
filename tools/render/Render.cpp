#include "tools/render/Render.h"

#include "presets/FactoryPresets.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    PositionInfo info;
    info.setTimeInSamples(samplePosition);
    info.setTimeInSeconds((double)samplePosition / sampleRate);
    info.setIsPlaying(true);
    if (bpm)
        info.setBpm(*bpm);
    return info;
}

namespace
{
juce::File fromCommandLine(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

std::optional<juce::String> restoreState(RidoZezeProcessor& processor, const juce::String& path)
{
    const auto file = fromCommandLine(path);
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data))
        return "state " + path + " does not exist or cannot be read";
    if (!processor.restoreState(
            data.getData(), (int)juce::jmin<size_t>(data.getSize(), (size_t)std::numeric_limits<int>::max())))
        return "state " + path + " is not a saved state of this plug-in, or it is damaged";
    return std::nullopt;
}

std::optional<juce::String> applyUserPreset(RidoZezeProcessor& processor, const juce::String& path)
{
    const auto file = fromCommandLine(path);
    // Cleared first so that a file which does not load cannot pass for one that did.
    processor.setPreset(processor.presetName(), {});
    processor.applyUserFile(file);
    if (processor.presetFile() != file)
        return "preset file " + path + " does not exist or is not a preset of this plug-in";
    return std::nullopt;
}

std::optional<juce::String> saveState(RidoZezeProcessor& processor, const juce::String& path)
{
    juce::MemoryBlock data;
    processor.getStateInformation(data);
    if (!fromCommandLine(path).replaceWithData(data.getData(), data.getSize()))
        return "state " + path + " cannot be written";
    return std::nullopt;
}
} // namespace

std::optional<juce::String> applySettings(RidoZezeProcessor& processor, const RenderOptions& options)
{
    if (options.stateFile.isNotEmpty())
        if (auto error = restoreState(processor, options.stateFile))
            return error;
    if (options.preset.endsWithIgnoreCase(".napreset"))
    {
        if (auto error = applyUserPreset(processor, options.preset))
            return error;
    }
    else if (options.preset.isNotEmpty())
    {
        const auto found = std::find_if(te_presets::kPresets.begin(), te_presets::kPresets.end(),
                                        [&](const auto& row) { return options.preset == row.name; });
        if (found == te_presets::kPresets.end())
            return "unknown preset " + options.preset + " (see --list-presets)";
        processor.applyFactory((int)std::distance(te_presets::kPresets.begin(), found));
    }
    for (const auto& [id, value] : options.settings)
    {
        auto* parameter = processor.tree.getParameter(id);
        if (parameter == nullptr)
            return "unknown parameter ID " + id + " (see --list-params)";
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
    }
    return std::nullopt;
}

juce::AudioBuffer<float> demoPhrase(double sampleRate)
{
    const int length = (int)(4.0 * sampleRate);
    juce::AudioBuffer<float> phrase(1, length);
    phrase.clear();
    auto* out = phrase.getWritePointer(0);

    // A short figure of plucked notes: frequency, start in seconds.
    const std::pair<double, double> notes[] = {{220.0, 0.0},  {277.18, 0.25}, {329.63, 0.5},
                                               {440.0, 0.75}, {329.63, 1.5},  {246.94, 2.25}};
    for (const auto& [hz, start] : notes)
    {
        const int first = (int)(start * sampleRate);
        const int count = juce::jmin(length - first, (int)(0.6 * sampleRate));
        for (int i = 0; i < count; ++i)
        {
            const double t = i / sampleRate;
            const double envelope = std::exp(-6.0 * t) * juce::jmin(1.0, t * 500.0);
            const double phase = juce::MathConstants<double>::twoPi * hz * t;
            out[first + i] += (float)(0.3 * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)));
        }
    }
    // A drum hit: a falling sine thump with a noise burst.
    juce::Random noise(7);
    const int hit = (int)(3.0 * sampleRate);
    for (int i = 0; i < (int)(0.3 * sampleRate) && hit + i < length; ++i)
    {
        const double t = i / sampleRate;
        const double thump =
            std::sin(juce::MathConstants<double>::twoPi * (60.0 + 90.0 * std::exp(-30.0 * t)) * t);
        out[hit + i] += (float)(0.5 * std::exp(-12.0 * t) * thump +
                                0.15 * std::exp(-40.0 * t) * (noise.nextFloat() * 2.0f - 1.0f));
    }
    return phrase;
}

namespace
{
// The input as one buffer at its own rate.
struct Source
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

std::optional<juce::String> readInput(const RenderOptions& options, Source& source)
{
    if (options.demo)
    {
        source.sampleRate = 48000.0;
        source.audio = demoPhrase(source.sampleRate);
        return std::nullopt;
    }
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(options.input);
    if (!file.existsAsFile())
        return "INPUT " + options.input + " does not exist or is not a file";
    if (!file.hasReadAccess())
        return "INPUT " + options.input + " cannot be read";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return "INPUT " + options.input + " is not a WAV or AIFF file, or it is damaged";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "INPUT " + options.input + " has " + juce::String(reader->numChannels) +
               " channels; mono or stereo only";
    if (!(reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        return "INPUT " + options.input + " has an unusable sample rate";
    if (reader->lengthInSamples > (juce::int64)std::numeric_limits<int>::max() / 2)
        return "INPUT " + options.input + " is too long";

    source.sampleRate = reader->sampleRate;
    source.audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    if (!reader->read(&source.audio, 0, (int)reader->lengthInSamples, 0, true, true))
        return "INPUT " + options.input + " is damaged: its audio could not be read";
    return std::nullopt;
}
} // namespace

std::optional<juce::String> render(const RenderOptions& options, std::function<void(double)> progress)
{
    Source source;
    if (auto error = readInput(options, source))
        return error;

    const int inChannels = source.audio.getNumChannels();
    const int outChannels = options.outChannels == 0 ? inChannels : options.outChannels;
    if (inChannels == 2 && outChannels == 1)
        return juce::String("a stereo INPUT can only be rendered to 2 output channels");

    RidoZezeProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inChannels));
    layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outChannels));
    if (!processor.setBusesLayout(layout))
        return juce::String("the processor refused the channel layout");
    if (auto error = applySettings(processor, options))
        return error;
    if (options.saveStateFile.isNotEmpty())
        if (auto error = saveState(processor, options.saveStateFile))
            return error;

    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.output);
    if (outFile.isDirectory())
        return "OUTPUT " + options.output + " is a folder";
    if (!outFile.getParentDirectory().isDirectory())
        return "OUTPUT " + options.output + " cannot be written: its folder does not exist";

    // Written beside the target and moved over it only when complete.
    juce::TemporaryFile temp(outFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temp.getFile());
        if (!stream->openedOk())
            return "OUTPUT " + options.output + " cannot be written";
        juce::WavAudioFormat wav;
        writer.reset(
            wav.createWriterFor(stream.get(), source.sampleRate, (unsigned int)outChannels, 32, {}, 0));
        if (writer == nullptr)
            return "OUTPUT " + options.output + " cannot be written as a WAV file";
        stream.release();
    }

    RenderPlayHead playHead;
    playHead.bpm = options.tempo;
    playHead.sampleRate = source.sampleRate;
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(source.sampleRate, options.blockSize);
    processor.prepareToPlay(source.sampleRate, options.blockSize);

    const int inputLength = source.audio.getNumSamples();
    const juce::int64 total =
        inputLength + (juce::int64)std::llround(options.tailSeconds * source.sampleRate);
    const juce::int64 bypassFrom = options.bypassFrom
                                       ? (juce::int64)std::ceil(*options.bypassFrom * source.sampleRate)
                                       : std::numeric_limits<juce::int64>::max();
    juce::AudioBuffer<float> block(outChannels, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < total; start += options.blockSize)
    {
        const int n = (int)juce::jmin<juce::int64>(options.blockSize, total - start);
        block.setSize(outChannels, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < inChannels; ++ch)
            if (start < inputLength)
                block.copyFrom(ch, 0, source.audio, ch, (int)start,
                               (int)juce::jmin<juce::int64>(n, inputLength - start));

        playHead.samplePosition = start;
        if (start >= bypassFrom)
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);

        if (!writer->writeFromAudioSampleBuffer(block, 0, n))
            return "OUTPUT " + options.output + " could not be written completely";
        if (progress)
            progress((double)(start + n) / (double)total);
    }
    processor.releaseResources();

    writer.reset();
    if (!temp.overwriteTargetFileWithTemporary())
        return "OUTPUT " + options.output + " could not be replaced";
    return std::nullopt;
}
