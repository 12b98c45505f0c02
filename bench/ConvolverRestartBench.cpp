// What a convolver slot's restart from silence costs (ConvolverPair, after a rest or a bypass):
// DoubleConvolver::clearHistory() on the audio thread, and the long tail's history, which the next
// long-tail job clears on the worker. A 166797-sample impulse at 48 kHz, the processor's partition
// sizes for each host block (T = max (8192, 2 H)).
//
// Counter: fractionOfBlock = one clear as a fraction of one host block's duration (H samples at
// 48 kHz; the worker's clear against the tail period it has, T samples).
#include "dsp/DoubleConvolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int impulseLength = 166797;

const std::vector<float>& impulse()
{
    static const auto samples = []
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        std::vector<float> result ((size_t) impulseLength);
        for (int i = 0; i < impulseLength; ++i)
            result[(size_t) i] = distribution (generator) * std::exp (-6.0f * (float) i / impulseLength);
        return result;
    }();
    return samples;
}

int tailBlockSizeFor (int headBlockSize) { return std::max (8192, 2 * headBlockSize); }

/** Times clear() on every iteration, against the duration of blockSamples at 48 kHz. */
template <typename Clear>
void timeClears (benchmark::State& state, int blockSamples, Clear&& clear)
{
    const double blockSeconds = blockSamples / sampleRate;
    double fractions = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        clear();
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        fractions += seconds / blockSeconds;
    }

    state.counters["fractionOfBlock"] = benchmark::Counter (fractions, benchmark::Counter::kAvgIterations);
}

void audioThreadClear (benchmark::State& state)
{
    const auto headBlockSize = (int) state.range (0);
    BrovantineVornic::DoubleConvolver convolver;
    convolver.setup (headBlockSize, tailBlockSizeFor (headBlockSize), impulse().data(), impulseLength);

    std::vector<float> input ((size_t) headBlockSize, 0.25f), output ((size_t) headBlockSize);
    convolver.process (input.data(), output.data(), headBlockSize);

    timeClears (state, headBlockSize, [&]
                { convolver.clearHistory(); });
}

void workerClear (benchmark::State& state)
{
    // The long tail as DoubleConvolver sets it up: partition T over the impulse from 2T on.
    const auto tailBlockSize = tailBlockSizeFor ((int) state.range (0));
    BrovantineVornic::SingleConvolver tail;
    tail.setup (tailBlockSize, impulse().data() + 2 * tailBlockSize, impulseLength - 2 * tailBlockSize);

    timeClears (state, tailBlockSize, [&]
                { tail.clearHistory(); });
}
} // namespace

BENCHMARK (audioThreadClear)->ArgName ("head")->Arg (32)->Arg (64)->Arg (256)->Arg (1024)->Arg (4096)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (workerClear)->ArgName ("head")->Arg (64)->Arg (4096)->UseManualTime()->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
