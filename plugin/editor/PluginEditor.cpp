/*
 * Builds, sizes and draws the panel on a 1200 by 400 canvas scaled to the window, and ties its
 * controls to the parameters. Tables give the knobs, faders and buttons their place, text and
 * parameter; the constructor sets up the children from them, wires them, sets the size and then
 * starts the watches and the timer. A change of size goes through resized, where keepOnScreen may
 * set a narrower width before anything is laid out. The fixed picture is cached in panelImage, and
 * the mode field is drawn over it on each paint.
 */
#include "plugin/editor/PluginEditor.h"

#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ValueText.h"

#include "plugin/processor/ControlWrites.h"
#include "resources/KnobArtwork.h"
#include "ui/Images.h"
#include "ui/ModeRules.h"
#include "ui/Palette.h"
#include "ui/ScreenFit.h"
#include "ui/Text.h"

namespace
{
// A rectangle on the 1200 × 400 canvas.
struct Box
{
    float x, y, w, h;
};

// Place and size are rounded each on their own: at scale 0.5, x 67.2 and width 132 become 34 and
// 66.
juce::Rectangle<int> scaled(const Box& b, float s)
{
    return {juce::roundToInt(b.x * s), juce::roundToInt(b.y * s), juce::roundToInt(b.w * s),
            juce::roundToInt(b.h * s)};
}

// Printed text gets the same rounding as the components, so the two keep their places beside each
// other.
juce::Rectangle<float> textBox(const Box& b, float s)
{
    return scaled(b, s).toFloat();
}

// The origin is a point on the knob's travel, from 0 at the left to 1 at the right: 0.5 for the
// tone knobs, whose middle is flat, and 1 for the high cut, which is off at the right.
struct KnobStyle
{
    float gapAbove, gapBelow, labelSize, valueSize, valueOffset, origin;
};
constexpr KnobStyle kBigKnob{-1.0f, -7.0f, 12.0f, 14.0f, 0.0f, 0.0f};
constexpr KnobStyle kToneKnob{-3.0f, -6.0f, 11.0f, 14.0f, 0.0f, 0.5f};
constexpr KnobStyle kLowCutKnob{-4.0f, -11.0f, 11.0f, 11.0f, 0.5f, 0.0f};
constexpr KnobStyle kHighCutKnob{-4.0f, -11.0f, 11.0f, 11.0f, 0.5f, 1.0f};
constexpr KnobStyle kLevelKnob{-5.0f, -12.0f, 10.5f, 11.0f, 3.0f, 0.5f};
constexpr KnobStyle kDuckKnob{-5.0f, -12.0f, 10.5f, 11.0f, 3.0f, 0.0f};

// The style is held by reference, so it must be a constant that lives as long as the table, like
// those above.
struct KnobRow
{
    const char* caption;
    Param parameter;
    Box box;
    const KnobStyle& style;
    const char* tooltip;
};
// RATE is attached to `rate` or `note`, as sync is off or on.
const std::array<KnobRow, RidoZezeEditor::kNumKnobs> kKnobs{{
    {"RATE",
     Param::rate,
     {67.2f, 134.0f, 132.0f, 132.0f},
     kBigKnob,
     "Rate: the tape speed, so the time of every head (each head button shows its time). With SYNC: NOTE, "
     "the note values of heads 1 / 2 / 3."},
    {"FEEDBACK",
     Param::feedback,
     {250.2f, 134.0f, 132.0f, 132.0f},
     kBigKnob,
     "Feedback: how much of the echo goes back onto the tape. High settings run away into oscillation, as on "
     "the machine."},
    {"ECHO", Param::echo, {431.4f, 134.0f, 132.0f, 132.0f}, kBigKnob, "Echo level."},
    {"REVERB",
     Param::reverb,
     {602.4f, 134.0f, 132.0f, 132.0f},
     kBigKnob,
     "Reverb level (in the modes with the reverb)."},
    {"BASS",
     Param::bass,
     {781.0f, 141.0f, 112.0f, 106.0f},
     kToneKnob,
     "Bass of the echo (the machine's tone control; middle = flat)."},
    {"TREBLE",
     Param::treble,
     {911.2f, 141.0f, 112.0f, 106.0f},
     kToneKnob,
     "Treble of the echo (the machine's tone control; middle = flat)."},
    {"WOW / FLUTTER",
     Param::wowdepth,
     {1045.0f, 141.0f, 112.0f, 106.0f},
     kToneKnob,
     "Wow and flutter of the tape: 0 = steady, 100 % = as the machine, 200 % = a worn transport."},
    {"LOW CUT",
     Param::lowcut,
     {841.6f, 228.0f, 112.0f, 87.0f},
     kLowCutKnob,
     "Low cut inside the loop: every repeat gets thinner than the one before (Off at the left)."},
    {"HIGH CUT",
     Param::highcut,
     {982.0f, 228.0f, 112.0f, 87.0f},
     kHighCutKnob,
     "High cut inside the loop: every repeat gets darker than the one before (Off at the right)."},
    {"INPUT",
     Param::input,
     {469.8f, 315.0f, 90.0f, 78.0f},
     kLevelKnob,
     "Input level into the machine: higher drives the tape harder."},
    {"OUTPUT", Param::output, {592.2f, 315.0f, 90.0f, 78.0f}, kLevelKnob, "Output level."},
    {"MIX",
     Param::mix,
     {711.0f, 315.0f, 90.0f, 78.0f},
     kLevelKnob,
     "Mix: 50 % = the dry signal and the echo both full (as the machine), 100 % = the echo only, 0 = dry "
     "only."},
    {"DUCK",
     Param::duck,
     {835.8f, 315.0f, 90.0f, 78.0f},
     kDuckKnob,
     "Duck: the echo dips while you play and comes back in the gaps (0 = off)."},
    {"RELEASE",
     Param::duckrel,
     {951.0f, 315.0f, 90.0f, 78.0f},
     kDuckKnob,
     "Duck release: how fast the echo comes back after ducking."},
}};

struct FaderRow
{
    const char* caption;
    Param parameter;
    Box box;
    const char* tooltip;
};
// The order matters: showMode dims faders[0] with the echo and faders[1] with the reverb, and
// kPanX lists its centres the same way. The echo's is 480, the middle of its box (420 + 60).
const std::array<FaderRow, 2> kFaders{{
    {"ECHO PAN",
     Param::echopan,
     {420.0f, 282.0f, 120.0f, 28.0f},
     "Echo pan: where the echo sits, left to right (middle = as the machine)."},
    {"REVERB PAN",
     Param::revpan,
     {607.2f, 282.0f, 120.0f, 28.0f},
     "Reverb pan: where the reverb sits, left to right (middle = as the machine)."},
}};
// The pan faders' centres, where their printed captions and L / R marks sit.
constexpr std::array<float, 2> kPanX{800.0f * 0.6f, 1112.0f * 0.6f};

// setUpButtons turns this into two flags: a lamp sets led, an action sets plain, and a toggle sets
// neither.
enum class Kind
{
    lamp,   // lit by the mode, with a lamp at its left end
    toggle, // lit while its toggle state is on
    action  // never lit
};

// The colour is a reference because the table could be initialised before the palette's colours
// have their values; they are read when a panel is built.
struct ButtonRow
{
    const char* text;
    const juce::Colour& colour;
    Kind kind;
    float fontSize;
    Box box;
    const char* title; // for the buttons whose caption is a symbol or a value
    const char* tooltip;
};
// In the order of RidoZezeEditor::Buttons.
const std::array<ButtonRow, RidoZezeEditor::numButtons> kButtons{{
    {"HEAD 1",
     teui::kLit,
     Kind::lamp,
     12.0f,
     {52.2f, 49.1754f, 174.0f, 26.3868f},
     nullptr,
     "Head 1, the shortest echo. Lit = it plays in this mode; the time under it is its delay now. A click "
     "adds or drops it (only as the machine's modes allow)."},
    {"HEAD 2",
     teui::kLit,
     Kind::lamp,
     12.0f,
     {247.2f, 49.1754f, 144.6f, 26.3868f},
     nullptr,
     "Head 2, the middle echo. Lit = it plays in this mode; the time under it is its delay now. A click adds "
     "or drops it (only as the machine's modes allow)."},
    {"HEAD 3",
     teui::kLit,
     Kind::lamp,
     12.0f,
     {414.0f, 49.1754f, 174.0f, 26.3868f},
     nullptr,
     "Head 3, the longest echo. Lit = it plays in this mode; the time under it is its delay now. A click "
     "adds or drops it (only as the machine's modes allow)."},
    {"REVERB",
     teui::kLit,
     Kind::lamp,
     12.0f,
     {612.0f, 49.1754f, 175.8f, 26.3868f},
     nullptr,
     "Reverb (the spring). Lit = it plays in this mode. A click adds or drops it (only as the machine's "
     "modes allow)."},
    {"SYNC",
     teui::kLit,
     Kind::toggle,
     12.5f,
     {811.8f, 49.1754f, 175.2f, 26.3868f},
     nullptr,
     "Sync: the heads in time with the song (RATE becomes NOTE: the note values of heads 1 / 2 / 3, in "
     "quarter notes)."},
    {"MOVE SPLICE",
     teui::kText,
     Kind::action,
     12.5f,
     {1008.6f, 49.1754f, 150.6f, 26.3868f},
     nullptr,
     "Move splice: puts the tape's splice just before the heads (the loop's join passes at another moment)."},
    {"NEW TAPE", teui::kLit, Kind::toggle, 12.5f, {52.2f, 85.7571f, 139.2f, 26.3868f}, nullptr, "Tape: new."},
    {"WORN TAPE",
     teui::kLit,
     Kind::toggle,
     12.5f,
     {211.8f, 85.7571f, 130.2f, 26.3868f},
     nullptr,
     "Tape: worn (the default)."},
    {"OLD TAPE",
     teui::kLit,
     Kind::toggle,
     12.5f,
     {364.2f, 85.7571f, 129.0f, 26.3868f},
     nullptr,
     "Tape: old."},
    {"ECHO IN",
     teui::kLit,
     Kind::toggle,
     12.5f,
     {515.4f, 85.7571f, 142.2f, 26.3868f},
     nullptr,
     "Echo in: off = nothing new goes onto the tape; the repeats already on it play on."},
    {"WET ONLY",
     teui::kLit,
     Kind::toggle,
     12.5f,
     {679.2f, 85.7571f, 130.8f, 26.3868f},
     nullptr,
     "Wet only: the echo and the reverb alone, for a send / aux."},
    {"POWER",
     teui::kPowerOn,
     Kind::toggle,
     13.0f,
     {1096.8f, 328.6357f, 58.8f, 29.3853f},
     nullptr,
     "Power: off = the input passes untouched."},
    {"A", teui::kLit, Kind::toggle, 11.5f, {918.6f, 11.3943f, 42.0f, 27.5862f}, nullptr, "Settings A"},
    {"B", teui::kLit, Kind::toggle, 11.5f, {978.0f, 11.3943f, 43.8f, 27.5862f}, nullptr, "Settings B"},
    {"COPY",
     teui::kText,
     Kind::action,
     11.5f,
     {1047.6f, 11.3943f, 46.8f, 27.5862f},
     nullptr,
     "Copy these settings into the other slot (A to B or B to A)."},
    {"\xe2\x86\xb6",
     teui::kText,
     Kind::action,
     20.0f,
     {1112.4f, 11.3943f, 22.8f, 27.5862f},
     "UNDO",
     "Undo the last change"},
    {"\xe2\x86\xb7", teui::kText, Kind::action, 20.0f, {1135.8f, 11.3943f, 22.8f, 27.5862f}, "REDO", "Redo"},
    {"100 %",
     teui::kText,
     Kind::action,
     11.0f,
     {840.0f, 11.3943f, 61.8f, 27.5862f},
     "WINDOW SIZE",
     "Window size"},
}};
// The switches that toggle themselves and follow their parameter both ways.
constexpr std::array<std::pair<int, Param>, 3> kSwitches{{
    {RidoZezeEditor::syncButton, Param::sync},
    {RidoZezeEditor::echoInButton, Param::echoin},
    {RidoZezeEditor::wetOnlyButton, Param::wetonly},
}};

constexpr Box kPresetBox{379.2f, 9.5952f, 441.6f, 31.1844f};
constexpr Box kModeField{841.2f, 85.7571f, 317.4f, 26.3868f};
constexpr Box kInputMeter{51.6f, 325.0375f, 354.0f, 20.9895f};
constexpr Box kOutputMeter{51.6f, 356.2219f, 360.0f, 21.5892f};
constexpr Box kLockBox{795.8f, 320.4333f, 26.0f, 26.0f};

// An entry's place plus one is its menu item: 50 is item 1 and 200 is item 6, which leaves 7 for
// the switch below. A size added here moves that item along.
constexpr std::array<int, 6> kSizes{50, 75, 100, 125, 150, 200};
// The size menu's item for the anti-aliasing switch, after the sizes' items.
constexpr int antialiasItem = (int)kSizes.size() + 1;

// A focused control would take the host's shortcuts (space on a button presses it): nothing here
// takes keyboard focus, by click or otherwise.
void leaveKeysToTheHost(juce::Component& c)
{
    // Works down through the children present at the call, so the constructor calls it after all
    // of them have been added.
    c.setWantsKeyboardFocus(false);
    c.setMouseClickGrabsKeyboardFocus(false);
    for (auto* child : c.getChildren())
        leaveKeysToTheHost(*child);
}

juce::String percentText(int percent)
{
    return juce::String(percent) + " %";
}
} // namespace

