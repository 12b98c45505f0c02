// libFuzzer target for the state and preset readers. The first byte picks the reader: even, the rest is
// a host state block; odd, the rest is the content of a preset file. Whatever was read, the processor
// must not crash, must not stay suspended, and its own state must read back to the very same bytes.
#include "plugin/NimbravoxAudioProcessor.h"
#include "tests/support/PrivateHome.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
// Made before the shared processor, so that it outlives it.
std::unique_ptr<nimbravox::test::PrivateHome> fuzzHome;

NimbravoxAudioProcessor& sharedProcessor()
{
    // One processor for every input: constructing one starts four worker threads.
    static auto processor = std::make_unique<NimbravoxAudioProcessor>();
    return *processor;
}

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzz target: %s\n", what);
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The constructor creates the preset folder: never in the real home.
    fuzzHome = std::make_unique<nimbravox::test::PrivateHome> ("fuzz");

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 21))
        return 0;

    auto& processor = sharedProcessor();
    const auto* body = data + 1;
    const auto bodySize = size - 1;

    if ((data[0] & 1) == 0)
    {
        // An exactly sized heap copy, so that the address sanitizer sees any read past the block.
        std::unique_ptr<std::uint8_t[]> block (new std::uint8_t[bodySize + (bodySize == 0 ? 1 : 0)]);
        std::copy (body, body + bodySize, block.get());
        processor.setStateInformation (block.get(), (int) bodySize);
    }
    else
    {
        const auto presetFile = juce::File (fuzzHome->path()).getChildFile ("input.qzv");
        check (presetFile.replaceWithData (body, bodySize), "cannot write the preset file");
        processor.loadPresetFile (presetFile.getFullPathName());
        check (! processor.isSuspended(), "processing stays suspended after a preset load");
    }

    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.setStateInformation (first.getData(), (int) first.getSize());
    processor.getStateInformation (second);
    check (first == second, "the state does not read back to itself");
    return 0;
}
