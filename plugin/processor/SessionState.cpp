/*
 * Moves the session and the other A/B slot into and out of a saved state's XML. Writing adds
 * attributes and one child to the root; taking reads them and strips them off again. An absent
 * attribute becomes an unset field, and an unset field is not written, so absence survives a round
 * trip.
 */
#include "plugin/processor/SessionState.h"

namespace
{
// The names saved states have always used.
constexpr const char* kPreset = "preset";
constexpr const char* kPresetFile = "presetFile";
constexpr const char* kMixLock = "mixlock";
constexpr const char* kEditorWidth = "uiw";
constexpr const char* kSlotTag = "ABOTHER";
constexpr const char* kActiveSlot = "slot";
constexpr const char* kValueTag = "PARAM";

// An attribute as the parameter tree read it: text, converted as the tree's own values convert.
std::optional<juce::var> take(juce::XmlElement& root, const char* name)
{
    std::optional<juce::var> value;
    // An attribute that is present but empty still gives a set value; only an absent one leaves
    // the field unset.
    if (root.hasAttribute(name))
        value = juce::var(root.getStringAttribute(name));
    root.removeAttribute(name);
    // The tree takes a base64 form of a name for the same property; it goes with the plain one.
    root.removeAttribute(juce::String("base64:") + name);
    return value;
}

juce::XmlElement* childIgnoringCase(const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* e : parent.getChildIterator())
        if (e->getTagName().equalsIgnoreCase(tag))
            return e;
    return nullptr;
}

SavedSlot readSlot(const juce::XmlElement& e)
{
    SavedSlot slot;
    // Anything but 1, a missing attribute included, selects slot A, so the index is always 0 or 1.
    slot.active = e.getIntAttribute(kActiveSlot) == 1 ? 1 : 0;
    slot.preset = e.getStringAttribute(kPreset);
    slot.presetFile = e.getStringAttribute(kPresetFile);
    // Children are recognised by their id attribute whatever their tag; one without it is skipped.
    for (auto* child : e.getChildIterator())
        if (child->hasAttribute("id"))
            slot.values.emplace_back(child->getStringAttribute("id"), child->getDoubleAttribute("value"));
    return slot;
}
} // namespace

void writeSession(juce::XmlElement& root, const SessionState& session, const SavedSlot& slot)
{
    if (session.preset)
        root.setAttribute(kPreset, *session.preset);
    if (session.presetFile)
        root.setAttribute(kPresetFile, *session.presetFile);
    // The digits survive the conversion from text in takeSession: "1" reads as true and "0" as
    // false.
    if (session.mixLock)
        root.setAttribute(kMixLock, *session.mixLock ? "1" : "0");
    if (session.editorWidth)
        root.setAttribute(kEditorWidth, *session.editorWidth);

    // The slot is written in every case, with its name and path even when they are empty, unlike
    // the optional properties above.
    auto* other = root.createNewChildElement(kSlotTag);
    other->setAttribute(kActiveSlot, slot.active);
    other->setAttribute(kPreset, slot.preset);
    other->setAttribute(kPresetFile, slot.presetFile);
    for (const auto& [id, value] : slot.values)
    {
        auto* e = other->createNewChildElement(kValueTag);
        e->setAttribute("id", id);
        e->setAttribute("value", value);
    }
}

std::pair<SessionState, std::optional<SavedSlot>> takeSession(juce::XmlElement& root)
{
    SessionState session;
    if (const auto v = take(root, kPreset))
        session.preset = v->toString();
    if (const auto v = take(root, kPresetFile))
        session.presetFile = v->toString();
    if (const auto v = take(root, kMixLock))
        session.mixLock = static_cast<bool>(*v);
    // Text converts to its leading number, so "720" gives 720, and text without one gives 0, which
    // is also what width() returns when unset.
    if (const auto v = take(root, kEditorWidth))
        session.editorWidth = static_cast<int>(*v);

    std::optional<SavedSlot> slot;
    // Goes on until no slot child is left, because a leftover one would reach the parameter tree.
    // Of two such children the first is read and both are removed. Reading must come before the
    // removal, which also deletes the element.
    while (auto* found = childIgnoringCase(root, kSlotTag))
    {
        if (!slot)
            slot = readSlot(*found);
        root.removeChildElement(found, true);
    }
    return {session, slot};
}