RidoZezeEditor::RidoZezeEditor(RidoZezeProcessor& p) : juce::AudioProcessorEditor(p), view(p)
{
    // Tells JUCE that nothing behind the panel needs drawing; paint keeps to this by stretching
    // panelImage over the whole bounds.
    setOpaque(true);
    setUpKnobs();
    setUpFaders();
    setUpButtons();
    addAndMakeVisible(mixLock);
    setUpMeters();
    addAndMakeVisible(presetBox);
    modeField.setTitle("Mode");
    addAndMakeVisible(modeField);
    // Added without being shown; openValueField brings it up when a value is to be typed.
    addChildComponent(valueField);
    wireControls();

    // While this is set, keepOnScreen stores no width. Setting the limits and the aspect ratio can
    // already resize the panel, and that size would replace the stored one before chosenWidth has
    // read it.
    restoringSize = true;
    setResizable(true, true);
    setResizeLimits(kMinWidth, kMinWidth / 3, kMaxWidth, kMaxWidth / 3);
    getConstrainer()->setFixedAspectRatio(3.0);
    const int width = chosenWidth();
    setSize(width, width / 3);
    restoringSize = false;
    leaveKeysToTheHost(*this);

    // The watches give the parameters' first look and the direct tick fills in what is polled, so
    // the panel is complete before the timer first fires. The children must be set up and wired by
    // now.
    watchParameters();
    timerCallback();
    startTimer(33);
}

