// The test host on the freshly built plug-in: what `nimbravox-host info` reports is what a VST2 host sees.
#include "support/ChildProcessRun.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>

namespace
{
// Starts the test host as a child process and judges its ending and its printed text. The info
// command runs once for the whole HostInfo suite; parseReport turns its output into a map, and the
// tests of that suite only look up entries in it, so their order doesn't matter. The command-line
// test runs the host anew for each case and reads standard error instead. A child that outlives
// the 30000 ms limit gets another ending than the expected exit code, and so fails.
ChildProcessRun::Result runHost (const juce::StringArray& arguments, ChildProcessRun::Capture capture)
{
    juce::StringArray command { NIMBRAVOX_TEST_HOST };
    command.addArray (arguments);
    return ChildProcessRun::run (command, capture, 30000);
}

/** The report's "key: value" lines. */
std::map<juce::String, juce::String> parseReport (const juce::String& report)
{
    std::map<juce::String, juce::String> entries;

    // Only the first ": " splits the line, so a value may contain the separator itself. Lines
    // without it are skipped, and a key that occurs twice keeps its last value.
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.contains (": "))
            entries[line.upToFirstOccurrenceOf (": ", false, false)] = line.fromFirstOccurrenceOf (": ", false, false);

    return entries;
}

class HostInfo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The child is started once here, not once per test. Only the identity test asserts the
        // ending; after a run without a report the others fail because their entries are missing.
        const auto run = runHost ({ "info", NIMBRAVOX_VST2_PLUGIN }, ChildProcessRun::Capture::standardOutput);
        ending = new juce::String (run.ending);
        report = new std::map<juce::String, juce::String> (parseReport (run.output));
    }

    static void TearDownTestSuite()
    {
        delete report;
        report = nullptr;
        delete ending;
        ending = nullptr;
    }

    static juce::String entry (const juce::String& key)
    {
        // find, unlike operator[], adds nothing to the shared map. "<missing>" sets an absent key
        // apart from an empty value and equals none of the expected texts.
        const auto found = report->find (key);
        return found == report->end() ? juce::String ("<missing>") : found->second;
    }

    // Null outside the suite's lifetime: entry() dereferences report, so it may be called only
    // between SetUpTestSuite and TearDownTestSuite.
    static inline juce::String* ending = nullptr;
    static inline std::map<juce::String, juce::String>* report = nullptr;
};

TEST_F (HostInfo, ShowsTheIdentityAndTheInterface)
{
    ASSERT_EQ (*ending, "exit 0");

    const std::pair<const char*, const char*> expected[] = {
        { "name", "Nimbravox" },
        { "product", "Nimbravox" },
        { "vendor", "Brovantine" },
        { "unique ID", "Kx4n" },
        { "version", "100" },
        { "VST version", "2400" },
        { "category", "effect" },
        { "inputs", "2" },
        { "outputs", "2" },
        { "programs", "1" },
        { "latency", "0" },
        { "tail", "0" },
        { "MIDI inputs", "0" },
        { "MIDI outputs", "0" },
        { "flags", "editor, replacing, chunks, no sound in stop" },
        // JUCE 7's adapter gives versions from 1.0.0 up as the hex code itself (0x10000).
        { "vendor version", "65536" }
    };

    for (const auto& [key, value] : expected)
        EXPECT_EQ (entry (key), value) << key;
}

TEST_F (HostInfo, AcceptsMonoAndStereoInputsButNeverStereoToMono)
{
    EXPECT_EQ (entry ("layout 1 in 1 out"), "accepted");
    EXPECT_EQ (entry ("layout 1 in 2 out"), "accepted");
    EXPECT_EQ (entry ("layout 2 in 2 out"), "accepted");
    EXPECT_EQ (entry ("layout 2 in 1 out"), "refused");
}

TEST_F (HostInfo, ListsTheNineParametersWithTheirValuesAndTexts)
{
    // The array position is the parameter index. Each line is compared whole, so a changed name,
    // start value or display text breaks it: 0.5 must read as "0.0" for Bass but "50%" for Reverb
    // Mix.
    const char* const expected[] = {
        "name \"Bass\" value 0.5 steps continuous text \"0.0\" label \"\"",
        "name \"Treble\" value 0.5 steps continuous text \"0.0\" label \"\"",
        "name \"Reverb Mix\" value 0.5 steps continuous text \"50%\" label \"\"",
        "name \"Decay\" value 1 steps continuous text \"long\" label \"\"",
        "name \"Noise\" value 0.1 steps continuous text \"10%\" label \"\"",
        "name \"Noise Envelope\" value 0 steps continuous text \"off\" label \"\"",
        "name \"Input Volume\" value 0.5 steps continuous text \"0.0dB\" label \"\"",
        "name \"Output Volume\" value 0.5 steps continuous text \"0.0dB\" label \"\"",
        "name \"Bypass\" value 0 steps continuous text \"off\" label \"\""
    };

    ASSERT_EQ (entry ("parameters"), "9");

    // VST2 carries no step count (and no default: the value right after loading stands for it).
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ (entry ("parameter " + juce::String (index)), expected[index]);
}

TEST_F (HostInfo, AnswersTheCapabilityQueries)
{
    // VST2 answers 1 for yes, -1 for no and 0 for don't know. The invented last query must get 0,
    // which shows that an unknown name isn't answered with yes.
    const std::pair<const char*, const char*> expected[] = {
        { "receiveVstEvents", "-1" },
        { "receiveVstMidiEvent", "-1" },
        { "receiveVstMidiEvents", "-1" },
        { "sendVstEvents", "-1" },
        { "sendVstMidiEvent", "-1" },
        { "sendVstMidiEvents", "-1" },
        { "openCloseAnyThread", "-1" },
        { "receiveVstTimeInfo", "1" },
        { "conformsToWindowRules", "1" },
        { "bypass", "1" },
        { "MPE", "0" },
        { "offline", "0" },
        { "midiProgramNames", "0" },
        { "nimbravoxUnknownQuery", "0" }
    };

    for (const auto& [query, answer] : expected)
        EXPECT_EQ (entry ("can do " + juce::String (query)), answer) << query;
}

//==============================================================================
TEST (HostCommandLine, RefusesWhatItCannotLoad)
{
    const auto missing = runHost ({ "info", "/nonexistent/Nothing.so" }, ChildProcessRun::Capture::standardError);
    EXPECT_EQ (missing.ending, "exit 1");
    EXPECT_TRUE (missing.output.contains ("no such file")) << missing.output;

    // The host's own executable exists but is no plug-in, so this gets past the check for a
    // missing file. Both load failures give exit code 1, a wrong command gives 2.
    const auto notAPlugin = runHost ({ "info", NIMBRAVOX_TEST_HOST }, ChildProcessRun::Capture::standardError);
    EXPECT_EQ (notAPlugin.ending, "exit 1");
    EXPECT_TRUE (notAPlugin.output.contains ("not a VST2 plug-in")) << notAPlugin.output;

    const auto usage = runHost ({ "describe" }, ChildProcessRun::Capture::standardError);
    EXPECT_EQ (usage.ending, "exit 2");
    EXPECT_TRUE (usage.output.contains ("usage:")) << usage.output;
}
} // namespace
