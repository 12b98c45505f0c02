// nimbravox-host: a command-line VST2 host on JUCE's own VST2 hosting, for tests and demos.
//
//   nimbravox-host info <plugin.so>    what a host sees: identity, I/O, layouts, parameters, capabilities
//   nimbravox-host render <plugin.so> [--in IN.wav] --out OUT.wav [--rate R] [--block N]
//                  [--set "Name=value" ...] [--tail SECONDS]
//                                      audio through the plug-in (without --in: a built-in demo phrase)
//   nimbravox-host state <plugin.so>   host-state round trip between two instances (exit code 1 on a fault)
//   nimbravox-host editor <plugin.so> [--at X Y] [--block N]
//                                      the plug-in's editor in a window while audio runs; commands on
//                                      stdin (EditorSession.h)
#include "EditorSession.h"
#include "PluginInfo.h"
#include "RenderCommand.h"
#include "StateRoundTrip.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr double hostSampleRate = 44100.0;
constexpr int hostBlockSize = 512;

enum ExitCode
{
    ok = 0,
    failed = 1,
    usage = 2
};

int printUsage()
{
    std::cerr << "usage: nimbravox-host info <plugin.so>\n"
                 "       nimbravox-host render <plugin.so> [--in IN.wav] --out OUT.wav [--rate R] [--block N]\n"
                 "                     [--set \"Name=value\" ...] [--tail SECONDS]\n"
                 "       nimbravox-host state <plugin.so>\n"
                 "       nimbravox-host editor <plugin.so> [--at X Y] [--block N]\n";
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

    const juce::String command = argc == 3 || (argc > 3 && juce::String (argv[1]) == "editor") ? argv[1] : "";

    if (command != "info" && command != "state" && command != "editor")
        return printUsage();

    juce::ScopedJuceInitialiser_GUI juceGlobals;
    juce::String error;
    const auto path = juce::String::fromUTF8 (argv[2]);
    auto plugin = loadPlugin (path, hostSampleRate, hostBlockSize, error);
    auto second = command == "state" && plugin != nullptr ? loadPlugin (path, hostSampleRate, hostBlockSize, error) : nullptr;

    if (plugin == nullptr || (command == "state" && second == nullptr))
    {
        std::cerr << "error: " << (error.isEmpty() ? juce::String ("the plug-in could not be loaded") : error) << "\n";
        return failed;
    }

    if (command == "editor")
    {
        juce::StringArray options;
        for (int i = 3; i < argc; ++i)
            options.add (juce::String::fromUTF8 (argv[i]));

        return runEditorSession (*plugin, options);
    }

    if (command == "state")
    {
        const auto roundTrip = runStateRoundTrip (*plugin, *second);
        std::cout << roundTrip.report << std::flush;
        return roundTrip.passed ? ok : failed;
    }

    std::cout << describePlugin (*plugin) << std::flush;
    return ok;
}
