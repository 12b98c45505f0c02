// The signal chain sample for sample: routing of the bus layouts, the stages against hand-computed
// sums, the start-up fade, blocks longer than the prepared length, and no allocation on the way.
#include "ProcessorHarness.h"

#include "dsp/Convolver.h"
#include "plugin/SignalChain.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <xmmintrin.h>

namespace
{
using namespace ProcessorHarness;

// At this rate the noise bed and the clicks advance by exactly one sample per output sample, so
// tests can expect their stored samples without interpolation.
constexpr double rate = 44100.0;
// Above 4096 samples the fade no longer counts blocks but takes 8192 samples in all, which two
// such blocks cover as well.
constexpr int warmUpBlocks = 2; // the start-up fade's silent and faded blocks

// The two factors cancel for small signals, leaving the curve's own slope, and raise the ceiling
// to 1.25. The arithmetic is in double with one rounding to float at the end, which the tests that
// compare with ASSERT_EQ depend on.
float inputStage (float x) { return (float) (1.25 * saturate (0.8 * x)); }

/** The signal with warmUpBlocks blocks of silence in front, so that the fade is over when it starts. */
juce::AudioBuffer<float> afterWarmUp (const juce::AudioBuffer<float>& signal, int blockSize)
{
    // Sample i of the signal ends up at warmUpBlocks * blockSize + i, and callers that look into
    // the result add the same offset. The block size meant here is the prepared one, since longer
    // host blocks give the same output as pieces of the prepared length.
    juce::AudioBuffer<float> padded (signal.getNumChannels(), warmUpBlocks * blockSize + signal.getNumSamples());
    padded.clear();
    for (int c = 0; c < signal.getNumChannels(); ++c)
        padded.copyFrom (c, warmUpBlocks * blockSize, signal, c, 0, signal.getNumSamples());
    return padded;
}

/** A prepared processor that has already been through the start-up fade (on silence). */
std::unique_ptr<NimbravoxAudioProcessor> pastStartUp (const Settings& s, double sampleRate, int blockSize)
{
    auto p = makeProcessor (s, sampleRate, blockSize);
    // A signal of zero samples leaves nothing but the padding, so this is exactly the silence that
    // the fade consumes. The processor's state still runs on meanwhile: with Noise up, the noise
    // bed has already moved when a test receives the processor.
    auto silence = afterWarmUp (juce::AudioBuffer<float> (2, 0), blockSize);
    processInBlocks (*p, silence, blockSize);
    return p;
}

//==============================================================================
struct SaturateCase
{
    double u, expected;
};

TEST (Saturate, MatchesItsCurveAndStaysWithinOne)
{
    // The curve is close to tanh but not equal to it: tanh (1) is 0.7615942, and the tolerance of
    // 5.0e-8 tells the two apart.
    const SaturateCase cases[] { { 0.0, 0.0 }, { 1.0, 0.7610401 }, { 2.0, 0.9648796 }, { 4.0, 0.9989410 }, { -1.0, -0.7610401 }, { -4.0, -0.9989410 } };
    for (const auto& c : cases)
        EXPECT_NEAR (saturate (c.u), c.expected, 5.0e-8) << "u = " << c.u;

    // So close to 0 the quotient of output and input is practically the derivative there, about
    // 0.9735.
    EXPECT_NEAR ((saturate (1.0e-9) / 1.0e-9), 1.0 / 1.02718982441289, 1.0e-9) << "slope at 0";
    EXPECT_FLOAT_EQ (inputStage (1.0f), 0.8309966f);

    // Infinity is included because a quotient of two growing terms would turn into NaN there; NaN
    // fails both comparisons, so the curve has to reach its limit in some other way.
    for (double u : { 10.0, 1.0e3, 3.4e38, std::numeric_limits<double>::infinity() })
    {
        EXPECT_LE (saturate (u), 1.0) << u;
        EXPECT_GT (saturate (u), 0.99) << u;
        EXPECT_EQ (saturate (-u), -saturate (u)) << u;
    }
    EXPECT_EQ ((float) saturate (1.0e30), 1.0f);
}

TEST (Saturate, BothLanesOfTheRegisterFormGiveTheScalarCurvesBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Both signed zeros, a denormal, values whose square still fits into a double (1.0e154) or no
    // longer does (1.7e308), both infinities and NaN; the random values below fill in 80 decades
    // of either sign.
    std::vector<double> values { 0.0, -0.0, 1.0e-310, -1.0e-300, 1.0e-9, 0.3, -0.7, 1.0, 2.0, -4.0, 10.0, 1.0e3, 1.0e30,
                                 -1.0e80, 1.0e154, 3.4e38, 1.7e308, inf, -inf, std::numeric_limits<double>::quiet_NaN() };
    std::mt19937 random (7);
    std::uniform_real_distribution<double> exponent (-40.0, 40.0);
    for (int i = 0; i < 2000; ++i)
        values.push_back ((i % 2 == 0 ? 1.0 : -1.0) * std::pow (10.0, exponent (random)));

    // Compares representations, because == takes 0.0 and -0.0 for equal and NaN for different from
    // itself. The copy through memcpy is the defined way to read a double's bits.
    const auto bits = [] (double x)
    {
        std::uint64_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };

    for (size_t i = 0; i < values.size(); ++i)
    {
        // Pairing the list with its own reverse sends each value through both lanes and puts
        // unrelated values side by side, so a NaN or an overflow in one lane that leaked into the
        // other would show.
        const double u = values[i], v = values[values.size() - 1 - i];
        alignas (16) double out[2];
        _mm_store_pd (out, saturate (_mm_setr_pd (u, v)));
        ASSERT_EQ (bits (out[0]), bits (saturate (u))) << "u = " << u;
        ASSERT_EQ (bits (out[1]), bits (saturate (v))) << "u = " << v;
    }
}

//==============================================================================
/** Mix 1, no noise, HQ off and flat shelves leave the convolution alone: the output is the input
    stage's output convolved with 0.98 x the short impulse response. */
struct WetCase
{
    // The length given to prepareToPlay and the length of the processBlock calls, which may be
    // shorter, longer or no multiple of it.
    int preparedBlock, hostBlock;
};

void PrintTo (const WetCase& c, std::ostream* os) { *os << "prepared " << c.preparedBlock << ", host " << c.hostBlock; }

class WetPath : public ::testing::TestWithParam<WetCase>
{
};

TEST_P (WetPath, IsTheDirectConvolutionOfTheInputStage)
{
    const auto [preparedBlock, hostBlock] = GetParam();
    Settings s;
    s.mix = 1.0f;
    s.decay = 0.0f;
    s.bass = s.treble = flatTone;
    auto p = makeProcessor (s, rate, preparedBlock);

    // The output runs 10000 samples past the end of the input, so the tail is compared too, not
    // just the part where input is still arriving.
    constexpr int inputLength = 2000, outputLength = 12000;
    const auto input = seededNoise (2, inputLength, 0.7f, 17);
    juce::AudioBuffer<float> signal (2, outputLength);
    signal.clear();
    for (int c = 0; c < 2; ++c)
        signal.copyFrom (c, 0, input, c, 0, inputLength);
    auto padded = afterWarmUp (signal, preparedBlock);
    processInBlocks (*p, padded, hostBlock);

    // Decay 0 selects slot 0. Its channel 0 is the impulse expected on both output channels.
    const auto* impulse = p->resampledImpulses[0].getReadPointer (0);
    const int offset = warmUpBlocks * preparedBlock;
    for (int c = 0; c < 2; ++c)
    {
        std::vector<double> stage ((size_t) inputLength);
        for (int i = 0; i < inputLength; ++i)
            stage[(size_t) i] = inputStage (input.getSample (c, i));

        for (int i = 0; i < outputLength; ++i)
        {
            double expected = 0.0;
            // The bounds keep both indices inside their arrays: k within the input, and i - k
            // within the impulse. For i = 5000 the upper end is 1999, the last input sample, and
            // the lower end is 5001 minus the impulse length, or 0 if that is negative.
            for (int k = juce::jmax (0, i - p->resampledImpulses[0].getNumSamples() + 1); k <= juce::jmin (i, inputLength - 1); ++k)
                expected += stage[(size_t) k] * impulse[i - k];
            ASSERT_NEAR (padded.getSample (c, offset + i), expected, 2.0e-5) << "channel " << c << ", sample " << i;
        }
    }
}

// Host blocks equal to the prepared length, shorter and not dividing it (37 in 256), longer with a
// remainder (1000 is 15 x 64 + 40), and an exact multiple (4096 is 8 x 512).
INSTANTIATE_TEST_SUITE_P (BlockSizes, WetPath, ::testing::Values (WetCase { 512, 512 }, WetCase { 256, 37 }, WetCase { 64, 1000 }, WetCase { 512, 4096 }));

//==============================================================================
/** A wet stage that stops running (a Decay switch with HQ off, HQ off, the Bypass) and runs again
    later starts from silence: once the schedule is over, a burst played before it is gone, and the
    output is that of an instance that never heard the burst. */
struct ResumeCase
{
    // What halts the stage and what sets it going again, both applied to the running processor
    // between two blocks; hq is the setting it starts with.
    const char* name;
    bool hq;
    void (*stop) (NimbravoxAudioProcessor&);
    void (*resume) (NimbravoxAudioProcessor&);
};

void PrintTo (const ResumeCase& c, std::ostream* os) { *os << c.name; }

class WetStageResuming : public ::testing::TestWithParam<ResumeCase>
{
};

TEST_P (WetStageResuming, ForgetsWhatItHeardBefore)
{
    const auto& resumeCase = GetParam();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256, stopBlock = 112, resumeBlock = 375, numBlocks = 520; // 0.6 s, 2.0 s, 2.77 s
    Settings s;
    s.mix = 1.0f;
    s.hq = resumeCase.hq;
    s.bass = s.treble = flatTone;

    const auto burst = seededNoise (2, 30 * blockSize, 0.8f, 31);
    const auto render = [&] (bool withFirstBurst)
    {
        // A fresh processor for each rendering, so that the two share no state and differ in
        // nothing but the first burst.
        auto p = makeProcessor (s, sampleRate, blockSize);
        juce::AudioBuffer<float> signal (2, numBlocks * blockSize);
        signal.clear();
        for (int c = 0; c < 2; ++c)
        {
            // Blocks 4 to 33, after the start-up fade and well before the stop at block 112.
            if (withFirstBurst)
                signal.copyFrom (c, 4 * blockSize, burst, c, 0, burst.getNumSamples());
            // The second burst is in both renderings, 20 blocks after the resume. Without it a
            // stage that stayed silent for good would pass the comparison as well.
            signal.copyFrom (c, (resumeBlock + 20) * blockSize, burst, c, 0, burst.getNumSamples());
        }

        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == stopBlock)
                resumeCase.stop (*p);
            if (b == resumeBlock)
                resumeCase.resume (*p);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            p->processBlock (block, midi);
        }
        return signal;
    };

    const auto heard = render (true), reference = render (false);
    const auto level = [] (const juce::AudioBuffer<float>& x, int from, int length)
    { return x.getRMSLevel (0, from, length); };
    // A precondition: the last 0.1 s before the stop must still hold reverb, or there would be
    // nothing for the stage to forget and the test would prove nothing.
    ASSERT_GT (level (heard, stopBlock * blockSize - 4800, 4800), 1.0e-3f) << "the burst's reverb still sounds when the stage stops";

    for (int c = 0; c < 2; ++c)
        for (int i = resumeBlock * blockSize; i < numBlocks * blockSize; ++i)
            ASSERT_NEAR (heard.getSample (c, i), reference.getSample (c, i), 1.0e-6f)
                << "channel " << c << ", " << (double) (i - resumeBlock * blockSize) / sampleRate << " s after resuming";
}

