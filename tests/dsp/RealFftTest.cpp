#include "dsp/RealFft.h"

#include "support/SeededNoise.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <tuple>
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

// The bins are worked out in double and rounded once to float: the error is half a float step of
// the bin, and noise's bins grow like sqrt (N). The double work's own error (log2 N roundings of
// 2^-53) stays a million times smaller at any size used. Measured: 6e-8 sqrt (N) at most.
double toleranceFor (unsigned n) { return 2.0e-7 * std::sqrt ((double) n); }

// Back in time, the spectrum's float rounding spreads over the samples as noise of a float step
// at most; its largest sample grows slowly with the count. Measured: 6.3e-8 at most.
double roundTripToleranceFor (unsigned n) { return 4.0e-8 * std::sqrt (std::log2 (2.0 * n)); }

/** The exact DFT of the samples by radix 2 in long double, twiddles from a long double pi: its
    rounding stays far below a double's, so it stands for the exact bins 0 .. N/2 at any size. */
std::vector<std::complex<long double>> exactTransform (std::vector<std::complex<long double>> x, bool isInverse)
{
    const auto n = x.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j |= bit;

        if (i < j)
            std::swap (x[i], x[j]);
    }

    const long double pi = 3.141592653589793238462643383279502884L;

    for (size_t length = 2; length <= n; length *= 2)
    {
        const long double step = (isInverse ? 2.0L : -2.0L) * pi / (long double) length;

        for (size_t k = 0; k < length / 2; ++k)
        {
            const std::complex<long double> w (std::cos (step * (long double) k), std::sin (step * (long double) k));

            for (size_t start = 0; start < n; start += length)
            {
                const auto a = x[start + k], b = w * x[start + k + length / 2];
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
            }
        }
    }

    return x;
}

std::vector<std::complex<long double>> exactForward (const std::vector<float>& samples)
{
    auto bins = exactTransform ({ samples.begin(), samples.end() }, false);
    bins.resize (samples.size() / 2 + 1);
    return bins;
}

/** The exact inverse of a half spectrum, the imaginary parts of DC and Nyquist taken as 0. */
std::vector<long double> exactInverse (const std::vector<float>& re, const std::vector<float>& im)
{
    const auto n = 2 * (re.size() - 1);
    std::vector<std::complex<long double>> full (n);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        const bool isReal = k == 0 || k == n / 2;
        full[k] = { re[k], isReal ? 0.0L : (long double) im[k] };

        if (! isReal)
            full[n - k] = std::conj (full[k]);
    }

    const auto transformed = exactTransform (full, true);
    std::vector<long double> samples (n);

    for (size_t j = 0; j < n; ++j)
        samples[j] = transformed[j].real() / (long double) n;

    return samples;
}

/** The error a float result of exact may have when it was worked out in double precision and
    rounded once: half a float step at the value, plus a few double roundings per stage over the
    log2 N stages on values up to `scale`. Float arithmetic anywhere on the way (tables, sums) costs
    whole float steps on most values. */
double roundedOnceBound (long double exact, double scale, unsigned n)
{
    const auto magnitude = std::abs ((float) exact);
    const auto step = magnitude > 0.0f ? std::nextafter (magnitude, INFINITY) - magnitude
                                       : std::numeric_limits<float>::denorm_min();
    return 0.5 * (double) step + 8.0 * std::numeric_limits<double>::epsilon() * std::log2 (2.0 * n) * scale;
}

enum class Passes
{
    baseline,
    wide
};

/** A test of one transform length, run on the SSE baseline and again on the AVX passes (skipped
    where the CPU has none); the widest are back in use after it. */
class OnBothPasses : public ::testing::TestWithParam<std::tuple<unsigned, Passes>>
{
protected:
    void SetUp() override
    {
        const bool wide = std::get<1> (GetParam()) == Passes::wide;

        if (wide && ! RealFft::hasWidePasses())
            GTEST_SKIP() << "this CPU has no AVX";

        RealFft::useWidePasses (wide);
    }

    void TearDown() override { RealFft::useWidePasses (true); }

    static unsigned size() { return std::get<0> (GetParam()); }
};

