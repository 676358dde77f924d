#include "tools/validate/Display.h"

#include <X11/Xlib.h>

std::optional<bool> settingsDaemonRuns()
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    const auto owner = XGetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False));
    XCloseDisplay(display);
    return owner != 0;
}

void tolerateXErrors()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
