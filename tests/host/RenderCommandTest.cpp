// The test host's render command on the freshly built Nimbravox.so: the demo a newcomer hears
// must come out audible, finite, and with a reverb tail after the demo phrase stops.
#include "support/ChildProcessRun.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Renders the demo phrase through the plug-in in a child process, loads the WAV it wrote and
// measures loudness in time windows. render() returns the host's ending and output together with
// the audio, and rmsBetween() turns a window given in seconds into one number. The tests check the
// ending before they measure, because a run that wrote no file leaves the audio empty and the
// sample rate 0.
constexpr double demoSeconds = 4.0; // the built-in phrase; silence follows

struct Render
{
    juce::String ending;
    juce::String output;
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

Render render (juce::StringArray extraArgs)
{
    // Deletes the file when it goes out of scope, so the audio has to be in memory before render()
    // returns. The reader is declared later and is thus destroyed first, which closes the file
    // before the deletion.
    const juce::TemporaryFile wavFile (".wav");
    juce::StringArray args { NIMBRAVOX_TEST_HOST, "render", NIMBRAVOX_VST2_PLUGIN, "--out", wavFile.getFile().getFullPathName() };
    args.addArray (extraArgs);

    Render result;
    const auto run = ChildProcessRun::run (args);
    result.output = run.output;
    result.ending = run.ending;

    auto stream = wavFile.getFile().createInputStream();
    if (stream == nullptr)
        return result;
    juce::WavAudioFormat wav;
    // The reader takes over the stream; true makes JUCE delete it also when the file can't be
    // parsed.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader != nullptr)
    {
        result.sampleRate = reader->sampleRate;
        result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
    }
    return result;
}

double rmsBetween (const Render& r, double startSeconds, double endSeconds)
{
    // Seconds become frames: 0.5 to 4.0 at 44100 Hz is 22050 up to, not including, 176400. The
    // window must be non-empty and lie within the audio.
    const auto start = (int) (startSeconds * r.sampleRate), end = (int) (endSeconds * r.sampleRate);
    double sum = 0.0;
    for (int c = 0; c < r.audio.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            sum += std::pow (r.audio.getSample (c, i), 2.0);
    return std::sqrt (sum / ((end - start) * r.audio.getNumChannels()));
}

TEST (RenderCommand, DemoComesOutAudibleFiniteAndWithAReverbTail)
{
    const auto r = render ({ "--tail", "3", "--set", "Reverb Mix=0.6" });
    ASSERT_EQ (r.ending, "exit 0") << r.output;
    EXPECT_TRUE (r.output.contains ("non-finite: 0")) << r.output;
    // 4 s of phrase and 3 s of tail at 44100 Hz: 7 * 44100 = 308700.
    EXPECT_TRUE (r.output.contains ("length: 308700 frames")) << r.output;
    ASSERT_EQ (r.audio.getNumChannels(), 2);
    ASSERT_EQ (r.sampleRate, 44100.0);
    ASSERT_EQ (r.audio.getNumSamples(), 308700);

    EXPECT_GT (rmsBetween (r, 0.5, demoSeconds), 0.01) << "the demo is audible";
    const auto earlyTail = rmsBetween (r, demoSeconds + 0.2, demoSeconds + 1.0);
    const auto lateTail = rmsBetween (r, demoSeconds + 2.0, demoSeconds + 3.0);
    EXPECT_GT (earlyTail, 1.0e-3) << "the hall still rings after the phrase";
    EXPECT_LT (lateTail, 0.5 * earlyTail) << "and dies away";
}

TEST (RenderCommand, TheTailIsTheReverbNotTheInput)
{
    // Dry only: after the phrase nothing but the faint noise bed is left.
    const auto dry = render ({ "--tail", "2", "--set", "Reverb Mix=0", "--rate", "48000", "--block", "300" });
    // Same arguments as the dry run but for the mix, so the factor of 30 below, about 29.5 dB,
    // measures what that setting alone adds after the phrase.
    const auto wet = render ({ "--tail", "2", "--set", "Reverb Mix=1", "--rate", "48000", "--block", "300" });
    ASSERT_EQ (dry.ending, "exit 0") << dry.output;
    ASSERT_EQ (wet.ending, "exit 0") << wet.output;
    ASSERT_EQ (wet.sampleRate, 48000.0);
    EXPECT_GT (rmsBetween (wet, demoSeconds + 0.2, demoSeconds + 1.0),
               30.0 * rmsBetween (dry, demoSeconds + 0.2, demoSeconds + 1.0));
}

TEST (RenderCommand, RefusesAnUnknownParameterAndAMissingOutput)
{
    const auto unknown = render ({ "--set", "Loudness=0.5" });
    EXPECT_EQ (unknown.ending, "exit 1") << unknown.output;

    // render() always passes --out, so this case starts the host directly.
    const auto noOutput = ChildProcessRun::run ({ NIMBRAVOX_TEST_HOST, "render", NIMBRAVOX_VST2_PLUGIN },
                                                ChildProcessRun::Capture::standardError);
    EXPECT_EQ (noOutput.ending, "exit 1") << noOutput.output;
}
} // namespace
