/*
 * Exercises the plug-in's processor through its own members, from construction to the editor, and
 * compares its state with worked-out numbers. Most tests build a processor of their own, set
 * parameters, call prepareToPlay and then read partition sizes, ramps, filters or followers
 * directly, so the order of those calls is part of what is tested. Two helpers serve the sound
 * checks: one runs a fixed noise burst through a processor, the other measures a filter's gain
 * from its impulse response. The hand-over tests let the test's own thread play the audio thread
 * while a second thread plays the host.
 */
#include "dsp/Convolver.h"
#include "editor/NimbravoxAudioProcessorEditor.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "support/ProcessThreads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>

namespace
{
using nimbravox::test::threadCount;

TEST (ProcessorLifetime, ConstructedAndDeletedWithoutPreparationStartsAndStopsFourWorkers)
{
    NimbravoxAudioProcessor().getName(); // threads a runtime starts on first use (a sanitizer's) exist from here
    // The temporary above is gone by the end of its statement, so its own workers are not part of
    // this baseline.
    const int before = threadCount();

    for (int round = 0; round < 10; ++round)
    {
        auto processor = std::make_unique<NimbravoxAudioProcessor>();

        for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
        {
            // ASSERT leaves the test at a null convolver, before the lines below dereference it.
            ASSERT_NE (processor->convolversLeft[slot], nullptr);
            ASSERT_NE (processor->convolversRight[slot], nullptr);
            EXPECT_TRUE (processor->convolversLeft[slot]->hasWorkerThread());
            EXPECT_TRUE (processor->convolversRight[slot]->hasWorkerThread());
        }

        // The 4 is written out, not derived from numImpulseSlots, so a change in the number of
        // slots or of workers per convolver has to be made here too.
        EXPECT_EQ (threadCount(), before + 4) << "round " << round;
        // The count right after this line allows no delay: a worker that was merely told to stop,
        // and not yet joined, could still be counted.
        processor.reset();
        EXPECT_EQ (threadCount(), before) << "round " << round << ": deletion joins the workers";
    }
}

TEST (ProcessorLifetime, PreparedProcessorsEndCleanlyToo)
{
    const int before = threadCount();

    for (int round = 0; round < 3; ++round)
    {
        // Local to the round, so the destructor runs before the next round and before the final
        // count.
        NimbravoxAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        processor.releaseResources();
        // The second preparation is not followed by releaseResources, so the destructor meets a
        // processor that is still prepared, at another rate and block size than the first time.
        processor.prepareToPlay (44100.0, 1024);
    }

    EXPECT_EQ (threadCount(), before);
}

//==============================================================================
// (What a host reads from the interface, name, programs, tail and MIDI, the host-info test checks
// through the built plug-in.)
TEST (ProcessorPrograms, ChangingOrRenamingTheOneProgramLeavesTheSettingsAndItsNameAlone)
{
    NimbravoxAudioProcessor processor;
    // These four settings all differ from a new processor's (mix 0.5, decay 1.0, limiter off, name
    // "01 - Default"), so a program change that fell back to the defaults would show up in the
    // state.
    processor.reverbMixParam->setValue (0.8f);
    processor.decayParam->setValue (0.0f);
    processor.limiterEnabled = true;
    processor.currentPresetName = "Hall";
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    // 3 and -1 lie outside the single program's range and 0 is its valid index; all three must be
    // ignored alike.
    for (const int program : { 3, -1, 0 })
    {
        processor.setCurrentProgram (program);
        processor.changeProgramName (program, "Other");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (program), "");

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        // The blocks are compared byte by byte, so saving an unchanged processor twice has to give
        // identical data.
        EXPECT_EQ (after, before) << "program " << program;
    }

    EXPECT_EQ (processor.getNumPrograms(), 1);
}

//==============================================================================
/** A burst of noise and its tail through a freshly prepared processor. */
juce::AudioBuffer<float> processedNoise (NimbravoxAudioProcessor& processor)
{
    processor.prepareToPlay (44100.0, 256);
    // The fixed seed gives each call the same noise, which lets two processors be compared sample
    // by sample.
    juce::Random random (3);
    // 16384 is 64 blocks of 256. The length must stay a multiple of 256, or the last block below
    // would reach past the end of the signal.
    juce::AudioBuffer<float> signal (2, 16384);

    // The first 4096 samples of a channel are noise from -0.5 up to 0.5 and the rest are zero.
    // Channel 0 is filled before channel 1 from the same generator, so the two channels carry
    // different noise.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (c, i, i < 4096 ? random.nextFloat() - 0.5f : 0.0f);

    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += 256)
    {
        // This buffer refers to the signal's own memory and copies nothing, so processBlock
        // overwrites the input in place and the signal returned at the end is the output.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 256);
        processor.processBlock (block, midi);
    }

    return signal;
}

