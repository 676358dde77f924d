#pragma once

#include "plugin/editor/PanelRefresh.h"
#include "plugin/editor/PanelView.h"
#include "plugin/editor/RuleButtonAttachment.h"
#include "ui/Fader.h"
#include "ui/Knob.h"
#include "ui/Lock.h"
#include "ui/MenuLook.h"
#include "ui/Meter.h"
#include "ui/Pill.h"
#include "ui/PresetBox.h"
#include "ui/SpokenField.h"
#include "ui/ValueField.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The front panel. Laid out on a 1200 × 400 canvas and scaled as a whole at a fixed 3:1
// aspect; the static part of the panel is rendered once per size and display density.
class RidoZezeEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr size_t kNumKnobs = 14;
    enum Buttons
    {
        head1Button,
        head2Button,
        head3Button,
        reverbButton,
        syncButton,
        spliceButton,
        newTapeButton,
        wornTapeButton,
        oldTapeButton,
        echoInButton,
        wetOnlyButton,
        powerButton,
        aButton,
        bButton,
        copyButton,
        undoButton,
        redoButton,
        sizeButton,
        numButtons
    };

    static constexpr int kBaseWidth = 1200;
    static constexpr int kBaseHeight = 400;
    static constexpr int kMinWidth = 600;
    static constexpr int kMaxWidth = 2400;

    explicit RidoZezeEditor(RidoZezeProcessor& p);
    ~RidoZezeEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The host's display scale, on top of the user's size choice.
    void setScaleFactor(float newScale) override;
    // On a screen the editor is held to its size.
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;
    void timerCallback() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void showSizeMenu();
    // The size menu's items, the current size ticked, then the anti-aliasing switch: with the window's
    // size, the one other choice of how the machine runs rather than how it sounds.
    juce::PopupMenu sizeMenu() const;
    // What choosing the size menu's item `result` does (0: nothing chosen).
    void sizeMenuChosen(int result);
    // What choosing a size menu item does: the window becomes percent % of the canvas.
    void chooseSize(int percent);

    // The mode field's rectangle on the window.
    juce::Rectangle<int> modeFieldBounds() const;
    // The maker's logo, as drawn; also the link's hotspot.
    juce::Rectangle<float> logoBounds() const;
    bool onLogo(juce::Point<float> point) const;

    // One timer tick at the time `now` (ms): the panel catches up with the processor.
    void refresh(double now);
    // A click on HEAD 1 to 3 (0 to 2) or REVERB (3): a mode the selector has, or a warning.
    void clickHead(int button);
    void showModeMenu();
    // What the mode field says to a screen reader: the warning while one shows, else the mode.
    juce::String modeFieldText() const;
    // Shows `text` in the mode field for kWarningMs.
    void warn(const juce::String& text);

    // The knobs, then the faders, by slot: each with the parameter it is attached to now.
    static constexpr size_t kNumSliders = kNumKnobs + 2;
    teui::FineSlider& slider(size_t slot);
    Param sliderParam(size_t slot) const { return sliderParams[slot]; }
    // The slot of the knob or fader attached to `p` now.
    size_t sliderSlot(Param p) const
    {
        return (size_t)std::distance(sliderParams.begin(),
                                     std::find(sliderParams.begin(), sliderParams.end(), p));
    }
    // A knob's or fader's menu: its value, then typing a value, the default and the host's own items.
    enum ControlMenuItem
    {
        valueItem = 1,
        typeItem,
        defaultItem
    };
    juce::PopupMenu controlMenu(size_t slot);
    void showControlMenu(size_t slot);
    // Opens the text field over the control for a value of `p`.
    void openValueField(size_t slot, Param p);
    // Enter in the field: a value the parameter takes is set as one step, else a warning says why.
    void enterTypedValue();
    void showPresetMenu();
    void askSave();
    void askLoad();
    // What the load dialog's answer does: only an existing file is loaded.
    void loadChosen(const juce::File& file);

    // The page the maker's logo opens.
    static constexpr const char* kLogoLink = "https://korvane.invalid/";
    static constexpr double kWarningMs = 2800.0;
    static constexpr double kClipMs = 1500.0;

    // What the editor asks of the world around it: the time, popup menus and the web browser. Tests
    // put their own in, to run the timer on a simulated clock and answer menus.
    struct Outside
    {
        std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        std::function<void(juce::PopupMenu, const juce::PopupMenu::Options&, std::function<void(int)>)>
            showMenu = [](juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                          std::function<void(int)> done) { menu.showMenuAsync(options, std::move(done)); };
        std::function<void(const juce::URL&)> openLink = [](const juce::URL& url)
        { url.launchInDefaultBrowser(); };
        // Told of each costly render: the static panel (the editor itself) or a knob's cached images.
        std::function<void(const juce::Component&)> rendered = [](const juce::Component&) {};
    } outside;
    // Every menu the editor opens is drawn in the panel's look.
    teui::MenuLook menuLook;

    // All the editor reaches of its processor.
    PanelView view;

    // The knob that turns `p`; RATE's for `rate` and for `note`.
    teui::Knob& knob(Param p);

    std::array<teui::Knob, kNumKnobs> knobs;
    std::array<teui::Fader, 2> faders;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, kNumSliders> sliderAttachments;
    std::array<Param, kNumSliders> sliderParams{};
    std::array<teui::Pill, numButtons> buttons;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 3> buttonAttachments;
    // The heads and the reverb by the head rule, the tapes, the power and the splice.
    std::vector<std::unique_ptr<RuleButtonAttachment>> ruleAttachments;
    // What the panel shows of parameters besides their own controls: the rate knob's role, the mode
    // field and the dimmed controls.
    std::vector<std::unique_ptr<juce::ParameterAttachment>> parameterWatches;
    teui::Lock mixLock;
    teui::Meter inputMeter, outputMeter;
    teui::PresetBox presetBox;
    teui::SpokenField modeField;
    teui::ValueField valueField;
    // The parameter the open field is for.
    Param typedParam = Param::rate;
    juce::TooltipWindow tooltipWindow{this};
    std::unique_ptr<juce::FileChooser> fileChooser;

    juce::Image panelImage;
    float panelImageScale = 0.0f;
    int panelImageWidth = 0;
    float uiScale = 1.0f;
    float hostScale = 1.0f;
    bool restoringSize = false;
    // The width the screen last held the editor to, below the user's choice; 0 when none.
    int screenHeldWidth = 0;
    int lastSync = -1;
    int lastMode = -1;
    float lastBpm = 0.0f;
    std::array<double, 3> headMs{-1.0, -1.0, -1.0};
    juce::String warnText;
    double warnUntil = 0.0;
    MeterBallistics inBallistics, outBallistics;
    double clipUntil = 0.0;
    double lastTick = 0.0;
    int lastClipCount = 0;

private:
    // The size the user chose last, kept in the state.
    int chosenWidth() const;
    // The widest editor that fits the screen it is on at the host's scale.
    int widestOnScreen() const;
    // Holds the editor to the screen, and gives back the user's choice once it fits again;
    // false when it had to resize.
    bool keepOnScreen();
    void setUpKnobs();
    void setUpFaders();
    void setUpButtons();
    void setUpMeters();
    void attachSlider(size_t slot, juce::Slider& slider, Param p);
    void showSync(bool sync);
    void openMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                  std::function<void(int)> done);
    void wireControls();
    void wireValueControls();
    void watchParameters();
    void showMode(int modeValue);
    void refreshHeadTimes();
    void refreshPresetBox();
    void refreshMeters(double now);
    void renderPanel(float displayScale);
    void paintModeField(juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RidoZezeEditor)
};
