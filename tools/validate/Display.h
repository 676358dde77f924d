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
