/*
 * Exercises undo, redo and the two A/B slots of the processor. A step holds the sounds of both
 * slots and the number of the active one, so undo can also reverse a slot switch. Parameter
 * gestures and preset loads are recorded later, through an asynchronous update that a test may
 * have to flush by hand before it counts steps. Undo, redo and restoring a project work on that
 * same list and its position.
 */
#include "ProcessorFixture.h"

#include <thread>

class History : public ProcessorTest
{
protected:
    size_t steps() const { return p.history.size(); }
    float storedReal(const char* id)
    {
        // Stored values follow the order of the listed parameters, so the id must be one of them:
        // an unlisted one gives -1 and an index far out of range. The lock guards the stored slot
        // while it is read.
        const int i = p.listed.indexOf(p.tree.getParameter(id));
        const juce::ScopedLock lock(p.abLock);
        return param(id).convertFrom0to1(p.storedSlot.values[static_cast<size_t>(i)]);
    }
};

TEST_F(History, FreshInstanceHasEqualSlotsAnEmptyHistoryAndNothingToUndo)
{
    EXPECT_EQ(p.activeSlot.load(), 0);
    EXPECT_TRUE(RidoZezeProcessor::sameStep(p.step(), {p.sound(), p.sound(), 0}));
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(p.historyPos, -1);
    EXPECT_FALSE(p.canUndo());
    EXPECT_FALSE(p.canRedo());
}

TEST_F(History, KnobTurnRecordsBeforeAndAfterAndUndoesAndRedoes)
{
    turn("rate", 7.0f);
    // The first change records two steps, the state before it and the state after; without the
    // former there would be nothing to go back to.
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(p.canUndo());
    EXPECT_FALSE(p.canRedo());
    p.undoStep();
    EXPECT_EQ(real("rate"), 5.0f);
    EXPECT_FALSE(p.canUndo());
    EXPECT_TRUE(p.canRedo());
    p.redoStep();
    EXPECT_EQ(real("rate"), 7.0f);
    EXPECT_FALSE(p.canRedo());
}

TEST_F(History, ChangeNotYetMarkedIsRecordedByUndoSoItCanBeRedone)
{
    turn("rate", 7.0f);
    param("echo").beginChangeGesture();
    set("echo", 9.0f);
    param("echo").endChangeGesture();
    // The gesture has ended but its update has not run, so echo 9 is not in the history yet. Undo
    // has to record it before stepping back, or redo could not bring it back.
    EXPECT_TRUE(p.later.isUpdatePending());
    p.undoStep();
    EXPECT_EQ(real("echo"), 5.0f);
    EXPECT_EQ(real("rate"), 7.0f);
    p.redoStep();
    EXPECT_EQ(real("echo"), 9.0f);
}

TEST_F(History, PresetLoadIsOneStepAndUndoRestoresEveryParameterAndTheName)
{
    p.applyFactory(1); // five parameters differ from the defaults
    // Runs the pending recording at once, since the test does not wait for the message loop to
    // deliver it.
    p.later.handleUpdateNowIfNeeded();
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(real("wowdepth"), 70.0f);

    p.undoStep();
    for (const auto* id : {"rate", "feedback", "echo", "bass", "wowdepth"})
        EXPECT_EQ(real(id), param(id).convertFrom0to1(param(id).getDefaultValue())) << id;
    EXPECT_EQ(p.presetName(), "Default");
    EXPECT_EQ(p.factoryIndex(), 0);

    p.redoStep();
    EXPECT_EQ(p.presetName(), "Vocal Slap");
    p.applyFactory(1);
    p.later.handleUpdateNowIfNeeded();
    EXPECT_EQ(steps(), 2u) << "the current, unchanged preset applied again records nothing";

    p.applyFactory(23);
    p.later.handleUpdateNowIfNeeded();
    EXPECT_EQ(steps(), 3u) << "the state before the load was already recorded";
}

TEST_F(History, SlotSwitchSwapsSettingsAndSelectingTheActiveSlotDoesNothing)
{
    turn("rate", 7.0f);
    const auto recorded = steps();
    p.abSelect(0);
    EXPECT_EQ(steps(), recorded);

    p.abSelect(1);
    EXPECT_EQ(p.activeSlot.load(), 1);
    EXPECT_EQ(real("rate"), 5.0f);
    // The switch exchanged the two: slot 1 still had the default 5, and the 7 set in slot 0 is now
    // the stored one.
    EXPECT_EQ(storedReal("rate"), 7.0f);
    p.abSelect(1);
    EXPECT_EQ(real("rate"), 5.0f);

    turn("feedback", 9.0f);
    p.abSelect(0);
    EXPECT_EQ(p.activeSlot.load(), 0);
    EXPECT_EQ(real("rate"), 7.0f);
    EXPECT_EQ(real("feedback"), 3.0f);
    EXPECT_EQ(storedReal("feedback"), 9.0f);

    p.undoStep();
    EXPECT_EQ(p.activeSlot.load(), 1) << "a switch is a step of its own";
    EXPECT_EQ(real("feedback"), 9.0f);
}

