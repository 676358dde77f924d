// What a host asks before and around processing: instances, latency and tail, bus layouts,
// the symbols the binaries export and the LV2 metadata.
#include "tools/validate/Battery.h"
#include "tools/validate/Measure.h"
#include "tools/validate/Rendering.h"

namespace
{
using Set = juce::AudioChannelSet;

// Returns what the command wrote to standard output. A command that cannot start gives an empty
// string, just like one that prints nothing, so callers treat empty output as a failure. The exit
// code is not looked at.
juce::String runCommand(const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return {};
    // The output is drained before the wait, because a child that fills the pipe would stall until
    // someone reads it. The 30 seconds therefore limit only the time between the end of the output
    // and the exit.
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(30000);
    return output;
}

juce::File binaryOf(const Host& host)
{
    // VST3 and LV2 bundles are directories with the shared object at different depths, hence the
    // recursive search. If there is none, the empty File returned fails the caller's existsAsFile
    // test.
    if (host.bundle().isDirectory())
    {
        const auto found = host.bundle().findChildFiles(juce::File::findFiles, true, "*.so");
        if (!found.isEmpty())
            return found.getFirst();
    }
    return {};
}

// Compares the hosted instance with the reference processor behind the parameter map: first the
// names, then the lookup by ID, then the bypass and the general answers.
Verdict parametersMatch(Context& c)
{
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    juce::StringArray hosted;
    for (auto* p : instance->getParameters())
        hosted.add(p->getName(100));
    auto expected = c.parameters.names();
    if (!c.host.isVst3())
    {
        // LV2 has no parameter order and adds the host's own enable port; only the set counts.
        hosted.removeDuplicates(false);
        hosted.sort(false);
        expected.sort(false);
    }
    // The arrays are compared element by element, so in VST3 two swapped names already fail. For
    // LV2 both lists are sorted by now, and only a missing, additional or renamed parameter makes
    // a difference.
    if (hosted != expected)
        return Verdict::fail("parameters " + hosted.joinIntoString(", ") + "; expected " +
                             expected.joinIntoString(", "));
    // Matching names do not prove that the lookup by ID works, which setting a parameter through
    // the map depends on.
    for (int i = 0; i < c.parameters.size(); ++i)
        if (c.parameters.find(*instance, c.parameters.idAt(i)) == nullptr)
            return Verdict::fail("no hosted parameter for " + c.parameters.idAt(i));
    auto* bypass = instance->getBypassParameter();
    if (bypass == nullptr || bypass->getName(100) != "Bypass")
        return Verdict::fail("the host's bypass is not the Bypass parameter");
    if (instance->getName() != "Korvane" || instance->acceptsMidi() || instance->producesMidi())
        return Verdict::fail("name or MIDI answers wrong");
    return Verdict::pass();
}

// Each round ends with the instance leaving scope, so its deleter has destroyed it on the message
// thread before the next one is created. The first failure ends the check.
Verdict createAndDestroy(Context& c)
{
    for (int i = 0; i < 20; ++i)
    {
        juce::String error;
        auto instance = c.host.create(48000.0, 512, &error);
        if (instance == nullptr)
            return Verdict::fail("instance " + juce::String(i + 1) + " not created: " + error);
        prepare(*instance, 48000.0, 512);
        auto buffer = measure::burstThenSilence(2, 48000.0, 0.01, 0.02, c.options.seed);
        // An empty string from render means there is nothing to report; any other text becomes the
        // verdict.
        if (auto audit = render(c, *instance, buffer, fixedBlocks(512)); audit.isNotEmpty())
            return Verdict::fail(audit);
        if (auto bad = measure::firstBadSample(buffer, 16.0f))
            return Verdict::fail(*bad);
        onMessageThread([&] { instance->releaseResources(); });
    }
    return Verdict::pass();
}

Verdict latencyAndTail(Context& c)
{
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    // Read straight after preparing: the host must not need a message or a timer to learn them.
    for (const double rate : {8000.0, 44100.0, 192000.0})
    {
        // Both start at values that fail the tests below, so neither can pass without having been
        // read from the instance.
        int latency = -1;
        double tail = 0.0;
        // Preparing and reading share one call on the message thread, so no queued message or
        // timer callback can run between them and correct a late value.
        onMessageThread(
            [&]
            {
                instance->releaseResources();
                instance->prepareToPlay(rate, 512);
                latency = instance->getLatencySamples();
                tail = instance->getTailLengthSeconds();
            });
        if (latency != 0)
            return Verdict::fail("latency " + juce::String(latency) + " samples at " + juce::String(rate));
        // LV2 has no way to report a tail; the VST3 wrapper reports the endless one as such.
        if (c.host.isVst3() && !std::isinf(tail))
            return Verdict::fail("tail " + juce::String(tail) + " s, expected an endless tail");
    }
    return Verdict::pass();
}

struct LayoutCase
{
    Set in, out;
    bool accepted;
};

// Tries each layout on one and the same instance and compares the answer with the table. Accepted
// layouts must also process a burst without a bad sample or a silent output; refused ones end at
// the answer.
Verdict busLayouts(Context& c)
{
    const LayoutCase cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::createLCR(), Set::createLCR(), false},
        {Set::stereo(), Set::quadraphonic(), false},
        {Set::mono(), Set::create5point1(), false},
    };
    if (!c.host.isVst3())
        return Verdict::skip("the LV2 bundle's ports fix the layout at stereo to stereo");
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    for (const auto& lc : cases)
    {
        const auto layout = layoutOf(lc.in, lc.out);
        const auto what = lc.in.getDescription() + " to " + lc.out.getDescription();
        bool accepted = false;
        onMessageThread(
            [&]
            {
                instance->releaseResources();
                // Reading the layout back catches an instance that says yes but settles on a
                // different arrangement.
                accepted = instance->setBusesLayout(layout) && instance->getBusesLayout() == layout;
            });
        // Fails in both directions: stereo to mono taken is reported as "accepted", mono to stereo
        // turned down as "refused".
        if (accepted != lc.accepted)
            return Verdict::fail(what + (accepted ? " accepted" : " refused"));
        if (!accepted)
            continue;
        // No layout is passed, so the one just accepted stays in force.
        prepare(*instance, 48000.0, 512);
        // Input and output share one buffer, which needs room for the wider side: mono to stereo
        // gives max(1, 2) = 2 channels.
        const int channels = juce::jmax(lc.in.size(), lc.out.size());
        auto buffer = measure::burstThenSilence(channels, 48000.0, 0.2, 0.5, c.options.seed);
        if (auto audit = render(c, *instance, buffer, fixedBlocks(512)); audit.isNotEmpty())
            return Verdict::fail(what + ": " + audit);
        if (auto bad = measure::firstBadSample(buffer, 16.0f))
            return Verdict::fail(what + ": " + *bad);
        // Every output channel is measured by itself, so mono to stereo fails if only the left one
        // carries signal. A peak below 0.001 counts as silent.
        for (int ch = 0; ch < lc.out.size(); ++ch)
            if (buffer.getMagnitude(ch, 0, buffer.getNumSamples()) < 1e-3f)
                return Verdict::fail(what + ": output channel " + juce::String(ch) + " silent");
    }
    return Verdict::pass();
}

