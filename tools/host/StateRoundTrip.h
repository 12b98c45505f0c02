#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The host-state round trip through the VST2 interface, between two instances of one plug-in.

    On the source it sets every option and lock through a state chunk (the VST2 interface has no
    other way to them), then every parameter through setParameter; it takes the source's chunk,
    checks that the chunk holds what was set, hands it to the target and checks that the target
    reports the same parameter values and returns the very same chunk bytes. Chunks go through the
    raw effGetChunk / effSetChunk opcodes, as a host stores them, not through JUCE's FXB wrapping.
*/
struct StateRoundTripResult
{
    juce::String report; // "key: value" lines
    bool passed = false;
};

/** The plug-in's state chunk as a host stores it (effGetChunk); empty when it gives none. */
juce::MemoryBlock getPluginChunk (juce::AudioPluginInstance& instance);

/** The settings text inside a state chunk's envelope (magic "VC2!", the text length, the text, a zero
    byte); empty when the chunk is not such an envelope. */
juce::String settingsTextIn (const juce::MemoryBlock& chunk);

StateRoundTripResult runStateRoundTrip (juce::AudioPluginInstance& source, juce::AudioPluginInstance& target);
