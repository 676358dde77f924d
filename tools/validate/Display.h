#pragma once

#include <optional>

// Whether a settings daemon owns the X server's XSETTINGS selection; nothing when the server
// cannot be reached. Apart from the checks because Xlib's macros clash with JUCE's names.
std::optional<bool> settingsDaemonRuns();

// Hosts install an X error handler of their own; without one, Xlib ends the process on the
// first error, which JUCE's windows cause on a server without a window manager.
void tolerateXErrors();