// A careless host hands over more channels than the layout has; the extra ones must come back silent.
Verdict extraChannelsCleared(Context& c)
{
    if (!c.host.isVst3())
        return Verdict::skip(
            "JUCE's LV2 hosting hands the plug-in its ports only and leaves other channels alone");
    auto instance = c.host.create();
    if (instance == nullptr)
        return Verdict::fail("no instance");
    const auto layout = layoutOf(Set::mono(), Set::mono());
    prepare(*instance, 48000.0, 512, &layout);
    const int used = layout.getMainOutputChannels();
    // Four channels go to a mono layout, so used is 1 and channels 1, 2 and 3 are the extra ones.
    auto buffer = measure::burstThenSilence(4, 48000.0, 0.2, 0.3, c.options.seed);
    if (auto audit = render(c, *instance, buffer, fixedBlocks(512)); audit.isNotEmpty())
        return Verdict::fail(audit);
    // The comparison with zero is exact on purpose: clearing writes true zeros, and any remainder
    // of the input, however quiet, has to show.
    for (int ch = used; ch < 4; ++ch)
        if (buffer.getMagnitude(ch, 0, buffer.getNumSamples()) != 0.0f)
            return Verdict::fail("channel " + juce::String(ch) + " beyond a layout of " + juce::String(used) +
                                 " not cleared");
    return Verdict::pass();
}

