// The saved state as hosts store it: taken and restored while audio runs, carried into a
// fresh instance, and damaged in the ways projects get damaged.
#include "tools/validate/Battery.h"
#include "tools/validate/BlockCount.h"
#include "tools/validate/Measure.h"
#include "tools/validate/Rendering.h"

#include <atomic>
#include <thread>

namespace
{
const Settings kSoundA{{{"mode", 7.0f},
                        {"feedback", 6.5f},
                        {"rate", 3.3f},
                        {"treble", 7.0f},
                        {"age", 2.0f},
                        {"wowdepth", 150.0f},
                        {"mix", 70.0f},
                        {"echopan", -40.0f},
                        {"lowcut", 150.0f},
                        {"highcut", 6000.0f},
                        {"duck", 30.0f},
                        {"reverb", 4.0f}}};
const Settings kSoundB{{{"mode", 3.0f}, {"feedback", 2.0f}, {"bass", 8.0f}, {"mix", 35.0f}, {"sync", 1.0f}}};

juce::MemoryBlock hostState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    onMessageThread([&] { instance.getStateInformation(block); });
    return block;
}

void restoreHostState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    onMessageThread([&] { instance.setStateInformation(block.getData(), (int)block.getSize()); });
}

std::vector<float> values(juce::AudioPluginInstance& instance)
{
    std::vector<float> v;
    onMessageThread(
        [&]
        {
            for (auto* p : instance.getParameters())
                v.push_back(p->getValue());
        });
    return v;
}

juce::String firstDifference(const std::vector<float>& a, const std::vector<float>& b,
                             juce::AudioPluginInstance& instance)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-6f)
            return instance.getParameters()[(int)i]->getName(100) + " is " + juce::String(b[i]) + ", not " +
                   juce::String(a[i]);
    return a.size() == b.size() ? juce::String() : "parameter counts differ";
}

// The VST3 host keeps the component's stream in base64 inside its own XML; the component's
// stream is the plug-in's block followed by the client wrapper's private data.
juce::MemoryBlock componentStream(const juce::MemoryBlock& hostBlock)
{
    juce::MemoryBlock stream;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), (int)hostBlock.getSize()))
        if (auto* component = xml->getChildByName("IComponent"))
            stream.fromBase64Encoding(component->getAllSubText());
    return stream;
}

