// The whole signal chain of the processor on 60 s of stereo audio, for the rates, block sizes and
// HQ settings a host is likely to use.
//
// Reported per run:
//   cpu_ms_per_s      CPU time of the whole process (audio thread and the convolvers' workers) per
//                     second of audio;
//   block_p999, block_worst   audio-thread time of one processBlock call, as a fraction of the block's
//                     duration: the 99.9th percentile and the worst block.
// ChainStage/<stage>/<setting>/<block> times one stage of the chain alone on the processor's own
// state (48 kHz), with the block's input copied in before each call: ns_per_sample (ChainStage/harness
// is that copy and the call with no stage: the floor of the others).
// Offline, the audio thread reaches the next tail period long before a real host would and so may
// wait there for a worker; the "paced" runs hand the blocks over in real time, as a host does, and show
// the audio thread's share when the workers have the time a real host gives them.
#include "bench/PrivateHome.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "plugin/SignalChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <string>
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

struct Stage
{
    const char* name;
    const char* setting;
    void (*configure) (NimbravoxAudioProcessor&);
    void (*run) (NimbravoxAudioProcessor&, float* left, float* right, int numSamples);
    bool moveRamps; // a new target for the stage's ramps before every call, so that they never settle
};

void runStage (benchmark::State& state, const Stage& stage, int blockSize)
{
    constexpr double sampleRate = 48000.0;
    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    processor.noiseParam->setValue (0.3f);
    stage.configure (processor);
    processor.prepareToPlay (sampleRate, 512); // the settings' ramps start settled
    SignalChain::beginBlock (processor);

    juce::Random random (1);
    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    const juce::ScopedNoDenormals noDenormals;
    float level = 0.3f;

    for (auto _ : state)
    {
        if (stage.moveRamps)
        {
            level = level == 0.3f ? 0.7f : 0.3f;
            for (auto* parameter : { processor.bassParam, processor.trebleParam, processor.reverbMixParam,
                                     processor.noiseParam, processor.inputVolumeParam, processor.outputVolumeParam })
                parameter->setValue (level);
        }

        block.copyFrom (0, 0, input, 0, 0, blockSize);
        block.copyFrom (1, 0, input, 1, 0, blockSize);
        stage.run (processor, block.getWritePointer (0), block.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const int stagesRegistered = []
{
    using namespace SignalChain;
    using P = NimbravoxAudioProcessor;
    static const auto none = [] (P&) {};
    static const auto hqOff = [] (P& p)
    { p.hqEnabled = 0.0; };
    static const Stage stages[] = {
        // The copies of the input and the call alone: what every stage's figure holds besides its work.
        { "harness", "empty", none, [] (P&, float*, float*, int) {}, false },
        { "inputStage", "settled", none, applyInputStage, false },
        { "inputStage", "ramping", none, applyInputStage, true },
        { "shapeWet", "hq", none, shapeWet, false },
        { "shapeWet", "hqRamping", none, shapeWet, true },
        { "shapeWet", "plain", hqOff, shapeWet, false },
        { "mix", "settled", none, [] (P& p, float* l, float* r, int n)
          { mixDryAndWet (p, l, r, l, r, n); },
          false },
        { "noise", "plain", none, addNoise, false },
        { "noise", "envelope", [] (P& p)
          { p.noiseEnvelopeParam->setValue (1.0f); },
          addNoise, false },
        { "outputStage", "plain", none, applyOutputStage, false },
        { "outputStage", "monoLimiter", [] (P& p)
          { p.monoEnabled = true; p.limiterEnabled = true; },
          applyOutputStage, false },
        { "recover", "finite", none, recoverFromNonFiniteState, false },
        { "meter", "settled", none, [] (P& p, float* l, float* r, int n)
          { const float* c[] = { l, r }; p.meterFollower.process (n, c); },
          false },
    };

    for (const auto& stage : stages)
        for (int blockSize : { 1, 64, 256 })
            benchmark::RegisterBenchmark ((std::string ("ChainStage/") + stage.name + "/" + stage.setting + "/" + std::to_string (blockSize)).c_str(),
                                          [&stage, blockSize] (benchmark::State& s)
                                          { runStage (s, stage, blockSize); });
    return 0;
}();
} // namespace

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
