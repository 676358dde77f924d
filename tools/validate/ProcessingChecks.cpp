// Block sizes, sample rates, silence, automation, bad parameter values, bypass and reset.
#include "tools/validate/Battery.h"
#include "tools/validate/BlockCount.h"
#include "tools/validate/Measure.h"
#include "tools/validate/Rendering.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <thread>

namespace
{
constexpr double kRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 8000.0};
constexpr int kBlocks[] = {1, 2, 31, 64, 512, 4096, 8192};
constexpr int kMaxBlock = 8192;
// Far above anything the laws and the saturation can reach from a half-scale input.
constexpr float kAbsurd = 16.0f;

// All three heads and the springs, feedback just below the point where the loop runs away.
const Settings kBusy{{{"mode", 10.0f}, {"feedback", 6.0f}, {"reverb", 6.0f}, {"wowdepth", 200.0f}}};

juce::String rateText(double rate)
{
    return juce::String((int)rate) + " Hz";
}

// The same run, block by block as a host with the given sizes would, on a fresh instance.
struct Run
{
    juce::AudioBuffer<float> output;
    juce::String audit;
    juce::String error;
};

Run renderFresh(Context& c, double rate, const Settings& settings, double seconds,
                const std::function<int(int)>& sizes, int maxBlock = kMaxBlock)
{
    Run run;
    auto instance = c.host.create(rate, maxBlock, &run.error);
    if (instance == nullptr)
        return run;
    settings.apply(c.parameters, *instance);
    prepare(*instance, rate, maxBlock);
    run.output = measure::burstThenSilence(2, rate, 0.3, seconds, c.options.seed);
    run.audit = render(c, *instance, run.output, sizes);
    return run;
}

// The largest difference between two runs, and where.
juce::String difference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs(a.getSample(ch, i) - b.getSample(ch, i)) > tolerance)
                return "differs from the run in blocks of 512 at channel " + juce::String(ch) + " sample " +
                       juce::String(i) + " (" + juce::String(a.getSample(ch, i)) + " against " +
                       juce::String(b.getSample(ch, i)) + ")";
    return {};
}

Verdict rateAndBlocks(Context& c, double rate, const juce::String& blocks,
                      const std::function<int(int)>& sizes)
{
    const double seconds = c.options.quick ? 0.6 : 1.2;
    const auto reference = renderFresh(c, rate, kBusy, seconds, fixedBlocks(512));
    auto run = renderFresh(c, rate, kBusy, seconds, sizes);
    if (run.output.getNumSamples() == 0)
        return Verdict::fail("no instance: " + run.error);
    if (run.audit.isNotEmpty())
        return Verdict::fail(run.audit);
    if (auto bad = measure::firstBadSample(run.output, kAbsurd))
        return Verdict::fail(*bad);
    const int tail = (int)(0.3 * rate);
    if (measure::peak(run.output, tail, run.output.getNumSamples() - tail) < 1e-3f)
        return Verdict::fail("no echo after the burst in blocks of " + blocks);
    // Parameters are taken once per block but every change is smoothed per sample, so the
    // block size must not change the sound.
    if (auto d = difference(run.output, reference.output, 1e-5f); d.isNotEmpty())
        return Verdict::fail(d);
    return Verdict::pass();
}

juce::String noDcOrDenormals(const juce::AudioBuffer<float>& out, int start, int length, float limit)
{
    if (auto bad = measure::firstBadSample(out, limit))
        return *bad;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        if (const auto dc = measure::toDb(std::abs(measure::mean(out, ch, start, length))); dc > -60.0)
            return "DC at " + juce::String(dc, 1) + " dBFS on channel " + juce::String(ch);
    return {};
}