TEST (ProcessorDefaults, ANewProcessorSoundsLikeOneGivenTheDefaultSettingsByHand)
{
    // The defaults as the user meets them: Bass, Treble and Mix at the middle, the long decay,
    // a little noise without envelope, unity volumes, not bypassed; HQ on, limiter and mono off,
    // no click playing and nothing locked.
    const float defaults[] = { 0.5f, 0.5f, 0.5f, 1.0f, 0.1f, 0.0f, 0.5f, 0.5f, 0.0f };
    NimbravoxAudioProcessor fresh, byHand;
    // The table is indexed by parameter position, so its order must match the order in which the
    // processor adds its parameters. ASSERT stops here on a different count, before the loop can
    // index past either one.
    ASSERT_EQ (fresh.getParameters().size(), (int) std::size (defaults));

    for (int i = 0; i < (int) std::size (defaults); ++i)
    {
        EXPECT_EQ (fresh.getParameters()[i]->getValue(), defaults[i]) << fresh.getParameters()[i]->getName (20);
        EXPECT_EQ (fresh.getParameters()[i]->getDefaultValue(), defaults[i]) << fresh.getParameters()[i]->getName (20);
        // The parameter goes by way of the mirrored value so that the default arrives through the
        // setter: 1.0 passes through 0.0 and 0.1 through 0.9, while at 0.5 both calls set the same
        // number.
        byHand.getParameters()[i]->setValue (1.0f - defaults[i]);
        byHand.getParameters()[i]->setValue (defaults[i]);
    }

    byHand.hqEnabled = 1.0;
    byHand.limiterEnabled = false;
    byHand.monoEnabled = false;
    byHand.clickActive = false;

    for (int k = 0; k < NimbravoxAudioProcessor::numLockFlags; ++k)
    {
        byHand.lockFlags[k] = false;
        EXPECT_FALSE (fresh.lockFlags[k].load()) << "lock " << k;
    }

    EXPECT_EQ (fresh.currentPresetName, "01 - Default");

    const auto expected = processedNoise (byHand);
    const auto output = processedNoise (fresh);
    // The input has been silent since sample 4096, so the second half holds what the processor
    // itself still sounds. Without this check two silent outputs would count as equal.
    ASSERT_GT (expected.getMagnitude (0, 8192, 8192), 1.0e-3f) << "the tail is heard";

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}

/** The gain of a copy of the filter at frequencyHz, from its impulse response (long enough to have died away). */
double gainAt (BrovantineVornic::MultiModeFilter filter, double frequencyHz, double sampleRate)
{
    // The filter is passed by value, so ticking it leaves the processor's own filter alone, though
    // any state it already holds is copied along. The sum is the Fourier transform at one
    // frequency, and taking its magnitude drops the phase.
    std::complex<double> sum;

    for (int i = 0; i < (1 << 16); ++i)
        sum += (double) filter.tick (i == 0 ? 1.0f : 0.0f, 0) * std::polar (1.0, -2.0 * M_PI * frequencyHz * i / sampleRate);

    return std::abs (sum);
}

