/*
 * Drives a processor's undo history through knob turns, preset loads, slot switches and state
 * restores, then reads back parameters, session and history to see what was recorded. A step holds
 * both slots and the index of the active one, so undo brings back a slot switch as well as a
 * value. A gesture or preset load can wait as a pending mark, which flushPendingMark() or undo()
 * turns into a step, while mark() records at once. The first turn into an empty history adds two
 * steps, the state before and the state after, so counts begin at 2.
 */
#include "ProcessorFixture.h"

#include <thread>

class History : public ProcessorTest
{
protected:
    size_t steps() const { return p.history().size(); }
    // Reads a parameter from the inactive slot, whose values are normalised and ordered as
    // listed(). The id must be a listed one: indexOf() gives -1 otherwise, which the cast turns
    // into a huge index.
    float storedReal(const char* id)
    {
        const int i = p.listed().indexOf(p.tree.getParameter(id));
        return param(id).convertFrom0to1(p.session().otherSlot().values[static_cast<size_t>(i)]);
    }
};

TEST_F(History, FreshInstanceHasEqualSlotsAnEmptyHistoryAndNothingToUndo)
{
    EXPECT_EQ(p.session().activeSlot(), 0);
    // Putting the live settings in both places with index 0 checks at once that the slots are
    // equal and that the first is active.
    EXPECT_TRUE(UndoHistory::same(p.history().step(), {p.session().current(), p.session().current(), 0}));
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(p.history().position(), -1);
    EXPECT_FALSE(p.history().canUndo());
    EXPECT_FALSE(p.history().canRedo());
}

TEST_F(History, KnobTurnRecordsBeforeAndAfterAndUndoesAndRedoes)
{
    turn("rate", 7.0f);
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(p.history().canUndo());
    EXPECT_FALSE(p.history().canRedo());
    p.history().undo();
    EXPECT_EQ(real("rate"), 5.0f);
    EXPECT_FALSE(p.history().canUndo());
    EXPECT_TRUE(p.history().canRedo());
    p.history().redo();
    EXPECT_EQ(real("rate"), 7.0f);
    EXPECT_FALSE(p.history().canRedo());
}

TEST_F(History, ChangeNotYetMarkedIsRecordedByUndoSoItCanBeRedone)
{
    turn("rate", 7.0f);
    param("echo").beginChangeGesture();
    set("echo", 9.0f);
    param("echo").endChangeGesture();
    EXPECT_TRUE(p.history().markPending());
    // Undo first records the waiting echo change, then steps back from it: echo returns to 5, rate
    // keeps its 7, and the 9 remains for redo.
    p.history().undo();
    EXPECT_EQ(real("echo"), 5.0f);
    EXPECT_EQ(real("rate"), 7.0f);
    p.history().redo();
    EXPECT_EQ(real("echo"), 9.0f);
}

TEST_F(History, PresetLoadIsOneStepAndUndoRestoresEveryParameterAndTheName)
{
    p.presets().applyFactory(1); // five parameters differ from the defaults
    p.history().flushPendingMark();
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(real("wowdepth"), 70.0f);

    p.history().undo();
    for (const auto* id : {"rate", "feedback", "echo", "bass", "wowdepth"})
        EXPECT_EQ(real(id), param(id).convertFrom0to1(param(id).getDefaultValue())) << id;
    EXPECT_EQ(p.session().presetName(), "Default");
    EXPECT_EQ(p.presets().factoryIndex(), 0);

    p.history().redo();
    EXPECT_EQ(p.session().presetName(), "Vocal Slap");
    p.presets().applyFactory(1);
    p.history().flushPendingMark();
    EXPECT_EQ(steps(), 2u) << "the current, unchanged preset applied again records nothing";

    p.presets().applyFactory(23);
    p.history().flushPendingMark();
    EXPECT_EQ(steps(), 3u) << "the state before the load was already recorded";
}

TEST_F(History, SlotSwitchSwapsSettingsAndSelectingTheActiveSlotDoesNothing)
{
    turn("rate", 7.0f);
    const auto recorded = steps();
    p.history().select(0);
    EXPECT_EQ(steps(), recorded);

    // Slot 1 still has the default rate of 5, and the 7 just turned moves to the stored side.
    p.history().select(1);
    EXPECT_EQ(p.session().activeSlot(), 1);
    EXPECT_EQ(real("rate"), 5.0f);
    EXPECT_EQ(storedReal("rate"), 7.0f);
    p.history().select(1);
    EXPECT_EQ(real("rate"), 5.0f);

    turn("feedback", 9.0f);
    p.history().select(0);
    EXPECT_EQ(p.session().activeSlot(), 0);
    EXPECT_EQ(real("rate"), 7.0f);
    EXPECT_EQ(real("feedback"), 3.0f);
    EXPECT_EQ(storedReal("feedback"), 9.0f);

    p.history().undo();
    EXPECT_EQ(p.session().activeSlot(), 1) << "a switch is a step of its own";
    EXPECT_EQ(real("feedback"), 9.0f);
}

