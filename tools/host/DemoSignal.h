// The built-in demo of the test host's render command: a short stereo phrase of plucked notes and
// drum hits, made in code, so that the reverb can be heard without any file of one's own.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A few seconds of stereo audio at sampleRate, the same every time (fixed seed); the last hit
    ends well before the buffer does, and nothing follows it. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
