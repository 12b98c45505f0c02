// The whole processor (stereo, 48 kHz, default settings: HQ on) fed the call lengths that real hosts
// send, which need not be the length they announced at preparation: the same audio in the
// announced blocks, in tiny calls, in blocks shorter than a huge announced size, and in mixed
// lengths. Paced at 8x real time, so that the convolvers' workers keep up as in a host.
//   BlockPattern/<name>   manual time: CPU of the process per second of audio (ms per s), less
//                         that of the same paced loop of calls without the processor (the
//                         least of 3 rounds each; the call times are the last round's);
//                         counters: realTimeFactor = seconds of audio per second of CPU,
//                         callP999 / callMax = one call's wall time as a fraction of its audio's
//                         duration (above 1: the host would drop audio)
#include "bench/PacedRun.h"
#include "bench/PrivateHome.h"
#include "plugin/NimbravoxAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double paceFactor = 8.0;
constexpr double audioSeconds = 3.0;
constexpr int rounds = 3;

struct Pattern
{
    const char* name;
    int announced; // samplesPerBlock given to prepareToPlay
    std::vector<int> calls; // the lengths sent, in a cycle
};

void blockPattern (benchmark::State& state, const Pattern& pattern)
{
    int longest = 0;

    for (int length : pattern.calls)
        longest = std::max (longest, length);

    NimbravoxAudioProcessor processor;
    processor.prepareToPlay (sampleRate, pattern.announced);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    juce::AudioBuffer<float> source (2, longest);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < longest; ++i)
            source.setSample (c, i, noise (random));

    juce::AudioBuffer<float> block (2, longest);
    juce::MidiBuffer midi;
    size_t next = 0;

    // One call as the host makes it; `process` false leaves the processor out, to measure the
    // harness alone.
    const auto sendOne = [&] (bool process)
    {
        const int length = pattern.calls[next];
        next = (next + 1) % pattern.calls.size();
        float* channels[2] = { block.getWritePointer (0), block.getWritePointer (1) };
        juce::AudioBuffer<float> view (channels, 2, length);
        view.copyFrom (0, 0, source, 0, 0, length);
        view.copyFrom (1, 0, source, 1, 0, length);

        if (process)
            processor.processBlock (view, midi);

        benchmark::DoNotOptimize (block.getReadPointer (0));
        return length;
    };

    // Past the start-up fade, with the tails filled.
    for (long long sent = 0; sent < (long long) sampleRate;)
        sent += sendOne (true);

    using nimbravox::bench::cpuSeconds;
    const long long total = (long long) (audioSeconds * sampleRate);
    std::vector<double> callShares;
    callShares.reserve ((size_t) total); // at most one call per sample: no allocation while measuring

    // CPU of the process per second of audio for the paced loop of calls.
    const auto runLoop = [&] (bool process)
    {
        callShares.clear();
        next = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        long long sent = 0;

        while (sent < total)
        {
            const auto before = std::chrono::steady_clock::now();
            const int length = sendOne (process);
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
            callShares.push_back (seconds * sampleRate / length);
            sent += length;
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (sent / sampleRate / paceFactor)));
        }

        return (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpuStart) / (sent / sampleRate);
    };

    for (auto _ : state)
    {
        // The clock reads, copies and sleeps of a call cost something too, most of all for tiny
        // calls: measure them alone and leave them out. The least of a few rounds each: on a shared
        // machine other work only ever adds to a round.
        double harness = 1.0e9, withProcessor = 1.0e9;

        for (int round = 0; round < rounds; ++round)
        {
            harness = std::min (harness, runLoop (false));
            withProcessor = std::min (withProcessor, runLoop (true));
        }

        const double cpuPerSecond = std::max (1.0e-9, withProcessor - harness);
        state.SetIterationTime (cpuPerSecond);
        state.counters["realTimeFactor"] = 1.0 / cpuPerSecond;
        std::sort (callShares.begin(), callShares.end());
        state.counters["callP999"] = callShares[std::min (callShares.size() - 1, (size_t) (0.999 * (double) callShares.size()))];
        state.counters["callMax"] = callShares.back();
    }
}

const int registered = []
{
    static const Pattern patterns[] = {
        { "Announced64/Sent64", 64, { 64 } },
        { "Announced256/Sent256", 256, { 256 } },
        { "Announced512/Sent512", 512, { 512 } },
        { "Announced1024/Sent1024", 1024, { 1024 } },
        { "Announced65536/Sent65536", 65536, { 65536 } },
        { "Announced1M/Sent1M", 1 << 20, { 1 << 20 } },
        { "Announced1M/Sent512", 1 << 20, { 512 } },
        { "Announced65536/Sent512", 65536, { 512 } },
        { "Announced1/Sent1", 1, { 1 } },
        { "Announced2/Sent2", 2, { 2 } },
        { "Announced4/Sent4", 4, { 4 } },
        { "Announced512/Sent1", 512, { 1 } },
        { "Announced512/Mixed", 512, { 1, 37, 512, 3, 200, 64, 511, 100 } },
        { "Announced1024/Sent64", 1024, { 64 } },
        { "Announced64/Sent4096", 64, { 4096 } },
    };

    for (const auto& pattern : patterns)
        benchmark::RegisterBenchmark ((std::string ("BlockPattern/") + pattern.name).c_str(),
                                      [&pattern] (benchmark::State& s)
                                      { blockPattern (s, pattern); })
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