RidoZezeEditor::~RidoZezeEditor()
{
    // No tick may come once the members it reads begin to go.
    stopTimer();
}

void RidoZezeEditor::setUpKnobs()
{
    const auto knobArt = teui::artwork("knob_big_png");
    const auto shadowArt = teui::artwork("knob_shadow_png");
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& k = knobs[i];
        const auto& row = kKnobs[i];
        k.label = row.caption;
        k.setTitle(k.label);
        k.accent = teui::kAmber;
        k.knobImage = knobArt;
        k.imageAngle = KnobArtwork::kImageAngle;
        k.imageBody = KnobArtwork::kImageBody;
        k.imagePivot = {KnobArtwork::kImagePivotX, KnobArtwork::kImagePivotY};
        k.shadowImage = shadowArt;
        k.shadowBody = KnobArtwork::kShadowBody;
        k.shadowCentre = {KnobArtwork::kShadowCentreX, KnobArtwork::kShadowCentreY};
        k.gapAbove = row.style.gapAbove;
        k.gapBelow = row.style.gapBelow;
        k.labelSize = row.style.labelSize;
        k.valueSize = row.style.valueSize;
        k.valueOffset = row.style.valueOffset;
        k.origin = row.style.origin;
        k.setTooltip(row.tooltip);
        // The reference stays good because the knobs are an array member and never move.
        k.onCacheBuilt = [this, &k] { outside.rendered(k); };
        addAndMakeVisible(k);
    }
    // Knob 0 is left out: showSync attaches it to rate or note when the sync watch sends its first
    // value. For that, lastSync must start as neither 0 nor 1.
    for (size_t i = 1; i < knobs.size(); ++i)
        attachSlider(i, knobs[i], kKnobs[i].parameter);
    static_assert(kKnobs.size() == kNumKnobs);
}

