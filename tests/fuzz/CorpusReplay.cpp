// Runs the state fuzz target once over every file of the given corpus folders (or files), so that the
// normal test suite replays the committed corpus without any fuzzing engine.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);
    int numInputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File location (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        juce::Array<juce::File> inputs;

        if (location.isDirectory())
            inputs = location.findChildFiles (juce::File::findFiles, false);
        else if (location.existsAsFile())
            inputs.add (location);

        inputs.sort();

        for (const auto& input : inputs)
        {
            juce::MemoryBlock bytes;

            if (! input.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
                return 1;
            }

            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            ++numInputs;
        }
    }

    std::printf ("replayed %d inputs\n", numInputs);
    return numInputs > 0 ? 0 : 1;
}