TEST_F(History, AfterCopyingSwitchingSlotsChangesNoParameter)
{
    p.presets().applyFactory(23);
    turn("rate", 8.0f);
    p.history().copyToOther();
    const auto live = p.session().current();
    p.history().select(1);
    const auto switched = p.session().current();
    // Whole steps are compared, so each state fills both slots with index 0; the change of active
    // slot then cannot make them differ.
    EXPECT_TRUE(UndoHistory::same({live, live, 0}, {switched, switched, 0}));
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
}

TEST_F(History, ChangeAfterUndoDropsTheRedoSteps)
{
    turn("rate", 6.0f);
    turn("rate", 7.0f);
    p.history().undo();
    EXPECT_TRUE(p.history().canRedo());
    turn("echo", 2.0f);
    EXPECT_FALSE(p.history().canRedo());
    p.history().undo();
    EXPECT_EQ(real("rate"), 6.0f);
    EXPECT_EQ(real("echo"), 5.0f);
}

TEST_F(History, KeepsTheNewestSixtyFourStepsAndUndoStopsAtTheOldest)
{
    for (int i = 0; i < 70; ++i)
    {
        set("rate", static_cast<float>(i) / 10.0f);
        p.history().mark();
    }
    // The marks hold 0.0 to 6.9, and keeping 64 of them drops 0.0 to 0.5, so the oldest left is
    // 0.6. Reaching it takes 63 undos; the other 7 must change nothing.
    EXPECT_EQ(steps(), 64u);
    for (int i = 0; i < 70; ++i)
        p.history().undo();
    EXPECT_FLOAT_EQ(real("rate"), 0.6f);
    EXPECT_FALSE(p.history().canUndo());
}

TEST_F(History, MixLockKeepsMixOutOfPresetLoadsButNotOutOfUndoOrSlots)
{
    p.session().setMixLock(true);
    turn("mix", 30.0f);
    p.presets().applyFactory(33); // "Echo Return" asks for mix 100
    EXPECT_FLOAT_EQ(real("mix"), 30.0f);
    EXPECT_FLOAT_EQ(real("echo"), 8.0f);

    p.history().select(1);
    EXPECT_FLOAT_EQ(real("mix"), 50.0f) << "slot B still holds the first mix";
    // The steps are the start, the mix turn, the preset load and the switch. This undo leaves slot
    // B; the next two take back the preset and then the turn.
    p.history().undo();
    EXPECT_FLOAT_EQ(real("mix"), 30.0f);
    p.history().undo();
    p.history().undo();
    EXPECT_FLOAT_EQ(real("mix"), 50.0f) << "back before the first turn";
    EXPECT_TRUE(p.session().mixLock()) << "the lock belongs to no step";
}

TEST_F(History, RestoringAProjectLeavesNothingToUndoOrRedo)
{
    turn("rate", 7.0f);
    turn("rate", 8.0f);
    p.history().undo();
    const auto saved = state();
    p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_FALSE(p.history().canUndo());
    EXPECT_FALSE(p.history().canRedo());
    EXPECT_EQ(steps(), 0u);
    // With the history emptied, this turn must record the restored 7 as its starting step, or undo
    // would have nothing to return to.
    turn("rate", 2.0f);
    p.history().undo();
    EXPECT_EQ(real("rate"), 7.0f);
    EXPECT_FALSE(p.history().canUndo());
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
    host.join();
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(p.history().markPending());

    turn("splice", 1.0f);
    turn("bypass", 1.0f);
    EXPECT_EQ(steps(), 0u);

    turn("rate", 8.0f);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(History, ApplyingAStepRereadsItsPresetFileOrEmptiesTheFileValues)
{
    const auto file = home.getChildFile("Mine.napreset");
    set("rate", 9.0f);
    p.presets().saveUserFile(file);
    const auto saved = p.presets().userValues();
    p.history().mark();
    p.presets().applyFactory(23);
    EXPECT_TRUE(p.presets().userValues().empty());
    // Undo keeps the preset load for redo, returns to the saved step and reads the user values
    // from its file again.
    p.history().undo();
    EXPECT_EQ(p.presets().userValues(), saved);
    EXPECT_EQ(p.presets().presetFile(), file);

    file.replaceWithText("not a preset");
    p.history().redo();
    p.history().undo();
    EXPECT_TRUE(p.presets().userValues().empty());
    EXPECT_EQ(real("rate"), 9.0f) << "a step's own values apply whatever its file holds";
}