void RidoZezeEditor::setUpFaders()
{
    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& f = faders[i];
        f.accent = teui::kAmber;
        f.setTitle(kFaders[i].caption);
        f.setTooltip(kFaders[i].tooltip);
        f.setPopupDisplayEnabled(true, true, this, 2000);
        addAndMakeVisible(f);
    }
    // The faders' slots come after the knobs', which is how slider() counts them.
    for (size_t i = 0; i < faders.size(); ++i)
        attachSlider(kNumKnobs + i, faders[i], kFaders[i].parameter);
}

void RidoZezeEditor::setUpButtons()
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = buttons[i];
        const auto& row = kButtons[i];
        // juce::String takes a bare char pointer as ASCII, and the undo and redo arrows are UTF-8.
        b.text = juce::CharPointer_UTF8(row.text);
        b.colour = row.colour;
        b.led = row.kind == Kind::lamp;
        b.plain = row.kind == Kind::action;
        b.fontSize = row.fontSize;
        if (row.title != nullptr)
            b.setTitle(row.title);
        b.setTooltip(row.tooltip);
        addAndMakeVisible(b);
    }
    buttons[sizeButton].onClick = [this] { showSizeMenu(); };

    for (size_t i = 0; i < kSwitches.size(); ++i)
    {
        auto& b = buttons[(size_t)kSwitches[i].first];
        b.setClickingTogglesState(true);
        buttonAttachments[i] = std::make_unique<juce::ButtonParameterAttachment>(
            view.parameter(kSwitches[i].second), b, nullptr);
    }

    // For buttons that show a rule about a parameter instead of its plain value: lit turns the
    // value into on or off, and click does the write. This lets several buttons share one
    // parameter, as the three heads and the reverb share the mode.
    const auto rule = [this](Param p, int button, std::function<bool(float)> lit, std::function<void()> click)
    {
        ruleAttachments.push_back(std::make_unique<RuleButtonAttachment>(
            view.parameter(p), buttons[static_cast<size_t>(button)], std::move(lit), std::move(click)));
    };
    // The handlers outlive this function, so they take modeOf and the loop counters by value.
    const auto modeOf = [](float v) { return teui::modeFromValue(static_cast<float>(juce::roundToInt(v))); };
    for (int k = 0; k < 3; ++k)
        rule(
            Param::mode, head1Button + k, [k, modeOf](float v) { return teui::modeHasHead(modeOf(v), k); },
            [this, k] { clickHead(k); });
    rule(
        Param::mode, reverbButton, [modeOf](float v) { return teui::modeHasReverb(modeOf(v)); },
        [this] { clickHead(3); });
    // The three tape buttons are one choice: age 0, 1 and 2 for new, worn and old. A click writes
    // the age, and the other two go dark because the value is no longer theirs. The buttons must
    // follow one another in the enum in this order.
    for (int a = 0; a < 3; ++a)
        rule(
            Param::age, newTapeButton + a, [a](float v) { return juce::roundToInt(v) == a; },
            [this, a] { setChoice(view.parameter(Param::age), a); });
    // The button shows the reverse of its parameter: it is lit while bypass is off.
    rule(
        Param::bypass, powerButton, [](float v) { return v < 0.5f; },
        [this] { toggleSwitch(view.parameter(Param::bypass)); });
    // Each change moves the splice: the button is a command and never lit.
    rule(
        Param::splice, spliceButton, [](float) { return false; },
        [this] { toggleSwitch(view.parameter(Param::splice)); });
}