juce::MemoryBlock hostBlockWith(const juce::MemoryBlock& stream)
{
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement("IComponent")->addTextElement(stream.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// The plug-in's own block: the framework's wrapping, whose length field says where it ends.
juce::MemoryBlock ownBlock(const juce::MemoryBlock& stream)
{
    if (stream.getSize() < 9)
        return {};
    const auto length =
        (size_t)juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(stream.getData(), 4));
    return {stream.getData(), juce::jmin(stream.getSize(), 8 + length)};
}

// LV2 hosting hands the host's changes to the plug-in, and the plug-in's reports to the host,
// with the next block, so a host runs one before it saves or reads the values back.
void deliver(Context& c, juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block(2, 128);
    block.clear();
    render(c, instance, block, fixedBlocks(128));
}

Instance withSound(Context& c, const Settings& sound)
{
    auto instance = c.host.create();
    if (instance != nullptr)
    {
        sound.apply(c.parameters, *instance);
        prepare(*instance, 48000.0, 512);
        deliver(c, *instance);
    }
    return instance;
}

// Saves and restores alternate between two sounds on the message thread while the audio
// thread processes without a pause, as a host's autosave and undo do. Each round meets the
// audio thread two blocks on, so blocks run between the restores however the threads are
// scheduled; a restore may still overlap a block, which is the point.
Verdict stateWhileAudioRuns(Context& c)
{
    auto instance = withSound(c, kSoundA);
    auto other = withSound(c, kSoundB);
    if (instance == nullptr || other == nullptr)
        return Verdict::fail("no instance");
    const auto a = hostState(*instance);
    const auto b = hostState(*other);
    std::atomic<bool> running{true};
    BlockCount blocks;
    juce::String problem;
    std::thread audio(
        [&]
        {
            while (running.load() && problem.isEmpty())
            {
                auto buffer = measure::burstThenSilence(2, 48000.0, 0.05, 0.1, c.options.seed);
                problem = render(c, *instance, buffer, fixedBlocks(128), [&](int) { blocks.advance(); });
                if (auto bad = measure::firstBadSample(buffer, 16.0f))
                    problem = *bad;
            }
            blocks.finish();
        });
    blocks.waitFor(1);
    const int rounds = c.options.quick ? 10 : 40;
    for (int i = 0; i < rounds; ++i)
    {
        restoreHostState(*instance, i % 2 == 0 ? b : a);
        hostState(*instance);
        blocks.waitFor(2);
    }
    restoreHostState(*instance, b);
    // What the host queued for the processor before the last restore reaches it with the next block.
    blocks.waitFor(2);
    running.store(false);
    audio.join();
    if (problem.isNotEmpty())
        return Verdict::fail(problem);
    deliver(c, *instance);
    if (auto d = firstDifference(values(*other), values(*instance), *instance); d.isNotEmpty())
        return Verdict::fail("after the last restore " + d);
    return Verdict::pass();
}

// A fresh instance given the saved state sounds exactly as the one that saved it.
Verdict freshInstanceSoundsTheSame(Context& c)
{
    auto first = withSound(c, kSoundA);
    if (first == nullptr)
        return Verdict::fail("no instance");
    auto warm = measure::burstThenSilence(2, 48000.0, 0.2, 0.5, c.options.seed);
    render(c, *first, warm, fixedBlocks(512));
    const auto saved = hostState(*first);
    auto second = c.host.create();
    if (second == nullptr)
        return Verdict::fail("no second instance");
    restoreHostState(*second, saved);
    juce::AudioBuffer<float> outputs[2];
    Instance* instances[] = {&first, &second};
    for (int i = 0; i < 2; ++i)
    {
        prepare(**instances[i], 48000.0, 512);
        outputs[i] = measure::burstThenSilence(2, 48000.0, 0.3, 1.5, c.options.seed + 1);
        if (auto audit = render(c, **instances[i], outputs[i], fixedBlocks(512)); audit.isNotEmpty())
            return Verdict::fail(audit);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < outputs[0].getNumSamples(); ++s)
            if (outputs[0].getSample(ch, s) != outputs[1].getSample(ch, s))
                return Verdict::fail("outputs differ at channel " + juce::String(ch) + " sample " +
                                     juce::String(s));
    return Verdict::pass();
}

juce::MemoryBlock wrapped(const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt((int)text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte(0);
    return block;
}

// Blocks that are not this plug-in's state at all.
std::vector<std::pair<juce::String, juce::MemoryBlock>> foreignBlocks(const juce::MemoryBlock& own,
                                                                      std::uint32_t seed)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blocks;
    blocks.emplace_back("an empty block", juce::MemoryBlock());
    blocks.emplace_back("5 bytes", juce::MemoryBlock("VC2!x", 5));
    juce::MemoryBlock zeroLength(own.getData(), juce::jmin<size_t>(own.getSize(), 9));
    if (zeroLength.getSize() == 9)
    {
        zeroLength.fillWith(0);
        zeroLength.copyFrom("VC2!", 0, 4);
        blocks.emplace_back("the magic with a length of 0", zeroLength);
    }
    juce::Random random((juce::int64)seed);
    for (const int size : {16, 1000, 5000})
    {
        juce::MemoryBlock noise((size_t)size);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char)random.nextInt(256);
        blocks.emplace_back(juce::String(size) + " random bytes", noise);
    }
    // Another plug-in's state that happens to carry parameters with our IDs.
    blocks.emplace_back(
        "another plug-in's state",
        wrapped("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OtherPlugin>"
                "<PARAM id=\"mix\" value=\"0.0\"/><PARAM id=\"mode\" value=\"11.0\"/></OtherPlugin>"));
    blocks.emplace_back("a wrapped text that is not XML", wrapped("mode=11 mix=0"));
    const auto text = juce::String::fromUTF8((const char*)own.getData() + 8, (int)own.getSize() - 9);
    blocks.emplace_back("the XML without its wrapping",
                        juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
    return blocks;
}

// The target keeps its own sound through every damaged restore; the damage comes from the
// state of a different sound, so a partial restore would show.
Verdict damagedStatesChangeNothing(Context& c)
{
    if (!c.host.isVst3())
        return Verdict::skip(
            "JUCE's LV2 hosting keeps the state in its own form, so the plug-in's block is not "
            "reachable to damage");
    auto source = withSound(c, kSoundA);
    auto target = withSound(c, kSoundB);
    if (source == nullptr || target == nullptr)
        return Verdict::fail("no instance");
    const auto stream = componentStream(hostState(*source));
    const auto own = ownBlock(stream);
    if (own.getSize() < 100)
        return Verdict::fail("the saved state holds no block of the plug-in's own");
    const juce::MemoryBlock suffix(juce::addBytesToPointer(stream.getData(), (int)own.getSize()),
                                   stream.getSize() - own.getSize());
    const auto before = ownBlock(componentStream(hostState(*target)));
    const auto valuesBefore = values(*target);
    int tried = 0;

    const auto unchanged = [&](const juce::MemoryBlock& damaged, bool keepSuffix) -> juce::String
    {
        auto fed = damaged;
        if (keepSuffix)
            fed.append(suffix.getData(), suffix.getSize());
        restoreHostState(*target, hostBlockWith(fed));
        ++tried;
        if (ownBlock(componentStream(hostState(*target))) != before)
            return "its saved state changed";
        return firstDifference(valuesBefore, values(*target), *target);
    };

    // A cut anywhere before the closing tag's end leaves no document; the short form tries every
    // cut in the declaration and the root's start tag and a sample of the others.
    const int n = (int)own.getSize();
    const int step = c.options.quick ? juce::jmax(1, n / 60) : 1;
    for (int length = 0; length <= n - 2; length += (length < 160 || length > n - 16) ? 1 : step)
        if (auto d = unchanged(juce::MemoryBlock(own.getData(), (size_t)length), false); d.isNotEmpty())
            return Verdict::fail("truncated to " + juce::String(length) + " of " + juce::String(n) +
                                 " bytes: " + d);

    for (int byte = 0; byte < 4; ++byte)
        for (int bit = 0; bit < 8; ++bit)
        {
            auto flipped = own;
            flipped[(size_t)byte] = (char)(flipped[(size_t)byte] ^ (1 << bit));
            if (auto d = unchanged(flipped, true); d.isNotEmpty())
                return Verdict::fail("magic bit " + juce::String(byte * 8 + bit) + " flipped: " + d);
        }

    for (const auto& [what, block] : foreignBlocks(own, c.options.seed))
        if (auto d = unchanged(block, false); d.isNotEmpty())
            return Verdict::fail(what + ": " + d);

    // A flip inside the text may leave a valid document with another value; whatever it
    // leaves must be a sound the plug-in can play.
    juce::Random random((juce::int64)c.options.seed);
    const int flips = c.options.quick ? 100 : 1000;
    for (int i = 0; i < flips; ++i)
    {
        auto flipped = own;
        const auto at = (size_t)(8 + random.nextInt(n - 9));
        flipped[at] = (char)(flipped[at] ^ (1 << random.nextInt(8)));
        flipped.append(suffix.getData(), suffix.getSize());
        restoreHostState(*target, hostBlockWith(flipped));
        ++tried;
        for (const float v : values(*target))
            if (!(v >= 0.0f && v <= 1.0f))
                return Verdict::fail("a flipped bit at byte " + juce::String((int)at) +
                                     " left a parameter at " + juce::String(v));
        restoreHostState(*target, hostBlockWith(stream));
    }
    auto buffer = measure::burstThenSilence(2, 48000.0, 0.1, 0.3, c.options.seed);
    if (auto audit = render(c, *target, buffer, fixedBlocks(512)); audit.isNotEmpty())
        return Verdict::fail(audit);
    if (auto bad = measure::firstBadSample(buffer, 16.0f))
        return Verdict::fail("after " + juce::String(tried) + " damaged restores: " + *bad);
    return Verdict::pass();
}

// Counts the notices the plug-in sends the host after a restore (a restart of its parameters).
struct RestartNotices : juce::AudioProcessorListener
{
    std::atomic<int> count{0};
    juce::WaitableEvent arrived;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
        {
            ++count;
            arrived.signal();
        }
    }
};

