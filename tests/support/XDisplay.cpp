#include "support/XDisplay.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace XDisplay
{
bool internWindowManagerAtoms()
{
    const char* displayName = std::getenv ("DISPLAY");
    if (displayName == nullptr || *displayName == 0)
        return false;

    // libX11 is loaded at run time, as JUCE itself does, so the test programs need no link to it.
    void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));

    bool ok = false;
    if (openDisplay != nullptr && internAtom != nullptr)
    {
        if (void* display = openDisplay (displayName))
        {
            ok = true;
            for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                      "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                ok = internAtom (display, name, 0) != 0 && ok;
            // Kept open on purpose: an X server that loses its last client resets and forgets its atoms.
        }
    }

    return ok; // libX11 stays loaded with the connection
}
}
