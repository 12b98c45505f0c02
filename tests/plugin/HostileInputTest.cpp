// The processor under hostile values, documents and rates, as any host adapter may pass them on:
// nothing may crash or hang, every sample stays finite, and once the short impulse has passed the
// processor sounds exactly like a clean one with the same settings.
#include "ProcessorHarness.h"
#include "support/StateEnvelope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>

namespace
{
using namespace ProcessorHarness;

// The test prepares its processors at this rate, and render derives its phases and lengths from
// it, so both must change together.
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** The short impulse, no noise bed and no drift: the sound depends on the last second of input only. */
Settings quickSettings()
{
    // The fields not set here keep the harness defaults, among them no noise and HQ off.
    Settings s;
    s.decay = 0.0f;
    s.mix = 0.6f;
    return s;
}

/** seconds of a steady two-tone signal through the processor, in blocks of blockSize. */
juce::AudioBuffer<float> render (NimbravoxAudioProcessor& p, double seconds)
{
    // The lengths used here need not fill whole blocks: 0.25 s gives 11025 samples, which is 21
    // blocks of 512 and a last one of 273.
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    // The phase starts at zero in each call, so two renders of the same length get identical input
    // and their outputs can be compared sample by sample. The channels differ by one radian in the
    // low tone, so a swap or a fold to mono shows too.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            signal.setSample (c, i, (float) (0.3 * std::sin (2.0 * M_PI * 330.0 * i / sampleRate + c) + 0.1 * std::sin (2.0 * M_PI * 2750.0 * i / sampleRate)));
    processInBlocks (p, signal, blockSize);
    return signal;
}

// One NaN or infinity in any channel is enough for false.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// The nine parameters stand in document order, because a parameter loads only from its own
// position. Decay, Noise and ReverbMix repeat quickSettings, which keeps the impulse short. 1e20
// and 6e37 still fit a float, while 1e300 fits only a double and becomes infinite if it is
// narrowed before it is clamped.
const juce::String hugeValues { "<Nimbravox_SETTINGS Bass=\"1e20\" Treble=\"-3e30\" ReverbMix=\"0.6\" Decay=\"0\" Noise=\"0\""
                                " NoiseEnvelope=\"0\" InputVolume=\"6e37\" OutputVolume=\"1e300\" Bypass=\"0\" HQ=\"0\"/>" };

void setOnBassTrebleAndInputVolume (NimbravoxAudioProcessor& p, float value)
{
    for (auto* parameter : { p.bassParam, p.trebleParam, p.inputVolumeParam })
        parameter->setValueNotifyingHost (value);
}

// A failed ASSERT leaves just this function, so the last prepareToPlay is then skipped while the
// caller carries on rendering.
void prepareAtBadRateThenSane (NimbravoxAudioProcessor& p, double badRate)
{
    p.prepareToPlay (badRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize), in (2, blockSize);
    // The right channel runs 100 samples, or one radian, ahead, so exchanged channels would not
    // pass the comparison.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            in.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + 100 * c)));

    juce::MidiBuffer midi;
    for (int b = 0; b < 4; ++b)
    {
        // processBlock writes in place, so each round starts from a new copy and in stays the
        // reference.
        block.makeCopyOf (in);
        p.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (c, i), in.getSample (c, i)) << "unprepared at " << badRate << " Hz: passes the input";
    }

    // The caller renders next and compares with a processor at the normal rate, so the bad rate
    // must not outlast this call.
    p.prepareToPlay (sampleRate, blockSize);
}

struct HostileCase
{
    const char* what;
    std::function<void (NimbravoxAudioProcessor&)> act;
};

