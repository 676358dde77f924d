/*
 * Keeps a bounded list of whole A/B snapshots and moves through it for undo and redo. Commands
 * record the state before and after they change it, while gestures record it at their begin and,
 * through an asynchronous update, after their end. A reset asked for by another thread only sets a
 * flag, which the next use on the message thread acts on.
 */
#include "plugin/processor/UndoHistory.h"

#include "plugin/processor/ControlWrites.h"

UndoHistory::UndoHistory(const juce::Array<juce::RangedAudioParameter*>& listedParameters, Session& s,
                         PresetLibrary& library)
    : listed(listedParameters), session(s), presets(library)
{
}

UndoHistory::~UndoHistory()
{
    cancelPendingUpdate();
}

UndoHistory::Step UndoHistory::step() const
{
    Step s;
    s.current = session.current();
    s.other = session.otherSlot();
    s.slot = session.activeSlot();
    return s;
}

bool UndoHistory::same(const Step& a, const Step& b)
{
    const auto sameValues = [](const std::vector<float>& x, const std::vector<float>& y)
    {
        // Lists of different lengths differ. The tolerance absorbs rounding: 0.5 and 0.500005 are
        // the same, 0.5 and 0.50002 are not.
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](float u, float v) { return std::abs(u - v) <= 0.00001f; });
    };
    return a.slot == b.slot && a.current.preset == b.current.preset &&
           a.current.presetFile == b.current.presetFile && a.other.preset == b.other.preset &&
           a.other.presetFile == b.other.presetFile && sameValues(a.current.values, b.current.values) &&
           sameValues(a.other.values, b.other.values);
}

bool UndoHistory::takeReset()
{
    // The exchange takes each request once, and the steps are cleared here rather than on the
    // requesting thread.
    if (!resetRequested.exchange(false))
        return false;
    steps.clear();
    at = -1;
    inGesture = false;
    return true;
}

void UndoHistory::requestReset()
{
    resetRequested.store(true);
}

void UndoHistory::handleAsyncUpdate()
{
    inGesture = false;
    mark();
}

void UndoHistory::flushPendingMark()
{
    if (!isUpdatePending())
        return;
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void UndoHistory::mark()
{
    takeReset();
    auto s = step();
    if (at >= 0 && same(s, steps[static_cast<size_t>(at)]))
        return;
    // A new step drops those that could be redone: at 1 of 4 steps, steps 2 and 3 go and the new
    // one becomes 2. With at = -1 the whole list is erased.
    steps.erase(steps.begin() + (at + 1), steps.end());
    steps.push_back(std::move(s));
    if (steps.size() > static_cast<size_t>(kMaxSteps))
        steps.erase(steps.begin());
    at = static_cast<int>(steps.size()) - 1;
}

void UndoHistory::apply(const Step& s)
{
    // While this is set, gesture notifications make no steps, so writing the parameters does not
    // change the history being walked.
    const bool wasApplying = applying;
    applying = true;
    const auto n = std::min(static_cast<size_t>(listed.size()), s.current.values.size());
    for (size_t i = 0; i < n; ++i)
        setWithGesture(*listed[static_cast<int>(i)], s.current.values[i]);
    session.setPreset(s.current.preset, s.current.presetFile);
    applying = wasApplying;

    session.setSlots(s.other, s.slot);
    // Whatever the file holds is what the modified mark compares with.
    presets.readUserValues(s.current.presetFile);
}

void UndoHistory::select(int slot)
{
    flushPendingMark();
    if (slot == session.activeSlot())
        return;
    mark();
    Step s;
    // The two sounds change places, and the marks around the swap make it a step of its own.
    s.current = session.otherSlot();
    s.other = session.current();
    s.slot = slot;
    apply(s);
    mark();
}

void UndoHistory::copyToOther()
{
    flushPendingMark();
    mark();
    session.setOtherSlot(session.current());
    mark();
}

void UndoHistory::undo()
{
    flushPendingMark();
    // Records a change not yet in the list, so that redo can return to it. With one step and a
    // changed sound, this makes step 1, and the undo goes back to step 0.
    mark();
    if (at <= 0)
        return;
    --at;
    apply(steps[static_cast<size_t>(at)]);
}

void UndoHistory::redo()
{
    flushPendingMark();
    // There is no unconditional mark here as in undo, since recording a changed state would erase
    // the steps ahead.
    if (takeReset())
        return;
    if (at < 0 || at + 1 >= static_cast<int>(steps.size()))
        return;
    ++at;
    apply(steps[static_cast<size_t>(at)]);
}

bool UndoHistory::canUndo()
{
    flushPendingMark();
    if (takeReset() || at < 0)
        return false;
    // At the first step an undo is still possible if the state has moved on, because undo records
    // it before stepping back.
    return at > 0 || !same(step(), steps.front());
}

bool UndoHistory::canRedo()
{
    flushPendingMark();
    if (takeReset())
        return false;
    return at >= 0 && at + 1 < static_cast<int>(steps.size());
}

void UndoHistory::gestureBegan()
{
    // A gesture that begins before the last one's update has run finds inGesture still set and
    // joins its step.
    if (inGesture || applying)
        return;
    flushPendingMark();
    inGesture = true;
    mark();
}

void UndoHistory::gestureEnded()
{
    // Triggers that come before the update runs are merged into one, so a burst of ends gives one
    // mark.
    if (!applying)
        triggerAsyncUpdate();
}
