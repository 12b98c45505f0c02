// The Convolver on a 166797-sample impulse at 48 kHz, driven the way a host drives it: one call per
// block. Second argument 1: paced at paceFactor x real time, so every long-tail job still has a
// whole period (T / paceFactor of wall time) to finish, and caches cool between blocks as in a
// host; 0: flat out, caches warm (the audio thread then also waits for the worker at times).
// zita-convolver does the same work in the same run when it is installed, for scale.
//
// Manual time = CPU per second of audio, every thread of the process included (the worker's too),
// less the CPU of the same paced loop doing nothing (the sleeps and clock reads).
// Counters: audioMsPerSecond = wall time inside the audio-thread call per second of audio;
// blockP50 / blockP999 / blockMax = one call's wall time as a fraction of the block's duration.
#include "dsp/Convolver.h"
#include "dsp/ConvolverPair.h"
#include "plugin/NimbravoxAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#if __has_include(<zita-convolver.h>)
#include <zita-convolver.h>
#define NIMBRAVOX_HAVE_ZITA 1
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int impulseLength = 166797;
constexpr double audioSeconds = 10.0;
constexpr double paceFactor = 8.0;

std::vector<float> noise (int numSamples, unsigned seed, float decayPerSample)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = distribution (generator) * std::exp (-decayPerSample * (float) i);

    return samples;
}

const std::vector<float>& impulse()
{
    static const auto samples = noise (impulseLength, 1, 6.0f / impulseLength);
    return samples;
}

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

using BlockProcessor = std::function<void (const float*, float*, int)>;

struct PacedRun
{
    double cpuSeconds = 0.0;
    std::vector<double> blockSeconds;
};

PacedRun runPaced (int blockSize, bool paced, const BlockProcessor& processBlock)
{
    const int numBlocks = (int) (audioSeconds * sampleRate) / blockSize;
    const auto input = noise (blockSize * 64, 2, 0.0f);
    std::vector<float> output ((size_t) blockSize);
    const auto pacedBlock = std::chrono::duration<double> (blockSize / sampleRate / paceFactor);
    PacedRun run;
    run.blockSeconds.resize ((size_t) numBlocks);

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();

    for (int block = 0; block < numBlocks; ++block)
    {
        const float* in = input.data() + (size_t) (block % 64) * (size_t) blockSize;
        const auto before = std::chrono::steady_clock::now();

        if (processBlock)
            processBlock (in, output.data(), blockSize);

        const auto after = std::chrono::steady_clock::now();
        run.blockSeconds[(size_t) block] = std::chrono::duration<double> (after - before).count();
        benchmark::DoNotOptimize (output.data());
        if (paced)
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (pacedBlock * (block + 1)));
    }

    run.cpuSeconds = processCpuSeconds() - cpuStart;
    return run;
}

void report (benchmark::State& state, int blockSize, const BlockProcessor& processBlock)
{
    const bool paced = state.range (1) != 0;
    const double idleCpu = runPaced (blockSize, paced, {}).cpuSeconds;
    auto run = runPaced (blockSize, paced, processBlock);
    state.SetIterationTime (std::max (0.0, run.cpuSeconds - idleCpu) / audioSeconds);

    double insideSeconds = 0.0;

    for (double seconds : run.blockSeconds)
        insideSeconds += seconds;

    auto& times = run.blockSeconds;
    std::sort (times.begin(), times.end());
    const double blockDuration = blockSize / sampleRate;
    const auto quantile = [&] (double q)
    { return times[std::min (times.size() - 1, (size_t) (q * (double) times.size()))]; };

    state.counters["audioMsPerSecond"] = 1000.0 * insideSeconds / audioSeconds;
    state.counters["blockP50"] = quantile (0.5) / blockDuration;
    state.counters["blockP999"] = quantile (0.999) / blockDuration;
    state.counters["blockMax"] = times.back() / blockDuration;
}

void convolverAtHostBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);

    for (auto _ : state)
    {
        BrovantineVornic::Convolver convolver;
        const auto sizes = NimbravoxAudioProcessor::partitionSizesFor (blockSize); // as the processor sets it up
        convolver.setup (sizes.head, sizes.tail, impulse().data(), impulseLength);
        report (state, blockSize, [&] (const float* in, float* out, int n)
                { convolver.process (in, out, n); });
    }
}
BENCHMARK (convolverAtHostBlock)->ArgsProduct ({ { 64, 256, 1024 }, { 1, 0 } })->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);