// Silence after a burst dies away below -120 dBFS at the default feedback. Feedback 10 lifts
// the loop above unity, so the modes with heads hold an oscillation that the saturation bounds
// and only the springs alone die away; either way nothing goes non-finite, denormal or to DC.
Verdict silenceInEveryMode(Context& c, int mode)
{
    const double rate = 48000.0;
    const double seconds = c.options.quick ? 8.0 : 16.0;
    const int last = (int)(2.0 * rate);
    for (const float feedback : {3.0f, 10.0f})
    {
        const Settings settings{{{"mode", (float)mode}, {"feedback", feedback}, {"reverb", 10.0f}}};
        auto run = renderFresh(c, rate, settings, seconds, fixedBlocks(512));
        const auto what = "feedback " + juce::String((int)feedback) + ": ";
        if (run.output.getNumSamples() == 0)
            return Verdict::fail("no instance: " + run.error);
        if (run.audit.isNotEmpty())
            return Verdict::fail(what + run.audit);
        const int start = run.output.getNumSamples() - last;
        if (auto problem = noDcOrDenormals(run.output, start, last, kAbsurd); problem.isNotEmpty())
            return Verdict::fail(what + problem);
        const auto level = measure::toDb(measure::peak(run.output, start, last));
        const bool mustDie = feedback < 5.0f || mode == 11;
        if (mustDie && level > -120.0)
            return Verdict::fail(what + "the tail still peaks at " + juce::String(level, 1) + " dBFS");
        if (!mustDie && level > 6.0)
            return Verdict::fail(what + "the oscillation reaches " + juce::String(level, 1) + " dBFS");
    }
    return Verdict::pass();
}

// Every parameter moves at random, once per sample in all, from a second thread while the
// audio thread processes, as a host's automation and a user's mouse can do together: each
// block begun lets the next 64 moves go, wherever they land.
Verdict automationFromAnotherThread(Context& c)
{
    const double rate = 48000.0;
    auto instance = c.host.create(rate, 64);
    if (instance == nullptr)
        return Verdict::fail("no instance");
    prepare(*instance, rate, 64);
    auto buffer = measure::burstThenSilence(2, rate, 0.5, c.options.quick ? 1.5 : 4.0, c.options.seed);
    BlockCount blocks;
    std::thread automation(
        [&]
        {
            juce::Random random((juce::int64)c.options.seed);
            const auto& hosted = instance->getParameters();
            while (blocks.waitFor(1))
                for (int i = 0; i < 64; ++i)
                    hosted[random.nextInt(hosted.size())]->setValue(random.nextFloat());
        });
    const auto audit = render(c, *instance, buffer, fixedBlocks(64), [&](int) { blocks.advance(); });
    blocks.finish();
    automation.join();
    if (audit.isNotEmpty())
        return Verdict::fail(audit);
    if (auto bad = measure::firstBadSample(buffer, 100.0f))
        return Verdict::fail(*bad);
    return Verdict::pass();
}

// Values a broken host or a damaged project can send, all parameters at once; afterwards the
// defaults must give a working echo again.
Verdict badParameterValues(Context& c)
{
    const double rate = 48000.0;
    auto instance = c.host.create(rate, 512);
    if (instance == nullptr)
        return Verdict::fail("no instance");
    prepare(*instance, rate, 512);
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {
        std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1.0f, 2.0f, 1e30f, -1e30f, 0.0f, 1.0f};
    for (const float v : values)
    {
        onMessageThread(
            [&]
            {
                for (auto* p : instance->getParameters())
                    p->setValue(v);
            });
        auto buffer = measure::burstThenSilence(2, rate, 0.1, 0.3, c.options.seed);
        if (auto audit = render(c, *instance, buffer, fixedBlocks(512)); audit.isNotEmpty())
            return Verdict::fail(audit);
        if (auto bad = measure::firstBadSample(buffer, 100.0f))
            return Verdict::fail("every parameter at " + juce::String(v) + ": " + *bad);
    }
    Settings{{{"feedback", 5.0f}}}.apply(c.parameters, *instance);
    onMessageThread([&] { instance->reset(); });
    auto buffer = measure::burstThenSilence(2, rate, 0.3, 1.5, c.options.seed);
    if (auto audit = render(c, *instance, buffer, fixedBlocks(512)); audit.isNotEmpty())
        return Verdict::fail(audit);
    if (auto bad = measure::firstBadSample(buffer, kAbsurd))
        return Verdict::fail("back at the defaults: " + *bad);
    const int tail = (int)(0.6 * rate);
    if (measure::peak(buffer, tail, buffer.getNumSamples() - tail) < 1e-3f)
        return Verdict::fail("back at the defaults, no echo follows the burst");
    return Verdict::pass();
}

