/*
 * Keeps the session fields and the other A/B slot behind one lock, and converts that slot between
 * normalised values in memory and real units in a saved state. In memory a Sound's values belong
 * to parameters by position, so the listed order must not change while one is in use; a saved slot
 * is matched by ID instead.
 */
#include "plugin/processor/Session.h"

#include "plugin/processor/ForeignData.h"

Session::Session(const juce::Array<juce::RangedAudioParameter*>& listedParameters) : listed(listedParameters)
{
    // The parameters must already be listed here, since the slot gets one value for each of them.
    // The array is held by reference and must outlive the session.
    stored = current();
}

SessionState Session::state() const
{
    const juce::ScopedLock held(lock);
    return session;
}

juce::String Session::presetName() const
{
    return state().presetName();
}

void Session::setPreset(const juce::String& name, const juce::String& file)
{
    const juce::ScopedLock held(lock);
    session.preset = name;
    session.presetFile = file;
}

bool Session::mixLock() const
{
    return state().mixLocked();
}

void Session::setMixLock(bool on)
{
    const juce::ScopedLock held(lock);
    session.mixLock = on;
}

int Session::editorWidth() const
{
    return state().width();
}

void Session::setEditorWidth(int width)
{
    const juce::ScopedLock held(lock);
    session.editorWidth = width;
}

Session::Sound Session::current() const
{
    Sound s;
    s.values.reserve(static_cast<size_t>(listed.size()));
    for (auto* p : listed)
        s.values.push_back(p->getValue());
    // Read as presetName does, so a setting captured before any preset was chosen restores as "Default".
    const auto now = state();
    // Name and path come from one copy, so they belong together even if setPreset runs meanwhile.
    s.preset = now.presetName();
    s.presetFile = now.presetPath();
    return s;
}

int Session::activeSlot() const
{
    return active.load();
}

Session::Sound Session::otherSlot() const
{
    const juce::ScopedLock held(lock);
    return stored;
}

void Session::setOtherSlot(Sound other)
{
    const juce::ScopedLock held(lock);
    stored = std::move(other);
}

void Session::setSlots(Sound other, int slot)
{
    // Contents and index change under the same lock that save takes, so a saved state cannot pair
    // the new index with the old contents. The index alone is read without the lock by activeSlot.
    const juce::ScopedLock held(lock);
    stored = std::move(other);
    active.store(slot);
}

void Session::save(juce::XmlElement& root) const
{
    const juce::ScopedLock held(lock);
    SavedSlot other;
    other.active = active.load();
    other.preset = stored.preset;
    other.presetFile = stored.presetFile;
    // Stops at the shorter of the two: with 10 stored values and 12 listed parameters, the first
    // 10 are written.
    for (int i = 0; i < static_cast<int>(stored.values.size()) && i < listed.size(); ++i)
    {
        const auto& p = *listed[i];
        other.values.emplace_back(p.getParameterID(), static_cast<double>(p.convertFrom0to1(
                                                          stored.values[static_cast<size_t>(i)])));
    }
    writeSession(root, session, other);
}

void Session::restore(SessionState restored, const std::optional<SavedSlot>& other)
{
    {
        // The session must be replaced before current() runs below, which takes its preset name
        // and path from it.
        const juce::ScopedLock held(lock);
        session = std::move(restored);
    }

    // This is the whole result when no slot was saved. Otherwise it supplies a value vector of the
    // right length, whose entries are all overwritten by index.
    Sound rebuilt = current();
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
            const auto found = std::find_if(other->values.begin(), other->values.end(),
                                            [&p](const auto& v) { return v.first == p.getParameterID(); });
            // An unusable value leads to the parameter's default, not to the live value that
            // current() put there.
            const bool usable = found != other->values.end() && std::isfinite(found->second);
            rebuilt.values[static_cast<size_t>(i)] =
                usable ? p.convertTo0to1(foreign::toFloat(found->second)) : p.getDefaultValue();
        }
    }
    setSlots(std::move(rebuilt), slot);
}