TEST_F(History, AfterCopyingSwitchingSlotsChangesNoParameter)
{
    p.applyFactory(23);
    turn("rate", 8.0f);
    p.abCopy();
    const auto live = p.sound();
    p.abSelect(1);
    const auto switched = p.sound();
    // Each sound is put into both slots of a step with the same slot number, so the comparison
    // sees the sounds and not the switch itself.
    EXPECT_TRUE(RidoZezeProcessor::sameStep({live, live, 0}, {switched, switched, 0}));
    EXPECT_EQ(p.presetName(), "Dub Spiral");
}

TEST_F(History, ChangeAfterUndoDropsTheRedoSteps)
{
    turn("rate", 6.0f);
    turn("rate", 7.0f);
    p.undoStep();
    EXPECT_TRUE(p.canRedo());
    turn("echo", 2.0f);
    EXPECT_FALSE(p.canRedo());
    p.undoStep();
    EXPECT_EQ(real("rate"), 6.0f);
    EXPECT_EQ(real("echo"), 5.0f);
}

TEST_F(History, KeepsTheNewestSixtyFourStepsAndUndoStopsAtTheOldest)
{
    for (int i = 0; i < 70; ++i)
    {
        set("rate", static_cast<float>(i) / 10.0f);
        p.abMark();
    }
    EXPECT_EQ(steps(), 64u);
    for (int i = 0; i < 70; ++i)
        p.undoStep();
    // The marks hold 0.0 to 6.9. Keeping 64 of 70 drops the first six, so the oldest left is 0.6,
    // and the surplus undo calls stay there.
    EXPECT_FLOAT_EQ(real("rate"), 0.6f);
    EXPECT_FALSE(p.canUndo());
}

TEST_F(History, MixLockKeepsMixOutOfPresetLoadsButNotOutOfUndoOrSlots)
{
    p.setMixLock(true);
    turn("mix", 30.0f);
    p.applyFactory(33); // "Echo Return" asks for mix 100
    EXPECT_FLOAT_EQ(real("mix"), 30.0f);
    EXPECT_FLOAT_EQ(real("echo"), 8.0f);

    p.abSelect(1);
    EXPECT_FLOAT_EQ(real("mix"), 50.0f) << "slot B still holds the first mix";
    p.undoStep();
    EXPECT_FLOAT_EQ(real("mix"), 30.0f);
    // This undo takes back the preset load, which left mix at 30; the next one takes back the mix
    // turn.
    p.undoStep();
    p.undoStep();
    EXPECT_FLOAT_EQ(real("mix"), 50.0f) << "back before the first turn";
    EXPECT_TRUE(p.mixLock()) << "the lock belongs to no step";
}

TEST_F(History, RestoringAProjectLeavesNothingToUndoOrRedo)
{
    turn("rate", 7.0f);
    turn("rate", 8.0f);
    p.undoStep();
    // Saved at rate 7 with a redo step to 8 still waiting, so both directions have something to
    // clear.
    const auto saved = state();
    p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_FALSE(p.canUndo());
    EXPECT_FALSE(p.canRedo());
    EXPECT_EQ(steps(), 0u);
    turn("rate", 2.0f);
    p.undoStep();
    EXPECT_EQ(real("rate"), 7.0f);
    EXPECT_FALSE(p.canUndo());
}

TEST_F(History, GesturesFromAnotherThreadOrOnUnlistedParametersAddNoStep)
{
    std::thread host(
        [this]
        {
            param("rate").beginChangeGesture();
            set("rate", 7.0f);
            param("rate").endChangeGesture();
        });
    // Joined first, so the host thread's gesture is complete before the history is read.
    host.join();
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(p.later.isUpdatePending());

    turn("splice", 1.0f);
    turn("bypass", 1.0f);
    EXPECT_EQ(steps(), 0u);

    turn("rate", 8.0f);
    // The step before this turn holds the host's 7 and the step after it 8; the earlier gestures
    // added none.
    EXPECT_EQ(steps(), 2u);
}

TEST_F(History, ApplyingAStepRereadsItsPresetFileOrEmptiesTheFileValues)
{
    const auto file = home.getChildFile("Mine.napreset");
    set("rate", 9.0f);
    p.saveUserFile(file);
    const auto saved = p.userValues;
    // Records the state together with its preset file, so that the undo below has a step that
    // refers to it.
    p.abMark();
    p.applyFactory(23);
    EXPECT_TRUE(p.userValues.empty());
    p.undoStep();
    EXPECT_EQ(p.userValues, saved);
    EXPECT_EQ(p.presetFile(), file);

    file.replaceWithText("not a preset");
    // Leaves the step and returns to it, because the file is read again when a step is applied,
    // not when it changes on disk.
    p.redoStep();
    p.undoStep();
    EXPECT_TRUE(p.userValues.empty());
    EXPECT_EQ(real("rate"), 9.0f) << "a step's own values apply whatever its file holds";
}
