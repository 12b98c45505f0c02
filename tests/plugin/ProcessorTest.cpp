#include "dsp/Convolver.h"
#include "plugin/NimbravoxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <dirent.h>

namespace
{
/** Threads of this process. (The workers cannot be told by name: Linux keeps at most 15 characters,
    and JUCE then leaves "ConvolverBackgroundThread" unset.) */
int countThreads()
{
    int count = 0;

    if (auto* tasks = ::opendir ("/proc/self/task"))
    {
        while (const auto* entry = ::readdir (tasks))
            if (entry->d_name[0] != '.')
                ++count;

        ::closedir (tasks);
    }

    return count;
}

TEST (ProcessorLifetime, ConstructedAndDeletedWithoutPreparationStartsAndStopsFourWorkers)
{
    NimbravoxAudioProcessor().getName();  // threads a runtime starts on first use (a sanitizer's) exist from here
    const int before = countThreads();

    for (int round = 0; round < 10; ++round)
    {
        auto processor = std::make_unique<NimbravoxAudioProcessor>();

        for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
        {
            ASSERT_NE (processor->convolversLeft[slot], nullptr);
            ASSERT_NE (processor->convolversRight[slot], nullptr);
            EXPECT_TRUE (processor->convolversLeft[slot]->hasWorkerThread());
            EXPECT_TRUE (processor->convolversRight[slot]->hasWorkerThread());
        }

        EXPECT_EQ (countThreads(), before + 4) << "round " << round;
        processor.reset();
        EXPECT_EQ (countThreads(), before) << "round " << round << ": deletion joins the workers";
    }
}

TEST (ProcessorLifetime, PreparedProcessorsEndCleanlyToo)
{
    const int before = countThreads();

    for (int round = 0; round < 3; ++round)
    {
        NimbravoxAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        processor.releaseResources();
        processor.prepareToPlay (44100.0, 1024);
    }

    EXPECT_EQ (countThreads(), before);
}

//==============================================================================
TEST (ProcessorFixedAnswers, AreThoseOfAnEffectWithOneProgram)
{
    NimbravoxAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Nimbravox");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (5), "");

    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
}

TEST (ProcessorInitialState, MatchesTheMemberTable)
{
    NimbravoxAudioProcessor processor;
    EXPECT_FALSE (processor.bypassed.load());
    EXPECT_EQ (processor.currentPresetName, "01 - Default");

    for (auto& flag : processor.lockFlags)
        EXPECT_FALSE (flag.load());

    EXPECT_EQ (processor.currentSampleRate, 44100.0);
    EXPECT_EQ (processor.startupStage, 0);
    EXPECT_FALSE (processor.limiterEnabled.load());
    EXPECT_EQ (processor.selectedImpulse.load(), 1);
    EXPECT_EQ (processor.clickIndex.load(), 0);
    EXPECT_FALSE (processor.loadedSampleRate.has_value());
    EXPECT_EQ (processor.noisePosition, 0.0);
    EXPECT_EQ (processor.clickPosition.load(), 0.0);
    EXPECT_EQ (processor.sampleIncrement, 1.0);
    EXPECT_EQ (processor.clickSpeedOffset.load(), 1.0);
    EXPECT_EQ (processor.hqEnabled.load(), 1.0);
    EXPECT_FALSE (processor.monoEnabled.load());
    EXPECT_EQ (processor.headBlockSize, 256);
    EXPECT_EQ (processor.tailBlockSize, 512);
    EXPECT_FALSE (processor.clickActive.load());
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 0);

    using Filter = BrovantineVornic::MultiModeFilter;
    EXPECT_EQ (processor.bassFilter.type, (int) Filter::Type::bandShelf);
    EXPECT_EQ (processor.trebleFilter.type, (int) Filter::Type::bandShelf);
    EXPECT_EQ (processor.bassFilter.cutoffRamp.target, 120.0f);
    EXPECT_EQ (processor.trebleFilter.cutoffRamp.target, 3500.0f);
    EXPECT_FLOAT_EQ (processor.bassFilter.q, 0.9f);
    EXPECT_FLOAT_EQ (processor.trebleFilter.q, 0.6f);
    EXPECT_EQ (processor.names.getProduct(), "Nimbravox");
}

//==============================================================================
struct BlockSizeCase { int samplesPerBlock, head, tail; };

