/*
 * Connects the host to the engine. For each block, run has push gather the live parameter values
 * and the host's tempo into one EngineSettings, lets the engine process the buffer in place and
 * records the peaks. Saved states are the parameter tree as XML with the session added;
 * restoreState checks and repairs such a state before the tree takes it, then hands over the
 * session and asks for a new history. Parameter lists are built from kParameters and indexed by
 * Param, so the table's order holds throughout.
 */
#include "plugin/processor/PluginProcessor.h"

#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/ForeignData.h"

#include <limits>
#include <set>
#include <vector>

namespace
{
// Looks each ID up once and stores the pointer at its Param's index. The tree must already hold
// the whole table, as later code dereferences these pointers unchecked.
std::array<juce::RangedAudioParameter*, kNumParams> findParameters(juce::AudioProcessorValueTreeState& tree)
{
    std::array<juce::RangedAudioParameter*, kNumParams> found{};
    for (const auto& r : kParameters)
    {
        found[static_cast<size_t>(r.param)] = tree.getParameter(r.id);
        jassert(found[static_cast<size_t>(r.param)] != nullptr);
    }
    return found;
}

juce::Array<juce::RangedAudioParameter*>
listParameters(const std::array<juce::RangedAudioParameter*, kNumParams>& parameters)
{
    juce::Array<juce::RangedAudioParameter*> listed;
    for (const auto& r : kParameters)
        if (r.inHistory)
            listed.add(parameters[static_cast<size_t>(r.param)]);
    return listed;
}

// The framework keeps defaults normalised: on a 0 to 10 knob, 0.5 comes back as 5.
float realDefault(const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1(p.getDefaultValue());
}

float peakOf(const juce::AudioBuffer<float>& buffer, int channels)
{
    float peak = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, buffer.getNumSamples()));
    return peak;
}

// A root attribute of the states of host presets; states saved otherwise never hold it, so theirs
// restore every parameter.
const juce::Identifier kLeavesUnsetAsTheyAre{"leavesUnsetAsTheyAre"};

void removeParametersOutsidePresets(juce::XmlElement& root)
{
    for (const auto& r : kParameters)
        if (!r.inPresets)
            while (auto* e = root.getChildByAttribute("id", r.id))
                root.removeChildElement(e, true);
}

// The framework's XML-in-binary wrapping: "VC2!", the text's length, the text, a zero byte.
constexpr juce::uint32 kStateMagic = 0x21324356;

std::unique_ptr<juce::XmlElement> unwrap(const void* data, int size)
{
    // Nine bytes are the eight of the header and at least one of text.
    if (data == nullptr || size < 9 || juce::ByteOrder::littleEndianInt(data) != kStateMagic)
        return {};
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    // A length with its top bit set turns negative here and is refused as well.
    if (length <= 0)
        return {};
    // The stored length is only a claim: 100 bytes that announce 5000 yield the 92 that are there.
    return foreign::parseXml(juce::addBytesToPointer(data, 8),
                             static_cast<size_t>(std::min(length, size - 8)));
}

// The tree reads the first of repeated attributes ("base64:x" stands for x) but a save writes the last,
// so a value could change across a save: only the first is kept.
void keepFirstOfRepeatedAttributes(juce::XmlElement& e)
{
    std::vector<std::pair<juce::String, juce::String>> kept;
    std::set<juce::String> seen;
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        const auto name = e.getAttributeName(i);
        // "x" and "base64:x" share the key "x", so whichever comes second is dropped.
        if (seen.insert(name.startsWith("base64:") ? name.substring(7) : name).second)
            kept.emplace_back(name, e.getAttributeValue(i));
    }
    // Nothing was dropped, so the element can stay as it is.
    if (kept.size() == static_cast<size_t>(e.getNumAttributes()))
        return;
    e.removeAllAttributes();
    for (const auto& [name, value] : kept)
        e.setAttribute(name, value);
}
} // namespace

RidoZezeProcessor::RidoZezeProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      tree(*this, nullptr, "RidoZeze", parameterLayout()), parameters(findParameters(tree)),
      listedParameters(listParameters(parameters)), ownSession(listedParameters),
      ownPresets(listedParameters, ownSession), ownHistory(listedParameters, ownSession, ownPresets)
{
    // Pointers and plain defaults are cached here so that live needs no lookup by ID for each
    // block.
    for (const auto& r : kParameters)
    {
        const auto i = static_cast<size_t>(r.param);
        liveValues[i] = tree.getRawParameterValue(r.id);
        defaults[i] = realDefault(*parameters[i]);
    }
    bypass = dynamic_cast<juce::AudioParameterBool*>(&parameter(Param::bypass));
    addListener(this);
}