void RidoZezeEditor::setUpMeters()
{
    for (auto* m : {&inputMeter, &outputMeter})
    {
        m->labelWidth = 74.0f;
        m->clipGap = 18.4f;
        addAndMakeVisible(*m);
    }
    inputMeter.label = "INPUT";
    // The two boxes start at the same x, and the output's is 6 units wider (360 against 354). Its
    // right part is wider by the same 6 (75 against 69), so what is left of it is 285 units in
    // both meters.
    inputMeter.rightWidth = 69.0f;
    outputMeter.label = "OUTPUT";
    outputMeter.rightWidth = 75.0f;
    // The input meter gets no clip lamp, and refreshMeters passes false for it.
    outputMeter.showClip = true;
}

// Ties the slider in this slot to a parameter, and can be called again to move it to another.
// sliderParams is kept in step, so that the control's menu and the typed value reach the parameter
// now attached.
void RidoZezeEditor::attachSlider(size_t slot, juce::Slider& s, Param p)
{
    // The old attachment must go before the new one is made. The new one sets the slider's range
    // and value at once, and an old one still listening would write those into its own parameter.
    sliderAttachments[slot].reset();
    // Made before the text function below is set, because the attachment's constructor puts its
    // own text functions on the slider.
    sliderAttachments[slot] =
        std::make_unique<juce::SliderParameterAttachment>(view.parameter(p), s, nullptr);
    sliderParams[slot] = p;
    // A screen reader's typed value reads as the panel's field does; text it cannot take changes nothing.
    s.valueFromTextFunction = [&s, p](const juce::String& text)
    {
        float value = 0.0f;
        return valueFromText(row(p), text, value) ? s.getValue() : (double)value;
    };
}

// Switches the first knob between the free rate and the stepped note values, with its name, colour
// and attachment.
void RidoZezeEditor::showSync(bool sync)
{
    auto& rate = knobs[0];
    // Dropped before the knob is changed, so that nothing done to it in between reaches the old
    // parameter.
    sliderAttachments[0].reset();
    rate.label = sync ? "NOTE" : "RATE";
    rate.setTitle(rate.label);
    // One step for each note choice; 0 leaves the rate without steps.
    rate.steps = sync ? row(Param::note).numChoices : 0;
    rate.accent = sync ? teui::kTeal : teui::kAmber;
    attachSlider(0, rate, sync ? Param::note : Param::rate);
    rate.repaint();
    lastSync = sync ? 1 : 0;
    // The mode field prints the tempo in sync only, so it changes with the switch too.
    repaint(modeFieldBounds());
}

// Finds a knob by its table row. The note has no row of its own and shares knob 0 with the rate. A
// parameter without a knob, such as a pan, stops a debug build at the assertion and otherwise gets
// knob 0.
teui::Knob& RidoZezeEditor::knob(Param p)
{
    for (size_t i = 0; i < kKnobs.size(); ++i)
        if (kKnobs[i].parameter == p || (i == 0 && p == Param::note))
            return knobs[i];
    jassertfalse;
    return knobs[0];
}

juce::Rectangle<float> RidoZezeEditor::logoBounds() const
{
    const auto logo = teui::artwork("logo_yellow_png");
    if (!logo.isValid())
        return {};
    // The width is fixed and the height follows the image's proportions, centred on y 286.057: an
    // image twice as wide as high comes out 51.6 high, with its top at 260.257.
    const float logoW = 103.2f, logoH = logoW * (float)logo.getHeight() / (float)logo.getWidth();
    return juce::Rectangle<float>(66.0f, 286.057f - logoH / 2.0f, logoW, logoH) * uiScale;
}