float largestStep(const juce::AudioBuffer<float>& b)
{
    float step = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 1; i < b.getNumSamples(); ++i)
            step = juce::jmax(step, std::abs(b.getSample(ch, i) - b.getSample(ch, i - 1)));
    return step;
}

juce::AudioBuffer<float> lowSine(double rate, double seconds)
{
    juce::AudioBuffer<float> b(2, (int)(seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(ch, i, (float)(0.5 * std::sin(juce::MathConstants<double>::twoPi * 50.0 * i / rate)));
    return b;
}

// The bypass fades, so a host flipping it on every block causes no click: the output moves
// no faster than the processed or the dry signal does.
Verdict bypassEveryBlock(Context& c)
{
    const double rate = 48000.0;
    const Settings settings{{{"mode", 10.0f}, {"feedback", 6.0f}, {"mix", 100.0f}, {"echo", 10.0f}}};
    const double seconds = c.options.quick ? 1.0 : 3.0;
    float steadyStep = largestStep(lowSine(rate, seconds));
    juce::AudioBuffer<float> toggled;
    for (const bool toggle : {false, true})
    {
        auto instance = c.host.create(rate, 64);
        if (instance == nullptr)
            return Verdict::fail("no instance");
        settings.apply(c.parameters, *instance);
        prepare(*instance, rate, 64);
        auto* bypass = instance->getBypassParameter();
        auto buffer = lowSine(rate, seconds);
        int blocks = 0;
        const auto audit = render(c, *instance, buffer, fixedBlocks(64),
                                  [&](int)
                                  {
                                      if (toggle)
                                          bypass->setValue((blocks++ % 2) == 0 ? 1.0f : 0.0f);
                                  });
        if (audit.isNotEmpty())
            return Verdict::fail(audit);
        if (auto bad = measure::firstBadSample(buffer, kAbsurd))
            return Verdict::fail(*bad);
        if (toggle)
            toggled = buffer;
        else
            steadyStep = juce::jmax(steadyStep, largestStep(buffer));
    }
    const float step = largestStep(toggled);
    if (step > 1.5f * steadyStep + 1e-3f)
        return Verdict::fail("the output jumps by " + juce::String(step) + " between samples, against " +
                             juce::String(steadyStep) + " without toggling");
    return Verdict::pass();
}

Steinberg::Vst::IAudioProcessor* audioProcessorOf(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        void visitVST3Client(const VST3Client& client) override
        {
            if (auto* component = client.getIComponentPtr())
                component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, (void**)&processor);
        }
    } visitor;
    instance.getExtensions(visitor);
    return visitor.processor;
}