class ProcessorBlockSizes : public ::testing::TestWithParam<BlockSizeCase> {};

TEST_P (ProcessorBlockSizes, FollowTheHostsBlockSizeWithinBounds)
{
    const auto [samplesPerBlock, head, tail] = GetParam();
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, samplesPerBlock);
    EXPECT_EQ (processor.headBlockSize, head);
    EXPECT_EQ (processor.tailBlockSize, tail);
    EXPECT_GT (processor.tailBlockSize, processor.headBlockSize);

    for (auto* buffer : { &processor.stereoWorkBuffer, &processor.dryBuffer, &processor.wetBuffers[0], &processor.wetBuffers[1] })
    {
        EXPECT_EQ (buffer->getNumChannels(), 2);
        EXPECT_EQ (buffer->getNumSamples(), samplesPerBlock);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorBlockSizes, ::testing::Values (
    BlockSizeCase { 1, 256, 8192 },       BlockSizeCase { 64, 256, 8192 },      BlockSizeCase { 256, 256, 8192 },
    BlockSizeCase { 257, 512, 8192 },     BlockSizeCase { 512, 512, 8192 },     BlockSizeCase { 1000, 1024, 8192 },
    BlockSizeCase { 4096, 1024, 8192 },   BlockSizeCase { 65536, 1024, 8192 }));

TEST (ProcessorPreparation, WithoutARateOrABlockSizeSizesButPreparesNothingElse)
{
    struct Case { double sampleRate; int samplesPerBlock; double storedRate; int head; };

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
        EXPECT_EQ (processor.inputGain.getRamp().stepsToTarget, 441) << "ramps keep their set-up";
        EXPECT_EQ (processor.meterFollower.attack, 0.0) << "followers keep their set-up";
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST (ProcessorPreparation, NegativeBlockSizeFollowsTheBaseBlockSizeThen128WithinTheBounds)
{
    struct Case { int baseBlockSize, head; };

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
    processor.setRateAndBufferSizeDetails (48000.0, std::numeric_limits<int>::max());
    processor.prepareToPlay (48000.0, -1);
    EXPECT_EQ (processor.headBlockSize, 1024);
    EXPECT_EQ (processor.tailBlockSize, 8192);
}

TEST (ProcessorPreparation, SetsUpRampsFiltersFollowersAndDrift)
{
    NimbravoxAudioProcessor processor;
    processor.outputVolumeParam->setValue (1.0f);
    processor.prepareToPlay (48000.0, 256);

    EXPECT_EQ (processor.currentSampleRate, 48000.0);
    EXPECT_FALSE (processor.isSuspended());

    for (auto* ramp : { &processor.noiseLevel, &processor.inputGain, &processor.outputGain,
                        &processor.bassLevel, &processor.trebleLevel, &processor.mixLevel })
    {
        EXPECT_EQ (ramp->getRamp().stepsToTarget, 480);
        EXPECT_EQ (ramp->getRamp().countdown, 0);
        EXPECT_EQ (ramp->getCurrent(), ramp->getTarget()) << "a prepared ramp starts at its target";
    }

    EXPECT_EQ (processor.outputGain.getCurrent(), 4.0f);
    EXPECT_EQ (processor.bassFilter.sampleRate, 48000.0f);
    EXPECT_EQ (processor.trebleFilter.sampleRate, 48000.0f);
    EXPECT_EQ (processor.bassFilter.cutoffRamp.current, 120.0f) << "the shelves work at their own frequencies from the start";
    EXPECT_EQ (processor.trebleFilter.cutoffRamp.current, 3500.0f);

    const auto coefficient = [] (double ms) { return std::pow (0.01, 1.0 / (48000.0 * ms * 0.001)); };
    EXPECT_DOUBLE_EQ (processor.noiseFollower.attack, coefficient (800.0));
    EXPECT_DOUBLE_EQ (processor.noiseFollower.release, coefficient (2000.0));
    EXPECT_DOUBLE_EQ (processor.meterFollower.attack, coefficient (66.0));
    EXPECT_DOUBLE_EQ (processor.meterFollower.release, coefficient (1550.0));

    EXPECT_EQ (processor.driftLfo.sampleRate, 48000.0f);
    EXPECT_EQ (processor.driftLfo.rate, 0.011321f);
    EXPECT_EQ (processor.driftLfo.depth.target, 0.0061321f);
    EXPECT_EQ (stk::Stk::sampleRate(), (stk::StkFloat) 48000.0f);
}

TEST (ProcessorPreparation, FollowerRatesAreTruncatedToWholeHertz)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.9, 64);
    EXPECT_DOUBLE_EQ (processor.meterFollower.attack, std::pow (0.01, 1.0 / (44100.0 * 66.0 * 0.001)));
}