TEST (ProcessorDefaults, BassAndTrebleAreBandShelvesAround120And3500Hz)
{
    using Filter = BrovantineVornic::MultiModeFilter;
    // Member pointers let one loop body test both shelves: each entry names the filter, the
    // parameter that drives it, and the centre and q expected of it.
    struct Shelf
    {
        Filter NimbravoxAudioProcessor::*filter;
        FloatParameter* NimbravoxAudioProcessor::*parameter;
        double centreHz, q;
    };
    constexpr double rate = 48000.0;

    for (const auto& [filter, parameter, centreHz, q] : { Shelf { &NimbravoxAudioProcessor::bassFilter, &NimbravoxAudioProcessor::bassParam, 120.0, 0.9 },
                                                          Shelf { &NimbravoxAudioProcessor::trebleFilter, &NimbravoxAudioProcessor::trebleParam, 3500.0, 0.6 } })
    {
        // The two ends of the parameter give k = 2 for the strongest boost and k = -1 for the
        // deepest cut.
        for (const float value : { 1.0f, 0.0f })
        {
            NimbravoxAudioProcessor processor;
            (processor.*parameter)->setValue (value);
            processor.prepareToPlay (rate, 64);
            juce::AudioBuffer<float> silence (2, 64);
            silence.clear();
            juce::MidiBuffer midi;
            processor.processBlock (silence, midi); // the chain hands the shelf its gain as it runs

            // The trapezoidal shelf: 1 + k (s / q) / (s^2 + s / q + 1), k = 3 v^2 - 1, s pre-warped by tan.
            const double k = 3.0 * value * value - 1.0;

            // The highest frequency tested is 4 x 3500 = 14000 Hz, below half the rate of 48000
            // Hz, so the tangent below stays finite and positive.
            for (const double ratio : { 0.25, 0.5, 1.0, 2.0, 4.0 })
            {
                // Dividing by the tangent at the centre makes s exactly j at ratio 1. There s^2 +
                // 1 vanishes, the fraction becomes 1 and the gain is 1 + k = 3 v^2: 3 at value 1
                // and 0 at value 0.
                const std::complex<double> s (0.0, std::tan (M_PI * centreHz * ratio / rate) / std::tan (M_PI * centreHz / rate));
                const double expected = std::abs (1.0 + k * (s / q) / (s * s + s / q + 1.0));
                EXPECT_NEAR (gainAt (processor.*filter, centreHz * ratio, rate), expected, 1.0e-3)
                    << centreHz << " Hz shelf at " << ratio << " x, value " << value;
            }
        }
    }
}

//==============================================================================
struct BlockSizeCase
{
    // The first number is what the host announces; head and tail are the partition sizes expected
    // from it.
    int samplesPerBlock, head, tail;
};

class ProcessorBlockSizes : public ::testing::TestWithParam<BlockSizeCase>
{
};

TEST_P (ProcessorBlockSizes, FollowTheHostsBlockSizeWithinBounds)
{
    const auto [samplesPerBlock, head, tail] = GetParam();
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, samplesPerBlock);
    EXPECT_EQ (processor.headBlockSize, head);
    EXPECT_EQ (processor.tailBlockSize, tail);
    EXPECT_GT (processor.tailBlockSize, processor.headBlockSize);

    // The work buffers take the host's block size as it is, not the rounded partition size: for
    // 1000 samples they hold 1000 while the head is 1024.
    for (auto* buffer : { &processor.stereoWorkBuffer, &processor.dryBuffer, &processor.wetBuffers[0], &processor.wetBuffers[1] })
    {
        EXPECT_EQ (buffer->getNumChannels(), 2);
        EXPECT_EQ (buffer->getNumSamples(), samplesPerBlock);
    }
}

// The head is the block size rounded up to a power of two and kept within 256 to 1024: 1 gives
// 256, 257 gives 512, 1000 gives 1024 and 32768 stays at 1024. The tail is 8192 in each row.
INSTANTIATE_TEST_SUITE_P (Table, ProcessorBlockSizes, ::testing::Values (BlockSizeCase { 1, 256, 8192 }, BlockSizeCase { 64, 256, 8192 }, BlockSizeCase { 256, 256, 8192 }, BlockSizeCase { 257, 512, 8192 }, BlockSizeCase { 512, 512, 8192 }, BlockSizeCase { 1000, 1024, 8192 }, BlockSizeCase { 4096, 1024, 8192 }, BlockSizeCase { 32768, 1024, 8192 }));

