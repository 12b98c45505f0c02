// Cost per sample of the tone filter (cutoff gliding and settled) and of the drift LFO.
#include "dsp/Lfo.h"
#include "dsp/MultiModeFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace BrovantineVornic;

namespace
{
constexpr int blockSize = 441; // one full cutoff glide at 44.1 kHz
constexpr float sampleRate = 44100.0f;

// The cost does not depend on the signal; a sine keeps the states busy and away from denormals.
std::vector<float> sine (int numSamples, float cyclesPerSample)
{
    std::vector<float> samples ((size_t) numSamples);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin (6.2831853f * cyclesPerSample * (float) i);

    return samples;
}

MultiModeFilter bassShelf()
{
    MultiModeFilter filter;
    filter.setType (MultiModeFilter::Type::bandShelf);
    filter.setCutoff (120.0f);
    filter.setQ (0.9f);
    filter.setSampleRate (48000.0f);
    filter.setSampleRate (sampleRate);
    return filter;
}

// Stereo block through one filter the way the chain does it: a new gain, then left and right.
void runFilter (benchmark::State& state, bool keepCutoffMoving)
{
    auto filter = bassShelf();
    const auto left = sine (blockSize, 0.01f), right = sine (blockSize, 0.023f);
    std::vector<float> out ((size_t) blockSize * 2);
    float nextCutoff = 130.0f;

    for (auto _ : state)
    {
        if (keepCutoffMoving)
        {
            filter.setCutoff (nextCutoff);
            nextCutoff = nextCutoff == 130.0f ? 120.0f : 130.0f;
        }

        for (int i = 0; i < blockSize; ++i)
        {
            filter.setGain (0.5f + 0.001f * (float) (i & 7));
            out[(size_t) i * 2] = filter.tick (left[(size_t) i], 0);
            out[(size_t) i * 2 + 1] = filter.tick (right[(size_t) i], 1);
        }

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize * 2);
}
}

static void MultiModeFilterTickMovingCutoff (benchmark::State& state) { runFilter (state, true); }
static void MultiModeFilterTickSettledCutoff (benchmark::State& state) { runFilter (state, false); }

static void LfoTick (benchmark::State& state)
{
    Lfo lfo;
    lfo.setSampleRate (sampleRate);
    lfo.setFrequency (0.011321f);
    lfo.depth.setTarget (0.0061321f);
    std::vector<float> out ((size_t) blockSize);

    for (auto _ : state)
    {
        for (auto& s : out)
            s = lfo.tick();

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (MultiModeFilterTickMovingCutoff);
BENCHMARK (MultiModeFilterTickSettledCutoff);
BENCHMARK (LfoTick);

BENCHMARK_MAIN();
