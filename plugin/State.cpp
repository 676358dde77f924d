/*
 * Saves and restores the whole plugin state. A save is the parameter tree plus one ABOTHER child
 * that holds the inactive A/B slot. A load checks the wrapping, takes that child out, repairs the
 * rest, replaces the tree, and only then rebuilds the slot under abLock and asks for a history
 * reset. Data that fails the wrapping, parsing or tag checks changes nothing.
 */
#include "plugin/ForeignData.h"
#include "plugin/PluginProcessor.h"

#include <limits>
#include <set>
#include <vector>

namespace
{
// The framework's XML-in-binary wrapping: "VC2!", the text's length, the text, a zero byte.
constexpr juce::uint32 kStateMagic = 0x21324356;

std::unique_ptr<juce::XmlElement> unwrap(const void* data, int size)
{
    // Nine bytes is the least that can hold the eight header bytes and some text.
    if (data == nullptr || size < 9 || juce::ByteOrder::littleEndianInt(data) != kStateMagic)
        return {};
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    // A stored length above the int range turns negative in the cast and is refused here too.
    if (length <= 0)
        return {};
    // The stated length is capped by what is there: 500 stated in a block of 108 bytes reads 100.
    return foreign::parseXml(juce::addBytesToPointer(data, 8),
                             static_cast<size_t>(std::min(length, size - 8)));
}

juce::XmlElement* childIgnoringCase(const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* e : parent.getChildIterator())
        if (e->getTagName().equalsIgnoreCase(tag))
            return e;
    return nullptr;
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
        // The prefix is removed for the comparison only, so "base64:x" after "x" counts as a
        // repeat, while a kept attribute retains its full name.
        if (seen.insert(name.startsWith("base64:") ? name.substring(7) : name).second)
            kept.emplace_back(name, e.getAttributeValue(i));
    }
    // Nothing was dropped, so the element stays untouched.
    if (kept.size() == static_cast<size_t>(e.getNumAttributes()))
        return;
    e.removeAllAttributes();
    for (const auto& [name, value] : kept)
        e.setAttribute(name, value);
}

float realDefault(const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1(p.getDefaultValue());
}
} // namespace

void RidoZezeProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = tree.copyState();
    // Removes slots left in the tree, so that repeated saves do not pile them up.
    for (auto old = state.getChildWithName("ABOTHER"); old.isValid(); old = state.getChildWithName("ABOTHER"))
        state.removeChild(old, nullptr);

    juce::ValueTree other("ABOTHER");
    {
        // Held across the whole slot, so its number, preset and values belong together.
        const juce::ScopedLock lock(abLock);
        other.setProperty("slot", activeSlot.load(), nullptr);
        other.setProperty("preset", storedSlot.preset, nullptr);
        other.setProperty("presetFile", storedSlot.presetFile, nullptr);
        for (int i = 0; i < static_cast<int>(storedSlot.values.size()) && i < listed.size(); ++i)
        {
            const auto& p = *listed[i];
            juce::ValueTree param("PARAM");
            param.setProperty("id", p.getParameterID(), nullptr);
            // Slot values are normalised in memory but saved in real units; loading converts them
            // back.
            param.setProperty(
                "value", static_cast<double>(p.convertFrom0to1(storedSlot.values[static_cast<size_t>(i)])),
                nullptr);
            other.appendChild(param, nullptr);
        }
    }
    state.appendChild(other, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void RidoZezeProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = unwrap(data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(tree.state.getType().toString()))
        return;
    // The check above ignores case, so the tree's exact tag is put back before the tree is built.
    xml->setTagName(tree.state.getType());

    std::unique_ptr<juce::XmlElement> other;
    // Every such child is removed before the tree is replaced, and only the first is used. It is
    // copied first because removal deletes it.
    while (auto* found = childIgnoringCase(*xml, "ABOTHER"))
    {
        if (other == nullptr)
            other = std::make_unique<juce::XmlElement>(*found);
        xml->removeChildElement(found, true);
    }

    // The tree takes a value from every child that names a parameter, whatever its tag, so all are
    // repaired; values beyond the float range are brought inside it, where the parameter's range clamps them.
    keepFirstOfRepeatedAttributes(*xml);
    for (auto* e : xml->getChildIterator())
    {
        keepFirstOfRepeatedAttributes(*e);
        if (auto* p = tree.getParameter(e->getStringAttribute("id")))
        {
            const double value = e->getDoubleAttribute("value");
            // Written as a real default, since the attribute holds real units.
            if (!std::isfinite(value))
                e->setAttribute("value", static_cast<double>(realDefault(*p)));
            else if (std::abs(value) > std::numeric_limits<float>::max())
                e->setAttribute("value", static_cast<double>(foreign::toFloat(value)));
        }
    }

    tree.replaceState(juce::ValueTree::fromXml(*xml));

    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (xml->getChildByAttribute("id", withId->getParameterID()) == nullptr)
                withId->setValueNotifyingHost(withId->getDefaultValue());

    // Taken after the tree is replaced, so a state without a stored slot gives the other slot the
    // loaded sound.
    Sound rebuilt = sound();
    int slot = 0;
    if (other != nullptr)
    {
        // Anything but 1 counts as slot 0.
        slot = other->getIntAttribute("slot") == 1 ? 1 : 0;
        rebuilt.preset = other->getStringAttribute("preset");
        rebuilt.presetFile = other->getStringAttribute("presetFile");
        for (int i = 0; i < listed.size(); ++i)
        {
            const auto& p = *listed[i];
            const auto* stored = other->getChildByAttribute("id", p.getParameterID());
            const double value = stored != nullptr ? stored->getDoubleAttribute("value") : 0.0;
            // An entry that is missing or not finite becomes the default, so the slot has a value
            // for each listed parameter.
            rebuilt.values[static_cast<size_t>(i)] = stored != nullptr && std::isfinite(value)
                                                         ? p.convertTo0to1(foreign::toFloat(value))
                                                         : p.getDefaultValue();
        }
    }

    {
        // The stored sound and the active slot change together, so code holding the lock cannot
        // see one without the other.
        const juce::ScopedLock lock(abLock);
        storedSlot = std::move(rebuilt);
        activeSlot.store(slot);
    }
    historyResetRequested.store(true);
}
