#pragma once

/*  Included ahead of JUCE's VST2 adapter source, and only there.

    The adapter's entry point gets another name, so that the plug-in's own VSTPluginMain
    (Vst2HostGuard.cpp) can create the effect through it and put its guard around the result. The
    adapter's old-style "main" (an assembler label on main_plugin) becomes a weak symbol, which the
    guard's own "main" replaces at link time.
*/
#define VSTPluginMain nimbravoxUnguardedVstPluginMain
#pragma weak main_plugin
