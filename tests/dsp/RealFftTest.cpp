#include "dsp/RealFft.h"

#include "support/SeededNoise.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <complex>
#include <random>
#include <vector>

namespace
{
using BrovantineVornic::RealFft;

/** Bins 0 .. N/2 of the DFT with the negative exponent, summed directly in long double. */
std::vector<std::complex<long double>> dftSum (const std::vector<float>& samples)
{
    const auto n = samples.size();
    std::vector<long double> cosTable (n), sinTable (n);

    for (size_t i = 0; i < n; ++i)
    {
        cosTable[i] = std::cos (2.0L * M_PI * (long double) i / (long double) n);
        sinTable[i] = std::sin (2.0L * M_PI * (long double) i / (long double) n);
    }

    std::vector<std::complex<long double>> bins (n / 2 + 1);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        long double re = 0, im = 0;

        for (size_t j = 0, index = 0; j < n; ++j, index = (index + k) % n)
        {
            re += samples[j] * cosTable[index];
            im -= samples[j] * sinTable[index];
        }

        bins[k] = { re, im };
    }

    return bins;
}

struct Spectrum
{
    explicit Spectrum (unsigned n) : re (n / 2 + 1), im (n / 2 + 1) {}
    std::vector<float> re, im;
};

// Single-precision rounding of the bins grows with their size, which grows like sqrt (N) for noise.
double toleranceFor (unsigned n) { return 2.0e-6 * std::sqrt ((double) n) * std::log2 (2.0 * n); }

class RealFftSizes : public ::testing::TestWithParam<unsigned> {};

TEST_P (RealFftSizes, ForwardMatchesTheDftSumWithRealDcAndNyquist)
{
    const unsigned n = GetParam();
    RealFft fft;
    fft.prepare (n);
    const auto input = seededNoise ((int) n, n);
    Spectrum spectrum (n);
    fft.forward (input.data(), spectrum.re.data(), spectrum.im.data());

    const auto expected = dftSum (input);

    for (unsigned k = 0; k <= n / 2; ++k)
    {
        ASSERT_NEAR (spectrum.re[k], (double) expected[k].real(), toleranceFor (n)) << "bin " << k;
        ASSERT_NEAR (spectrum.im[k], (double) expected[k].imag(), toleranceFor (n)) << "bin " << k;
    }

    EXPECT_EQ (spectrum.im[0], 0.0f);
    EXPECT_EQ (spectrum.im[n / 2], 0.0f);
}

TEST_P (RealFftSizes, InverseReturnsTheInputWithoutReadingDcAndNyquistImaginaryParts)
{
    const unsigned n = GetParam();
    RealFft fft;
    fft.prepare (n);
    const auto input = seededNoise ((int) n, 7 * n);
    Spectrum spectrum (n);
    fft.forward (input.data(), spectrum.re.data(), spectrum.im.data());
    spectrum.im[0] = 1.0e6f;
    spectrum.im[n / 2] = -1.0e6f;

    std::vector<float> output (n, 99.0f);
    fft.inverse (output.data(), spectrum.re.data(), spectrum.im.data());

    for (unsigned j = 0; j < n; ++j)
        ASSERT_NEAR (output[j], input[j], 2.0e-6 * std::log2 (2.0 * n)) << "sample " << j;
}

