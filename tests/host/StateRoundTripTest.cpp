// The built Nimbravox.so in the test host: a host state taken from one instance restores a second one.
#include "support/ChildProcessRun.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>

TEST (HostStateRoundTrip, SecondInstanceReportsTheSameValuesAndChunk)
{
    const auto run = ChildProcessRun::run ({ NIMBRAVOX_TEST_HOST, "state", NIMBRAVOX_VST2_PLUGIN });
    ASSERT_EQ (run.ending, "exit 0") << run.output;

    juce::StringArray lines;
    lines.addLines (run.output);
    EXPECT_TRUE (lines.contains ("result: passed")) << run.output;
    EXPECT_FALSE (run.output.contains ("FAILED")) << run.output;
    EXPECT_TRUE (lines.contains ("check target chunk equals source chunk: ok")) << run.output;

    // Every parameter line reads "parameter i: Name set v source v chunk v target v", all four equal.
    const juce::StringArray names { "Bass", "Treble", "ReverbMix", "Decay", "Noise", "NoiseEnvelope",
                                    "InputVolume", "OutputVolume", "Bypass" };

    for (int i = 0; i < names.size(); ++i)
    {
        const auto prefix = "parameter " + juce::String (i) + ": ";
        const auto* line = std::find_if (lines.begin(), lines.end(), [&] (const auto& l)
                                         { return l.startsWith (prefix); });
        ASSERT_NE (line, lines.end()) << "no line for parameter " << i << "\n"
                                      << run.output;

        juce::StringArray fields;
        fields.addTokens (line->substring (prefix.length()), " ", "");
        ASSERT_EQ (fields.size(), 9) << *line;
        EXPECT_EQ (fields[0], names[i]);

        const auto wanted = 0.05f + 0.1f * (float) i;
        for (int field = 2; field < 9; field += 2)
            EXPECT_FLOAT_EQ ((float) fields[field].getDoubleValue(), wanted) << *line;
    }
}

TEST (HostStateRoundTrip, UnknownCommandIsAUsageError)
{
    const auto run = ChildProcessRun::run ({ NIMBRAVOX_TEST_HOST, "statex", NIMBRAVOX_VST2_PLUGIN });
    EXPECT_EQ (run.ending, "exit 2");
}