juce::Rectangle<int> RidoZezeEditor::modeFieldBounds() const
{
    return scaled(kModeField, uiScale).getIntersection(getLocalBounds());
}

int RidoZezeEditor::chosenWidth() const
{
    const int stored = view.session().editorWidth();
    // A stored width outside the limits counts as no choice and gives the base width.
    return stored >= kMinWidth && stored <= kMaxWidth ? stored : kBaseWidth;
}

// The greatest width, in the panel's own units, that fits the display with the window's frame
// around it.
int RidoZezeEditor::widestOnScreen() const
{
    // Off screen (drawn into an image) the panel takes any size it is given.
    if (getPeer() == nullptr)
        return kMaxWidth;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr)
        return kMaxWidth;
    // The window around the panel (the app's title bar, the window manager's frame) must fit too.
    const auto room = teui::roomAround(*this);
    const auto width = (float)(display->userArea.getWidth() - room.getLeftAndRight());
    const auto height = (float)(display->userArea.getHeight() - room.getTopAndBottom());
    // The panel is three times as wide as high, so the height allows a width of three times
    // itself: room for 1800 by 500 gives 1500, and a host scale of 2 makes that 750. The lower
    // bound keeps the result above zero when the frame leaves no room.
    return juce::jmax(kBaseWidth / 8, (int)std::floor(juce::jmin(width, height * 3.0f) / hostScale));
}

// Returns true when the present width stands and the caller may lay out. On false it has already
// called setSize, which ran resized again at the fitting width, so the caller must stop there.
bool RidoZezeEditor::keepOnScreen()
{
    // Coming back at the width the screen imposed is the framework restoring it, not a choice.
    const bool heldBack = screenHeldWidth != 0 && getWidth() == screenHeldWidth;
    // When the screen holds the panel back, the stored choice is asked for again, so a larger
    // display brings the full width back.
    const int wanted = heldBack ? chosenWidth() : getWidth();
    if (!heldBack && !restoringSize)
    {
        view.session().setEditorWidth(wanted);
        screenHeldWidth = 0;
    }
    // With 1800 chosen and room for 1500, this stores 1800, notes 1500 as the held width and sets
    // it. The resized call inside finds itself held back, wants 1800, gets 1500 again and returns
    // true.
    const int width = juce::jmin(wanted, widestOnScreen());
    if (width < wanted)
        screenHeldWidth = width;
    if (width == getWidth())
        return true;
    // The resize below comes from the screen, so the call it causes must not store the narrower
    // width as the user's choice.
    const juce::ScopedValueSetter<bool> notChosen(restoringSize, true);
    setSize(width, width / 3);
    return false;
}

void RidoZezeEditor::parentHierarchyChanged()
{
    const juce::ScopedValueSetter<bool> notChosen(restoringSize, true);
    // Before there is a window, neither the display nor the frame around the panel is known, so
    // the width is checked once the panel has one.
    if (getPeer() != nullptr)
        keepOnScreen();
}

void RidoZezeEditor::parentSizeChanged()
{
    // The app's window changed around the panel: its decoration may need other room now.
    parentHierarchyChanged();
}

void RidoZezeEditor::setScaleFactor(float newScale)
{
    // widestOnScreen divides by this, so zero or less is taken as 1, and it is set before
    // keepOnScreen asks for the room.
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    juce::AudioProcessorEditor::setScaleFactor(hostScale);
    const juce::ScopedValueSetter<bool> notChosen(restoringSize, true);
    keepOnScreen();
}

void RidoZezeEditor::resized()
{
    // On false, a nested call has already laid everything out at the width that fits.
    if (!keepOnScreen())
        return;
    // Must come before the layout: every box below, and the mode field's bounds, are scaled by it.
    uiScale = (float)getWidth() / (float)kBaseWidth;

    for (auto& k : knobs)
        k.scale = uiScale;
    for (auto& f : faders)
        f.scale = uiScale;
    for (auto& b : buttons)
        b.scale = uiScale;
    mixLock.scale = uiScale;
    inputMeter.scale = uiScale;
    outputMeter.scale = uiScale;
    presetBox.scale = uiScale;

    auto& size = buttons[sizeButton];
    size.text = percentText(juce::roundToInt(uiScale * 100.0f));
    size.repaint();

    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setBounds(scaled(kKnobs[i].box, uiScale));
    for (size_t i = 0; i < faders.size(); ++i)
        faders[i].setBounds(scaled(kFaders[i].box, uiScale));
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].setBounds(scaled(kButtons[i].box, uiScale));
    inputMeter.setBounds(scaled(kInputMeter, uiScale));
    outputMeter.setBounds(scaled(kOutputMeter, uiScale));
    mixLock.setBounds(scaled(kLockBox, uiScale));
    presetBox.setBounds(scaled(kPresetBox, uiScale));
    modeField.setBounds(modeFieldBounds());
    // Its place and text size belong to the old scale, so an open field is closed and what was
    // typed in it is dropped.
    valueField.close();

    // Emptying the image makes the next paint render the panel again.
    panelImage = {};
    repaint();
}