RidoZezeProcessor::~RidoZezeProcessor()
{
    // The processor is its own listener, so it unregisters before its members go.
    removeListener(this);
}

const juce::String RidoZezeProcessor::getName() const
{
    return "Korvane";
}

// Mono may stay mono or widen to stereo and stereo stays stereo; folding stereo down to mono, or
// any other main layout, is refused.
bool RidoZezeProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in == juce::AudioChannelSet::mono())
        return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    if (in == juce::AudioChannelSet::stereo())
        return out == juce::AudioChannelSet::stereo();
    return false;
}

double RidoZezeProcessor::getTailLengthSeconds() const
{
    // An Audio Unit host takes infinity as "no tail"; a day and a second keeps it listening.
    if (wrapperType == wrapperType_AudioUnit)
        return 86401.0;
    return std::numeric_limits<double>::infinity();
}

// Reads the parameter object itself and converts to real units, where live reads the tree's atomic
// copy.
float RidoZezeProcessor::value(Param p) const
{
    const auto& q = parameter(p);
    return q.convertFrom0to1(q.getValue());
}

float RidoZezeProcessor::live(Param p) const
{
    const auto i = static_cast<size_t>(p);
    const float v = liveValues[i]->load();
    // A NaN or infinity would otherwise go straight into the engine's settings, so the default
    // stands in for it.
    return std::isfinite(v) ? v : defaults[i];
}

juce::AudioProcessorParameter* RidoZezeProcessor::getBypassParameter() const
{
    // Handing the host this parameter makes its bypass control and the plug-in's own the same
    // switch.
    return bypass;
}

juce::AudioProcessorEditor* RidoZezeProcessor::createEditor()
{
    return new RidoZezeEditor(*this);
}

void RidoZezeProcessor::push(bool active)
{
    double bpm = te1::kDefaultTempo;
    // Playhead, position and tempo may each be missing; the default tempo then stands.
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;
    bpm = te1::usableTempo(bpm);
    ownMeters.setTempo((float)bpm);

    te1::EngineSettings s;
    // The bypass row has no target, so its write does nothing and active is set separately below.
    for (const auto& r : kParameters)
        r.target.write(s, live(r.param));
    s.bpm = bpm;
    s.active = active;
    dsp.set(s);
}

void RidoZezeProcessor::prepareToPlay(double sampleRate, int)
{
    // Anything below two channels counts as one. Both numbers stay zero until the first prepare,
    // if run and reset are to tell an unprepared engine, so keep them at least 1 here.
    numInputs = getTotalNumInputChannels() < 2 ? 1 : 2;
    numOutputs = getTotalNumOutputChannels() < 2 ? 1 : 2;
    // Settings go in first, so the engine is prepared with the present values and not with its
    // defaults.
    push(!bypass->get());
    dsp.prepare(sampleRate, numInputs, numOutputs);
    if (getLatencySamples() != 0)
        setLatencySamples(0);
}

void RidoZezeProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    run(buffer, !bypass->get());
}

void RidoZezeProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The engine still processes the block, told that it is inactive, so its state moves on while
    // the host bypasses.
    run(buffer, false);
}

void RidoZezeProcessor::reset()
{
    // While bypassed, a reset waits until the engine reports that it is resting; run then carries
    // it out after a block.
    if (bypass != nullptr && bypass->get() && !dsp.resting())
    {
        resetWaiting.store(true, std::memory_order_release);
        return;
    }
    // A reset done now replaces one still waiting, which would otherwise clear the engine a second
    // time later.
    resetWaiting.store(false, std::memory_order_release);
    // An engine that was never prepared has nothing to clear.
    if (numInputs > 0)
        dsp.reset();
}

void RidoZezeProcessor::run(juce::AudioBuffer<float>& buffer, bool active)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    // Fewer channels than inputs would read past the buffer; such a block is left alone like a short one.
    if (numSamples == 0 || numInputs == 0 || channels < numOutputs || channels < numInputs)
        return;

    push(active);

    // Measured before processing, because the engine writes its output over the same channels.
    const float inPeak = peakOf(buffer, numInputs);

    // With one channel, numInputs - 1 is 0 and both pointers name channel 0, so the engine is
    // always given two valid pointers. Mono to stereo reads channel 0 twice and writes channels 0
    // and 1.
    const float* inputs[2] = {buffer.getReadPointer(0), buffer.getReadPointer(numInputs - 1)};
    float* outputs[2] = {buffer.getWritePointer(0), buffer.getWritePointer(numOutputs - 1)};
    dsp.process(inputs, outputs, numSamples);

    // Checked after processing, since this very block may have brought the engine to rest.
    if (resetWaiting.load(std::memory_order_acquire) && dsp.resting())
    {
        resetWaiting.store(false, std::memory_order_release);
        dsp.reset();
    }

    // The engine fills numOutputs channels only; the rest would still carry what the host left in
    // them.
    for (int ch = numOutputs; ch < channels; ++ch)
        buffer.clear(ch, 0, numSamples);

    ownMeters.record(inPeak, peakOf(buffer, numOutputs));
}

void RidoZezeProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto xml = tree.copyState().createXml();
    if (xml == nullptr)
        return;
    // The session goes into the same XML, so one block of data holds both the parameters and the
    // A/B state.
    ownSession.save(*xml);
    copyXmlToBinary(*xml, destData);
}

// Builds on the full state, then takes out the parameters that presets do not set. The marker
// attribute tells restoreState to keep the current values of those, where a plain state would send
// missing ones to their defaults.
void RidoZezeProcessor::getPresetState(juce::MemoryBlock& destData)
{
    juce::MemoryBlock full;
    getStateInformation(full);
    const auto xml = unwrap(full.getData(), static_cast<int>(full.getSize()));
    if (xml == nullptr)
        return;
    removeParametersOutsidePresets(*xml);
    xml->setAttribute(kLeavesUnsetAsTheyAre, 1);
    copyXmlToBinary(*xml, destData);
}

void RidoZezeProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool RidoZezeProcessor::restoreState(const void* data, int sizeInBytes)
{
    const auto xml = unwrap(data, sizeInBytes);
    // Every refusal happens before this point has changed anything, so a bad state leaves the
    // present sound alone.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(tree.state.getType().toString()))
        return false;
    // The tag was matched without regard to case; the tree needs its exact type name.
    xml->setTagName(tree.state.getType());

    keepFirstOfRepeatedAttributes(*xml);
    const bool leavesUnset = xml->getBoolAttribute(kLeavesUnsetAsTheyAre);
    // Removed so that it does not enter the tree and turn up in later full states.
    xml->removeAttribute(kLeavesUnsetAsTheyAre);
    auto [restored, other] = takeSession(*xml);
    // The tree's own elements, values written: a child the state lacked would be saved without one.
    if (leavesUnset)
    {
        // Such parameters are stripped even from a marked state, then added back with their
        // current values. Wet only, for example, ends up with exactly one child, holding what is
        // set now.
        removeParametersOutsidePresets(*xml);
        const auto current = tree.copyState();
        // addChildElement takes ownership of the raw pointer, hence the release.
        for (const auto& r : kParameters)
            if (!r.inPresets)
                xml->addChildElement(current.getChildWithProperty("id", r.id).createXml().release());
    }
    // The tree takes a value from every child that names a parameter, whatever its tag, so all are
    // repaired; values beyond the float range are brought inside it, where the parameter's range clamps them.
    for (auto* e : xml->getChildIterator())
    {
        keepFirstOfRepeatedAttributes(*e);
        if (auto* p = tree.getParameter(e->getStringAttribute("id")))
        {
            const double value = e->getDoubleAttribute("value");
            // "nan" or "inf" becomes the parameter's default, while 1e300 becomes the largest
            // float and is then clamped to the top of the range.
            if (!std::isfinite(value))
                e->setAttribute("value", static_cast<double>(realDefault(*p)));
            else if (std::abs(value) > std::numeric_limits<float>::max())
                e->setAttribute("value", static_cast<double>(foreign::toFloat(value)));
        }
    }

    tree.replaceState(juce::ValueTree::fromXml(*xml));

    // A parameter the state does not name goes to its default, so the result does not depend on
    // what was set before. Those added back above have a child and are passed over.
    for (auto* p : parameters)
        if (xml->getChildByAttribute("id", p->getParameterID()) == nullptr)
            p->setValueNotifyingHost(p->getDefaultValue());

    // The session follows the parameters, and the old undo steps go because they belong to the
    // sound that was replaced.
    ownSession.restore(std::move(restored), other);
    ownHistory.requestReset();
    return true;
}

bool RidoZezeProcessor::isListed(int parameterIndex) const
{
    // An index out of range gives null from the array, and the cast passes null on, so it counts
    // as not listed.
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(getParameters()[parameterIndex]);
    return p != nullptr && listedParameters.contains(p);
}

// Host gestures may come from any thread; only the message thread's own are recorded.
void RidoZezeProcessor::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    // Move splice, Bypass and Anti-aliasing are outside the history, so touching them starts no
    // undo step.
    if (juce::MessageManager::existsAndIsCurrentThread() && isListed(parameterIndex))
        ownHistory.gestureBegan();
}

void RidoZezeProcessor::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex)
{
    if (juce::MessageManager::existsAndIsCurrentThread() && isListed(parameterIndex))
        ownHistory.gestureEnded();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new RidoZezeProcessor();
}
