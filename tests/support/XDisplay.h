#pragma once

/** Helpers for tests that open real windows on a bare X server (Xvfb, no window manager). */
namespace XDisplay
{
    /** JUCE sets and reads window-manager properties (WM_PROTOCOLS, WM_STATE, ...) of every window it creates, looking their atoms up with
        "only if it exists". On a fresh Xvfb no client has created it yet, the lookup gives None, and the
        server's BadAtom error ends the process. Creating the few atoms JUCE needs before JUCE opens the
        display avoids that. The connection stays open for the process's life, because a server that loses its last client
        resets and forgets its atoms. Call it before the first JUCE call, for
        example from a namespace-scope initialiser; does nothing without $DISPLAY. Returns true when the
        atoms exist. */
    bool internWindowManagerAtoms();
}
