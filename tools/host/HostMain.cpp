// nimbravox-host: a command-line VST2 host on JUCE's own VST2 hosting, for tests and demos.
//
//   nimbravox-host info <plugin.so>    what a host sees: identity, I/O, layouts, parameters, capabilities
//   nimbravox-host render <plugin.so> [--in IN.wav] --out OUT.wav [--rate R] [--block N]
//                  [--set "Name=value" ...] [--tail SECONDS]
//                                      audio through the plug-in (without --in: a built-in demo phrase)
#include "PluginInfo.h"
#include "RenderCommand.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr double hostSampleRate = 44100.0;
constexpr int hostBlockSize = 512;

enum ExitCode { ok = 0, failed = 1, usage = 2 };

int printUsage()
{
    std::cerr << "usage: nimbravox-host info <plugin.so>\n"
                 "       nimbravox-host render <plugin.so> [--in IN.wav] --out OUT.wav [--rate R] [--block N]\n"
                 "                     [--set \"Name=value\" ...] [--tail SECONDS]\n";
    return usage;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, double sampleRate, int blockSize,
                                                        juce::String& error)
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

    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && juce::String (argv[1]) == "render")
    {
        juce::ScopedJuceInitialiser_GUI juceGlobals;
        juce::StringArray args;
        for (int i = 2; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));
        return runRenderCommand (args, loadPlugin);
    }

    if (argc != 3 || juce::String (argv[1]) != "info")
        return printUsage();

    juce::ScopedJuceInitialiser_GUI juceGlobals;
    juce::String error;
    auto plugin = loadPlugin (juce::String::fromUTF8 (argv[2]), hostSampleRate, hostBlockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "error: " << (error.isEmpty() ? juce::String ("the plug-in could not be loaded") : error) << "\n";
        return failed;
    }

    std::cout << describePlugin (*plugin) << std::flush;
    return ok;
}