TEST_P (RealFftSizes, ImpulsesTransformToUnitPhasors)
{
    const unsigned n = GetParam();
    RealFft fft;
    fft.prepare (n);

    for (unsigned position : { 0u, 1u })
    {
        std::vector<float> impulse (n, 0.0f);
        impulse[position] = 1.0f;
        Spectrum spectrum (n);
        fft.forward (impulse.data(), spectrum.re.data(), spectrum.im.data());

        for (unsigned k = 0; k <= n / 2; ++k)
        {
            const double angle = 2.0 * M_PI * position * k / n;
            ASSERT_NEAR (spectrum.re[k], std::cos (angle), 1.0e-6) << "impulse at " << position << ", bin " << k;
            ASSERT_NEAR (spectrum.im[k], position == 0 || k == n / 2 ? 0.0 : -std::sin (angle), 1.0e-6)
                << "impulse at " << position << ", bin " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFftSizes,
                          ::testing::Values (2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u,
                                             2048u, 4096u, 8192u, 16384u),
                          [] (const ::testing::TestParamInfo<unsigned>& size) { return "N" + std::to_string (size.param); });

TEST (RealFft, ReadsAndWritesSamplesAtAnyFloatOffset)
{
    // Samples one float past an 8-byte boundary: the transform must not assume more alignment.
    constexpr unsigned n = 256;
    const auto samples = seededNoise ((int) n, 31);
    std::vector<float> aligned (samples), shifted (n + 1), alignedRe (n / 2 + 1), alignedIm (n / 2 + 1);
    std::vector<float> re (n / 2 + 1), im (n / 2 + 1);
    std::copy (samples.begin(), samples.end(), shifted.begin() + 1);
    ASSERT_NE (reinterpret_cast<std::uintptr_t> (shifted.data() + 1) % 8, 0u);

    RealFft fft;
    fft.prepare (n);
    fft.forward (aligned.data(), alignedRe.data(), alignedIm.data());
    fft.forward (shifted.data() + 1, re.data(), im.data());
    EXPECT_EQ (re, alignedRe);
    EXPECT_EQ (im, alignedIm);

    std::vector<float> back (n + 1, 0.0f);
    fft.inverse (back.data() + 1, re.data(), im.data());
    fft.inverse (aligned.data(), alignedRe.data(), alignedIm.data());

    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ (back[i + 1], aligned[i]) << i;

    EXPECT_EQ (back[0], 0.0f) << "nothing before the samples is written";
}

TEST (RealFft, TwoPointTransformIsSumAndDifference)
{
    RealFft fft;
    fft.prepare (2);
    const float input[] = { 0.75f, -0.25f };
    float re[2], im[2] = { 5.0f, 5.0f };
    fft.forward (input, re, im);

    EXPECT_EQ (re[0], 0.5f);
    EXPECT_EQ (re[1], 1.0f);
    EXPECT_EQ (im[0], 0.0f);
    EXPECT_EQ (im[1], 0.0f);
}

TEST (RealFft, PreparingForAnotherSizeRebuildsTheTablesAndZeroReleasesThem)
{
    RealFft fft;
    fft.prepare (64);
    fft.prepare (64);
    EXPECT_EQ (fft.getSize(), 64u);

    for (unsigned n : { 1024u, 8u, 256u })
    {
        fft.prepare (n);
        ASSERT_EQ (fft.getSize(), n);
        const auto input = seededNoise ((int) n, 3);
        Spectrum spectrum (n);
        fft.forward (input.data(), spectrum.re.data(), spectrum.im.data());
        const auto expected = dftSum (input);

        for (unsigned k = 0; k <= n / 2; ++k)
            ASSERT_NEAR (spectrum.re[k], (double) expected[k].real(), toleranceFor (n)) << "N " << n << ", bin " << k;
    }

    fft.prepare (0);
    EXPECT_EQ (fft.getSize(), 0u);
}

TEST (RealFft, ConversionsScaleInDoubleAndHandleOddCounts)
{
    const float source[] = { 1.0f, -2.0f, 3.0f, 0.5f, 16777216.0f };
    double widened[5] = {};
    RealFft::convertToDouble (widened, source, 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (widened[i], (double) source[i]);

    // 16777217 is not a float: the product must be rounded once, from double.
    const double wide[] = { 0.1, 3.0, -1.0, 16777217.0 / 3.0, 7.0 };
    float narrowed[6] = { 0, 0, 0, 0, 0, 42.0f };
    RealFft::convertToFloat (narrowed, wide, 5, 3.0);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (narrowed[i], (float) (wide[i] * 3.0)) << "sample " << i;

    EXPECT_EQ (narrowed[5], 42.0f);
}
} // namespace
