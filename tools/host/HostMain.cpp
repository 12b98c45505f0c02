// nimbravox-host: a command-line VST2 host on JUCE's own VST2 hosting, for tests and demos.
//
//   nimbravox-host info <plugin.so>    what a host sees: identity, I/O, layouts, parameters, capabilities
#include "PluginInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr double hostSampleRate = 44100.0;
constexpr int hostBlockSize = 512;

enum ExitCode { ok = 0, failed = 1, usage = 2 };

int printUsage()
{
    std::cerr << "usage: nimbravox-host info <plugin.so>\n";
    return usage;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, juce::String& error)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return nullptr;
    }

    format.findAllTypesForFile (types, file.getFullPathName());

    if (types.isEmpty())
    {
        error = "not a VST2 plug-in: " + file.getFullPathName();
        return nullptr;
    }

    return format.createInstanceFromDescription (*types.getFirst(), hostSampleRate, hostBlockSize, error);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || juce::String (argv[1]) != "info")
        return printUsage();

    juce::ScopedJuceInitialiser_GUI juceGlobals;
    juce::String error;
    auto plugin = loadPlugin (juce::String::fromUTF8 (argv[2]), error);

    if (plugin == nullptr)
    {
        std::cerr << "error: " << (error.isEmpty() ? juce::String ("the plug-in could not be loaded") : error) << "\n";
        return failed;
    }

    std::cout << describePlugin (*plugin) << std::flush;
    return ok;
}
