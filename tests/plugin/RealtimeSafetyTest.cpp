// The audio thread, measured: processBlock over thousands of blocks of random lengths (up to four
// times the prepared length), every accepted layout, HQ on and off, parameters and options changed
// every block. The only heap traffic allowed is the mono-input work buffer following a new block
// length; the only lock waits allowed are the hand-overs with the convolvers' own workers.
#include "dsp/Convolver.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "support/ProcessThreads.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace
{
using nimbravox::test::RealtimeScope;
using nimbravox::test::RealtimeViolations;
using nimbravox::test::threadIds;

constexpr double sampleRate = 48000.0;
constexpr int preparedLength = 128;
constexpr int longestBlock = 4 * preparedLength;
constexpr int numBlocks = 3000;

struct LayoutCase
{
    int numInputs, numOutputs;
    bool hq;
};

std::string nameOf (const LayoutCase& c)
{
    return std::to_string (c.numInputs) + "in" + std::to_string (c.numOutputs) + "out" + (c.hq ? "Hq" : "Plain");
}

void PrintTo (const LayoutCase& c, std::ostream* out) { *out << nameOf (c); }

std::string describe (const testing::TestParamInfo<LayoutCase>& info) { return nameOf (info.param); }

juce::AudioChannelSet channelsFor (int count)
{
    return count == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

struct Block
{
    int length;
    float parameterValues[9];
    bool mono, limiter;
};

struct Finding
{
    int block;
    RealtimeViolations seen;
};

class RealtimeSafety : public ::testing::TestWithParam<LayoutCase>
{
protected:
    void SetUp() override
    {
        const auto c = GetParam();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelsFor (c.numInputs));
        layout.outputBuses.add (channelsFor (c.numOutputs));
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.hqEnabled = c.hq ? 1.0 : 0.0;
        processor.prepareToPlay (sampleRate, preparedLength);

        // The threads the processor started are its convolvers' workers (JUCE cannot give them their
        // 25-character name on Linux, where a thread name has at most 15).
        for (int id : threadIds())
            if (threadsBefore.count (id) == 0)
                workerThreads.insert (id);
        ASSERT_GE (workerThreads.size(), 4u);
    }

    /** A wait for a convolver's own worker: on the convolver's done event, or on a mutex that one of the
        workers held, or on one let go at once. */
    bool isConvolverHandOver (const void* mutex, int owner) const
    {
        if (owner == 0 || workerThreads.count (owner) != 0)
            return true;

        for (auto* set : { &processor.convolversLeft, &processor.convolversRight })
            for (const auto& convolver : *set)
            {
                const auto* begin = reinterpret_cast<const char*> (convolver.get());
                const auto* address = static_cast<const char*> (mutex);
                if (address >= begin && address < begin + sizeof (BrovantineVornic::Convolver))
                    return true;
            }
        return false;
    }

    const std::set<int> threadsBefore = threadIds();
    NimbravoxAudioProcessor processor;
    std::set<int> workerThreads;
};

TEST_P (RealtimeSafety, ProcessBlockNeverAllocatesNorWaitsForALock)
{
    const auto c = GetParam();
    std::mt19937 random (1234u + (unsigned) (c.numInputs * 10 + c.numOutputs + (c.hq ? 100 : 0)));
    std::uniform_int_distribution<int> lengths (1, longestBlock);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    std::vector<Block> blocks ((size_t) numBlocks);
    for (auto& block : blocks)
    {
        block.length = lengths (random);
        for (auto& value : block.parameterValues)
            value = unit (random);
        block.parameterValues[8] = unit (random) < 0.1f ? 1.0f : 0.0f; // bypass now and then
        block.mono = unit (random) < 0.5f;
        block.limiter = unit (random) < 0.5f;
    }

    juce::AudioBuffer<float> audio (2, longestBlock);
    auto& parameters = processor.getParameters();
    std::vector<Finding> findings;
    findings.reserve (blocks.size());
    int nonFiniteBlocks = 0, workLength = preparedLength;

    std::thread audioThread ([&]
                             {
        for (int index = 0; index < numBlocks; ++index)
        {
            const auto& block = blocks[(size_t) index];
            RealtimeViolations parameterChanges;
            {
                // Hosts automate from the audio thread: setting a value must be as safe as processing.
                RealtimeScope scope;
                for (int p = 0; p < parameters.size(); ++p)
                    parameters[p]->setValue (block.parameterValues[p]);
                processor.monoEnabled = block.mono;
                processor.limiterEnabled = block.limiter;
                parameterChanges = scope.violations();
            }

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block.length; ++i)
                    audio.setSample (channel, i, std::sin (0.05f * (float) (index * longestBlock + i)) * 0.7f);

            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(),
                                           juce::jmax (c.numInputs, c.numOutputs), block.length);
            juce::MidiBuffer midi;
            RealtimeViolations processing;
            {
                RealtimeScope scope;
                processor.processBlock (view, midi);
                processing = scope.violations();
            }

            // The mono-input work buffer may follow a new block length once: one allocation, one free.
            const bool resizeAllowed = c.numInputs == 1 && block.length != workLength;
            if (c.numInputs == 1)
                workLength = block.length;
            if (resizeAllowed && processing.allocations <= 1 && processing.deallocations <= 1)
                processing.allocations = processing.deallocations = 0;

            long waitsElsewhere = 0;
            for (int w = 0; w < juce::jmin<long> (processing.contendedLocks, processing.maxRecordedMutexes); ++w)
                if (! isConvolverHandOver (processing.contendedMutexes[w], processing.contendedOwners[w]))
                    ++waitsElsewhere;
            if (processing.contendedLocks > processing.maxRecordedMutexes)
                waitsElsewhere += processing.contendedLocks - processing.maxRecordedMutexes;
            processing.contendedLocks = waitsElsewhere;

            if (! parameterChanges.none())
                findings.push_back ({ -index - 1, parameterChanges });
            if (! processing.none())
                findings.push_back ({ index, processing });

            for (int channel = 0; channel < c.numOutputs; ++channel)
                for (int i = 0; i < block.length; ++i)
                    if (! std::isfinite (view.getSample (channel, i)))
                    {
                        ++nonFiniteBlocks;
                        channel = c.numOutputs;
                        break;
                    }
        } });
    audioThread.join();

    std::ostringstream report;
    for (size_t i = 0; i < findings.size() && i < 20; ++i)
    {
        const auto& f = findings[i];
        report << (f.block < 0 ? "setValue before block " : "processBlock, block ") << (f.block < 0 ? -f.block - 1 : f.block)
               << ": " << f.seen.allocations << " allocations (last " << f.seen.lastAllocationSize << " bytes), "
               << f.seen.deallocations << " frees, " << f.seen.contendedLocks << " lock waits\n";
    }
    EXPECT_TRUE (findings.empty()) << findings.size() << " unsafe calls, the first of them:\n"
                                   << report.str();
    EXPECT_EQ (nonFiniteBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P (Layouts, RealtimeSafety,
                          ::testing::Values (LayoutCase { 2, 2, true }, LayoutCase { 2, 2, false },
                                             LayoutCase { 1, 2, true }, LayoutCase { 1, 2, false },
                                             LayoutCase { 1, 1, true }, LayoutCase { 1, 1, false }),
                          describe);
} // namespace
