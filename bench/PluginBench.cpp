// The whole processor (stereo, 48 kHz, default settings) driven as a host would (PacedRun.h), paced
// like ConvolutionComparisonBench so that its figures compare with those directly (ChainBench runs
// the chain flat out, with warm caches).
//   PluginCpu/<block>/<hq|plain>   share of one core: CPU of the process (audio thread and the four
//                                  convolver workers) per second of audio, as manual time in ms per s
//   Denormals/AfterLoudInput       loud noise, then silence with the noise bed off, so that nothing
//                                  keeps the filters and the convolvers away from denormal numbers;
//                                  manual time: the loud part's cost; counters: each window of
//                                  silence's cost as a multiple of it
#include "bench/PacedRun.h"
#include "bench/PrivateHome.h"
#include "plugin/NimbravoxAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double paceFactor = 8.0;

struct Rig
{
    Rig (int blockSize, bool hq) : block (2, blockSize)
    {
        processor.hqEnabled = hq ? 1.0 : 0.0;
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void fill (float level)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, level * (noise (random) - 0.5f));
    }

    void process (float level)
    {
        fill (level);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    NimbravoxAudioProcessor processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    std::mt19937 random { 5 };
    std::uniform_real_distribution<float> noise { 0.0f, 1.0f };
};

void pluginCpu (benchmark::State& state, int blockSize, bool hq)
{
    Rig rig (blockSize, hq);
    for (int i = 0; i < (int) (sampleRate / blockSize); ++i) // past the start-up fade, the tails filled
        rig.process (0.5f);

    for (auto _ : state)
    {
        const auto cost = nimbravox::bench::runPaced (sampleRate, blockSize, 5.0, paceFactor, [&] (int)
                                                      { rig.process (0.5f); });
        state.SetIterationTime (cost.coreShare);
        state.counters["coreSharePercent"] = 100.0 * cost.coreShare;
        state.counters["audioThreadPercent"] = 100.0 * cost.audioThreadShare;
        state.counters["blockMax"] = cost.blockMax;
    }
}

void denormals (benchmark::State& state)
{
    constexpr int blockSize = 256;
    for (auto _ : state)
    {
        Rig rig (blockSize, true);
        rig.processor.noiseParam->setValue (0.0f);
        for (int i = 0; i < (int) (sampleRate / blockSize); ++i)
            rig.process (1.0f);

        const auto loud = nimbravox::bench::runPaced (sampleRate, blockSize, 4.0, paceFactor, [&] (int)
                                                      { rig.process (1.0f); });
        state.SetIterationTime (loud.coreShare);
        state.counters["loudCorePercent"] = 100.0 * loud.coreShare;

        // Windows of silence after the loud part: the reverb dies away within the hall's 3.8 s, after
        // which the filter and follower states decay towards zero for as long as the silence lasts.
        struct Window
        {
            const char* name;
            double seconds;
        };
        const Window windows[] = { { "tail0to4s", 4.0 }, { "tail4to8s", 4.0 }, { "tail8to20s", 12.0 }, { "tail20to40s", 20.0 } };
        double worst = 0.0, worstAudioThread = 0.0;
        for (const auto& window : windows)
        {
            const auto tail = nimbravox::bench::runPaced (sampleRate, blockSize, window.seconds, paceFactor,
                                                          [&] (int)
                                                          { rig.process (0.0f); });
            state.counters[window.name] = tail.coreShare / loud.coreShare;
            worst = std::max (worst, tail.coreShare / loud.coreShare);
            worstAudioThread = std::max (worstAudioThread, tail.audioThreadShare / loud.audioThreadShare);
        }
        state.counters["worstTailRatio"] = worst;
        state.counters["worstTailRatioAudioThread"] = worstAudioThread;
    }
}

const int registered = []
{
    for (int blockSize : { 64, 256, 1024 })
        for (bool hq : { true, false })
        {
            const auto name = "PluginCpu/" + std::to_string (blockSize) + (hq ? "/hq" : "/plain");
            benchmark::RegisterBenchmark (name.c_str(), [blockSize, hq] (benchmark::State& s)
                                          { pluginCpu (s, blockSize, hq); })
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond)
                ->Iterations (1)
                ->Repetitions (3)
                ->ReportAggregatesOnly (true);
        }
    benchmark::RegisterBenchmark ("Denormals/AfterLoudInput", denormals)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond)
        ->Iterations (1);
    return 0;
}();
} // namespace

int main (int argc, char** argv)
{
    return nimbravox::bench::runWithPrivateHome (argc, argv, nimbravox::bench::JuceGlobals::initialised);
}
