#pragma once

#include <optional>

namespace juce
{
class Component;
}

// Whether a settings daemon owns the X server's XSETTINGS selection; nothing when the server
// cannot be reached. Apart from the checks because Xlib's macros clash with JUCE's names.
std::optional<bool> settingsDaemonRuns();

// Makes this process's X connection deaf to every window below the component's own and
// drops what it heard of them but has not handled yet. JUCE's embedding answers a window's
// move or resize with a message that refers to itself; run on the message thread, in a
// message of its own, before the embedding goes, every such message has been posted before
// the next message begins, and none can follow.
void silenceWindowsBelow(juce::Component& top);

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