// The cases halt different parts. Decay with HQ off stops the slot that was heard, HQ off stops
// the slot that was running unheard, and the Bypass stops both. In the second case the resume also
// turns Decay to 0, because the short slot has to be heard for its old contents to show.
INSTANTIATE_TEST_SUITE_P (Stages, WetStageResuming, ::testing::Values (ResumeCase { "LongSlotAfterShortDecay", false, [] (NimbravoxAudioProcessor& p)
                                                                                    { p.decayParam->setValue (0.0f); },
                                                                                    [] (NimbravoxAudioProcessor& p)
                                                                                    { p.decayParam->setValue (1.0f); } },
                                                                       ResumeCase { "ShortSlotWhenHqReturns", true, [] (NimbravoxAudioProcessor& p)
                                                                                    { p.hqEnabled = 0.0; },
                                                                                    [] (NimbravoxAudioProcessor& p)
                                                                                    { p.hqEnabled = 1.0; p.decayParam->setValue (0.0f); } },
                                                                       ResumeCase { "EverythingAfterBypass", false, [] (NimbravoxAudioProcessor& p)
                                                                                    { p.bypassParam->setValue (1.0f); },
                                                                                    [] (NimbravoxAudioProcessor& p)
                                                                                    { p.bypassParam->setValue (0.0f); } },
                                                                       ResumeCase { "EverythingAfterBypassInHq", true, [] (NimbravoxAudioProcessor& p)
                                                                                    { p.bypassParam->setValue (1.0f); },
                                                                                    [] (NimbravoxAudioProcessor& p)
                                                                                    { p.bypassParam->setValue (0.0f); } }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
/** With HQ on, the slot that is not heard keeps running so that a Decay switch is seamless: from the
    switch on, the output is that of an instance that had the new slot selected all along (the
    pitch shifters, which hold the wet signal heard before, are cleared in both at the switch). */
struct HqSwitchCase
{
    int preparedBlock, hostBlock;
    // Either 0 or 1; the test switches to the opposite end, 1 - fromDecay, so the cases cover both
    // directions.
    float fromDecay;
};

void PrintTo (const HqSwitchCase& c, std::ostream* os)
{
    *os << "prepared " << c.preparedBlock << ", host " << c.hostBlock << ", from Decay " << c.fromDecay;
}

class HqDecaySwitch : public ::testing::TestWithParam<HqSwitchCase>
{
};

TEST_P (HqDecaySwitch, IsSeamless)
{
    const auto [preparedBlock, hostBlock, fromDecay] = GetParam();
    const float toDecay = 1.0f - fromDecay;
    Settings s;
    s.hq = true;
    s.mix = 1.0f;
    s.bass = s.treble = flatTone; // flat shelves pass the wet signal whatever their state

    s.decay = fromDecay;
    auto switched = makeProcessor (s, rate, preparedBlock);
    s.decay = toDecay;
    auto allAlong = makeProcessor (s, rate, preparedBlock);

    // Rounded down to a whole number of host blocks, because the switch is made when a block
    // starts exactly there. With blocks of 100, half of 40960 is 20480 and becomes 20400;
    // unrounded, the comparison in the loop would not match and no switch would take place.
    const int length = 40 * 1024, switchAt = (length / 2) / hostBlock * hostBlock;
    auto a = seededNoise (2, length, 0.5f, 51);
    // A copy, so that both processors hear identical input although each works in place on its own
    // buffer.
    auto b = a;
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += hostBlock)
    {
        // The last block may be short: 40960 samples are 409 blocks of 100 and one of 60.
        const int n = juce::jmin (hostBlock, length - start);
        if (start == switchAt)
        {
            switched->decayParam->setValue (toDecay);
            for (auto* p : { switched.get(), allAlong.get() })
                for (auto& shifter : p->pitchShifters)
                    shifter.clear();
        }
        juce::AudioBuffer<float> blockA (a.getArrayOfWritePointers(), 2, start, n), blockB (b.getArrayOfWritePointers(), 2, start, n);
        switched->processBlock (blockA, midi);
        allAlong->processBlock (blockB, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = switchAt; i < length; ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 2.0e-5f) << "channel " << c << ", " << i - switchAt << " samples after the switch";
}

INSTANTIATE_TEST_SUITE_P (Blocks, HqDecaySwitch, ::testing::Values (HqSwitchCase { 64, 64, 1.0f }, HqSwitchCase { 256, 100, 1.0f }, HqSwitchCase { 256, 100, 0.0f }, HqSwitchCase { 1024, 1024, 0.0f }));

//==============================================================================
/** Runs seeded noise through an instance with every stage busy (HQ, noise following the signal),
    calling `meddle` before the block that starts at hostileStart; with switchDecay, Decay turns to the
    short slot ten blocks later. */
struct HostileRun
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256, hostileStart = 50 * blockSize;

    // Returns the whole output and hands back the length of the long slot's impulse and the sum of
    // both meter envelopes through its references. A run to be compared with another needs the
    // same switchDecay, since the input and the settings are otherwise fixed.
    static juce::AudioBuffer<float> render (const std::function<void (NimbravoxAudioProcessor&, juce::AudioBuffer<float>&)>& meddle,
                                            int& impulseLength, double& meterAtEnd, bool switchDecay = false)
    {
        Settings s;
        s.mix = 0.6f;
        s.hq = true;
        s.noise = 0.2f;
        s.noiseEnvelope = 1.0f;
        auto p = makeProcessor (s, sampleRate, blockSize);
        impulseLength = p->resampledImpulses[1].getNumSamples();

        // Past the long impulse, the pitch shifters' delay and the follower's slow release.
        const int numBlocks = (hostileStart + impulseLength + 48000) / blockSize;
        auto signal = seededNoise (2, numBlocks * blockSize, 0.3f, 41);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            // meddle receives the whole signal, not the block, yet its changes still count because
            // the block points into the same memory and is processed afterwards. What lies before
            // hostileStart has already been replaced by output, so changes to the input belong at
            // or after it.
            if (b * blockSize == hostileStart)
                meddle (*p, signal);
            if (switchDecay && b * blockSize == hostileStart + 10 * blockSize)
                p->decayParam->setValue (0.0f);
            p->processBlock (block, midi);
        }

        // Adding the two envelopes is enough for a check of finiteness: if either is NaN or
        // infinite, so is the sum, and opposite infinities add up to NaN.
        meterAtEnd = p->meterFollower.getEnvelope (0) + p->meterFollower.getEnvelope (1);
        return signal;
    }

    /** Every output sample is finite, no block is silent from two blocks after the fault (or after
        the Decay switch) on, and the output from the end of the impulse on is the clean one's. */
    static void expectRecovered (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& clean,
                                 int impulseLength, double meterAtEnd, bool switchDecay = false)
    {
        EXPECT_TRUE (std::isfinite (meterAtEnd));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << "channel " << c << ", sample " << i;

        // Clearing a stage must not be paid for with silence. The loudness is checked block by
        // block on both channels, starting at block 52, or at block 62 when Decay switches ten
        // blocks after the fault.
        for (int start = hostileStart + ((switchDecay ? 10 : 0) + 2) * blockSize; start + blockSize <= out.getNumSamples(); start += blockSize)
            for (int c = 0; c < 2; ++c)
                ASSERT_GT (out.getRMSLevel (c, start, blockSize), 0.01f) << "channel " << c << ", block at " << start;

        // A quarter of a second is added to the impulse for the slower stages to settle. The run
        // is 48000 samples longer than the impulse, so roughly 36000 samples remain to compare;
        // the assertion makes sure that the loop below is not empty.
        const int settled = hostileStart + impulseLength + 12000;
        ASSERT_LT (settled, out.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = settled; i < out.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (c, i), clean.getSample (c, i), 2.0e-5f) << "channel " << c << ", sample " << i;
    }

    static juce::AudioBuffer<float> cleanRun (bool switchDecay = false)
    {
        // The length and the meter are required by render but of no interest for the clean run.
        int length = 0;
        double meter = 0.0;
        return render ([] (NimbravoxAudioProcessor&, juce::AudioBuffer<float>&) {}, length, meter, switchDecay);
    }
};