TEST (ProcessorPreparation, WithoutARateOrABlockSizeSizesButPreparesNothingElse)
{
    struct Case
    {
        double sampleRate;
        int samplesPerBlock;
        double storedRate;
        int head;
    };

    // A rate of zero or below is not stored and 44100 remains, whereas 48000 is stored even though
    // the block size of 0 stops the rest. The head is still worked out from the block size, so 100
    // gives 256.
    for (const auto [sampleRate, samplesPerBlock, storedRate, head] : { Case { 0.0, 512, 44100.0, 512 },
                                                                        Case { -1.0, 100, 44100.0, 256 },
                                                                        Case { 48000.0, 0, 48000.0, 256 } })
    {
        NimbravoxAudioProcessor processor;
        processor.prepareToPlay (sampleRate, samplesPerBlock);
        EXPECT_EQ (processor.currentSampleRate, storedRate) << sampleRate;
        EXPECT_EQ (processor.headBlockSize, head);
        EXPECT_EQ (processor.tailBlockSize, 8192);
        EXPECT_EQ (processor.dryBuffer.getNumSamples(), samplesPerBlock);
        // 441 steps are 10 ms at 44100 Hz. In the last case a prepared ramp would have 480 steps
        // at 48000 Hz, so 441 shows that the ramp was left alone.
        EXPECT_EQ (processor.inputGain.getRamp().stepsToTarget, 441) << "ramps keep their set-up";
        EXPECT_EQ (processor.meterFollower.attack, 0.0) << "followers keep their set-up";
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST (ProcessorPreparation, NegativeBlockSizeFollowsTheBaseBlockSizeThen128WithinTheBounds)
{
    struct Case
    {
        int baseBlockSize, head;
    };

    // With -1 announced, the base class's size is rounded instead: 300 to 512 and 600 to 1024.
    // With 0 or -5 there as well, the fallback of 128 is lifted to the lower bound, hence 256.
    for (const auto [baseBlockSize, head] : { Case { 300, 512 }, Case { 600, 1024 }, Case { 0, 256 }, Case { -5, 256 } })
    {
        NimbravoxAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, baseBlockSize);
        processor.prepareToPlay (48000.0, -1);
        EXPECT_EQ (processor.headBlockSize, head) << "base block size " << baseBlockSize;
        EXPECT_EQ (processor.tailBlockSize, 8192);
        EXPECT_EQ (processor.dryBuffer.getNumSamples(), 0) << "no work buffers for a block size nobody knows";
        EXPECT_EQ (processor.meterFollower.attack, 0.0) << "nothing is prepared";
    }
}

TEST (ProcessorPreparation, AbsurdBlockSizesDoNotOverflowThePartitionSizes)
{
    NimbravoxAudioProcessor processor;
    // The largest int rounded up to a power of two would be 2^31, which an int cannot hold, so the
    // upper bound has to take effect before that. The size comes in through the base class because
    // passing it to prepareToPlay would also ask for work buffers of that length.
    processor.setRateAndBufferSizeDetails (48000.0, std::numeric_limits<int>::max());
    processor.prepareToPlay (48000.0, -1);
    EXPECT_EQ (processor.headBlockSize, 1024);
    EXPECT_EQ (processor.tailBlockSize, 8192);
}

TEST (ProcessorPreparation, SetsUpRampsFiltersFollowersAndDrift)
{
    NimbravoxAudioProcessor processor;
    // Set before the preparation, so that the ramp has to start at this volume and not glide to it
    // from the default.
    processor.outputVolumeParam->setValue (1.0f);
    processor.prepareToPlay (48000.0, 256);

    EXPECT_EQ (processor.currentSampleRate, 48000.0);
    EXPECT_FALSE (processor.isSuspended());

    for (auto* ramp : { &processor.noiseLevel, &processor.inputGain, &processor.outputGain,
                        &processor.bassLevel, &processor.trebleLevel, &processor.mixLevel })
    {
        // 480 steps are 10 ms at 48000 Hz, and a countdown of 0 means that no glide is under way.
        EXPECT_EQ (ramp->getRamp().stepsToTarget, 480);
        EXPECT_EQ (ramp->getRamp().countdown, 0);
        EXPECT_EQ (ramp->getCurrent(), ramp->getTarget()) << "a prepared ramp starts at its target";
    }

    // Full volume is a gain of 4, not 1.
    EXPECT_EQ (processor.outputGain.getCurrent(), 4.0f);
    EXPECT_EQ (processor.bassFilter.sampleRate, 48000.0f);
    EXPECT_EQ (processor.trebleFilter.sampleRate, 48000.0f);
    EXPECT_EQ (processor.bassFilter.cutoffRamp.current, 120.0f) << "the shelves work at their own frequencies from the start";
    EXPECT_EQ (processor.trebleFilter.cutoffRamp.current, 3500.0f);

    // The factor per sample that leaves 1 % after the given time: 66 ms at 48000 Hz are 3168
    // samples, and 0.01^(1/3168) multiplied by itself 3168 times is 0.01.
    const auto coefficient = [] (double ms)
    { return std::pow (0.01, 1.0 / (48000.0 * ms * 0.001)); };
    EXPECT_DOUBLE_EQ (processor.noiseFollower.attack, coefficient (800.0));
    EXPECT_DOUBLE_EQ (processor.noiseFollower.release, coefficient (2000.0));
    EXPECT_DOUBLE_EQ (processor.meterFollower.attack, coefficient (66.0));
    EXPECT_DOUBLE_EQ (processor.meterFollower.release, coefficient (1550.0));

    EXPECT_EQ (processor.driftLfo.sampleRate, 48000.0f);
    EXPECT_EQ (processor.driftLfo.rate, 0.011321f);
    EXPECT_EQ (processor.driftLfo.depth.target, 0.0061321f);
    // STK keeps one sample rate for the whole process, so this value is shared by all processors
    // and not held by this one.
    EXPECT_EQ (stk::Stk::sampleRate(), (stk::StkFloat) 48000.0f);
}

TEST (ProcessorPreparation, FollowerRatesAreTruncatedToWholeHertz)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.9, 64);
    // The expected value uses 44100, not 44100.9, and the comparison is tight enough to tell the
    // two apart.
    EXPECT_DOUBLE_EQ (processor.meterFollower.attack, std::pow (0.01, 1.0 / (44100.0 * 66.0 * 0.001)));
}

