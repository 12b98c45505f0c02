// RealFft forward + inverse beside FFTW's real transforms of the same length (float, double, and
// double with SIMD turned off, the fair comparison for a scalar double-precision transform). The
// lengths are the heads' (128 .. 2048) and the long tail's (16384). RealFft's second argument 1:
// on the SSE baseline instead of the widest passes the CPU has (AVX).
#include "dsp/RealFft.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#if __has_include(<fftw3.h>)
#include <fftw3.h>
// Without the header the macro stays undefined, which #if reads as 0, so the FFTW cases drop out
// and the rest still builds.
#define NIMBRAVOX_HAVE_FFTW 1
#endif

namespace
{
// Must stay above the BENCHMARK lines: they read it during static initialisation, which runs top
// to bottom within a file.
const std::vector<long> sizes { 128, 256, 512, 1024, 2048, 4096, 16384 };

// The fixed seed gives each run and each transform of one sample type the same input.
template <typename Sample>
std::vector<Sample> noise (long numSamples)
{
    std::mt19937 generator (1);
    std::uniform_real_distribution<Sample> distribution (-1, 1);
    std::vector<Sample> samples ((size_t) numSamples);

    for (auto& sample : samples)
        sample = distribution (generator);

    return samples;
}

void realFftPair (benchmark::State& state)
{
    const auto n = state.range (0);
    // The switch is static, not part of one RealFft, so it is set before fft exists and put back
    // after the loop; otherwise an SSE case would leave its setting to the next user.
    BrovantineVornic::RealFft::useWidePasses (state.range (1) == 0);
    BrovantineVornic::RealFft fft;
    fft.prepare ((unsigned) n);
    auto samples = noise<float> (n);
    // A real signal of n samples has n / 2 + 1 distinct bins, both ends included: 65 for n = 128.
    std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1);

    for (auto _ : state)
    {
        fft.forward (samples.data(), re.data(), im.data());
        fft.inverse (samples.data(), re.data(), im.data());
        benchmark::DoNotOptimize (samples.data());
    }

    BrovantineVornic::RealFft::useWidePasses (true);
}
// Seven lengths times two pass settings give 14 cases; realFftPair/128/1 is length 128 on the SSE
// baseline.
BENCHMARK (realFftPair)->ArgsProduct ({ sizes, { 0, 1 } });

#if NIMBRAVOX_HAVE_FFTW
void fftwFloatPair (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* samples = fftwf_alloc_real ((size_t) n);
    auto* spectrum = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto forward = fftwf_plan_dft_r2c_1d (n, samples, spectrum, FFTW_MEASURE);
    auto backward = fftwf_plan_dft_c2r_1d (n, spectrum, samples, FFTW_MEASURE);
    const auto input = noise<float> (n);
    // Planning with FFTW_MEASURE overwrites both arrays, so the input goes in only once both plans
    // exist. It must go into this buffer, since fftwf_execute works on the arrays the plan was
    // made with.
    std::copy (input.begin(), input.end(), samples);

    for (auto _ : state)
    {
        fftwf_execute (forward);
        fftwf_execute (backward);
        benchmark::DoNotOptimize (samples);
    }

    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (backward);
    fftwf_free (spectrum);
    fftwf_free (samples);
}

// flags is ORed into both plans; 0 leaves plain FFTW_MEASURE. The two wrappers below supply it, as
// a registered function takes only the state.
void fftwDoublePair (benchmark::State& state, unsigned flags)
{
    const auto n = (int) state.range (0);
    auto* samples = fftw_alloc_real ((size_t) n);
    auto* spectrum = fftw_alloc_complex ((size_t) n / 2 + 1);
    auto forward = fftw_plan_dft_r2c_1d (n, samples, spectrum, FFTW_MEASURE | flags);
    auto backward = fftw_plan_dft_c2r_1d (n, spectrum, samples, FFTW_MEASURE | flags);
    const auto input = noise<double> (n);
    std::copy (input.begin(), input.end(), samples);

    for (auto _ : state)
    {
        fftw_execute (forward);
        fftw_execute (backward);
        benchmark::DoNotOptimize (samples);
    }

    fftw_destroy_plan (forward);
    fftw_destroy_plan (backward);
    fftw_free (spectrum);
    fftw_free (samples);
}

void fftwDoublePairSimd (benchmark::State& state) { fftwDoublePair (state, 0); }
void fftwDoublePairNoSimd (benchmark::State& state) { fftwDoublePair (state, FFTW_NO_SIMD); }

BENCHMARK (fftwFloatPair)->ArgsProduct ({ sizes });
BENCHMARK (fftwDoublePairSimd)->ArgsProduct ({ sizes });
BENCHMARK (fftwDoublePairNoSimd)->ArgsProduct ({ sizes });
#endif
} // namespace

BENCHMARK_MAIN();