struct HostileInputCase
{
    const char* name;
    float value;
    int length;
};

void PrintTo (const HostileInputCase& c, std::ostream* os) { *os << c.name; }

class HostileSamples : public ::testing::TestWithParam<HostileInputCase>
{
};

TEST_P (HostileSamples, LeavesTheOutputFiniteAndAsCleanOnceTheImpulseHasPassed)
{
    const auto [name, value, length] = GetParam();
    juce::ignoreUnused (name);
    int impulseLength = 0;
    double meter = 0.0;
    // The values are copied into new captures because a lambda cannot capture structured bindings
    // directly in C++17.
    const auto out = HostileRun::render ([value = value, length = length] (NimbravoxAudioProcessor&, juce::AudioBuffer<float>& signal)
                                         {
        // The fault begins 100 samples into a block, so the samples before it in that block are
        // good ones. Channel 0 gets alternating signs and channel 1 a constant one. A burst of 700
        // samples reaches into the fourth block, one of 5000 into the twentieth.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                signal.setSample (c, HostileRun::hostileStart + 100 + i, (i % 2 == 0 || c == 1) ? value : -value); },
                                         impulseLength, meter);

    HostileRun::expectRecovered (out, HostileRun::cleanRun(), impulseLength, meter);
}

// Besides NaN and infinity there are two finite extremes: 1.0e-40 is below the smallest normal
// float, and 1.0e30 fits into a float while its square does not.
INSTANTIATE_TEST_SUITE_P (Inputs, HostileSamples, ::testing::Values (HostileInputCase { "OneNaN", std::numeric_limits<float>::quiet_NaN(), 1 }, HostileInputCase { "NaNBurst", std::numeric_limits<float>::quiet_NaN(), 700 }, HostileInputCase { "OneInf", std::numeric_limits<float>::infinity(), 1 }, HostileInputCase { "MinusInfBurst", -std::numeric_limits<float>::infinity(), 300 }, HostileInputCase { "DenormalBurst", 1.0e-40f, 5000 }, HostileInputCase { "HugeBurst", 1.0e30f, 300 }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

/** A stage whose state has turned non-finite, whatever the cause, is cleared at the next block. */
struct PoisonCase
{
    // The poison is written straight into one stage's state between two blocks, which tests the
    // recovery without depending on whether an input could ever bring that state about.
    const char* name;
    void (*poison) (NimbravoxAudioProcessor&);
    bool switchDecay = false;
};

void PrintTo (const PoisonCase& c, std::ostream* os) { *os << c.name; }

class PoisonedStage : public ::testing::TestWithParam<PoisonCase>
{
};

TEST_P (PoisonedStage, IsClearedAndTheOutputRecovers)
{
    int impulseLength = 0;
    double meter = 0.0;
    const auto [name, poison, switchDecay] = GetParam();
    juce::ignoreUnused (name);
    const auto out = HostileRun::render ([poison = poison] (NimbravoxAudioProcessor& p, juce::AudioBuffer<float>&)
                                         { poison (p); },
                                         impulseLength, meter, switchDecay);
    // The clean run must make the same Decay switch, otherwise the two outputs would come from
    // different slots and could not agree.
    HostileRun::expectRecovered (out, HostileRun::cleanRun (switchDecay), impulseLength, meter, switchDecay);
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P (Stages, PoisonedStage, ::testing::Values (PoisonCase { "BassShelf", [] (NimbravoxAudioProcessor& p)
                                                                                 { p.bassFilter.s1[0] = nan; } },
                                                                    PoisonCase { "TrebleShelf", [] (NimbravoxAudioProcessor& p)
                                                                                 { p.trebleFilter.s2[1] = std::numeric_limits<float>::infinity(); } },
                                                                    PoisonCase { "NoiseFollower", [] (NimbravoxAudioProcessor& p)
                                                                                 { p.noiseFollower.setEnvelope (0, nan); } },
                                                                    PoisonCase { "MeterFollower", [] (NimbravoxAudioProcessor& p)
                                                                                 { p.meterFollower.setEnvelope (1, nan); } },
                                                                    PoisonCase { "MixTarget", [] (NimbravoxAudioProcessor& p)
                                                                                 { p.mixLevel.setTarget (nan); } },
                                                                    PoisonCase { "UnheardSlotHeardLater", [] (NimbravoxAudioProcessor& p)
                                                                                 {
                                                                                     // One NaN goes into the right convolver of slot 0
                                                                                     // while slot 1 is the one heard. Ten blocks later
                                                                                     // the Decay switch brings slot 0 to the output, and
                                                                                     // by then nothing of the NaN may be left in it.
                                                                                     float sample = nan, ignored = 0.0f;
                                                                                     p.convolversRight[0]->process (&sample, &ignored, 1);
                                                                                 },
                                                                                 true },
                                                                    PoisonCase { "HeardSlotThenPreparedAgain", [] (NimbravoxAudioProcessor& p)
                                                                                 {
                                                                                     // Here the slot being heard is poisoned and the
                                                                                     // processor prepared again at once with the same
                                                                                     // rate and block size, so preparing has to leave no
                                                                                     // trace of the old contents behind.
                                                                                     float sample = nan, ignored = 0.0f;
                                                                                     p.convolversLeft[1]->process (&sample, &ignored, 1);
                                                                                     p.prepareToPlay (HostileRun::sampleRate, HostileRun::blockSize);
                                                                                 } }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
TEST (SignalChain, MixZeroGivesTheDryPathPlusTheNoiseBed)
{
    Settings s;
    s.mix = 0.0f;
    s.noise = 1.0f;
    s.hq = true;
    auto p = pastStartUp (s, rate, 512);

    const auto input = seededNoise (2, 512, 0.9f, 3);
    auto block = input;
    // Position and level are read before processing, because the block moves the position on. The
    // level can stand for all 512 samples since its ramp is over after the start-up.
    const auto start = p->noisePosition;
    const auto level = p->noiseLevel.getCurrent();
    processInBlocks (*p, block, 512);

    const auto* bed = p->noiseBed.getReadPointer (0);
    for (int i = 0; i < 512; ++i)
    {
        const auto y = level * bed[(int) start + i]; // at 44.1 kHz the bed is read sample by sample
        // Exact equality is meant: with Mix at 0 not even a rounding error of the wet side may
        // reach the output, although HQ keeps the wet stages busy.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (block.getSample (c, i), inputStage (input.getSample (c, i)) + y) << "channel " << c << ", sample " << i;
    }
    EXPECT_EQ (p->noisePosition, start + 512);
}

TEST (SignalChain, NoiseLoopPlaysEverySampleOnceAcrossTheWrapAt44100)
{
    Settings s;
    s.mix = 0.0f;
    s.noise = 1.0f;
    auto p = pastStartUp (s, rate, 64);

    // Stepping by exactly 1, the position lands on length - 1 and wraps to exactly -1: that sample
    // is the loop's last one.
    const int length = p->noiseBed.getNumSamples();
    // Four samples before the end, so the block plays the last four and then continues with
    // bed[0]: i = 3 reads length - 1, and i = 4 reads index 0. An extra or a missing sample at the
    // seam would shift everything after it. The input is silent, so the output is the noise alone.
    p->noisePosition = length - 4;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processInBlocks (*p, block, 64);

    const auto* bed = p->noiseBed.getReadPointer (0);
    const auto level = p->noiseLevel.getCurrent();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (block.getSample (0, i), level * bed[(length - 4 + i) % length]) << "sample " << i;
}

TEST (SignalChain, NoiseWrapExtrapolatesFromTheFirstTwoSamplesAt48000)
{
    Settings s;
    s.mix = 0.0f;
    s.noise = 1.0f;
    auto p = pastStartUp (s, 48000.0, 64);

    const int length = p->noiseBed.getNumSamples();
    // Half a sample past the last one. The position wraps to -0.5 before the bed is read, and the
    // value there lies on the line through the first two samples: bed[0] - 0.5 * (bed[1] -
    // bed[0]), which is 1.5 * bed[0] - 0.5 * bed[1].
    p->noisePosition = length - 0.5;
    juce::AudioBuffer<float> block (2, 1);
    block.clear();
    processInBlocks (*p, block, 1);

    const auto* bed = p->noiseBed.getReadPointer (0);
    const auto x = (float) (1.5 * bed[0] - 0.5 * bed[1]);
    EXPECT_EQ (block.getSample (0, 0), p->noiseLevel.getCurrent() * x);
    // The step is 44100 / 48000 = 0.91875, so the position after this single sample is 0.41875.
    EXPECT_DOUBLE_EQ (p->noisePosition, -0.5 + 0.91875);
}

/** The start-up fade: the first block silent and the second faded in linearly (sample k of n
    multiplied by k / n) for blocks up to 4096 samples; beyond that, 4096 silent samples, then a
    fade-in over the next 4096, whatever the block lengths. */
class StartUpFade : public ::testing::TestWithParam<int>
{
};

TEST_P (StartUpFade, SilencesAndFadesInTheFirstSamples)
{
    const int blockSize = GetParam();
    Settings s;
    // The Bypass passes the input through, so what remains to be seen in the output is the fade's
    // gain alone.
    s.bypass = 1.0f;
    auto p = makeProcessor (s, rate, blockSize);
    const int part = juce::jmin (blockSize, 4096);
    // With blocks of 100, sample 150 has the gain 50 / 100 = 0.5. With blocks of 6000 the part is
    // 4096, and sample 6000 has 1904 / 4096. With blocks of 1, samples 0 and 1 are both silent, as
    // the fade's first gain is 0 / 1.
    const auto expectedGain = [part] (int k)
    { return k < part ? 0.0f : k < 2 * part ? (float) (k - part) / (float) part
                                            : 1.0f; };

    // Three blocks, but at least 100 samples beyond the fade, so that the return to full gain is
    // checked even for blocks of one sample.
    const int length = juce::jmax (3 * blockSize, 2 * part + 100);
    juce::AudioBuffer<float> signal (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (signal.getWritePointer (c), 0.5f, length);
    processInBlocks (*p, signal, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < length; ++k)
            ASSERT_NEAR (signal.getSample (c, k), 0.5f * expectedGain (k), 1.0e-6f) << "channel " << c << ", sample " << k;
}

// The lengths lie on both sides of the limit of 4096, and go far enough beyond it for the whole
// fade to fall inside one block.
INSTANTIATE_TEST_SUITE_P (BlockLengths, StartUpFade, ::testing::Values (1, 100, 4096, 4097, 6000, 8192, 65536));

TEST (SignalChain, BypassPassesTheBlockAndLetsTheMeterFall)
{
    Settings s;
    s.mix = 1.0f;
    auto p = makeProcessor (s, rate, 256);
    auto loud = afterWarmUp (seededNoise (2, 4096, 0.9f, 5), 256);
    processInBlocks (*p, loud, 256);
    const auto meterBefore = p->meterFollower.getEnvelope (0);
    // The meter must have risen first, or its fall under the Bypass could not be observed.
    ASSERT_GT (meterBefore, 0.01);

    p->bypassParam->setValue (1.0f);
    const auto input = seededNoise (2, 2048, 0.9f, 6);
    auto block = input;
    processInBlocks (*p, block, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
    EXPECT_LT (p->meterFollower.getEnvelope (0), meterBefore);
}

/** A host's floating-point control and status register (MXCSR) as it calls the processor. */
struct HostFpCase
{
    const char* name;
    unsigned int mxcsr;
};

void PrintTo (const HostFpCase& c, std::ostream* os) { *os << c.name; }

class HostFpMode : public ::testing::TestWithParam<HostFpCase>
{
};

// The chain's rounding is that of flush-to-zero and denormals-are-zero, whatever the host runs with;
// the host gets its own register back as it was, flags too, from every way through the processor.
TEST_P (HostFpMode, IsFlushedForTheChainAndTheHostsOwnAgainOnReturn)
{
    // The test's own register is put back right after the call. The comparisons must not run in
    // the host's mode: with denormals taken as zero, a denormal output would compare equal to 0
    // and hide the failure.
    const unsigned int testsOwn = _mm_getcsr();
    Settings s;
    s.mix = 0.0f;
    auto p = pastStartUp (s, rate, 64);
    juce::MidiBuffer midi;

    // One sample, an odd few, the prepared length, and 200, which is longer than that and leaves a
    // remainder of 8 after three pieces of 64.
    for (int blockSize : { 1, 3, 64, 200 })
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0e-40f, blockSize);

        _mm_setcsr (GetParam().mxcsr);
        p->processBlock (block, midi);
        const unsigned int onReturn = _mm_getcsr();
        _mm_setcsr (testsOwn);

        EXPECT_EQ (onReturn, GetParam().mxcsr) << "block " << blockSize;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (c, i), 0.0f) << "a denormal input enters as silence; block " << blockSize << ", sample " << i;
    }
}

// 0x1f80 masks the exceptions and rounds to nearest; 0x9fc0 adds flush-to-zero and
// denormals-are-zero; 0x7fbf rounds toward zero and has the six status flags set, which have to
// survive the call as well.
INSTANTIATE_TEST_SUITE_P (Modes, HostFpMode,
                          ::testing::Values (HostFpCase { "Default", 0x1f80 }, HostFpCase { "AlreadyFlushing", 0x9fc0 },
                                             HostFpCase { "TowardZeroWithEveryFlagRaised", 0x7fbf }));

TEST (SignalChain, FullScaleInputLeavesTheInputStageAt08309966)
{
    Settings s;
    s.mix = 0.0f;
    auto p = makeProcessor (s, rate, 128);
    juce::AudioBuffer<float> ones (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 512);
    auto padded = afterWarmUp (ones, 128);
    processInBlocks (*p, padded, 128);
    // Starts after the warm-up of two blocks of 128. The volumes at their default leave the level
    // as it is, so the output is 1.25 * saturate (0.8) itself.
    for (int i = 2 * 128; i < padded.getNumSamples(); ++i)
        ASSERT_NEAR (padded.getSample (0, i), 0.8309966f, 1.0e-7f) << "sample " << i;
}

TEST (SignalChain, LimiterBoundsEverySampleToOne)
{
    Settings s;
    s.mix = 0.7f;
    s.noise = 1.0f;
    s.inputVolume = s.outputVolume = 1.0f; // x4 each
    s.bass = s.treble = 1.0f; // +2 on both shelves
    s.limiter = true;
    s.hq = true;
    auto p = makeProcessor (s, rate, 256);
    // An amplitude of a million drives every gain before the limiter far beyond 1, and the
    // start-up fade is left in because the bound has to hold there too.
    auto signal = seededNoise (2, 20000, 1.0e6f, 9);
    processInBlocks (*p, signal, 256);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        peak = std::max (peak, signal.getMagnitude (c, 0, signal.getNumSamples()));
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.9f) << "the limiter was really driven";
}

TEST (SignalChain, ClickCrossingItsEndMidBlockAddsNothingAfterIt)
{
    Settings s;
    s.mix = 0.0f;
    auto p = pastStartUp (s, rate, 512);

    p->clickIndex = 4;
    p->clickPosition = 0.0;
    p->clickSpeedOffset = 0.0;
    // Stored last, with release order, as an editor would do it; the other three values describe
    // the click and have to be in place before it is switched on.
    p->clickActive.store (true, std::memory_order_release);

    const int length = p->clickSamples[4].getNumSamples();
    // Room for at least one whole block after the click's last sample, in which the output must be
    // silent again.
    juce::AudioBuffer<float> out (2, (length / 512 + 2) * 512);
    out.clear();
    processInBlocks (*p, out, 512);

    const auto* click = p->clickSamples[4].getReadPointer (0);
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        // At 44.1 kHz with no speed offset every position is whole: the click's own samples at 0.49.
        const float expected = i < length - 1 ? (float) (click[i] * 0.49) : i == length - 1 ? click[i]
                                                                                            : 0.0f;
        ASSERT_EQ (out.getSample (1, i), inputStage (0.0f) + expected) << "sample " << i;
    }
    EXPECT_FALSE (p->clickActive.load());
}

//==============================================================================
/** A processor that takes any layout, as a host may hand one over whatever the processor answered. */
struct AnyLayoutProcessor : NimbravoxAudioProcessor
{
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

struct LayoutCase
{
    int inputs, outputs;
    bool mono;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.inputs << " in, " << c.outputs << " out" << (c.mono ? ", mono" : ""); }

class MonoInput : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (MonoInput, GivesTheProcessedStereoOfTheInputOnBothChannels)
{
    const auto [inputs, outputs, mono] = GetParam();
    Settings s;
    s.noise = 0.5f;
    s.hq = true;
    s.mono = mono;
    // The reference is a stereo processor that gets the same mono signal on both inputs; the
    // tested one has to give the same bits from its single input.
    auto reference = makeProcessor (s, rate, 256);
    auto tested = makeProcessor (s, rate, 256, inputs, outputs);
    ASSERT_EQ (tested->getTotalNumInputChannels(), inputs);
    ASSERT_EQ (tested->getTotalNumOutputChannels(), outputs);

    const auto input = seededNoise (1, 6000, 0.5f, 21);
    juce::AudioBuffer<float> stereo (2, 6000);
    stereo.copyFrom (0, 0, input, 0, 0, 6000);
    stereo.copyFrom (1, 0, input, 0, 0, 6000);
    juce::AudioBuffer<float> buffer (outputs, 6000);
    buffer.copyFrom (0, 0, input, 0, 0, 6000);
    if (outputs == 2)
        buffer.clear (1, 0, 6000); // a host's second output holds whatever: only channel 0 is read

    processInBlocks (*reference, stereo, 256);
    processInBlocks (*tested, buffer, 256);

    for (int c = 0; c < outputs; ++c)
        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ (buffer.getSample (c, i), stereo.getSample (c, i)) << "channel " << c << ", sample " << i;
    if (mono)
    {
        EXPECT_EQ (stereo.getSample (0, 5000), stereo.getSample (1, 5000));
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, MonoInput, ::testing::Values (LayoutCase { 1, 1, false }, LayoutCase { 1, 1, true }, LayoutCase { 1, 2, false }));

class OtherLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (OtherLayout, LeavesTheBufferUntouched)
{
    const auto [inputs, outputs, mono] = GetParam();
    juce::ignoreUnused (mono);
    AnyLayoutProcessor p;
    const auto set = [] (int n)
    { return n == 0   ? juce::AudioChannelSet::disabled()
             : n == 1 ? juce::AudioChannelSet::mono()
                      : juce::AudioChannelSet::stereo(); };
    ASSERT_TRUE (p.setBusesLayout ({ { set (inputs) }, { set (outputs) } }));
    p.prepareToPlay (rate, 256);

    // The buffer has two channels whatever the layout says, and both must come back as they were.
    const auto input = seededNoise (2, 1024, 0.5f, 4);
    auto buffer = input;
    processInBlocks (p, buffer, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
    EXPECT_EQ (p.meterFollower.getEnvelope (0), 0.0);
    // No processing at all may have taken place: the meter has not moved and the start-up fade has
    // not begun to count.
    EXPECT_EQ (p.startupStage, 0);
}

INSTANTIATE_TEST_SUITE_P (Layouts, OtherLayout, ::testing::Values (LayoutCase { 2, 1, false }, LayoutCase { 0, 2, false }, LayoutCase { 2, 0, false }));

//==============================================================================
TEST (SignalChain, LongerBlocksThanPreparedGiveTheSameOutputAsThePieces)
{
    Settings s;
    s.noise = 0.6f;
    s.noiseEnvelope = 1.0f;
    s.hq = true;
    auto inPieces = makeProcessor (s, 48000.0, 128);
    auto inOneGo = makeProcessor (s, 48000.0, 128);
    auto a = seededNoise (2, 128 * 40, 0.5f, 8);
    auto b = a;
    processInBlocks (*inPieces, a, 128);
    // One call of 5120 samples against 40 calls of 128. Equality to the bit means that cutting a
    // long block into pieces leaves no seam in the ramps, the envelopes or the convolution.
    processInBlocks (*inOneGo, b, 128 * 40);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (c, i), a.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST (SignalChain, ProcessesWithoutAllocatingWhateverTheBlockLength)
{
    Settings s;
    s.noise = 0.6f;
    s.noiseEnvelope = 1.0f;
    s.hq = true;
    s.limiter = s.mono = true;
    for (const auto& [inputs, outputs] : { std::pair { 2, 2 }, std::pair { 1, 1 }, std::pair { 1, 2 } })
    {
        auto p = makeProcessor (s, rate, 256, inputs, outputs);
        auto signal = seededNoise (outputs, 40000, 0.5f, 2);
        p->clickActive.store (true, std::memory_order_release);

        juce::MidiBuffer midi;
        // The channel pointers are collected and the MIDI buffer is made before the scope opens,
        // because growing the vector would itself be counted.
        std::vector<float*> channels;
        for (int c = 0; c < outputs; ++c)
            channels.push_back (signal.getWritePointer (c));

        const nimbravox::test::RealtimeScope realtime;
        // The length goes 1, 4, 13, 40, 121, 364, 62 and so on, with values up to 1031, so it
        // changes from call to call and lies both below and above the prepared 256.
        for (int start = 0, n = 1; start + n <= signal.getNumSamples(); start += n, n = n * 3 % 1031 + 1)
        {
            float* offsetChannels[2] = { channels[0] + start, outputs == 2 ? channels[1] + start : nullptr };
            juce::AudioBuffer<float> block (offsetChannels, outputs, n);
            p->processBlock (block, midi);
        }
        // Read before the check, so that nothing the check's message allocates is included.
        const auto seen = realtime.violations();
        EXPECT_EQ (seen.allocations + seen.deallocations, 0) << inputs << " in, " << outputs << " out";
    }
}

TEST (SignalChain, ClicksTriggeredFromAnotherThreadWhileProcessingStayInsideTheirSamples)
{
    Settings s;
    s.mix = 0.3f;
    auto p = pastStartUp (s, 48000.0, 64);

    // The editor's side of the hand-over: index, position and offset first, clickActive last.
    std::atomic<bool> stop { false };
    std::thread editor ([&]
                        {
        juce::Random random (11);
        for (int i = 0; ! stop.load(); ++i)
        {
            p->clickIndex.store (i % NimbravoxAudioProcessor::numClickSamples, std::memory_order_relaxed);
            p->clickPosition.store (0.0, std::memory_order_relaxed);
            // The offset stays below 0.31, so the click's level, 0.49 minus half the offset, stays
            // above 0.335 and the clicks remain audible. The new click often arrives while the
            // last one is playing, which is the collision this test is after.
            p->clickSpeedOffset.store (0.31 * random.nextDouble(), std::memory_order_relaxed);
            p->clickActive.store (true, std::memory_order_release);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        } });

    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < 3000; ++b)
    {
        block.clear();
        p->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                peak = std::isfinite (block.getSample (c, i)) ? std::max (peak, std::abs (block.getSample (c, i)))
                                                              : std::numeric_limits<float>::infinity();
    }
    stop = true;
    // Joined before the processor goes out of scope, since the thread writes to its members.
    editor.join();

    EXPECT_GT (peak, 0.05f) << "the clicks were heard";
    EXPECT_LT (peak, 2.0f) << "and nothing but the clicks";
}

TEST (SignalChain, SilentNoiseStopsTheNoiseBedAndTheShelvesFollowTheirLevels)
{
    Settings s; // Bass and Treble 0.5: level 0.25, shelf gain 3 x 0.25 - 1
    auto p = pastStartUp (s, rate, 256);
    auto block = seededNoise (2, 256, 0.5f, 1);
    processInBlocks (*p, block, 256);
    EXPECT_EQ (p->noisePosition, 0.0) << "with Noise at 0 the bed never moves";
    EXPECT_FLOAT_EQ (p->bassFilter.gain, -0.25f);
    EXPECT_FLOAT_EQ (p->trebleFilter.gain, -0.25f);

    p->bassParam->setValue (1.0f);
    p->noiseParam->setValue (0.5f);
    // Four blocks of 256 samples are about 23 ms at 44.1 kHz.
    for (int b = 0; b < 4; ++b)
        processInBlocks (*p, block, 256); // past the 10 ms ramps
    // The level follows the square of the knob, so Bass at 1 gives a level of 1 and a gain of 3 x
    // 1 - 1 = 2, while Treble was left at its -0.25.
    EXPECT_FLOAT_EQ (p->bassFilter.gain, 2.0f);
    EXPECT_GT (p->noisePosition, 0.0);
}
} // namespace

namespace
{
//==============================================================================
/** The dry side of the chain (Reverb Mix 0), worked out here in the precisions and the orders the
    chain uses, so that a changed rounding anywhere on it shows: input gain and stage, the click read
    between its samples, the noise bed read between its samples and shaped by its envelope, output
    gain, mono and limiter. It starts from the processor's state and runs on beside it. */
struct DryChainReference
{
    // Copies the current values, so it has to be built once the ramps have settled and before the
    // block under test runs. The bed is merely pointed to: the processor must outlive this object
    // and must not be prepared again meanwhile.
    explicit DryChainReference (const NimbravoxAudioProcessor& p)
        : inputGain (p.inputGain.getCurrent()), outputGain (p.outputGain.getCurrent()),
          noiseLevel (p.noiseLevel.getCurrent()), increment (p.sampleIncrement),
          noisePosition (p.noisePosition), envelope (p.noiseFollower.getEnvelope (0)),
          attack (p.noiseFollower.attack), release (p.noiseFollower.release),
          bed (p.noiseBed.getReadPointer (0)), followsEnvelope (p.noiseEnvelopeParam->getValue() > 0.5f),
          mono (p.monoEnabled.load()), limiter (p.limiterEnabled.load())
    {
    }

    void startClick (const juce::AudioBuffer<float>& samples, double speedOffset)
    {
        click = samples.getReadPointer (0);
        clickLength = samples.getNumSamples();
        clickOffset = speedOffset;
        clickPosition = 0.0;
    }

    // Works one stereo sample in place and moves the click, the envelope and the noise position on
    // by one step. It has to be called once per output sample, in order, because the state carries
    // over.
    void process (float& left, float& right)
    {
        left *= inputGain;
        right *= inputGain;
        left = (float) (1.25 * saturate (0.8 * left));
        right = (float) (1.25 * saturate (0.8 * right));

        if (click != nullptr)
        {
            const auto k = (int) clickPosition;

            // Interpolation needs the sample after k as well, so it ends one short of the last
            // sample.
            if (k + 1 < clickLength)
            {
                const auto f = (float) (clickPosition - k);
                const auto x = (float) ((double) click[k] * (1.0 - f) + (double) click[k + 1] * f);
                // A faster click is a quieter one: an offset of 0.23 gives 0.49 - 0.115 = 0.375.
                const auto y = (float) (x * (0.49 - 0.5 * clickOffset));
                left += y;
                right += y;
                // The brackets matter. Floating-point addition is not associative, and adding the
                // position first could give a different last bit, which would add up over the
                // click.
                clickPosition = (increment + clickOffset) + clickPosition;
            }
            else
            {
                // Landing on the last sample plays it unscaled and ends the click.
                left += click[k];
                right += click[k];
                click = nullptr;
            }

            // A step longer than 1 can jump over the last sample: with 1000 samples, 998.9 + 1.23
            // is 1000.13. The click then ends without it, and the next call does not read behind
            // the end.
            if (clickPosition >= clickLength)
                click = nullptr;
        }

        if (noiseLevel > 0.0f)
        {
            // There is no wrap here, so the caller has to keep the run clear of the bed's end; the
            // test starts at 1000.25 and asserts that the bed is long enough.
            const auto k = (int) noisePosition;
            const auto f = (float) (noisePosition - k);
            const auto x = (float) ((double) bed[k + 1] * f + (double) bed[k] * (1.0 - f));
            double shape = 1.0;

            if (followsEnvelope)
            {
                const float u = std::abs (left + right);
                // A one-pole follower that keeps the coefficient's share of its distance to u.
                // Starting from 0 with u = 1, a coefficient of 0.9 would give 0.1. The attack
                // applies while the input is above the envelope, the release otherwise, and the
                // state stays in double.
                envelope = (envelope - u) * (u > envelope ? attack : release) + u;
                // An envelope of 0.25 gives saturate (1), about 0.76; in silence the shape goes to
                // 0 and takes the noise with it.
                shape = saturate ((float) envelope * 4.0f);
            }

            // Level and shape are multiplied in double and rounded to float before the bed's
            // sample comes in. A different grouping would round differently.
            const float y = (float) (noiseLevel * shape) * x;
            left += y;
            right += y;
            noisePosition = increment + noisePosition;
        }

        left *= outputGain;
        right *= outputGain;

        if (mono)
            left = right = (float) (((double) left + (double) right) * 0.5);

        if (limiter)
        {
            // The bare curve without the input stage's factors, so the ceiling is 1 and not 1.25.
            left = (float) saturate (left);
            right = (float) saturate (right);
        }
    }

    float inputGain, outputGain, noiseLevel;
    double increment, noisePosition, envelope, attack, release;
    const float* bed;
    bool followsEnvelope, mono, limiter;
    const float* click = nullptr;
    int clickLength = 0;
    double clickOffset = 0.0, clickPosition = 0.0;
};

struct DryCase
{
    const char* what;
    double rate;
    float inputVolume, outputVolume, noise, amplitude;
    bool envelope, click, mono, limiter;
    int blockSize = 256; // odd lengths run the stages' tails, long ones their runs of ramp values
};

void PrintTo (const DryCase& c, std::ostream* os) { *os << c.what; }

class DryChain : public ::testing::TestWithParam<DryCase>
{
};

TEST_P (DryChain, IsTheReferenceSampleForSample)
{
    const auto c = GetParam();
    Settings s;
    s.mix = 0.0f;
    s.noise = c.noise;
    s.noiseEnvelope = c.envelope ? 1.0f : 0.0f;
    s.inputVolume = c.inputVolume;
    s.outputVolume = c.outputVolume;
    s.mono = c.mono;
    s.limiter = c.limiter;
    const int blockSize = c.blockSize;
    constexpr int length = 2048;
    auto p = pastStartUp (s, c.rate, blockSize);
    p->noisePosition = 1000.25; // between samples at any rate, far from the loop's end

    // Built after the position has been set, since it copies it, and after the start-up, so that
    // the gains it takes are the settled ones.
    DryChainReference reference (*p);
    // At these rates the step is at most 1, so the last read is at index 3048 or below, inside the
    // length asserted here.
    ASSERT_GT (p->noiseBed.getNumSamples(), 1000 + length + 2);

    if (c.click)
    {
        p->clickIndex = 2;
        p->clickPosition = 0.0;
        p->clickSpeedOffset = 0.23;
        p->clickActive.store (true, std::memory_order_release);
        // The same sample and the same offset as given to the processor above; otherwise the two
        // would drift apart from the second click sample on.
        reference.startClick (p->clickSamples[2], 0.23);
    }

    // Left and right differ, so that mono shows which channels it sums and how.
    const auto input = seededNoise (2, length, c.amplitude, 31);
    auto output = input;
    processInBlocks (*p, output, blockSize);

    for (int i = 0; i < length; ++i)
    {
        float left = input.getSample (0, i), right = input.getSample (1, i);
        reference.process (left, right);
        ASSERT_EQ (output.getSample (0, i), left) << "left, sample " << i;
        ASSERT_EQ (output.getSample (1, i), right) << "right, sample " << i;
    }

    // The double-precision state carries on into the next blocks: it must be the reference's to the bit.
    EXPECT_EQ (p->noiseFollower.getEnvelope (0), reference.envelope);
    EXPECT_EQ (p->noisePosition, c.noise > 0.0f ? reference.noisePosition : 1000.25);

    if (c.click)
    {
        EXPECT_EQ (p->clickPosition.load(), reference.clickPosition);
    }

    if (c.mono)
    {
        // With equal channels, averaging them and copying one over the other could not be told
        // apart.
        EXPECT_NE (input.getSample (0, 7), input.getSample (1, 7));
    }
}

// A volume knob at v means a gain of 4 x v squared: 0.8 gives 2.56, 0.3 gives 0.36, 0.5 gives 1
// and 1.0 gives 4. The cases are named by their index because the descriptions contain spaces,
// which a test name may not.
INSTANTIATE_TEST_SUITE_P (Stages, DryChain, ::testing::Values (DryCase { "input volume x 2.56", 44100.0, 0.8f, 0.5f, 0.0f, 0.5f, false, false, false, false, 5 }, DryCase { "output volume x 0.36", 44100.0, 0.5f, 0.3f, 0.0f, 0.5f, false, false, false, false }, DryCase { "both volumes, mono", 48000.0, 0.6f, 0.7f, 0.0f, 0.8f, false, false, true, false }, DryCase { "limiter driven x 4", 44100.0, 0.5f, 1.0f, 0.0f, 1.0f, false, false, false, true, 7 }, DryCase { "limiter below its knee", 44100.0, 0.5f, 0.5f, 0.0f, 0.2f, false, false, false, true }, DryCase { "noise bed between samples", 48000.0, 0.5f, 0.5f, 0.7f, 0.3f, false, false, false, false }, DryCase { "noise bed following the envelope", 48000.0, 0.5f, 0.5f, 0.7f, 0.3f, true, false, false, false, 1 }, DryCase { "click between samples", 44100.0, 0.5f, 0.5f, 0.0f, 0.1f, false, true, false, false }, DryCase { "everything at 96 kHz", 96000.0, 0.7f, 0.8f, 0.9f, 0.6f, true, true, true, true, 1000 }),
                          [] (const ::testing::TestParamInfo<DryCase>& param)
                          { return "Case" + std::to_string (param.index); });
} // namespace

namespace
{
//==============================================================================
/** The wet signal's shaping against the stages' own single steps, as in a chain that runs each
    sample through both shelves (gains from their ramps, left before right) and then through the
    pitch shifters: at 44.1 kHz the shelves' cutoffs glide in the first samples, the Bass and Treble
    ramps run over block ends, and the drift crosses the shift of exactly 1. */
struct WetShapingCase
{
    double rate;
    bool hq;
};

void PrintTo (const WetShapingCase& c, std::ostream* os) { *os << c.rate << " Hz" << (c.hq ? ", HQ" : ""); }

class WetShaping : public ::testing::TestWithParam<WetShapingCase>
{
};

TEST_P (WetShaping, IsTheShelvesAndShiftersSingleStepsToTheBit)
{
    const auto [sampleRate, hq] = GetParam();
    Settings s;
    s.hq = hq;
    auto shaped = makeProcessor (s, sampleRate, 1024);
    // This processor merely lends its stages and their state; the loop below steps them by hand
    // and does not send it through the chain's own functions.
    auto reference = makeProcessor (s, sampleRate, 1024);

    // Just before the drift's shift reaches 1 from above.
    for (auto* p : { shaped.get(), reference.get() })
        p->driftLfo.phase = 129.6f;

    // Makes sure that the 44.1 kHz cases really catch a cutoff in motion and the 48 kHz case one
    // at rest.
    const bool glides = shaped->bassFilter.cutoffRamp.countdown > 0;
    EXPECT_EQ (glides, sampleRate == 44100.0);

    constexpr int length = 40000;
    const auto input = seededNoise (2, length, 0.5f, 61);
    auto out = input;
    // Lengths around 256, very short ones and long ones, none above the 1024 both processors are
    // prepared for. Repeated in this order they let the ramps end at varying places within a
    // block.
    const int blockLengths[] { 1, 3, 255, 256, 257, 1000, 7, 600 };
    int shiftOfOne = 0;

    for (int start = 0, b = 0; start < length; ++b)
    {
        const int n = juce::jmin (blockLengths[b % 8], length - start);

        // The knobs move every few blocks: the ramps are in flight most of the time.
        if (b % 3 == 0)
            for (auto* p : { shaped.get(), reference.get() })
            {
                // The remainders spread the settings over 0 to 1: at b = 3, Bass is 10 / 10 and
                // Treble 2 / 12. Both processors get the same values before the same sample.
                p->bassParam->setValue ((float) ((b * 7) % 11) / 10.0f);
                p->trebleParam->setValue ((float) ((b * 5) % 13) / 12.0f);
            }

        SignalChain::beginBlock (*shaped);
        SignalChain::shapeWet (*shaped, out.getWritePointer (0, start), out.getWritePointer (1, start), n);

        auto& r = *reference;
        for (int i = start; i < start + n; ++i)
        {
            // Each ramp advances once per sample, not once per channel, and the gain is set before
            // either channel is filtered, so left and right see the same value.
            r.bassFilter.setGain (3.0f * r.bassLevel.next() - 1.0f);
            r.trebleFilter.setGain (3.0f * r.trebleLevel.next() - 1.0f);
            float left = input.getSample (0, i), right = input.getSample (1, i);
            left = r.bassFilter.tick (left, 0);
            right = r.bassFilter.tick (right, 1);
            left = r.trebleFilter.tick (left, 0);
            right = r.trebleFilter.tick (right, 1);

            if (hq)
            {
                const auto shift = (float) ((double) r.driftLfo.tick() + 1.00026);
                // The shift is passed on when it has changed, and also on each sample where it is
                // exactly 1, even if it was 1 before. Skipping the repeated calls at 1 would be a
                // different sequence of steps from the one checked here.
                if (shift != r.appliedShift || shift == 1.0f)
                {
                    r.pitchShifters[0].setShift (shift);
                    r.pitchShifters[1].setShift (shift);
                    r.appliedShift = shift;
                }
                shiftOfOne += shift == 1.0f ? 1 : 0;
                left = (float) r.pitchShifters[0].tick (left);
                right = (float) r.pitchShifters[1].tick (right);
            }

            ASSERT_EQ (out.getSample (0, i), left) << "left, sample " << i;
            ASSERT_EQ (out.getSample (1, i), right) << "right, sample " << i;
        }
        start += n;
    }

    // Equal output is not enough: the gain, the filter memory and the last shift are what the next
    // block starts from, so these are compared as well.
    EXPECT_EQ (shaped->bassFilter.gain, reference->bassFilter.gain);
    EXPECT_EQ (shaped->trebleFilter.s2[1], reference->trebleFilter.s2[1]);
    EXPECT_EQ (shaped->appliedShift, reference->appliedShift);
    if (hq)
    {
        // Proves that the starting phase did its work, since the special case of a shift of
        // exactly 1 would otherwise go untested unnoticed.
        EXPECT_GT (shiftOfOne, 0) << "the drift passed a shift of exactly 1";
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndModes, WetShaping, ::testing::Values (WetShapingCase { 44100.0, false }, WetShapingCase { 44100.0, true }, WetShapingCase { 48000.0, true }));

TEST (SignalChain, HeardWetBufferIsTheConvolversOutputOrSilenceWhenTheyAreNotSetUp)
{
    // Whatever the wet buffer held before: convolvers that are set up overwrite every sample of
    // the block, and a slot whose convolvers have been reset (and not set up again) is silent.
    constexpr int blockSize = 64;
    Settings s;
    s.hq = true;
    auto p = pastStartUp (s, rate, blockSize);
    const auto input = seededNoise (2, blockSize, 0.5f, 7);
    const int heard = p->selectedSlot;

    // The reset round has to come second, because the convolvers are not set up again afterwards.
    for (const bool reset : { false, true })
    {
        if (reset)
        {
            p->convolversLeft[heard]->reset();
            p->convolversRight[heard]->reset();
        }

        // A marker that must be gone afterwards, so that contents left over from an earlier block
        // cannot pass for output.
        for (int c = 0; c < 2; ++c)
            std::fill_n (p->wetBuffers[heard].getWritePointer (c), blockSize, 7.0f);

        SignalChain::convolve (*p, input.getReadPointer (0), input.getReadPointer (1), blockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const float wet = p->wetBuffers[heard].getSample (c, i);

                if (reset)
                    ASSERT_EQ (wet, 0.0f) << "channel " << c << ", sample " << i;
                else
                    ASSERT_NE (wet, 7.0f) << "channel " << c << ", sample " << i;
            }
    }
}
} // namespace
