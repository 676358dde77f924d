/*
 * Saves the processor's state as framework-wrapped XML and restores it from data that may be cut
 * short or hold unusable values. Both ways go through the parameter tree's XML, which also carries
 * the session and the A/B slot that is not live. A restore checks and repairs the XML first, then
 * replaces the parameters, the session and the stored slot, and last asks for a fresh undo
 * history. The session and the stored slot are read and replaced here under abLock.
 */
#include "plugin/processor/ForeignData.h"
#include "plugin/processor/PluginProcessor.h"

#include <limits>
#include <set>
#include <vector>

namespace
{
// The framework's XML-in-binary wrapping: "VC2!", the text's length, the text, a zero byte.
constexpr juce::uint32 kStateMagic = 0x21324356;

std::unique_ptr<juce::XmlElement> unwrap(const void* data, int size)
{
    // The 8 header bytes and at least one byte of text make 9 the smallest size.
    if (data == nullptr || size < 9 || juce::ByteOrder::littleEndianInt(data) != kStateMagic)
        return {};
    // A length above the int range turns negative and is refused below. One too long for the data
    // is cut to what is there: a length of 500 in 100 bytes reads 92.
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return {};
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
        // With x first and base64:x after it, both count as x, and the first stays under the name
        // it was written with.
        if (seen.insert(name.startsWith("base64:") ? name.substring(7) : name).second)
            kept.emplace_back(name, e.getAttributeValue(i));
    }
    if (kept.size() == static_cast<size_t>(e.getNumAttributes()))
        return;
    e.removeAllAttributes();
    for (const auto& [name, value] : kept)
        e.setAttribute(name, value);
}

float realDefault(const juce::RangedAudioParameter& p)
{
    // The framework gives the default as 0..1, while the tree's XML holds real units.
    return p.convertFrom0to1(p.getDefaultValue());
}
} // namespace

void RidoZezeProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto xml = tree.copyState().createXml();
    if (xml == nullptr)
        return;
    {
        const juce::ScopedLock lock(abLock);
        SavedSlot other;
        other.active = activeSlot.load();
        other.preset = storedSlot.preset;
        other.presetFile = storedSlot.presetFile;
        // Slot values are held as 0..1 but saved in real units beside their IDs, so a load can
        // match them by ID whatever their order.
        for (int i = 0; i < static_cast<int>(storedSlot.values.size()) && i < listed.size(); ++i)
        {
            const auto& p = *listed[i];
            other.values.emplace_back(p.getParameterID(), static_cast<double>(p.convertFrom0to1(
                                                              storedSlot.values[static_cast<size_t>(i)])));
        }
        writeSession(*xml, session, other);
    }
    copyXmlToBinary(*xml, destData);
}

void RidoZezeProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool RidoZezeProcessor::restoreState(const void* data, int sizeInBytes)
{
    const auto xml = unwrap(data, sizeInBytes);
    // A refusal comes before anything is changed, so the running state stays as it was.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(tree.state.getType().toString()))
        return false;
    xml->setTagName(tree.state.getType());

    keepFirstOfRepeatedAttributes(*xml);
    auto [restored, other] = takeSession(*xml);
    // The tree takes a value from every child that names a parameter, whatever its tag, so all are
    // repaired; values beyond the float range are brought inside it, where the parameter's range clamps them.
    for (auto* e : xml->getChildIterator())
    {
        keepFirstOfRepeatedAttributes(*e);
        if (auto* p = tree.getParameter(e->getStringAttribute("id")))
        {
            const double value = e->getDoubleAttribute("value");
            if (!std::isfinite(value))
                e->setAttribute("value", static_cast<double>(realDefault(*p)));
            else if (std::abs(value) > std::numeric_limits<float>::max())
                e->setAttribute("value", static_cast<double>(foreign::toFloat(value)));
        }
    }

    tree.replaceState(juce::ValueTree::fromXml(*xml));

    // A parameter the state does not name would otherwise keep its value from before the load.
    for (auto* p : parameters)
        if (xml->getChildByAttribute("id", p->getParameterID()) == nullptr)
            p->setValueNotifyingHost(p->getDefaultValue());

    {
        const juce::ScopedLock lock(abLock);
        session = std::move(restored);
    }

    // Taken after the tree and the session are replaced, so a state without a second slot gives
    // both slots the restored sound.
    Sound rebuilt = sound();
    int slot = 0;
    if (other)
    {
        slot = other->active;
        rebuilt.preset = other->preset;
        rebuilt.presetFile = other->presetFile;
        for (int i = 0; i < listed.size(); ++i)
        {
            const auto& p = *listed[i];
            // The first of repeated IDs counts.
            const auto stored = std::find_if(other->values.begin(), other->values.end(),
                                             [&p](const auto& v) { return v.first == p.getParameterID(); });
            // A missing or non-finite value falls back to the default, which is already 0..1 and
            // needs no conversion.
            const bool usable = stored != other->values.end() && std::isfinite(stored->second);
            rebuilt.values[static_cast<size_t>(i)] =
                usable ? p.convertTo0to1(foreign::toFloat(stored->second)) : p.getDefaultValue();
        }
    }

    {
        const juce::ScopedLock lock(abLock);
        storedSlot = std::move(rebuilt);
        activeSlot.store(slot);
    }
    historyResetRequested.store(true);
    return true;
}