TEST (ProcessorPreparation, AnotherBlockSizeKeepsTheBuffersMemoryWhenItShrinks)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 1024);
    // The address is taken at the larger size; finding it unchanged afterwards shows that
    // shrinking allocated no new memory.
    const float* const storage = processor.dryBuffer.getReadPointer (0);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 512);
    EXPECT_EQ (processor.dryBuffer.getReadPointer (0), storage);
    // The processor's own figure follows the latest block size, even where the convolvers keep the
    // partitions they were built with, as the next test shows.
    EXPECT_EQ (processor.headBlockSize, 512);
}

TEST (ProcessorPreparation, AnotherBlockSizeAtTheSameRateKeepsThePartitionsUntilTheRateChanges)
{
    // Rebuilding would restart the reverberation from silence in the middle of the host's stream.
    NimbravoxAudioProcessor processor;
    struct Case
    {
        double sampleRate;
        int samplesPerBlock, head;
    };

    // One processor goes through the cases in order, so each depends on the one before. 2^20
    // samples at 48000 Hz keep the head of 256; the change to 44100 Hz rebuilds with 1024; 300
    // samples keep that; going back to 48000 Hz rebuilds with 512.
    for (const auto& [sampleRate, samplesPerBlock, head] : { Case { 48000.0, 64, 256 }, Case { 48000.0, 1 << 20, 256 },
                                                             Case { 44100.0, 1 << 20, 1024 }, Case { 44100.0, 300, 1024 },
                                                             Case { 48000.0, 300, 512 } })
    {
        processor.prepareToPlay (sampleRate, samplesPerBlock);

        for (auto* convolvers : { processor.convolversLeft, processor.convolversRight })
            for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
            {
                // The convolvers have to be ready as soon as prepareToPlay returns, since nothing
                // here waits for them.
                EXPECT_TRUE (convolvers[slot]->ready);
                EXPECT_EQ (convolvers[slot]->getHeadBlockSize(), head) << sampleRate << " Hz, announced " << samplesPerBlock;
                EXPECT_EQ (convolvers[slot]->getTailBlockSize(), 8192);
            }
    }
}

//==============================================================================
TEST (ProcessorLayouts, AcceptsMonoToMonoMonoToStereoAndStereoToStereoOnly)
{
    NimbravoxAudioProcessor processor;
    const auto set = [] (int channels)
    { return juce::AudioChannelSet::canonicalChannelSet (channels); };

    struct Case
    {
        int inputs, outputs;
        bool accepted;
    };
    const Case cases[] = { { 1, 1, true }, { 1, 2, true }, { 2, 2, true }, { 2, 1, false }, { 0, 2, false }, { 2, 0, false }, { 6, 6, false }, { 1, 6, false } };

    for (const auto& [inputs, outputs, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A count of 0 stands for a disabled bus. The bus is still added, so the layout has one
        // input and one output bus in each case.
        layout.inputBuses.add (inputs > 0 ? set (inputs) : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (outputs > 0 ? set (outputs) : juce::AudioChannelSet::disabled());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted) << inputs << " in " << outputs << " out";
    }

    // The loop only asked about layouts and applied none, so the processor still has the buses it
    // was built with.
    EXPECT_EQ (processor.getChannelCountOfBus (true, 0), 2) << "stereo in and out by default";
    EXPECT_EQ (processor.getChannelCountOfBus (false, 0), 2);
}

//==============================================================================
TEST (ProcessorHandOver, TargetsSetOnAnotherThreadReachTheAudioThreadsRamp)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    std::thread host ([&]
                      { processor.reverbMixParam->setValue (1.0f); processor.decayParam->setValue (0.0f); });
    // Joining first makes both changes complete before the ramp is read, so the result does not
    // depend on timing.
    host.join();

    float value = 0.0f;

    // The ramp takes 441 steps at 44100 Hz, and the first call already makes one. The 442nd call
    // shows that it stays at the target, which it must hit exactly.
    for (int i = 0; i < 442; ++i)
        value = processor.mixLevel.next();

    EXPECT_EQ (value, 1.0f);
    EXPECT_EQ (processor.selectedImpulse.load(), 0);
}