// The host learns every value a restore sets, with the editor closed and no message or timer
// in between: also the defaults a restore gives to parameters the saved state lacks. The
// plug-in's notice of the new values comes from its message loop afterwards: hosts that lock
// around a restore and again when notified would wait for themselves.
Verdict restoreReachesHostWithoutTimers(Context& c)
{
    if (!c.host.isVst3())
        return Verdict::skip("the check edits the plug-in's block inside the VST3 host's state");
    auto source = withSound(c, kSoundA);
    auto target = withSound(c, kSoundB);
    if (source == nullptr || target == nullptr)
        return Verdict::fail("no instance");
    const auto stream = componentStream(hostState(*source));
    const auto own = ownBlock(stream);
    auto xml = juce::AudioProcessor::getXmlFromBinary(own.getData(), (int)own.getSize());
    if (xml == nullptr)
        return Verdict::fail("the saved state is not the framework's XML wrapping");
    for (auto* p : xml->getChildWithTagNameIterator("PARAM"))
        if (p->getStringAttribute("id") == "mix")
        {
            xml->removeChildElement(p, true);
            break;
        }
    juce::MemoryBlock withoutMix;
    juce::AudioProcessor::copyXmlToBinary(*xml, withoutMix);
    auto* mix = c.parameters.find(*target, "mix");
    const float expectedMix = c.parameters.normalised(*target, "mix", 50.0f);
    const auto expected = values(*source);
    const auto block = hostBlockWith(withoutMix);
    RestartNotices notices;
    juce::String problem;
    onMessageThread(
        [&]
        {
            target->addListener(&notices);
            target->setStateInformation(block.getData(), (int)block.getSize());
            if (notices.count.load() != 0)
                problem = "the plug-in called back into the host from inside the restore";
            for (int i = 0; i < target->getParameters().size(); ++i)
            {
                auto* p = target->getParameters()[i];
                const float want = p == mix ? expectedMix : expected[(size_t)i];
                if (problem.isEmpty() && std::abs(p->getValue() - want) > 1e-6f)
                    problem = p->getName(100) + " reads " + juce::String(p->getValue()) +
                              " to the host, not " + juce::String(want);
            }
        });
    // The notice is an event the check waits for; the bound only ends a run in which it never comes.
    if (problem.isEmpty() && !notices.arrived.wait(20000))
        problem = "the host never heard of the restored values from the plug-in";
    onMessageThread([&] { target->removeListener(&notices); });
    return problem.isEmpty() ? Verdict::pass() : Verdict::fail(problem);
}
} // namespace

void addStateChecks(Checks& checks, const Host&)
{
    checks.push_back({"state saved and restored while audio runs", stateWhileAudioRuns});
    checks.push_back({"state restored into a fresh instance sounds the same, sample for sample",
                      freshInstanceSoundsTheSame});
    checks.push_back(
        {"truncated, bit-flipped and foreign states change nothing", damagedStatesChangeNothing});
    checks.push_back(
        {"a restore reaches the host at once with the editor closed, the plug-in's notice after it",
         restoreReachesHostWithoutTimers});
}
