#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a VST2 host sees of a loaded plug-in, written as "key: value" lines.

    Everything is asked through the VST2 interface (JUCE's hosted instance and the raw dispatcher),
    never from the plug-in's own classes, so the report shows what real hosts get. Asking for the
    accepted channel layouts goes through the speaker-arrangement opcode and leaves the plug-in in
    its widest layout, 2 in / 2 out, when it accepts that.
*/
juce::String describePlugin (juce::AudioPluginInstance& instance);