juce::PopupMenu RidoZezeEditor::sizeMenu() const
{
    // A dragged width seldom falls on a whole percentage, so one point either way still ticks the
    // size: 1190 wide gives 99 and ticks 100 %.
    const int current = juce::roundToInt((float)getWidth() * 100.0f / (float)kBaseWidth);
    juce::PopupMenu menu;
    for (size_t i = 0; i < kSizes.size(); ++i)
        menu.addItem((int)i + 1, percentText(kSizes[i]), true, std::abs(current - kSizes[i]) <= 1);
    menu.addSeparator();
    menu.addItem(antialiasItem, row(Param::antialias).name, true, view.value(Param::antialias) >= 0.5f);
    return menu;
}

void RidoZezeEditor::sizeMenuChosen(int result)
{
    // A dismissed menu answers 0, which matches neither branch.
    if (result == antialiasItem)
        toggleSwitch(view.parameter(Param::antialias));
    else if (result > 0 && result <= (int)kSizes.size())
        chooseSize(kSizes[(size_t)result - 1]);
}

void RidoZezeEditor::showSizeMenu()
{
    openMenu(sizeMenu(),
             juce::PopupMenu::Options()
                 .withTargetComponent(&buttons[sizeButton])
                 .withStandardItemHeight(juce::roundToInt(22.0f * uiScale)),
             [safe = juce::Component::SafePointer<RidoZezeEditor>(this)](int result)
             {
                 if (safe != nullptr)
                     safe->sizeMenuChosen(result);
             });
}

void RidoZezeEditor::chooseSize(int percent)
{
    // On the 1200 by 400 canvas one percent is 12 by 4, so 75 % gives 900 by 300. The resize runs
    // through resized like a dragged one, so it is stored and held to the screen in the same way.
    setSize(12 * percent, 4 * percent);
}

void RidoZezeEditor::paint(juce::Graphics& g)
{
    const float ds = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The picture is rendered again only after resized has emptied it, or when the display's pixel
    // scale or the width is a new one. Otherwise a repaint of the mode field costs one image copy
    // and a few texts.
    if (!panelImage.isValid() || ds != panelImageScale || getWidth() != panelImageWidth)
        renderPanel(ds);
    g.drawImage(panelImage, getLocalBounds().toFloat());
    // Drawn outside the cached picture, because the mode, the tempo and the warnings change while
    // the panel's size does not.
    paintModeField(g);
}