// Google Test finds this by argument lookup and names the case in its messages; otherwise it would
// print the raw bytes of the struct.
void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostileInput : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P (HostileInput, LeavesTheProcessorFiniteAndAsACleanOneOnceTheImpulseHasPassed)
{
    auto processor = makeProcessor (quickSettings(), sampleRate, blockSize);
    // Playing first gives the case a processor with signal already in its buffers and filters, not
    // a fresh one.
    render (*processor, 0.1);

    // A hang guard, not a speed check.
    auto done = std::async (std::launch::async, [&]
                            {
        // The render belongs to the guarded work as well, because a bad value may stall the audio
        // code only once blocks arrive.
        GetParam().act (*processor);
        EXPECT_TRUE (allFinite (render (*processor, 0.25))) << "right after"; });
    if (done.wait_for (std::chrono::seconds (120)) != std::future_status::ready)
    {
        // The future of std::async waits for its thread when destroyed, so leaving the test by a
        // failed assertion would hang as well. _Exit ends the process without running destructors.
        std::fprintf (stderr, "hangs: %s\n", GetParam().what);
        std::_Exit (3);
    }
    // Rethrows in the test whatever exception the worker ended with.
    done.get();

    // The case may have moved parameters, so the clean processor takes its settings from the
    // tested one. The state carries settings but no audio history, so whatever still differs later
    // comes from what the case left behind.
    auto clean = makeProcessor (quickSettings(), sampleRate, blockSize);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    clean->setStateInformation (state.getData(), (int) state.getSize());

    const auto heard = render (*processor, 1.5);
    const auto expected = render (*clean, 1.5);
    EXPECT_TRUE (allFinite (heard));

    // Only the last 0.3 s count: of 66150 samples, those from 52920 on. The 1.2 s before let the
    // old signal and the clean processor's move to its new settings die away.
    const int compareFrom = heard.getNumSamples() - (int) (0.3 * sampleRate);
    float largestDifference = 0.0f;
    // std::max keeps its first argument when the second is NaN, so a NaN would not show in this
    // maximum; that is why heard is checked for finite samples first.
    for (int c = 0; c < 2; ++c)
        for (int i = compareFrom; i < heard.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, std::abs (heard.getSample (c, i) - expected.getSample (c, i)));

    // An input volume clamped to zero may rightly give silence. Otherwise a level is demanded, so
    // that two silent outputs do not count as a match.
    if (clean->inputVolumeParam->getValue() > 0.0f)
    {
        EXPECT_GT (expected.getMagnitude (compareFrom, heard.getNumSamples() - compareFrom), 0.01f) << "the clean one plays";
    }
    // The tolerance grows with the peak of the whole clean render: a peak of 5 allows 0.0005, and
    // a peak of 1 or less allows 0.0001.
    EXPECT_LT (largestDifference, 1.0e-4f * std::max (1.0f, expected.getMagnitude (0, heard.getNumSamples())));
}

const float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (Inputs, HostileInput, ::testing::Values (HostileCase { "NaN parameter values", [] (auto& p)
                                                                                 { setOnBassTrebleAndInputVolume (p, std::nanf ("")); } },
                                                                   HostileCase { "1e38 parameter values", [] (auto& p)
                                                                                 { setOnBassTrebleAndInputVolume (p, 1e38f); } },
                                                                   HostileCase { "-1e38 parameter values", [] (auto& p)
                                                                                 { setOnBassTrebleAndInputVolume (p, -1e38f); } },
                                                                   HostileCase { "inf parameter values", [] (auto& p)
                                                                                 { setOnBassTrebleAndInputVolume (p, inf); } },
                                                                   HostileCase { "huge finite values in a host state", [] (auto& p)
                                                                                 {
        // Out of range but finite numbers are clamped to the nearer end: 6e37 becomes 1 and -3e30
        // becomes 0.
        const auto block = envelopeAround (hugeValues);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.inputVolumeParam->getValue(), 1.0f);
        EXPECT_EQ (p.trebleParam->getValue(), 0.0f); } },
                                                                   HostileCase { "huge finite values in a preset file", [] (auto& p)
                                                                                 {
        const auto file = juce::File::createTempFile (".qzv");
        ASSERT_TRUE (file.replaceWithText (hugeValues));
        p.loadPresetFile (file.getFullPathName());
        file.deleteFile();
        // Output volume comes from 1e300, so this also shows that the clamp happens before the
        // value is narrowed to float.
        EXPECT_EQ (p.bassParam->getValue(), 1.0f);
        EXPECT_EQ (p.outputVolumeParam->getValue(), 1.0f); } },
                                                                   HostileCase { "rate inf", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, std::numeric_limits<double>::infinity()); } },
                                                                   HostileCase { "rate NaN", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, std::nan ("")); } },
                                                                   HostileCase { "rate 0", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, 0.0); } },
                                                                   HostileCase { "rate -1", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, -1.0); } },
                                                                   HostileCase { "rate 1e8", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, 1e8); } },
                                                                   HostileCase { "rate 1e9", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, 1e9); } },
                                                                   HostileCase { "rate 1000", [] (auto& p)
                                                                                 { prepareAtBadRateThenSane (p, 1000.0); } },
                                                                   HostileCase { "a block size of a billion", [] (auto& p)
                                                                                 {
        // Buffers of the announced length would take 4 GB per channel; the processor may hold at
        // most 65536 samples and has to split longer blocks.
        p.prepareToPlay (sampleRate, 1000000000);
        EXPECT_LE (p.dryBuffer.getNumSamples(), 1 << 16) << "work buffers of a sane length; longer blocks go in pieces";
        p.prepareToPlay (sampleRate, blockSize); } }));
} // namespace
