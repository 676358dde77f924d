#include "ui/MenuLook.h"
#include "EditorFixture.h"
#include "EditorPixels.h"
#include "ui/Palette.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using Options = juce::PopupMenu::Options;

// The smallest rectangle holding every pixel that matches.
juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Rectangle<int> area,
                               const std::function<bool(juce::Colour)>& matches)
{
    juce::Rectangle<int> ink;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches(image.getPixelAt(x, y)))
            {
                const juce::Rectangle<int> dot(x, y, 1, 1);
                ink = any ? ink.getUnion(dot) : dot;
                any = true;
            }
    return ink;
}

bool text(juce::Colour c)
{
    return pixels::light(c, 0.8f);
}

bool dark(juce::Colour c)
{
    return pixels::opaque(c) && c.getBrightness() < 0.25f;
}

bool back(juce::Colour c)
{
    return c == teui::kBack;
}

juce::PopupMenu::Item item(const juce::String& name)
{
    juce::PopupMenu::Item i(name);
    i.itemID = 1;
    return i;
}

// One item drawn by the look over the menu's background, as the framework draws a row.
juce::Image drawItem(teui::MenuLook& look, const juce::PopupMenu::Item& i, int width, int row,
                     bool highlighted)
{
    juce::Image image(juce::Image::ARGB, width, row, true);
    juce::Graphics g(image);
    look.drawPopupMenuBackgroundWithOptions(g, width, row, Options());
    look.drawPopupMenuItemWithOptions(g, {0, 0, width, row}, highlighted, i, Options());
    return image;
}

struct IdealSize
{
    int width = 0, height = 0;
};
IdealSize idealSize(teui::MenuLook& look, const juce::String& name, int standardHeight,
                    bool separator = false)
{
    IdealSize size;
    look.getIdealPopupMenuItemSizeWithOptions(name, separator, standardHeight, size.width, size.height,
                                              Options());
    return size;
}
} // namespace

TEST(MenuLook, RowsFollowThePanelSizeButNeverShrinkBelowTheFullSizeRow)
{
    teui::MenuLook look;
    struct Case
    {
        int standard, row;
    };
    for (const auto c :
         {Case{0, 22}, Case{11, 22}, Case{17, 22}, Case{22, 22}, Case{24, 24}, Case{33, 33}, Case{48, 48}})
    {
        const auto size = idealSize(look, "12    REVERB ONLY", c.standard);
        EXPECT_EQ(size.height, c.row) << c.standard;
        EXPECT_LT(idealSize(look, {}, c.standard, true).height, c.row)
            << "a separator is thinner than an item";
    }
}

TEST(MenuLook, ItemTextIsReadableAndWhollyInsideItsIdealWidthAtEverySize)
{
    teui::MenuLook look;
    const juce::String name = "12    REVERB ONLY";
    int inkAtMinRow = 0;
    for (const int row : {22, 33, 44})
    {
        const auto ideal = idealSize(look, name, row);
        const auto fitted = drawItem(look, item(name), ideal.width, row, false);
        const auto wide = drawItem(look, item(name), 3 * ideal.width, row, false);
        const auto ink = inkBounds(fitted, fitted.getBounds(), text);
        ASSERT_FALSE(ink.isEmpty()) << row;
        // Neither cut nor squeezed: the text is the same as with room to spare, clear of the edges.
        EXPECT_EQ(ink, inkBounds(wide, wide.getBounds(), text)) << row;
        EXPECT_LT(ink.getRight(), ideal.width - row / 2) << row;
        EXPECT_GT(ink.getY(), 0) << row;
        EXPECT_LT(ink.getBottom(), row) << row;

        // Capitals at least 9 pixels tall in the smallest rows, and growing with the row.
        if (row == 22)
        {
            inkAtMinRow = ink.getHeight();
            EXPECT_GE(inkAtMinRow, 9);
        }
        else
            EXPECT_NEAR(ink.getHeight(), inkAtMinRow * row / 22.0, 2.0) << row;
    }
    EXPECT_NE(look.getPopupMenuFont().getTypefaceName(),
              juce::LookAndFeel_V4().getPopupMenuFont().getTypefaceName());
    EXPECT_EQ(look.getPopupMenuFont().getTypefaceName(), teui::fontMedium(12.0f).getTypefaceName());
}