void RidoZezeEditor::renderPanel(float ds)
{
    outside.rendered(*this);
    const float s = uiScale, w = (float)getWidth(), h = (float)getHeight();
    // At least one pixel each way, since an image without any size is not valid and paint would
    // render it again each time.
    const int pixelsW = juce::jmax(1, juce::roundToInt(ds * w));
    const int pixelsH = juce::jmax(1, juce::roundToInt(ds * h));
    panelImage = juce::Image(juce::Image::ARGB, pixelsW, pixelsH, true);
    panelImageScale = ds;
    panelImageWidth = getWidth();

    juce::Graphics g(panelImage);
    // From here on, drawing is in the panel's units: s takes the canvas to the panel and ds the
    // panel to pixels. At 900 wide on a display with scale 2, s is 0.75, ds is 2 and the image is
    // 1800 by 600.
    g.addTransform(juce::AffineTransform::scale(ds));
    g.fillAll(teui::kBack);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    // Each image is resized to the whole pixels it covers first, so that it is drawn 1:1 and sharp.
    const auto drawArt = [&g, ds](const juce::Image& art, juce::Rectangle<float> area)
    {
        if (!art.isValid())
            return;
        const auto pixels = (area * ds).toNearestInt();
        // Dividing by ds undoes the transform set above, so the art lands on exactly the pixels it
        // was resized to.
        g.drawImage(teui::rescaledSmooth(art, pixels.getWidth(), pixels.getHeight()), pixels.toFloat() / ds);
    };
    drawArt(teui::artwork("panel_bg_jpg"), {0.0f, 0.0f, (float)kBaseWidth * s, (float)kBaseHeight * s});

    const auto nameLogo = teui::artwork("name_logo_png");
    if (nameLogo.isValid())
    {
        // The height is fixed here and the width follows the image, centred on x 171.6.
        const float logoH = 26.3868f,
                    logoW = logoH * (float)nameLogo.getWidth() / (float)nameLogo.getHeight();
        drawArt(nameLogo, juce::Rectangle<float>(171.6f - logoW / 2.0f, 12.5937f, logoW, logoH) * s);
    }
    drawArt(teui::artwork("logo_yellow_png"), logoBounds());

    using J = juce::Justification;
    const auto heading = teui::fontMedium(15.0f * s).withExtraKerningFactor(0.06f);
    teui::drawShadowedText(g, "ECHO", textBox({56.4f, 123.5382f, 91.2f, 16.7916f}, s), J::centredLeft,
                           heading, teui::kText, s);
    teui::drawShadowedText(g, "TONE", textBox({787.2f, 123.5382f, 94.8f, 16.7916f}, s), J::centredLeft,
                           heading, teui::kText, s);

    const auto caption = teui::fontMedium(11.5f * s).withExtraKerningFactor(0.08f);
    const auto mark = teui::fontMedium(11.0f * s);
    const auto faint = teui::kLabel.withAlpha((juce::uint8)0xCC);
    constexpr float faintShadow = 0x7A / 255.0f;
    for (size_t i = 0; i < kPanX.size(); ++i)
    {
        // The marks stand just outside the fader's 120 units: with the centre at 480, L covers 408
        // to 420 and R covers 540 to 552.
        const float cx = kPanX[i];
        teui::drawShadowedText(g, kFaders[i].caption, textBox({cx - 60.0f, 271.0f, 120.0f, 16.0f}, s),
                               J::centred, caption, teui::kLabel, s);
        teui::drawShadowedText(g, "L", textBox({cx - 72.0f, 282.0f, 12.0f, 28.0f}, s), J::centred, mark,
                               faint, s, faintShadow);
        teui::drawShadowedText(g, "R", textBox({cx + 60.0f, 282.0f, 12.0f, 28.0f}, s), J::centred, mark,
                               faint, s, faintShadow);
    }
    teui::drawShadowedText(g, "on / bypass", textBox({1086.0f, 363.4183f, 80.4f, 26.3868f}, s), J::centred,
                           teui::font(11.0f * s, false), faint, s, faintShadow);
}

void RidoZezeEditor::paintModeField(juce::Graphics& g) const
{
    using J = juce::Justification;
    const float s = uiScale;
    // Rounded as scaled does it, so the text sits in the same pixels as the field's component,
    // then drawn in by 12 units on each side. The width stops at 0 on a very small panel.
    auto field = juce::Rectangle<float>(
        (float)juce::roundToInt(kModeField.x * s) + 12.0f * s, (float)juce::roundToInt(kModeField.y * s),
        juce::jmax((float)juce::roundToInt(kModeField.w * s) - 24.0f * s, 0.0f),
        (float)juce::jmax(juce::roundToInt(kModeField.h * s), 0));
    // A warning takes the whole field, so nothing of the mode is drawn until refresh clears it.
    if (warnText.isNotEmpty())
    {
        teui::drawShadowedText(g, warnText, field, J::centred,
                               teui::fontMedium(12.5f * s).withExtraKerningFactor(0.04f), teui::kAmberHi, s);
        return;
    }

    // Cuts a piece off the left of what remains, never more than there is, so a narrow field gives
    // empty boxes and not negative ones.
    const auto take = [&field](float width)
    { return field.removeFromLeft(juce::jmin(field.getWidth(), width)); };
    teui::drawShadowedText(g, "MODE", take(42.0f * s), J::centredLeft,
                           teui::fontMedium(11.5f * s).withExtraKerningFactor(0.1f),
                           teui::kLabel.withAlpha((juce::uint8)0xCC), s, 0x7A / 255.0f);
    teui::drawShadowedText(g, juce::String(lastMode + 1), take(34.0f * s), J::centredLeft,
                           teui::fontMedium(21.0f * s), teui::kAmberHi, s);
    if (lastSync == 1)
    {
        // Cut from the right before the mode's text is drawn, so that the text cannot run into the
        // tempo.
        const auto tempo = field.removeFromRight(juce::jmin(field.getWidth(), 72.0f * s));
        teui::drawShadowedText(g, juce::String(lastBpm, 1) + " BPM", tempo, J::centredRight,
                               teui::fontMedium(11.5f * s), teui::kTealHi, s);
    }
    // Gets what the others have left: at scale 1 the field is 317 - 24 = 293 wide, the word and
    // the number take 42 and 34, the tempo 72 in sync, and 145 remain.
    teui::drawShadowedText(g, teui::modeText(lastMode), field, J::centredLeft,
                           teui::fontMedium(12.5f * s).withExtraKerningFactor(0.03f), teui::kText, s);
}