// A host's reset while the bypass fade runs (VST3 hosts reset by stopping processing) must let
// the fade finish and clear the echoes after it: the output matches a run without the reset
// up to the end of the fade, and no old echo returns when the bypass is lifted.
Verdict resetDuringBypassFade(Context& c)
{
    if (!c.host.isVst3())
        return Verdict::skip("JUCE's LV2 hosting resets by deactivating, which prepares the plug-in again");
    const double rate = 48000.0;
    const int block = 240;
    // In samples at 48 kHz, on block boundaries: the bypass comes on, the host resets 20 ms
    // into the 50 ms fade, the fade is certainly still running, the bypass is lifted.
    constexpr int kBypassAt = 19200, kResetAt = kBypassAt + 960, kFadeEnd = kBypassAt + 2200, kLiftAt = 28800;
    juce::AudioBuffer<float> outputs[2];
    for (const bool withReset : {false, true})
    {
        auto instance = c.host.create(rate, block);
        if (instance == nullptr)
            return Verdict::fail("no instance");
        Settings{{{"mode", 0.0f}, {"feedback", 5.0f}}}.apply(c.parameters, *instance);
        prepare(*instance, rate, block);
        auto* processor = audioProcessorOf(*instance);
        if (processor == nullptr)
            return Verdict::fail("the VST3 component has no audio processor interface");

        auto& out = outputs[withReset ? 1 : 0];
        out = measure::burstThenSilence(2, rate, 0.3, 1.5, c.options.seed);
        juce::StringArray audits;
        const auto part = [&](int from, int to)
        {
            juce::AudioBuffer<float> view(out.getArrayOfWritePointers(), 2, from, to - from);
            audits.add(render(c, *instance, view, fixedBlocks(block)));
        };
        auto* bypass = instance->getBypassParameter();
        part(0, kBypassAt);
        bypass->setValue(1.0f);
        part(kBypassAt, kResetAt);
        // From the control thread between blocks, as a host stops and restarts processing.
        if (withReset)
        {
            processor->setProcessing(false);
            processor->setProcessing(true);
        }
        part(kResetAt, kLiftAt);
        bypass->setValue(0.0f);
        part(kLiftAt, out.getNumSamples());
        processor->release();
        if (audits.joinIntoString("").isNotEmpty())
            return Verdict::fail(audits.joinIntoString(" "));
    }
    const auto& plain = outputs[0];
    const auto& reset = outputs[1];
    for (int ch = 0; ch < 2; ++ch)
        for (int i = kResetAt; i < kFadeEnd; ++i)
            if (plain.getSample(ch, i) != reset.getSample(ch, i))
                return Verdict::fail("the reset cut the fade " + juce::String(i - kResetAt) +
                                     " samples after it");
    const int after = kLiftAt + block;
    const int length = plain.getNumSamples() - after;
    const auto echoes = measure::toDb(measure::peak(plain, after, length));
    if (echoes < -60.0)
        return Verdict::fail("without a reset no echo returns either (" + juce::String(echoes, 1) + " dBFS)");
    if (const auto left = measure::toDb(measure::peak(reset, after, length)); left > -100.0)
        return Verdict::fail("old echoes return at " + juce::String(left, 1) + " dBFS after the reset");
    return Verdict::pass();
}
} // namespace

void addProcessingChecks(Checks& checks, const Host&)
{
    for (const double rate : kRates)
    {
        for (const int block : kBlocks)
            checks.push_back({"processing at " + rateText(rate) + " in blocks of " + juce::String(block),
                              [rate, block](Context& c)
                              { return rateAndBlocks(c, rate, juce::String(block), fixedBlocks(block)); }});
        checks.push_back(
            {"processing at " + rateText(rate) + " in blocks of random size, 0 included", [rate](Context& c)
             {
                 auto random = std::make_shared<juce::Random>((juce::int64)c.options.seed);
                 return rateAndBlocks(c, rate, "random size",
                                      [random](int)
                                      {
                                          // A quarter of the blocks are empty.
                                          return random->nextInt(4) == 0 ? 0 : random->nextInt(kMaxBlock + 1);
                                      });
             }});
    }
    for (int mode = 0; mode < 12; ++mode)
        checks.push_back({"mode " + juce::String(mode) + ": silence after the tail, bounded at feedback 10",
                          [mode](Context& c) { return silenceInEveryMode(c, mode); }});
    checks.push_back({"all parameters automated at random from another thread", automationFromAnotherThread});
    checks.push_back({"non-finite and out-of-range parameter values", badParameterValues});
    checks.push_back({"bypass toggled on every block fades without a click", bypassEveryBlock});
    checks.push_back(
        {"reset during the bypass fade keeps the fade and clears the echoes", resetDuringBypassFade});
}
