/*
 * Asks the X server about windows, focus and the settings daemon, and adjusts windows that clients
 * embed in one another. The queries open short-lived connections of their own, while
 * silenceWindowsBelow works on JUCE's connection because it changes what that client receives.
 * Whether two windows belong to the same client is told from their ids alone, through the bits
 * that clientBits returns.
 */
#include "tools/validate/Display.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>

// JUCE's display connection comes with the X headers; its own names step around their macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
// Goes depth first and does not add window itself. If the query fails, as for a window that has
// vanished, that branch is passed over.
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
    // By the XSETTINGS convention a running daemon owns this selection for screen 0.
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
    // Deselecting comes first, so that no new events can join those the loop below removes.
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
    // Xlib's default handler ends the process on an error. This one holds for the whole process
    // and ignores it, so a request on a vanished window merely fails.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

std::optional<unsigned long> inputFocus()
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    Window focus = 0;
    int revert = 0;
    // focus may also come back as None (0) or PointerRoot (1) instead of a window.
    XGetInputFocus(display, &focus, &revert);
    XCloseDisplay(display);
    return focus;
}

namespace
{
unsigned long clientBits()
{
    // The server gives each client its own range of ids: the bits outside the setup's mask.
    auto* connection = xcb_connect(nullptr, nullptr);
    // Without a connection the mask is 0, so all bits count and only identical ids match.
    const auto mask =
        xcb_connection_has_error(connection) == 0 ? xcb_get_setup(connection)->resource_id_mask : 0u;
    xcb_disconnect(connection);
    return ~(unsigned long)mask;
}

// Walks down through the owner's windows. At another client's child it goes no deeper and enlarges
// the window around it where that is smaller, without shrinking a side: 300x200 around 400x150
// becomes 400x200.
void fitEmbeddings(Display* display, Window window, unsigned long bits, unsigned long owner)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    XWindowAttributes outer;
    const bool known = XGetWindowAttributes(display, window, &outer) != 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes inner;
        if ((children[i] & bits) == owner)
            fitEmbeddings(display, children[i], bits, owner);
        else if (known && XGetWindowAttributes(display, children[i], &inner) != 0 &&
                 (outer.width < inner.width || outer.height < inner.height))
            XResizeWindow(display, window, (unsigned)std::max(outer.width, inner.width),
                          (unsigned)std::max(outer.height, inner.height));
    }
    XFree(children);
}
} // namespace

bool sameClient(unsigned long a, unsigned long b)
{
    // With a mask of 0x1fffff, 0x2200003 and 0x2200010 both reduce to 0x2200000 and match, while
    // 0x2400001 does not.
    const auto bits = clientBits();
    return (a & bits) == (b & bits);
}

bool anotherClientShowsAt(unsigned long window, int x, int y)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window deepest = DefaultRootWindow(display);
    // Each step asks which child of deepest holds the point, until there is none. Stopping earlier
    // could find a window manager's frame, which belongs to another client, instead of the window
    // inside it.
    for (Window child = deepest; child != 0;)
    {
        int ignoredX = 0, ignoredY = 0;
        deepest = child;
        if (XTranslateCoordinates(display, DefaultRootWindow(display), deepest, x, y, &ignoredX, &ignoredY,
                                  &child) == 0)
            break;
    }
    XCloseDisplay(display);
    return !sameClient(deepest, window);
}

void fitEmbeddingWindows(unsigned long window)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const auto bits = clientBits();
    fitEmbeddings(display, window, bits, window & bits);
    // Waits until the server has handled the resize requests.
    XSync(display, False);
    XCloseDisplay(display);
}
