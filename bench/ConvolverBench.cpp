// The Convolver on a 166797-sample impulse at 48 kHz, driven like a host would: one call per block,
// paced faster than real time but slow enough that every long-tail job has its period to finish.
// Reported (manual time = CPU per second of audio: the audio thread's inside process() plus all
// other threads', that is the worker's; the pacing sleeps are left out):
//   audioMsPerSecond   the audio thread's CPU inside process() per second of audio
//   blockP50/P999/Max  time of one process() call as a fraction of the block's duration
#include "dsp/Convolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int impulseLength = 166797;
constexpr double audioSeconds = 10.0;
constexpr double paceFactor = 8.0;   // a job still gets T / 8 of wall time: at least 21 ms

std::vector<float> noise (int numSamples, unsigned seed, float decayPerSample)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = distribution (generator) * std::exp (-decayPerSample * (float) i);

    return samples;
}

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void convolverAtHostBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int tailBlockSize = std::max (8192, 2 * blockSize);
    const auto impulse = noise (impulseLength, 1, 6.0f / impulseLength);
    const int numBlocks = (int) (audioSeconds * sampleRate) / blockSize;
    const auto input = noise (blockSize * 64, 2, 0.0f);
    std::vector<float> output ((size_t) blockSize);
    const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);

    for (auto _ : state)
    {
        BrovantineVornic::Convolver convolver;
        convolver.setup (blockSize, tailBlockSize, impulse.data(), impulseLength);
        std::vector<double> blockSeconds ((size_t) numBlocks);

        const auto start = std::chrono::steady_clock::now();
        const double processCpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const double threadCpuStart = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        double audioThreadCpu = 0.0;

        for (int block = 0; block < numBlocks; ++block)
        {
            const float* in = input.data() + (size_t) (block % 64) * (size_t) blockSize;
            const double cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            const auto before = std::chrono::steady_clock::now();
            convolver.process (in, output.data(), blockSize);
            const auto after = std::chrono::steady_clock::now();
            audioThreadCpu += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
            blockSeconds[(size_t) block] = std::chrono::duration<double> (after - before).count();
            benchmark::DoNotOptimize (output.data());
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                                       blockDuration * ((block + 1) / paceFactor)));
        }

        const double otherThreadsCpu = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processCpuStart)
                                     - (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadCpuStart);
        state.SetIterationTime ((audioThreadCpu + otherThreadsCpu) / audioSeconds);

        std::sort (blockSeconds.begin(), blockSeconds.end());
        const auto fraction = [&] (double quantile)
        {
            const auto index = std::min (blockSeconds.size() - 1, (size_t) (quantile * (double) blockSeconds.size()));
            return blockSeconds[index] / blockDuration.count();
        };

        state.counters["audioMsPerSecond"] = 1000.0 * audioThreadCpu / audioSeconds;
        state.counters["blockP50"] = fraction (0.5);
        state.counters["blockP999"] = fraction (0.999);
        state.counters["blockMax"] = blockSeconds.back() / blockDuration.count();
    }
}
BENCHMARK (convolverAtHostBlock)->Arg (64)->Arg (256)->Arg (1024)->UseManualTime()->Unit (benchmark::kMillisecond)
    ->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);

// One head stage alone (8192 impulse samples at partition B, one B-sample call per block): the
// audio thread's share per stage, flat out; reported as samples per second.
void headStageAtBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto impulse = noise (8192, 3, 6.0f / 8192);
    const auto input = noise (blockSize * 16, 4, 0.0f);
    std::vector<float> output ((size_t) blockSize);
    BrovantineVornic::SingleConvolver head;
    head.setup (blockSize, impulse.data(), (int) impulse.size());
    int block = 0;

    for (auto _ : state)
    {
        head.process (input.data() + (size_t) (block++ % 16) * (size_t) blockSize, output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (headStageAtBlock)->Arg (64)->Arg (256)->Arg (1024);
} // namespace

BENCHMARK_MAIN();
