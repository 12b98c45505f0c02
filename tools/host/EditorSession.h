#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The test host's `editor` command: opens the plug-in's own editor through its VST2 interface in a
    real top-level window while an audio thread keeps processing blocks, and answers commands read
    line by line from stdin, one line each on stdout:

      param <i>            -> "value <v>"            the parameter as the host sees it
      set <i> <v>          -> "ok"                   the host sets a parameter
      events               -> "events <tokens...>"   since the last call: b<i> / e<i> gesture begin
                                                     and end, c<i> a change inside a gesture, o<i> outside
      input silence|stereo -> "ok"                   what the audio thread feeds in (stereo: two tones)
      levels               -> "levels <peakL> <peakR> <max |L-R|> <blocks>" of the output since the last call
      state                -> "state <the plug-in's settings XML on one line>"
      screenshot <png>     -> "ok" or "failed"       the editor's pixels as they are on the screen
      reopen <n>           -> "reopened <n> <maxBlockMs> <rssBeforeKB> <rssAfterKB>" close and open n times
      stats                -> "stats <blocks> <maxBlockMs>"
      quit                 -> "bye"

    Prints "ready <x> <y> <w> <h>" (the editor's screen rectangle) once the editor is shown.
    Options: --at <x> <y> (window position, default 100 100), --block <samples> (default 512).
    Returns the process exit code. */
int runEditorSession (juce::AudioPluginInstance& plugin, const juce::StringArray& options);
