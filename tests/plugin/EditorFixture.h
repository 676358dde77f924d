#pragma once

#include "GestureCounter.h"
#include "MouseEvents.h"
#include "ProcessorFixture.h"
#include "plugin/editor/PluginEditor.h"

#include <vector>

// Counts the repaints that reach a component, its own and its visible children's.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        ++count;
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}

    int count = 0;
    std::vector<juce::Rectangle<int>> areas;
};

// An open editor on a simulated clock, whose menus and link are caught instead of shown.
class EditorTest : public ProcessorTest
{
protected:
    using Editor = RidoZezeEditor;

    struct Menu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void(int)> done;
    };

    EditorTest()
    {
        editor = std::make_unique<Editor>(p);
        editor->outside.now = [this] { return now; };
        editor->outside.showMenu = [this](juce::PopupMenu m, const juce::PopupMenu::Options& options,
                                          std::function<void(int)> done) {
            menus.push_back({m, options, done});
        };
        editor->outside.openLink = [this](const juce::URL& url) { links.add(url.toString(false)); };
        editor->setVisible(true);
        tick();
    }

    // One timer tick, `ms` after the last.
    void tick(double ms = 33.0)
    {
        now += ms;
        editor->timerCallback();
    }

    static juce::MouseEvent mouse(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseEventOn(c, at, downAt, mods);
    }
    // A press and release at `at` (the control's centre when not given), as a user's click.
    static void click(juce::Component& c, std::optional<juce::Point<float>> at = {})
    {
        const auto where = at.value_or(c.getLocalBounds().getCentre().toFloat());
        const auto e = mouse(c, where, where);
        c.mouseDown(e);
        c.mouseUp(e);
    }

    teui::Pill& button(int index) { return editor->buttons[static_cast<size_t>(index)]; }

    double now = 1000.0;
    std::unique_ptr<Editor> editor;
    std::vector<Menu> menus;
    juce::StringArray links;
};