TEST(MenuLook, ItemsAreDrawnInThePanelsColours)
{
    teui::MenuLook look;
    const int row = 33, width = 300;
    const juce::Rectangle<int> tickColumn(0, 0, row, row), textArea(row, 0, width - 2 * row, row),
        arrowColumn(width - row, 0, row, row);

    const auto plain = drawItem(look, item("HEAD 2"), width, row, false);
    EXPECT_TRUE(back(plain.getPixelAt(width / 2, 1)));
    EXPECT_GT(pixels::count(plain, textArea, text), 20);
    EXPECT_EQ(pixels::count(plain, tickColumn, pixels::amber), 0);
    EXPECT_EQ(pixels::count(plain, arrowColumn, text), 0);

    // The highlighted row is lit as the panel's buttons are, its text dark on the orange.
    const auto lit = drawItem(look, item("HEAD 2"), width, row, true);
    EXPECT_GT(pixels::count(lit, textArea, pixels::orange), textArea.getWidth() * row / 2);
    EXPECT_GT(pixels::count(lit, textArea, dark), 20);
    EXPECT_EQ(pixels::count(lit, textArea, text), 0);

    auto ticked = item("HEAD 2");
    ticked.isTicked = true;
    EXPECT_GT(pixels::count(drawItem(look, ticked, width, row, false), tickColumn, pixels::amber), 10);

    auto disabled = item("(no saved presets yet)");
    disabled.isEnabled = false;
    const auto off = drawItem(look, disabled, width, row, true);
    EXPECT_EQ(pixels::count(off, textArea, pixels::orange), 0) << "a disabled item does not light";
    EXPECT_EQ(pixels::count(off, textArea, text), 0);
    EXPECT_GT(pixels::count(off, textArea,
                            [](juce::Colour c) {
                                return pixels::opaque(c) && c.getBrightness() > 0.5f &&
                                       c.getBrightness() < 0.7f;
                            }),
              20);

    auto sub = item("Dub");
    sub.subMenu = std::make_unique<juce::PopupMenu>();
    EXPECT_GT(pixels::count(drawItem(look, sub, width, row, false), arrowColumn,
                            [](juce::Colour c) { return pixels::light(c, 0.7f); }),
              10);
}

TEST(MenuLook, BackgroundIsThePanelsDarkWithAFaintEdge)
{
    teui::MenuLook look;
    juce::Image image(juce::Image::ARGB, 200, 120, true);
    juce::Graphics g(image);
    look.drawPopupMenuBackgroundWithOptions(g, 200, 120, Options());
    EXPECT_EQ(pixels::count(image, {1, 1, 198, 118}, back), 198 * 118);
    EXPECT_EQ(pixels::count(image, {0, 0, 200, 1}, back), 0);
}

// The framework leaves X errors to the application, and on a bare server without a window manager
// its windows name properties that no manager has created; Xlib's default handler would end the
// test for it. The framework has loaded Xlib by the time an editor exists.
void ignoreXErrors()
{
    using Handler = int (*)(void*, void*);
    if (auto* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto* set = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

// The editor's own menus, opened by the framework on a screen (the ctest entry runs this under
// Xvfb; skipped elsewhere): drawn by the panel's look, with rows that follow the panel's size.
class MenuOnScreen : public EditorTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
        ignoreXErrors();
        // Shown by the framework, as outside tests.
        editor->outside.showMenu = [this](juce::PopupMenu m, const Options& options, std::function<void(int)>)
        {
            auto& desktop = juce::Desktop::getInstance();
            const int before = desktop.getNumComponents();
            m.showMenuAsync(options);
            window = desktop.getNumComponents() == before + 1 ? desktop.getComponent(before) : nullptr;
        };
    }
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }

    juce::Component* window = nullptr;
};

TEST_F(MenuOnScreen, EachMenuOpensInThePanelsLookWithRowsOfThePanelsSizeOnTheScreen)
{
    struct Case
    {
        const char* menu;
        int width;
        int items;
        int row;
    };
    const Case cases[] = {{"mode", 600, 12, 22},    {"mode", 1200, 12, 22},   {"mode", 2400, 12, 44},
                          {"size", 600, 7, 22},     {"size", 1800, 7, 33},    {"preset", 600, 12, 22},
                          {"preset", 1200, 12, 24}, {"preset", 2400, 12, 48}, {"control", 600, 3, 22},
                          {"control", 2400, 3, 44}};
    for (const auto& c : cases)
    {
        editor->setSize(c.width, c.width / 3);
        const juce::String menu = c.menu;
        if (menu == "mode")
            editor->showModeMenu();
        else if (menu == "size")
            editor->showSizeMenu();
        else if (menu == "control")
            editor->showControlMenu(editor->sliderSlot(Param::feedback));
        else
            editor->showPresetMenu();
        ASSERT_NE(window, nullptr) << c.menu << " " << c.width;
        EXPECT_EQ(&window->getLookAndFeel(), &editor->menuLook) << c.menu;

        const auto image = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE(back(image.getPixelAt(image.getWidth() / 2, 2))) << c.menu << " " << c.width;
        // The size menu's rows: six sizes and the anti-aliasing switch. The preset menu's: the 11 category
        // sub-menus and "User"; separators and commands
        // come on top.
        EXPECT_GE(window->getHeight(), c.items * c.row) << c.menu << " " << c.width;
        EXPECT_LT(window->getHeight(), (c.items + (menu == "preset" ? 6 : 1)) * c.row)
            << c.menu << " " << c.width;
        const auto screen =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds());
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->userArea.contains(window->getScreenBounds())) << c.menu << " " << c.width;
        juce::PopupMenu::dismissAllActiveMenus();
        window = nullptr;
    }
}

// The field a menu's "Type a value..." opens, on a real window: it has the keyboard while open, and
// gives it back as it closes.
TEST_F(MenuOnScreen, TypedValueFieldHasTheKeyboardOnlyWhileOpen)
{
    editor->addToDesktop(0);
    editor->setVisible(true);
    auto& field = editor->valueField;
    editor->openValueField(editor->sliderSlot(Param::feedback), Param::feedback);
    EXPECT_TRUE(field.hasKeyboardFocus(true));
    field.onEscapeKey();
    EXPECT_FALSE(field.hasKeyboardFocus(true));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
    editor->removeFromDesktop();
}
