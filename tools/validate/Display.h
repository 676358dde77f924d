#pragma once

#include <optional>

// Whether a settings daemon owns the X server's XSETTINGS selection; nothing when the server
// cannot be reached. Apart from the checks because Xlib's macros clash with JUCE's names.
std::optional<bool> settingsDaemonRuns();

// Hosts install an X error handler of their own; without one, Xlib ends the process on the
// first error, which JUCE's windows cause on a server without a window manager.
void tolerateXErrors();

// The window that holds the X input focus; nothing when the server cannot be reached.
std::optional<unsigned long> inputFocus();

// Whether two windows belong to the same X client.
bool sameClient(unsigned long a, unsigned long b);

// Whether the window shown at a point of the screen is another X client's than this window's
// (a plug-in's, embedded in it).
bool anotherClientShowsAt(unsigned long window, int x, int y);

// Gives every window inside this one that holds another X client's window at least that
// window's size, as a host laying out its embedding does.
void fitEmbeddingWindows(unsigned long window);
