// The same convolution work done three ways, in one run: our two-stage convolver (long tail on its
// worker, partition sizes as the processor chooses them), zita-convolver (its own worker threads,
// synchronous mode; only where it is installed) and juce::dsp::Convolution (zero-latency
// non-uniform, head partition = block size). Mono, 48 kHz, the impulse lengths of the
// embedded room and hall (as ConvolverBench takes them), driven as a host would (PacedRun.h).
// Manual time = CPU of the whole process per second of audio; counters as in ConvolverBench.
// bench/REPORT.md divides the others' times by ours, block size by block size.
#include "bench/PacedRun.h"
#include "dsp/Convolver.h"
#include "plugin/NimbravoxAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>
#include <benchmark/benchmark.h>

#if __has_include(<zita-convolver.h>)
#include <zita-convolver.h>
#define NIMBRAVOX_HAVE_ZITA 1
#endif

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSizes[] = { 64, 256, 1024 };

constexpr double audioSeconds = 5.0;
constexpr double paceFactor = 8.0;

struct ImpulseCase
{
    const char* name;
    int length;
};
constexpr ImpulseCase impulses[] = { { "room", 43797 }, { "hall", 166797 } };

// Exponentially decaying noise: the cost depends only on the length, never on the content.
std::vector<float> decayingNoise (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = noise (random) * std::exp (-6.9f * (float) i / (float) length);
    return samples;
}

std::vector<float> inputSignal (int length)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> samples ((size_t) length);
    for (auto& s : samples)
        s = noise (random);
    return samples;
}

constexpr int inputLength = 1 << 16;

const float* inputFor (const std::vector<float>& input, int blockIndex, int blockSize)
{
    return input.data() + (size_t) blockIndex * (size_t) blockSize % (size_t) (inputLength - blockSize);
}

template <typename ProcessBlock>
void measure (benchmark::State& state, int blockSize, ProcessBlock&& processBlock)
{
    for (auto _ : state)
    {
        const auto cost = nimbravox::bench::runPaced (sampleRate, blockSize, audioSeconds, paceFactor, processBlock);
        state.SetIterationTime (cost.coreShare);
        state.counters["audioMsPerSecond"] = 1000.0 * cost.audioThreadShare;
        state.counters["blockP50"] = cost.blockP50;
        state.counters["blockMax"] = cost.blockMax;
    }
}

void ours (benchmark::State& state, int irLength, int blockSize)
{
    const auto ir = decayingNoise (irLength, 1);
    const auto input = inputSignal (inputLength);
    std::vector<float> output ((size_t) blockSize);

    BrovantineVornic::Convolver convolver;
    const auto sizes = NimbravoxAudioProcessor::partitionSizesFor (blockSize); // as the processor sets it up
    convolver.setup (sizes.head, sizes.tail, ir.data(), irLength);
    measure (state, blockSize, [&] (int block)
             {
        convolver.process (inputFor (input, block, blockSize), output.data(), blockSize);
        benchmark::DoNotOptimize (output.data()); });
}

#if NIMBRAVOX_HAVE_ZITA
void zita (benchmark::State& state, int irLength, int blockSize)
{
    auto ir = decayingNoise (irLength, 1);
    const auto input = inputSignal (inputLength);

    Convproc convolver;
    const auto quantum = (uint32_t) blockSize;
    if (convolver.configure (1, 1, (uint32_t) irLength, quantum, quantum, Convproc::MAXPART, 0.0f) != 0
        || convolver.impdata_create (0, 0, 1, ir.data(), 0, irLength) != 0)
    {
        state.SkipWithError ("zita-convolver refused the configuration");
        return;
    }
    // Its worker threads want a real-time policy; without the right to one, take the normal one.
    if (convolver.start_process (60, SCHED_FIFO) != 0 && convolver.start_process (0, SCHED_OTHER) != 0)
    {
        state.SkipWithError ("zita-convolver could not start its threads");
        return;
    }
    measure (state, blockSize, [&] (int block)
             {
        std::copy_n (inputFor (input, block, blockSize), blockSize, convolver.inpdata (0));
        convolver.process (true);  // waits for late partitions, as our convolver waits for its worker
        benchmark::DoNotOptimize (convolver.outdata (0)); });

    convolver.stop_process();
    while (! convolver.check_stop())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    convolver.cleanup();
}
#else
void zita (benchmark::State& state, int, int)
{
    state.SkipWithError ("built without zita-convolver");
}
#endif

void juceNonUniform (benchmark::State& state, int irLength, int blockSize)
{
    const auto ir = decayingNoise (irLength, 1);
    const auto input = inputSignal (inputLength);

    juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { blockSize } };
    convolution.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
    juce::AudioBuffer<float> impulse (1, irLength);
    impulse.copyFrom (0, 0, ir.data(), irLength);
    convolution.loadImpulseResponse (std::move (impulse), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    juce::AudioBuffer<float> inBlock (1, blockSize), outBlock (1, blockSize);
    auto run = [&] (int block)
    {
        inBlock.copyFrom (0, 0, inputFor (input, block, blockSize), blockSize);
        juce::dsp::AudioBlock<float> in (inBlock), out (outBlock);
        convolution.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
    };

    // The impulse is built on JUCE's background thread and swapped in (with a cross-fade) by process().
    for (int attempt = 0; attempt < 5000 && convolution.getCurrentIRSize() != irLength; ++attempt)
    {
        run (0);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    for (int i = 0; i < (int) (sampleRate / blockSize); ++i) // past the cross-fade
        run (0);
    if (convolution.getCurrentIRSize() != irLength)
    {
        state.SkipWithError ("juce::dsp::Convolution did not take the impulse");
        return;
    }
    measure (state, blockSize, [&] (int block)
             {
        run (block);
        benchmark::DoNotOptimize (outBlock.getReadPointer (0)); });
}

const int registered = []
{
    using Runner = void (*) (benchmark::State&, int, int);
    const std::pair<const char*, Runner> implementations[] = {
        { "Nimbravox", ours },
        { "Zita", zita },
        { "JuceNonUniform", juceNonUniform }
    };
    for (const auto& impulse : impulses)
        for (int blockSize : blockSizes)
            for (const auto& [implementation, runner] : implementations)
            {
                const int irLength = impulse.length;
                const auto name = std::string ("Convolution/") + impulse.name + "/" + std::to_string (blockSize)
                                  + "/" + implementation;
                benchmark::RegisterBenchmark (name.c_str(), [runner, irLength, blockSize] (benchmark::State& s)
                                              { runner (s, irLength, blockSize); })
                    ->UseManualTime()
                    ->Unit (benchmark::kMillisecond)
                    ->Iterations (1)
                    ->Repetitions (3)
                    ->ReportAggregatesOnly (true);
            }
    return 0;
}();
} // namespace

BENCHMARK_MAIN();