TEST (ProcessorPreparation, AnotherBlockSizeKeepsTheBuffersMemoryWhenItShrinks)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 1024);
    const float* const storage = processor.dryBuffer.getReadPointer (0);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 512);
    EXPECT_EQ (processor.dryBuffer.getReadPointer (0), storage);
    EXPECT_EQ (processor.headBlockSize, 512);
}

TEST (ProcessorPreparation, AnotherBlockSizeAtTheSameRateKeepsThePartitionsUntilTheRateChanges)
{
    // Rebuilding would restart the reverberation from silence in the middle of the host's stream.
    NimbravoxAudioProcessor processor;
    struct Case { double sampleRate; int samplesPerBlock, head; };

    for (const auto& [sampleRate, samplesPerBlock, head] : { Case { 48000.0, 64, 256 }, Case { 48000.0, 1 << 20, 256 },
                                                             Case { 44100.0, 1 << 20, 1024 }, Case { 44100.0, 300, 1024 },
                                                             Case { 48000.0, 300, 512 } })
    {
        processor.prepareToPlay (sampleRate, samplesPerBlock);

        for (auto* convolvers : { processor.convolversLeft, processor.convolversRight })
            for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
            {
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
    const auto set = [] (int channels) { return juce::AudioChannelSet::canonicalChannelSet (channels); };

    struct Case { int inputs, outputs; bool accepted; };
    const Case cases[] = { { 1, 1, true }, { 1, 2, true }, { 2, 2, true }, { 2, 1, false },
                           { 0, 2, false }, { 2, 0, false }, { 6, 6, false }, { 1, 6, false } };

    for (const auto& [inputs, outputs, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (inputs > 0 ? set (inputs) : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (outputs > 0 ? set (outputs) : juce::AudioChannelSet::disabled());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted) << inputs << " in " << outputs << " out";
    }

    EXPECT_EQ (processor.getChannelCountOfBus (true, 0), 2) << "stereo in and out by default";
    EXPECT_EQ (processor.getChannelCountOfBus (false, 0), 2);
}

//==============================================================================
TEST (ProcessorHandOver, TargetsSetOnAnotherThreadReachTheAudioThreadsRamp)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    std::thread host ([&] { processor.reverbMixParam->setValue (1.0f); processor.decayParam->setValue (0.0f); });
    host.join();

    float value = 0.0f;

    for (int i = 0; i < 442; ++i)
        value = processor.mixLevel.next();

    EXPECT_EQ (value, 1.0f);
    EXPECT_EQ (processor.selectedImpulse.load(), 0);
}

TEST (ProcessorHandOver, ARampStartsFromWhereTheValueIsWhenTheAudioThreadTakesTheTarget)
{
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);   // mix settled at 0.5
    processor.reverbMixParam->setValue (0.0f);
    processor.reverbMixParam->setValue (1.0f);  // only the latest target counts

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

    std::thread host ([&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            processor.outputVolumeParam->setValue ((i & 1) != 0 ? 1.0f : 0.0f);
            processor.decayParam->setValue ((i & 1) != 0 ? 1.0f : 0.0f);
            processor.bypassParam->setValue ((i & 1) != 0 ? 1.0f : 0.0f);
            processor.hqEnabled = (i & 1) != 0 ? 1.0 : 0.0;
        }

        done = true;
    });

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
    EXPECT_NEAR (highestGain, juce::jmin (highestGain, 4.0f), 1.0e-4f) << "summed steps may pass the target by rounding only";
    EXPECT_TRUE (slotsValid);
}

TEST (ProcessorEditor, IsTheGenericViewForNow)
{
    NimbravoxAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor);
}

TEST (PluginFactory, MakesANimbravoxProcessor)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    EXPECT_NE (dynamic_cast<NimbravoxAudioProcessor*> (processor.get()), nullptr);
}
} // namespace
