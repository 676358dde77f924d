#include "tools/validate/Display.h"

#include <X11/Xlib.h>

// JUCE's display connection comes with the X headers; its own names step around their macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
void collectBelow(Display* display, Window window, std::vector<Window>& below)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        below.push_back(children[i]);
        collectBelow(display, children[i], below);
    }
    if (children != nullptr)
        XFree(children);
}
} // namespace

std::optional<bool> settingsDaemonRuns()
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    const auto owner = XGetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False));
    XCloseDisplay(display);
    return owner != 0;
}

void silenceWindowsBelow(juce::Component& top)
{
    auto* peer = top.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return;
    XLockDisplay(display);
    std::vector<Window> below;
    collectBelow(display, (Window)(juce::pointer_sized_uint)peer->getNativeHandle(), below);
    for (const auto w : below)
        XSelectInput(display, w, NoEventMask);
    // Once the server has answered, everything it sent about them is in the queue.
    XSync(display, False);
    XEvent event;
    for (const auto w : below)
        for (const int type : {ConfigureNotify, CreateNotify, ReparentNotify})
            while (XCheckTypedWindowEvent(display, w, type, &event))
            {
            }
    XUnlockDisplay(display);
}

void tolerateXErrors()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