std::string nameOf (const ::testing::TestParamInfo<std::tuple<unsigned, Passes>>& info)
{
    return "N" + std::to_string (std::get<0> (info.param)) + (std::get<1> (info.param) == Passes::wide ? "_wide" : "_baseline");
}

const auto bothPasses = ::testing::Values (Passes::baseline, Passes::wide);

class RealFftSizes : public OnBothPasses
{
};

TEST_P (RealFftSizes, ForwardMatchesTheDftSumWithRealDcAndNyquist)
{
    const unsigned n = size();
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
    const unsigned n = size();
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
        ASSERT_NEAR (output[j], input[j], roundTripToleranceFor (n)) << "sample " << j;
}

TEST_P (RealFftSizes, ImpulsesTransformToUnitPhasors)
{
    constexpr double unitTolerance = 6.0e-8; // a float step just below 1: the phasors rounded once, with room
    const unsigned n = size();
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
            ASSERT_NEAR (spectrum.re[k], std::cos (angle), unitTolerance) << "impulse at " << position << ", bin " << k;
            ASSERT_NEAR (spectrum.im[k], position == 0 || k == n / 2 ? 0.0 : -std::sin (angle), unitTolerance)
                << "impulse at " << position << ", bin " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFftSizes,
                          ::testing::Combine (::testing::Values (2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u,
                                                                 2048u, 4096u, 8192u, 16384u),
                                              bothPasses),
                          nameOf);

class RealFftAlignment : public OnBothPasses
{
};

TEST_P (RealFftAlignment, ReadsAndWritesSamplesAtAnyFloatOffset)
{
    // Samples one float past an 8-byte boundary: the transform must not assume more alignment.
    const unsigned n = size();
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

    std::vector<float> back (n + 2, 0.0f);
    fft.inverse (back.data() + 1, re.data(), im.data());
    fft.inverse (aligned.data(), alignedRe.data(), alignedIm.data());

    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ (back[i + 1], aligned[i]) << i;

    EXPECT_EQ (back[0], 0.0f) << "nothing before the samples is written";
    EXPECT_EQ (back[n + 1], 0.0f) << "nothing after the samples is written";
}

INSTANTIATE_TEST_SUITE_P (Lengths, RealFftAlignment, ::testing::Combine (::testing::Values (8u, 256u, 2048u), bothPasses), nameOf);

//==============================================================================
// The sizes the convolvers use, up to the transforms of the partitions for host blocks past 4096.
class RealFftRounding : public OnBothPasses
{
};

TEST_P (RealFftRounding, ForwardBinsAreTheExactTransformRoundedOnce)
{
    const unsigned n = size();
    RealFft fft;
    fft.prepare (n);
    const auto input = seededNoise ((int) n, 11 * n);
    Spectrum spectrum (n);
    fft.forward (input.data(), spectrum.re.data(), spectrum.im.data());

    const auto exact = exactForward (input);
    const double scale = std::sqrt ((double) n); // the size of a noise spectrum's bins
    int worstBin = 0;
    double worst = 0.0;

    for (unsigned k = 0; k <= n / 2; ++k)
    {
        const auto re = exact[k].real(), im = exact[k].imag();
        const double errors[] = { (double) std::abs (spectrum.re[k] - re) / roundedOnceBound (re, scale, n),
                                  (double) std::abs (spectrum.im[k] - im) / roundedOnceBound (im, scale, n) };

        for (const double error : errors)
            if (error > worst)
                std::tie (worst, worstBin) = std::tuple (error, (int) k);
    }

    EXPECT_LE (worst, 1.0) << "bin " << worstBin << " is " << worst << " times as far off as one rounding allows";
}

