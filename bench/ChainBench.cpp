// The whole signal chain of the processor on 60 s of stereo audio, for the rates, block sizes and
// HQ settings a host is likely to use.
//
// Reported per run:
//   cpu_ms_per_s      CPU time of the whole process (audio thread and the convolvers' workers) per
//                     second of audio;
//   block_p999, block_worst   audio-thread time of one processBlock call, as a fraction of the block's
//                     duration: the 99.9th percentile and the worst block.
// Offline, the audio thread reaches the next tail period long before a real host would and so may
// wait there for a worker; the "paced" runs hand the blocks over in real time, as a host does, and show
// the audio thread's share when the workers have the time a real host gives them.
#include "bench/PrivateHome.h"
#include "plugin/NimbravoxAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
constexpr double audioSeconds = 60.0;

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void runChain (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const bool hq = state.range (2) != 0;
    const bool paced = state.range (3) != 0;
    const auto numBlocks = (int) (audioSeconds * sampleRate / blockSize);
    const auto blockSeconds = blockSize / sampleRate;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<NimbravoxAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->hqEnabled = hq ? 1.0 : 0.0;
        processor->noiseEnvelopeParam->setValue (1.0f); // every stage of the chain does its work

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        // The whole input is drawn before the clock starts: only the chain is timed.
        juce::Random random (1);
        juce::AudioBuffer<float> input (2, numBlocks * blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        std::vector<double> blockTimes;
        blockTimes.reserve ((size_t) numBlocks);
        state.ResumeTiming();

        const auto cpuStart = processCpuSeconds();
        auto due = std::chrono::steady_clock::now();
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, b * blockSize, blockSize);

            if (paced)
                std::this_thread::sleep_until (due += std::chrono::nanoseconds ((long long) (blockSeconds * 1.0e9)));
            const auto start = std::chrono::steady_clock::now();
            processor->processBlock (block, midi);
            blockTimes.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        const auto cpuSeconds = processCpuSeconds() - cpuStart;

        std::sort (blockTimes.begin(), blockTimes.end());
        const auto p999 = blockTimes[(size_t) ((double) (blockTimes.size() - 1) * 0.999)];
        state.counters["cpu_ms_per_s"] = 1000.0 * cpuSeconds / audioSeconds;
        state.counters["block_p999"] = p999 / blockSeconds;
        state.counters["block_worst"] = blockTimes.back() / blockSeconds;

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) numBlocks * blockSize);
}
}

BENCHMARK (runChain)
    ->ArgNames ({ "rate", "block", "hq", "paced" })
    ->ArgsProduct ({ { 44100, 48000 }, { 64, 256, 1024 }, { 0, 1 }, { 0 } })
    ->Args ({ 48000, 256, 0, 1 })
    ->Args ({ 48000, 256, 1, 1 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

int main (int argc, char** argv)
{
    return nimbravox::bench::runWithPrivateHome (argc, argv, nimbravox::bench::JuceGlobals::initialised);
}
