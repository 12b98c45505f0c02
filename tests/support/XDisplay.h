#pragma once

/** Helpers for tests that open real windows on a bare X server (Xvfb, no window manager). */
namespace XDisplay
{
/** JUCE sets and reads window-manager properties (WM_PROTOCOLS, WM_STATE, ...) on every window it
        creates, looking their atoms up "only if they exist". On a fresh Xvfb no client has created them,
        the lookup gives None and the server's BadAtom error ends the process. Creating them first avoids
        that. The connection stays open for the process's life: a server that loses its last client resets
        and forgets its atoms (this also keeps them for a child process, such as a test host, that opens
        windows meanwhile). The tests' main() calls it before the first JUCE call; without $DISPLAY it does
        nothing. Returns true when the atoms exist. */
bool internWindowManagerAtoms();
}
