// The test host's render command: runs audio through a VST2 plug-in and writes the result.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Loads the plug-in at path (relative to the working folder) for the given rate and block size;
    null with a message in error when it cannot. */
using PluginLoader = std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::String& path, double sampleRate,
                                                                               int blockSize, juce::String& error)>;

/** render PLUGIN.so [--in IN.wav] --out OUT.wav [--rate R] [--block N] [--set "Name=value" ...] [--tail SECONDS]

    args are the words after "render". Without --in the built-in demo signal is rendered. The input
    is played through the plug-in (2 in / 2 out; a mono file feeds both inputs) in blocks of N, then
    SECONDS of silence for the tail; the result is written as a 24-bit stereo WAV file. --set takes a
    parameter's name and its normalised value 0..1. Prints the output's length, peak, RMS and the
    number of samples that were not finite; returns the process's exit code. */
int runRenderCommand (const juce::StringArray& args, const PluginLoader& loadPlugin);