// Lists the dynamic symbols the binary defines and sorts them into allowed, unique and extra.
// Unique ones are reported first, then extra ones, and last any entry point that is absent.
Verdict onlyEntryPointsExported(Context& c)
{
    const auto binary = binaryOf(c.host);
    if (!binary.existsAsFile())
        return Verdict::fail("no shared object in " + c.host.bundle().getFullPathName());
    const juce::StringArray allowed = c.host.isVst3()
                                          ? juce::StringArray{"GetPluginFactory", "ModuleEntry", "ModuleExit"}
                                          : juce::StringArray{"lv2_descriptor", "lv2ui_descriptor"};
    const auto lines = juce::StringArray::fromLines(
        runCommand({"nm", "-D", "--defined-only", binary.getFullPathName()}).trim());
    // Without this, an nm that is not installed or cannot read the file would look like a binary
    // with no extra symbols.
    if (lines.isEmpty())
        return Verdict::fail("nm listed nothing for " + binary.getFullPathName());
    juce::StringArray extra, unique;
    for (const auto& line : lines)
    {
        // A line holds address, type letter and name, as in "0000000000012340 T GetPluginFactory",
        // so field 1 is the type and field 2 the name. Shorter lines carry no symbol to judge.
        const auto fields = juce::StringArray::fromTokens(line, " ", "");
        if (fields.size() < 3)
            continue;
        // STB_GNU_UNIQUE symbols bind across every library in the process and pin it in memory.
        if (fields[1] == "u")
            unique.add(fields[2]);
        else if (!allowed.contains(fields[2]))
            extra.add(fields[2]);
    }
    if (!unique.isEmpty())
        return Verdict::fail(juce::String(unique.size()) + " unique global symbols, e.g. " + unique[0]);
    if (!extra.isEmpty())
        return Verdict::fail(juce::String(extra.size()) + " symbols beyond the entry points, e.g. " +
                             extra[0]);
    // Names outside the allowed list have already led to a failure, so this substring search
    // cannot be satisfied by a longer name that merely begins like an entry point. All entries are
    // required, for LV2 also the one for the user interface.
    for (const auto& entry : allowed)
        if (!lines.joinIntoString("\n").contains(" " + entry))
            return Verdict::fail("entry point " + entry + " missing");
    return Verdict::pass();
}

// Features JUCE's LV2 wrapper cannot do without and that every common host gives.
const juce::StringArray kHostFeatures{
    "http://lv2plug.in/ns/ext/urid#map",
    "http://lv2plug.in/ns/ext/options#options",
    "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength",
};
// Applies to ui.ttl only. A feature listed just here, such as ui#parent, counts as a problem when
// another file of the bundle requires it.
const juce::StringArray kUiFeatures{
    "http://lv2plug.in/ns/extensions/ui#idleInterface", "http://lv2plug.in/ns/ext/urid#map",
    "http://lv2plug.in/ns/ext/options#options",         "http://lv2plug.in/ns/extensions/ui#parent",
    "http://lv2plug.in/ns/ext/instance-access",
};

Verdict lv2FeaturesCommon(Context& c)
{
    juce::StringArray problems;
    for (const auto& ttl : c.host.bundle().findChildFiles(juce::File::findFiles, false, "*.ttl"))
    {
        // sordi parses the Turtle file and prints one triple per line with prefixes expanded, so
        // plain text matching on full URIs is enough below.
        const auto triples = juce::StringArray::fromLines(runCommand({"sordi", ttl.getFullPathName()}));
        if (triples.isEmpty())
            return Verdict::fail("sordi could not read " + ttl.getFileName());
        const auto& allowed = ttl.getFileName() == "ui.ttl" ? kUiFeatures : kHostFeatures;
        for (const auto& t : triples)
            if (t.contains("<http://lv2plug.in/ns/lv2core#requiredFeature>"))
            {
                // The required feature is the object, the last URI on the line. Cutting after the
                // last opening bracket and before the next closing one drops the subject, the
                // predicate and the final dot.
                const auto feature =
                    t.fromLastOccurrenceOf("<", false, false).upToFirstOccurrenceOf(">", false, false);
                if (!allowed.contains(feature))
                    problems.add(ttl.getFileName() + " requires " + feature);
            }
    }
    // Unwanted features are collected over all files and reported together, whereas an unreadable
    // file ends the check at once.
    return problems.isEmpty() ? Verdict::pass() : Verdict::fail(problems.joinIntoString("; "));
}
} // namespace

void addHostChecks(Checks& checks, const Host& host)
{
    // The number in this title is plain text. The check takes its expected list from the reference
    // processor, so a changed parameter count needs the title edited by hand.
    checks.push_back({"reports its name, 25 parameters in order and its bypass", parametersMatch});
    checks.push_back({"created, prepared, run and destroyed 20 times", createAndDestroy});
    checks.push_back({"reports latency 0 and its tail straight after preparing", latencyAndTail});
    checks.push_back({"accepts mono to mono or stereo and stereo to stereo, refuses the rest", busLayouts});
    checks.push_back({"clears the channels beyond its layout", extraChannelsCleared});
    checks.push_back({"exports only its entry points and no unique symbols", onlyEntryPointsExported});
    // The host passed in serves only this choice; the checks reach theirs through the context when
    // they run. Checks that do not apply to LV2 are still added and report a skip themselves.
    if (!host.isVst3())
        checks.push_back({"metadata requires no host feature beyond the common ones", lv2FeaturesCommon});
}
