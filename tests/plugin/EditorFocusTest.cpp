#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
void collect(juce::Component& c, juce::Array<juce::Component*>& all)
{
    all.add(&c);
    for (auto* child : c.getChildren())
        collect(*child, all);
}
} // namespace

// JUCE gives keyboard focus only to components that want it; a focused button would eat the
// host's space bar and return key.
TEST_F(EditorTest, NoControlTakesKeyboardFocusSoTheHostKeepsItsShortcuts)
{
    juce::Array<juce::Component*> all;
    collect(*editor, all);
    ASSERT_GT(all.size(), 40);
    int buttons = 0;
    for (auto* c : all)
    {
        SCOPED_TRACE(c->getTitle() + " " + c->getName());
        EXPECT_FALSE(c->getWantsKeyboardFocus());
        EXPECT_FALSE(c->getMouseClickGrabsKeyboardFocus());
        buttons += dynamic_cast<juce::Button*>(c) != nullptr ? 1 : 0;
    }
    EXPECT_GT(buttons, 15);

    click(button(0));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
}
