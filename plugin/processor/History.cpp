/*
 * Keeps the A/B comparison and a linear undo list on one record, a Step: the sound in use, the
 * stored slot and the number of the active slot. abMark appends the present Step when it differs
 * from the one at historyPos; undo and redo move historyPos and put that Step back through
 * abApply. The entry points first settle a mark still pending from a gesture, so that a finished
 * edit is recorded before anything moves.
 */
#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/ForeignData.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/PresetFile.h"

RidoZezeProcessor::Sound RidoZezeProcessor::sound() const
{
    Sound s;
    s.values.reserve(static_cast<size_t>(listed.size()));
    for (auto* p : listed)
        s.values.push_back(p->getValue());
    // Read as presetName does, so a setting captured before any preset was chosen restores as "Default".
    const auto now = sessionState();
    s.preset = now.presetName();
    s.presetFile = now.presetPath();
    return s;
}

RidoZezeProcessor::Step RidoZezeProcessor::step() const
{
    Step s;
    s.current = sound();
    const juce::ScopedLock lock(abLock);
    s.other = storedSlot;
    s.slot = activeSlot.load();
    return s;
}

// Normalised values may differ by 0.00001, so rounding on the way back from abApply does not count
// as a change. Lists of different length differ.
bool RidoZezeProcessor::sameStep(const Step& a, const Step& b)
{
    const auto sameValues = [](const std::vector<float>& x, const std::vector<float>& y)
    {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](float u, float v) { return std::abs(u - v) <= 0.00001f; });
    };
    return a.slot == b.slot && a.current.preset == b.current.preset &&
           a.current.presetFile == b.current.presetFile && a.other.preset == b.other.preset &&
           a.other.presetFile == b.other.presetFile && sameValues(a.current.values, b.current.values) &&
           sameValues(a.other.values, b.other.values);
}

bool RidoZezeProcessor::takeHistoryReset()
{
    // The exchange consumes the request, so it is honoured once; historyPos at -1 then means that
    // nothing is recorded.
    if (!historyResetRequested.exchange(false))
        return false;
    history.clear();
    historyPos = -1;
    inGesture = false;
    return true;
}

void RidoZezeProcessor::flushPendingMark()
{
    if (!later.isUpdatePending())
        return;
    later.cancelPendingUpdate();
    inGesture = false;
    abMark();
}

void RidoZezeProcessor::abMark()
{
    takeHistoryReset();
    auto s = step();
    if (historyPos >= 0 && sameStep(s, history[static_cast<size_t>(historyPos)]))
        return;
    // With five entries and historyPos at 2, entries 3 and 4 go, the new one becomes entry 3 and
    // historyPos follows; at -1 the whole list goes.
    history.erase(history.begin() + (historyPos + 1), history.end());
    history.push_back(std::move(s));
    if (history.size() > static_cast<size_t>(kMaxHistory))
        history.erase(history.begin());
    historyPos = static_cast<int>(history.size()) - 1;
}

void RidoZezeProcessor::abApply(const Step& s)
{
    const bool wasApplying = applying;
    // The gesture callbacks return early while this is set; otherwise putting a Step back would
    // record new ones.
    applying = true;
    const auto n = std::min(static_cast<size_t>(listed.size()), s.current.values.size());
    for (size_t i = 0; i < n; ++i)
        setWithGesture(*listed[static_cast<int>(i)], s.current.values[i]);
    setPreset(s.current.preset, s.current.presetFile);
    applying = wasApplying;

    {
        const juce::ScopedLock lock(abLock);
        storedSlot = s.other;
        activeSlot.store(s.slot);
    }

    userValues.clear();
    if (s.current.presetFile.isEmpty() || !juce::File::isAbsolutePath(s.current.presetFile))
        return;
    // Whatever the file holds is what the modified mark compares with.
    if (const auto contents = preset_file::read(juce::File(s.current.presetFile)))
        for (const auto& [id, value] : contents->values)
            userValues[id] = foreign::toFloat(value);
}

void RidoZezeProcessor::abSelect(int slot)
{
    flushPendingMark();
    if (slot == activeSlot.load())
        return;
    // With X playing in slot 0 and Y stored, choosing slot 1 plays Y and stores X; the marks
    // before and after make the switch one undo step.
    abMark();
    Step s;
    {
        const juce::ScopedLock lock(abLock);
        s.current = storedSlot;
    }
    s.other = sound();
    s.slot = slot;
    abApply(s);
    abMark();
}

void RidoZezeProcessor::abCopy()
{
    flushPendingMark();
    abMark();
    {
        const juce::ScopedLock lock(abLock);
        storedSlot = sound();
    }
    abMark();
}

void RidoZezeProcessor::undoStep()
{
    flushPendingMark();
    // Unrecorded changes become a step first: with A and B recorded and C sounding, this adds C,
    // and undo returns to B with C left for redo.
    abMark();
    if (historyPos <= 0)
        return;
    --historyPos;
    abApply(history[static_cast<size_t>(historyPos)]);
}

void RidoZezeProcessor::redoStep()
{
    flushPendingMark();
    if (takeHistoryReset())
        return;
    // No abMark comes before this, since a new entry would cut off the steps that redo needs.
    if (historyPos < 0 || historyPos + 1 >= static_cast<int>(history.size()))
        return;
    ++historyPos;
    abApply(history[static_cast<size_t>(historyPos)]);
}

bool RidoZezeProcessor::canUndo()
{
    flushPendingMark();
    if (takeHistoryReset() || historyPos < 0)
        return false;
    // At the first entry there is still something to undo if the sound has drifted from it.
    return historyPos > 0 || !sameStep(step(), history.front());
}

bool RidoZezeProcessor::canRedo()
{
    flushPendingMark();
    if (takeHistoryReset())
        return false;
    return historyPos >= 0 && historyPos + 1 < static_cast<int>(history.size());
}

bool RidoZezeProcessor::isListedGesture(int parameterIndex) const
{
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(getParameters()[parameterIndex]);
    return p != nullptr && listed.contains(p);
}

// Host gestures may come from any thread; only the message thread's own are recorded.
void RidoZezeProcessor::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    if (!juce::MessageManager::existsAndIsCurrentThread() || inGesture || applying ||
        !isListedGesture(parameterIndex))
        return;
    flushPendingMark();
    inGesture = true;
    abMark();
}

void RidoZezeProcessor::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex)
{
    if (!juce::MessageManager::existsAndIsCurrentThread() || applying || !isListedGesture(parameterIndex))
        return;
    // The mark is deferred, so several ends before the message loop runs share one.
    later.triggerAsyncUpdate();
}