#if NIMBRAVOX_HAVE_ZITA
void zitaConvolverAtHostBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);

    for (auto _ : state)
    {
        Convproc convolver;
        convolver.configure (1, 1, impulseLength, (uint32_t) blockSize, (uint32_t) blockSize, Convproc::MAXPART, 0.0f);
        auto samples = impulse();
        convolver.impdata_create (0, 0, 1, samples.data(), 0, impulseLength);
        convolver.start_process (0, SCHED_OTHER);
        report (state, blockSize, [&] (const float* in, float* out, int n)
                {
            std::memcpy (convolver.inpdata (0), in, sizeof (float) * (size_t) n);
            convolver.process (false);
            std::memcpy (out, convolver.outdata (0), sizeof (float) * (size_t) n); });
        convolver.stop_process();
        convolver.cleanup();
    }
}
BENCHMARK (zitaConvolverAtHostBlock)->ArgsProduct ({ { 64, 256, 1024 }, { 1 } })->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
#endif

// One head stage alone (8192 impulse samples at partition B, one B-sample call per block), flat
// out and cache-warm: the audio thread's cost per stage. The second argument shortens the impulse
// (0: 8192): with 1024 samples the spectra fit the L1 cache, which tells the accumulation's own
// cost from the cost of streaming the spectra in. The last case is the long tail of the 166797
// sample impulse (all but its first 2 x 8192 samples, at partition 8192): one worker job per call.
// Third argument 1: with the SSE baseline kernels instead of the widest the CPU has (AVX with FMA).
void headStageAtBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const bool baseline = state.range (2) != 0;
    BrovantineVornic::useSpectrumKernels (baseline ? BrovantineVornic::SpectrumKernels::baseline
                                                   : BrovantineVornic::SpectrumKernels::widest);
    const int length = state.range (1) > 0 ? (int) state.range (1) : 8192;
    const auto partitionedImpulse = noise (length, 3, 6.0f / 8192);
    const auto input = noise (blockSize * 16, 4, 0.0f);
    std::vector<float> output ((size_t) blockSize);
    BrovantineVornic::SingleConvolver head;
    head.setup (blockSize, partitionedImpulse.data(), (int) partitionedImpulse.size());
    int block = 0;

    for (auto _ : state)
    {
        head.process (input.data() + (size_t) (block++ % 16) * (size_t) blockSize, output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    BrovantineVornic::useSpectrumKernels (BrovantineVornic::SpectrumKernels::widest);
}
BENCHMARK (headStageAtBlock)->ArgsProduct ({ { 64, 256, 1024 }, { 0 }, { 0, 1 } })->Args ({ 64, 1024, 0 })->Args ({ 8192, 150413, 0 })->Args ({ 8192, 150413, 1 });

// The two slots of one channel as the processor runs them with HQ on: one heard, the other unheard
// beside it (taking its transforms), the 166797-sample impulse and one of 40000 samples, head 512,
// tail 8192, calls of the first argument's length, flat out. Second argument 0: the second slot
// does not run (HQ off). Time per call on the calling thread (the workers' jobs are not in it);
// the per-sample rate (items) compares tiny calls with whole blocks of the same audio.
void pairAtCallLength (benchmark::State& state)
{
    const int callLength = (int) state.range (0);
    const bool bothRun = state.range (1) != 0;
    const auto shorter = noise (40000, 5, 6.0f / 40000);
    BrovantineVornic::Convolver slots[2];
    slots[0].setup (512, 8192, impulse().data(), impulseLength);
    slots[1].setup (512, 8192, shorter.data(), (int) shorter.size());
    BrovantineVornic::ConvolverPair pair (slots[0], slots[1]);

    constexpr int inputLength = 1 << 16;
    const auto input = noise (inputLength + callLength, 6, 0.0f);
    std::vector<float> wet[2] = { std::vector<float> ((size_t) callLength), std::vector<float> ((size_t) callLength) };
    float* const outputs[2] = { wet[0].data(), wet[1].data() };
    const bool runs[2] = { true, bothRun }, heard[2] = { true, false };
    int position = 0;

    for (auto _ : state)
    {
        pair.process (input.data() + position, outputs, runs, heard, callLength);
        benchmark::DoNotOptimize (wet[0].data());
        position = (position + callLength) & (inputLength - 1);
    }

    state.SetItemsProcessed (state.iterations() * callLength);
}
BENCHMARK (pairAtCallLength)->ArgsProduct ({ { 1, 2, 4, 512 }, { 1, 0 } });
} // namespace

BENCHMARK_MAIN();