TEST (ProcessorHandOver, ARampStartsFromWhereTheValueIsWhenTheAudioThreadTakesTheTarget)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512); // mix settled at 0.5
    processor.reverbMixParam->setValue (0.0f);
    processor.reverbMixParam->setValue (1.0f); // only the latest target counts

    // The first call takes over the target and makes the first of 441 steps: 0.5 + 0.5 / 441 is
    // about 0.5011. A ramp that had jumped to the skipped target 0.0 would start near 0.002.
    const float first = processor.mixLevel.next();
    EXPECT_FLOAT_EQ (first, 0.5f + 0.5f / 441.0f);
    EXPECT_EQ (processor.mixLevel.getRamp().countdown, 440);
}

// Under the thread sanitizer (NIMBRAVOX_SANITIZER=thread) this shows the hand-over race-free; in any
// build every value the audio thread sees is one that was set or lies between them.
TEST (ProcessorHandOver, ParameterChangesWhileTheAudioThreadRunsAreSeenWhole)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    std::atomic<bool> done { false };

    // Nothing before the join may leave the test early, as an ASSERT would: destroying a
    // std::thread that is still joinable terminates the program.
    std::thread host ([&]
                      {
        for (int i = 0; i < 20000; ++i)
        {
            processor.outputVolumeParam->setValue ((i & 1) != 0 ? 1.0f : 0.0f);
            processor.decayParam->setValue ((i & 1) != 0 ? 1.0f : 0.0f);
            processor.bypassParam->setValue ((i & 1) != 0 ? 1.0f : 0.0f);
            processor.hqEnabled = (i & 1) != 0 ? 1.0 : 0.0;
        }

        // Set after the last change, so the reading loop keeps running while parameters are still
        // being written.
        done = true; });

    // Each extreme starts at the opposite end of the gain range, so any reading within it can move
    // them.
    float lowestGain = 4.0f, highestGain = 0.0f;
    bool slotsValid = true;

    while (! done)
    {
        const float gain = processor.outputGain.next();
        lowestGain = juce::jmin (lowestGain, gain);
        highestGain = juce::jmax (highestGain, gain);
        const int slot = processor.selectedImpulse.load();
        slotsValid = slotsValid && (slot == 0 || slot == 1);
        (void) processor.bypassed.load();
        (void) processor.hqEnabled.load();
        (void) processor.outputVolumeParam->getValue();
    }

    host.join();
    EXPECT_GE (lowestGain, 0.0f);
    // A one-sided check written as a near comparison: a highest gain of 3.2 is compared with
    // itself, and one of 4.00005 with 4, which is within the tolerance.
    EXPECT_NEAR (highestGain, juce::jmin (highestGain, 4.0f), 1.0e-4f) << "summed steps may pass the target by rounding only";
    EXPECT_TRUE (slotsValid);
}

TEST (ProcessorEditor, IsThePluginsOwnEditorOnThisProcessor)
{
    // Declared before the editor, so the editor is destroyed first and never outlives the
    // processor it refers to.
    NimbravoxAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<NimbravoxAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (&editor->processor, &processor);
    // The rectangle built from a width and height starts at 0, 0, so the position is checked along
    // with the size.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (800, 466));
}

TEST (PluginFactory, MakesANimbravoxProcessor)
{
    // JUCE's plug-in wrappers call this function to create the processor, and the caller owns the
    // result, hence the unique_ptr.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    EXPECT_NE (dynamic_cast<NimbravoxAudioProcessor*> (processor.get()), nullptr);
}
} // namespace