TEST_P (RealFftRounding, InverseSamplesAreTheExactInverseRoundedOnce)
{
    const unsigned n = size();
    RealFft fft;
    fft.prepare (n);
    Spectrum spectrum (n);
    const auto re = seededNoise ((int) n / 2 + 1, 13 * n), im = seededNoise ((int) n / 2 + 1, 17 * n);
    std::copy (re.begin(), re.end(), spectrum.re.begin());
    std::copy (im.begin(), im.end(), spectrum.im.begin());

    std::vector<float> output (n);
    fft.inverse (output.data(), spectrum.re.data(), spectrum.im.data());

    const auto exact = exactInverse (spectrum.re, spectrum.im);
    const double scale = 2.0 / std::sqrt ((double) n); // the size of the samples of a noise spectrum
    int worstSample = 0;
    double worst = 0.0;

    for (unsigned j = 0; j < n; ++j)
    {
        const double error = (double) std::abs (output[j] - exact[j]) / roundedOnceBound (exact[j], scale, n);

        if (error > worst)
            std::tie (worst, worstSample) = std::tuple (error, (int) j);
    }

    EXPECT_LE (worst, 1.0) << "sample " << worstSample << " is " << worst << " times as far off as one rounding allows";
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFftRounding,
                          ::testing::Combine (::testing::Values (2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u,
                                                                 2048u, 4096u, 8192u, 16384u, 32768u, 65536u,
                                                                 131072u, 262144u),
                                              bothPasses),
                          nameOf);

//==============================================================================
/** The first index where a and b differ in any bit (a sign of zero, a NaN's payload), or -1. */
long firstDifferentBits (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a[i], sizeof (x));
        std::memcpy (&y, &b[i], sizeof (y));

        if (x != y)
            return (long) i;
    }

    return a.size() == b.size() ? -1 : (long) std::min (a.size(), b.size());
}

/** Zeros of random sign: a multiply by a twiddle of 1 would turn some -0 into +0. */
std::vector<float> signedZeros (unsigned n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::vector<float> samples (n);

    for (auto& sample : samples)
        sample = generator() % 2 != 0 ? -0.0f : 0.0f;

    return samples;
}

struct Transformed
{
    explicit Transformed (unsigned n) : spectrum (n), samples (n) {}
    Spectrum spectrum;
    std::vector<float> samples;
};

/** forward() of `input` and inverse() of `spectrum`, on the passes asked for. */
Transformed transformOn (Passes passes, const std::vector<float>& input, const Spectrum& spectrum)
{
    const auto n = (unsigned) input.size();
    RealFft::useWidePasses (passes == Passes::wide);
    RealFft fft;
    fft.prepare (n);
    Transformed result (n);
    fft.forward (input.data(), result.spectrum.re.data(), result.spectrum.im.data());
    fft.inverse (result.samples.data(), spectrum.re.data(), spectrum.im.data());
    RealFft::useWidePasses (true);
    return result;
}

TEST (RealFft, WidePassesGiveTheBaselinesBitsAtEveryLength)
{
    if (! RealFft::hasWidePasses())
        GTEST_SKIP() << "this CPU has no AVX";

    for (unsigned n = 2; n <= (1u << 18); n *= 2)
    {
        Spectrum spectrum (n);
        spectrum.re = seededNoise ((int) n / 2 + 1, 5 * n);
        spectrum.im = seededNoise ((int) n / 2 + 1, 9 * n);

        for (const auto& input : { seededNoise ((int) n, 3 * n), signedZeros (n, n) })
        {
            const auto baseline = transformOn (Passes::baseline, input, spectrum);
            const auto wide = transformOn (Passes::wide, input, spectrum);
            ASSERT_EQ (firstDifferentBits (wide.spectrum.re, baseline.spectrum.re), -1) << "forward, N " << n;
            ASSERT_EQ (firstDifferentBits (wide.spectrum.im, baseline.spectrum.im), -1) << "forward, N " << n;
            ASSERT_EQ (firstDifferentBits (wide.samples, baseline.samples), -1) << "inverse, N " << n;
        }

        // The inverse of the signed zeros' spectrum too: its bins hold zeros of both signs.
        const auto zeros = transformOn (Passes::baseline, signedZeros (n, 2 * n), spectrum).spectrum;
        const auto input = seededNoise ((int) n, n);
        ASSERT_EQ (firstDifferentBits (transformOn (Passes::wide, input, zeros).samples,
                                       transformOn (Passes::baseline, input, zeros).samples),
                   -1)
            << "inverse of signed zeros, N " << n;
    }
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
