#include "dsp/RealFft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <type_traits>

namespace BrovantineVornic
{
namespace
{
// The real transform of N samples runs as a complex transform of M = N/2 points held interleaved
// (re, im) in one double array `a`. The passes read their twiddles from a per-stage table that
// prepare() builds (w^k, w^2k, w^3k for each radix-4 stage, laid out for the multiply), so a
// transform computes none; the quarter-wave table in w stays as the reference the stages follow.
//
// The passes are written once over the compiler's generic vectors and compiled twice: for the
// baseline (SSE2, one complex point per register) and for CPUs with AVX (two points per register,
// or four bins of the real split). Every point goes through the same operations in the same order
// in both, and the wide clone is built without FMA (the compiler would fuse a multiply and an add
// into one rounding), so both give the same bits; the transform runs the widest the CPU has. The
// last stage (length 4, or 8 and 2) runs one point per register on both, as its butterflies
// combine points that would share a register; so do the butterflies k = 0, 1 of every group.
#define NIMBRAVOX_FFT_BODY inline __attribute__ ((always_inline))

// The vectors never cross a call (every helper is inlined), so the baseline's ABI note on passing
// them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef long long Lanes2 __attribute__ ((vector_size (16)));
typedef long long Lanes4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));

template <typename V>
struct VectorOf;

template <>
struct VectorOf<Double2>
{
    using Lanes = Lanes2;
    static constexpr int size = 2;
};

template <>
struct VectorOf<Double4>
{
    using Lanes = Lanes4;
    static constexpr int size = 4;
};

/** The vector that holds `points` complex points (1: the baseline, 2: the wide passes). */
template <int points>
using PointsVector = std::conditional_t<points == 1, Double2, Double4>;

int log2Of (int n) noexcept
{
    int bits = 0;

    while ((1 << bits) < n)
        ++bits;

    return bits;
}

/** Quarter-wave twiddle table for the M = 2 nw point complex transform, and the bit-reversal
    table at ip + 2. Sets ip[0] = nw, ip[1] = 1. */
void makeTwiddleTable (int nw, int* ip, double* w)
{
    ip[0] = nw;
    ip[1] = 1;

    const int complexPoints = 2 * nw;
    const double angleStep = 2.0 * M_PI / (double) std::max (complexPoints, 1);

    for (int t = 0; 2 * t < nw; ++t)
    {
        w[2 * t] = std::cos (angleStep * t);

        if (2 * t + 1 < nw)
            w[2 * t + 1] = std::sin (angleStep * t);
    }

    // Reversal of the low ceil(m / 2) bits; the high half reuses it shifted (see BitReversal).
    const int m = log2Of (std::max (complexPoints, 1));
    const int lowBits = (m + 1) / 2;
    int* reversed = ip + 2;

    for (int i = 0; i < (1 << lowBits); ++i)
    {
        int r = 0;

        for (int b = 0; b < lowBits; ++b)
            r |= ((i >> b) & 1) << (lowBits - 1 - b);

        reversed[i] = r;
    }
}

/** Half-cosine table for the split of the packed spectrum: c[j] = cos (2 pi j / N) / 2 for
    0 < j < nc (nc = N/4), c[0] = cos (pi / 4). Sets ip[1] = nc. */
void makeCosineTable (int nc, int* ip, double* c)
{
    ip[1] = nc;

    if (nc <= 1)
        return;

    const int nch = nc / 2;
    const double delta = std::atan (1.0) / nch;
    c[0] = std::cos (delta * nch);
    c[nch] = 0.5 * c[0];

    for (int j = 1; j < nch; ++j)
    {
        c[j] = 0.5 * std::cos (delta * j);
        c[nc - j] = 0.5 * std::sin (delta * j);
    }
}

/** Index reversal over log2 M bits, from the table of reversed low halves at ip + 2. */
struct BitReversal
{
    BitReversal (int complexPoints, const int* table) noexcept : reversed (table)
    {
        const int m = log2Of (complexPoints);
        lowBits = (m + 1) / 2;
        highBits = m - lowBits;
        highShift = lowBits - highBits;
        lowMask = (1 << lowBits) - 1;
    }

    int operator() (int i) const noexcept
    {
        return (reversed[i & lowMask] << highBits) | (reversed[i >> lowBits] >> highShift);
    }

    const int* reversed;
    int lowBits, highBits, highShift, lowMask;
};

template <typename V>
NIMBRAVOX_FFT_BODY V load (const double* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <typename V>
NIMBRAVOX_FFT_BODY void store (double* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

template <typename V>
NIMBRAVOX_FFT_BODY V broadcast (double value) noexcept
{
    V v;

    for (int i = 0; i < VectorOf<V>::size; ++i)
        v[i] = value;

    return v;
}

NIMBRAVOX_FFT_BODY Double2 reversed (Double2 x) noexcept { return __builtin_shufflevector (x, x, 1, 0); }
NIMBRAVOX_FFT_BODY Float4 reversed (Float4 x) noexcept { return __builtin_shufflevector (x, x, 3, 2, 1, 0); }

/** (re, im) -> (im, re) in every point. */
NIMBRAVOX_FFT_BODY Double2 swapParts (Double2 x) noexcept { return reversed (x); }
NIMBRAVOX_FFT_BODY Double4 swapParts (Double4 x) noexcept { return __builtin_shufflevector (x, x, 1, 0, 3, 2); }

template <typename V>
NIMBRAVOX_FFT_BODY V minusITimes (V x) noexcept
{
    using Lanes = typename VectorOf<V>::Lanes;
    Lanes imaginarySigns {};

    for (int i = 1; i < VectorOf<V>::size; i += 2)
        imaginarySigns[i] = std::numeric_limits<long long>::min();

    return (V) ((Lanes) swapParts (x) ^ imaginarySigns);
}

// The stage table holds the twiddles of butterflies k and k + 1 (k even) side by side, so that the
// wide passes load the two points' twiddles at once: for each of w^k, w^2k, w^3k, first the real
// parts (wr_k, wr_k, wr_k+1, wr_k+1), then the imaginary ones as (-wi_k, wi_k, -wi_k+1, wi_k+1).
constexpr int doublesPerTwiddle = 8;
constexpr int doublesPerButterflyPair = 3 * doublesPerTwiddle;
constexpr int imaginaryOffset = 4;

template <typename Table>
NIMBRAVOX_FFT_BODY Table* twiddlesOf (Table* stage, int k) noexcept
{
    return stage + doublesPerButterflyPair * (k / 2) + 2 * (k % 2);
}

/** x times the twiddle at `twiddle` (the table's layout), point by point; the conjugate twiddle
    when isConjugate. */
template <bool isConjugate, typename V>
NIMBRAVOX_FFT_BODY V complexMultiply (V x, const double* twiddle) noexcept
{
    const V swapped = swapParts (x) * load<V> (twiddle + imaginaryOffset);
    const V scaled = x * load<V> (twiddle);
    return isConjugate ? scaled - swapped : scaled + swapped;
}

/** The smallest stage length that reads the per-stage table: the stage of length 4 has no
    twiddles, and with an odd log2 M the stage of length 8 runs fused with the radix-2 stage. */
int smallestTabledStage (int complexPoints) noexcept
{
    return log2Of (complexPoints) % 2 != 0 ? 32 : 16;
}

/** Where stage L's twiddles start: the stages are stored from the shortest up, 3 L doubles each,
    so the ones before L take L - smallest (a geometric sum). */
int stageOffset (int complexPoints, int length) noexcept
{
    return length - smallestTabledStage (complexPoints);
}

// The working array and the stage table start at a cache line, so that no load of two points
// straddles two lines; their vectors hold this many doubles more than they use.
constexpr std::size_t alignmentPadding = 64 / sizeof (double);

template <typename T>
T* cacheAligned (T* p) noexcept
{
    const auto misalignment = reinterpret_cast<std::uintptr_t> (p) % 64;
    return misalignment == 0 ? p : p + (64 - misalignment) / sizeof (double);
}

void setTwiddle (double* twiddle, double wr, double wi) noexcept
{
    twiddle[0] = twiddle[1] = wr;
    twiddle[imaginaryOffset] = -wi;
    twiddle[imaginaryOffset + 1] = wi;
}

/** w^k, w^2k, w^3k, w = e^(-2 pi i / L), for every stage L that uses twiddles and k < L/4. */
void makeStageTable (int complexPoints, std::vector<double>& table)
{
    const int smallest = smallestTabledStage (complexPoints);
    table.assign ((std::size_t) std::max (0, 4 * complexPoints - smallest) + alignmentPadding, 0.0);

    for (int length = smallest; length <= complexPoints; length *= 4)
    {
        double* stage = cacheAligned (table.data()) + stageOffset (complexPoints, length);

        for (int k = 0; k < length / 4; ++k)
        {
            for (int j = 1; j <= 3; ++j)
            {
                const double angle = 2.0 * M_PI * (double) (j * k) / (double) length;
                setTwiddle (twiddlesOf (stage, k) + doublesPerTwiddle * (j - 1), std::cos (angle), -std::sin (angle));
            }
        }
    }
}

/** The three twiddles of the stage of length 8 at k = 1, in the table's layout. */
struct EighthTwiddles
{
    EighthTwiddles() noexcept
    {
        const double h = std::sqrt (0.5);
        const double w[3][2] = { { h, -h }, { 0.0, -1.0 }, { -h, -h } };

        for (int j = 0; j < 3; ++j)
            setTwiddle (values + doublesPerTwiddle * j, w[j][0], w[j][1]);
    }

    double values[doublesPerButterflyPair] = {};
};

/** Points straight from the float samples: the first stage converts as it reads. The samples need
    only a float's alignment. */
template <typename V>
NIMBRAVOX_FFT_BODY V loadPoints (const double* p) noexcept
{
    return load<V> (p);
}

template <typename V>
NIMBRAVOX_FFT_BODY V loadPoints (const float* p) noexcept
{
    if constexpr (std::is_same_v<V, Double2>)
    {
        double pair;
        std::memcpy (&pair, p, sizeof (pair));
        return (Double2) _mm_cvtps_pd (_mm_castpd_ps (_mm_set_sd (pair)));
    }
    else
    {
        Float4 samples;
        std::memcpy (&samples, p, sizeof (samples));
        return __builtin_convertvector(samples, Double4);
    }
}

template <typename V>
NIMBRAVOX_FFT_BODY void storePoints (double* p, V x, V) noexcept
{
    store (p, x);
}

/** Points straight into the float samples, scaled: the last stage converts as it writes. */
NIMBRAVOX_FFT_BODY void storePoints (float* p, Double2 x, Double2 scale) noexcept
{
    _mm_storel_pi (reinterpret_cast<__m64*> (p), _mm_cvtpd_ps ((__m128d) (x * scale)));
}

NIMBRAVOX_FFT_BODY void storePoints (float* p, Double4 x, Double4 scale) noexcept
{
    const Float4 samples = __builtin_convertvector(x * scale, Float4);
    std::memcpy (p, &samples, sizeof (samples));
}

/** One decimation-in-time radix-4 butterfly of the backward pass (conjugate twiddles): the four
    inputs, `stride` doubles apart, hold the residues 0, 2, 1, 3; the outputs come in natural
    order at the same offsets from out (times scale when they are floats). */
template <typename V, bool hasTwiddles, typename Output>
NIMBRAVOX_FFT_BODY void radix4ButterflyDit (const double* in, int stride, const double* twiddles, Output* out, V scale) noexcept
{
    const V x0 = load<V> (in);
    V a2 = load<V> (in + stride), a1 = load<V> (in + 2 * stride), a3 = load<V> (in + 3 * stride);

    if constexpr (hasTwiddles)
    {
        a1 = complexMultiply<true> (a1, twiddles);
        a2 = complexMultiply<true> (a2, twiddles + doublesPerTwiddle);
        a3 = complexMultiply<true> (a3, twiddles + 2 * doublesPerTwiddle);
    }

    const V t0 = x0 + a2, t1 = x0 - a2;
    const V t2 = a1 + a3, t3 = minusITimes (a1 - a3);

    storePoints (out, t0 + t2, scale);
    storePoints (out + 2 * stride, t0 - t2, scale);
    storePoints (out + stride, t1 - t3, scale);
    storePoints (out + 3 * stride, t1 + t3, scale);
}

/** One decimation-in-frequency radix-4 butterfly of the forward pass: natural order in (from
    doubles, or from the float samples), the residues 0, 2, 1, 3 out, `stride` doubles apart. */
template <typename V, bool hasTwiddles, typename Input>
NIMBRAVOX_FFT_BODY void radix4ButterflyDif (const Input* in, int stride, const double* twiddles, double* out) noexcept
{
    const V x0 = loadPoints<V> (in), x1 = loadPoints<V> (in + stride);
    const V x2 = loadPoints<V> (in + 2 * stride), x3 = loadPoints<V> (in + 3 * stride);
    const V s02 = x0 + x2, d02 = x0 - x2;
    const V s13 = x1 + x3, d13 = minusITimes (x1 - x3);

    V y1 = s02 - s13, y2 = d02 + d13, y3 = d02 - d13;

    if constexpr (hasTwiddles)
    {
        y2 = complexMultiply<false> (y2, twiddles);
        y1 = complexMultiply<false> (y1, twiddles + doublesPerTwiddle);
        y3 = complexMultiply<false> (y3, twiddles + 2 * doublesPerTwiddle);
    }

    store (out, s02 + s13);
    store (out + stride, y1);
    store (out + 2 * stride, y2);
    store (out + 3 * stride, y3);
}

template <typename V, bool isForward, bool hasTwiddles, typename Input, typename Output>
NIMBRAVOX_FFT_BODY void radix4Butterfly (const Input* in, int stride, const double* twiddles, Output* out, double scale) noexcept
{
    if constexpr (isForward)
        radix4ButterflyDif<V, hasTwiddles> (in, stride, twiddles, out);
    else
        radix4ButterflyDit<V, hasTwiddles> (in, stride, twiddles, out, broadcast<V> (scale));
}

/** The quarter butterflies of one group of a radix-4 stage, a pair of neighbouring k at a time
    (one butterfly of two points each, or two of one). The first pair runs one by one: the
    butterfly at k = 0 has no twiddles, and a multiply by 1 would not keep every input's bits (-0
    would come out as +0). */
template <int points, bool isForward, typename Input, typename Output>
NIMBRAVOX_FFT_BODY void radix4Group (int quarter, const double* stage, const Input* in, Output* out, double scale) noexcept
{
    const int stride = 2 * quarter;
    radix4Butterfly<Double2, isForward, false> (in, stride, nullptr, out, scale);
    radix4Butterfly<Double2, isForward, true> (in + 2, stride, twiddlesOf (stage, 1), out + 2, scale);
    const double* twiddles = twiddlesOf (stage, 2);

    for (int k = 2; k < quarter; k += 2, twiddles += doublesPerButterflyPair)
    {
        if constexpr (points == 2)
        {
            radix4Butterfly<Double4, isForward, true> (in + 2 * k, stride, twiddles, out + 2 * k, scale);
        }
        else
        {
            radix4Butterfly<Double2, isForward, true> (in + 2 * k, stride, twiddles, out + 2 * k, scale);
            radix4Butterfly<Double2, isForward, true> (in + 2 * k + 2, stride, twiddlesOf (twiddles, 1), out + 2 * k + 2, scale);
        }
    }
}

NIMBRAVOX_FFT_BODY void radix2Butterfly (double* p) noexcept
{
    const Double2 x0 = load<Double2> (p), x1 = load<Double2> (p + 2);
    store (p, x0 + x1);
    store (p + 2, x0 - x1);
}

/** One radix-4 stage of length L in place: the forward pass's decimation in frequency or the
    backward pass's decimation in time. Groups run one after the other: a butterfly's four streams
    stay few, where strides of a power of two between many streams would fight over the same cache
    sets. */
template <int points, bool isForward>
NIMBRAVOX_FFT_BODY void radix4Stage (int complexPoints, int length, const double* table, double* a) noexcept
{
    const double* stage = table + stageOffset (complexPoints, length);

    for (int base = 0; base < complexPoints; base += length)
        radix4Group<points, isForward> (length / 4, stage, a + 2 * base, a + 2 * base, 1.0);
}

/** Unscaled complex DFT, e^(-i...), of the M points in natural order; leaves them bit-reversed.
    Radix-4 stages from the full length down; with an odd log2 M the last two (lengths 8 and 2)
    run fused, one group of 8 points at a time. The points come from the 2 M float samples; the
    first radix-4 stage converts them as it reads them (for short lengths, a conversion pass). */
template <int points>
NIMBRAVOX_FFT_BODY void complexForwardPass (int complexPoints, const double* table, const float* samples, double* a) noexcept
{
    const bool odd = log2Of (complexPoints) % 2 != 0;
    const int last = odd ? 8 : 4;
    int length = complexPoints;

    if (length > last)
    {
        radix4Group<points, true> (length / 4, table + stageOffset (complexPoints, length), samples, a, 1.0);
        length /= 4;
    }
    else
    {
        RealFft::convertToDouble (a, samples, 2 * complexPoints);
    }

    for (; length > last; length /= 4)
        radix4Stage<points, true> (complexPoints, length, table, a);

    if (complexPoints == 2)
    {
        radix2Butterfly (a);
    }
    else if (odd)
    {
        const EighthTwiddles eighth;

        for (double* p = a; p < a + 2 * complexPoints; p += 16)
        {
            radix4ButterflyDif<Double2, false> (p, 4, nullptr, p);
            radix4ButterflyDif<Double2, true> (p + 2, 4, eighth.values, p + 2);

            for (int pair = 0; pair < 16; pair += 4)
                radix2Butterfly (p + pair);
        }
    }
    else
    {
        for (double* p = a; p < a + 2 * complexPoints; p += 8)
            radix4ButterflyDif<Double2, false> (p, 2, nullptr, p);
    }
}

/** Unscaled complex DFT, e^(+i...), of the bit-reversed points; leaves them in natural order.
    The mirror of complexForwardPass, from the shortest stage up; the results, times factor, go
    to the 2 M float samples, written by the last radix-4 stage as it computes them (for short
    lengths, by a conversion pass). */
template <int points>
NIMBRAVOX_FFT_BODY void complexBackwardPass (int complexPoints, const double* table, double* a, float* samples, double factor) noexcept
{
    const bool odd = log2Of (complexPoints) % 2 != 0;
    const int first = odd ? 32 : 16;

    if (complexPoints == 2)
    {
        radix2Butterfly (a);
        RealFft::convertToFloat (samples, a, 2 * complexPoints, factor);
        return;
    }

    const Double2 unscaled {};

    if (odd)
    {
        const EighthTwiddles eighth;

        for (double* p = a; p < a + 2 * complexPoints; p += 16)
        {
            for (int pair = 0; pair < 16; pair += 4)
                radix2Butterfly (p + pair);

            radix4ButterflyDit<Double2, false> (p, 4, nullptr, p, unscaled);
            radix4ButterflyDit<Double2, true> (p + 2, 4, eighth.values, p + 2, unscaled);
        }
    }
    else
    {
        for (double* p = a; p < a + 2 * complexPoints; p += 8)
            radix4ButterflyDit<Double2, false> (p, 2, nullptr, p, unscaled);
    }

    int length = first;

    for (; length < complexPoints; length *= 4)
        radix4Stage<points, false> (complexPoints, length, table, a);

    if (length != complexPoints)
        RealFft::convertToFloat (samples, a, 2 * complexPoints, factor);
    else
        radix4Group<points, false> (length / 4, table + stageOffset (complexPoints, length), a, samples, factor);
}

/** The points at reversal[k], reversal[k + step], ... split into their real and imaginary parts,
    one k per lane. */
template <int step>
NIMBRAVOX_FFT_BODY void gatherPoints (const double* a, const int* reversal, int k, Double2& re, Double2& im) noexcept
{
    const Double2 z0 = load<Double2> (a + 2 * reversal[k]), z1 = load<Double2> (a + 2 * reversal[k + step]);
    re = __builtin_shufflevector (z0, z1, 0, 2);
    im = __builtin_shufflevector (z0, z1, 1, 3);
}

template <int step>
NIMBRAVOX_FFT_BODY void gatherPoints (const double* a, const int* reversal, int k, Double4& re, Double4& im) noexcept
{
    Double2 z[4];

    for (int i = 0; i < 4; ++i)
        z[i] = load<Double2> (a + 2 * reversal[k + i * step]);

    const Double4 evenLanes = __builtin_shufflevector (z[0], z[2], 0, 1, 2, 3);
    const Double4 oddLanes = __builtin_shufflevector (z[1], z[3], 0, 1, 2, 3);
    re = __builtin_shufflevector (evenLanes, oddLanes, 0, 4, 2, 6);
    im = __builtin_shufflevector (evenLanes, oddLanes, 1, 5, 3, 7);
}

/** The inverse of gatherPoints. */
template <int step>
NIMBRAVOX_FFT_BODY void scatterPoints (double* a, const int* reversal, int k, Double2 re, Double2 im) noexcept
{
    store (a + 2 * reversal[k], __builtin_shufflevector (re, im, 0, 2));
    store (a + 2 * reversal[k + step], __builtin_shufflevector (re, im, 1, 3));
}

template <int step>
NIMBRAVOX_FFT_BODY void scatterPoints (double* a, const int* reversal, int k, Double4 re, Double4 im) noexcept
{
    const Double4 evenLanes = __builtin_shufflevector (re, im, 0, 4, 2, 6);
    const Double4 oddLanes = __builtin_shufflevector (re, im, 1, 5, 3, 7);
    store (a + 2 * reversal[k], __builtin_shufflevector (evenLanes, evenLanes, 0, 1));
    store (a + 2 * reversal[k + step], __builtin_shufflevector (oddLanes, oddLanes, 0, 1));
    store (a + 2 * reversal[k + 2 * step], __builtin_shufflevector (evenLanes, evenLanes, 2, 3));
    store (a + 2 * reversal[k + 3 * step], __builtin_shufflevector (oddLanes, oddLanes, 2, 3));
}

/** c[i], c[i - 1], ...: the half-sines of neighbouring k, which the table holds in falling order. */
template <typename V>
NIMBRAVOX_FFT_BODY V loadFalling (const double* c, int i) noexcept
{
    if constexpr (std::is_same_v<V, Double2>)
        return reversed (load<V> (c + i - 1));
    else // two halves rather than a reversal across them, which is slow on some CPUs
        return __builtin_shufflevector (load<Double2> (c + i - 1), load<Double2> (c + i - 3), 1, 0, 3, 2);
}

/** Four bins from their lanes in one or two vectors, rounded to float. */
NIMBRAVOX_FFT_BODY Float4 toFloats (const Double2* parts) noexcept
{
    return (Float4) _mm_movelh_ps (_mm_cvtpd_ps ((__m128d) parts[0]), _mm_cvtpd_ps ((__m128d) parts[1]));
}

NIMBRAVOX_FFT_BODY Float4 toFloats (const Double4* parts) noexcept
{
    return __builtin_convertvector(parts[0], Float4);
}

/** The inverse of toFloats. */
NIMBRAVOX_FFT_BODY void fromFloats (Float4 x, Double2* parts) noexcept
{
    parts[0] = (Double2) _mm_cvtps_pd ((__m128) x);
    parts[1] = (Double2) _mm_cvtps_pd (_mm_movehl_ps ((__m128) x, (__m128) x));
}

NIMBRAVOX_FFT_BODY void fromFloats (Float4 x, Double4* parts) noexcept
{
    parts[0] = __builtin_convertvector(x, Double4);
}

NIMBRAVOX_FFT_BODY Float4 loadFloats (const float* p) noexcept
{
    Float4 x;
    std::memcpy (&x, p, sizeof (x));
    return x;
}

NIMBRAVOX_FFT_BODY void storeFloats (float* p, Float4 x) noexcept
{
    std::memcpy (p, &x, sizeof (x));
}

/** Turns the transform Z (bit-reversed) of the packed points z[j] = x[2j] + i x[2j + 1] into the
    real spectrum X[k] = E[k] + W^k O[k] (E, O: spectra of the even and odd samples), for
    0 < k < M/2 together with M - k, written in natural order; the self-paired k = M/2 is
    conj Z[M/2]. Four k at a time, one per lane of V, each with the scalar loop's operations.
    M >= 2. */
template <typename V>
NIMBRAVOX_FFT_BODY void realForwardPost (int complexPoints, int nc, const double* c, const int* reversal,
                                         const double* a, float* re, float* im) noexcept
{
    constexpr int lanes = VectorOf<V>::size;
    constexpr std::size_t parts = 4 / lanes;
    const int half = complexPoints / 2;
    int k = 1;
    const V oneHalf = broadcast<V> (0.5);

    for (; k + 3 < half; k += 4)
    {
        const int m = complexPoints - k;
        V outRe[parts], outIm[parts], outMirrorRe[parts], outMirrorIm[parts];

        for (std::size_t j = 0; j < parts; ++j)
        {
            const int k0 = k + lanes * (int) j, m0 = m - lanes * (int) j;
            V zr, zi, mr, mi;
            gatherPoints<1> (a, reversal, k0, zr, zi);
            gatherPoints<-1> (a, reversal, m0, mr, mi);
            const V halfCos = load<V> (c + k0), halfSin = loadFalling<V> (c, nc - k0);

            const V er = oneHalf * (zr + mr), ei = oneHalf * (zi - mi);
            const V dr = zi + mi, di = mr - zr;
            const V tr = halfCos * dr + halfSin * di;
            const V ti = halfCos * di - halfSin * dr;

            outRe[j] = er + tr;
            outIm[j] = ei + ti;
            outMirrorRe[j] = er - tr;
            outMirrorIm[j] = ti - ei;
        }

        storeFloats (re + k, toFloats (outRe));
        storeFloats (im + k, toFloats (outIm));
        storeFloats (re + m - 3, reversed (toFloats (outMirrorRe)));
        storeFloats (im + m - 3, reversed (toFloats (outMirrorIm)));
    }

    for (; k < half; ++k)
    {
        const int m = complexPoints - k;
        const double halfCos = c[k], halfSin = c[nc - k];
        const double* zk = a + 2 * reversal[k];
        const double* zm = a + 2 * reversal[m];
        const double zr = zk[0], zi = zk[1], mr = zm[0], mi = zm[1];

        const double er = 0.5 * (zr + mr), ei = 0.5 * (zi - mi);
        const double dr = zi + mi, di = mr - zr; // -i (Z[k] - conj Z[M-k])
        const double tr = halfCos * dr + halfSin * di; // W^k times that, halved
        const double ti = halfCos * di - halfSin * dr;

        re[k] = (float) (er + tr);
        im[k] = (float) (ei + ti);
        re[m] = (float) (er - tr);
        im[m] = (float) (ti - ei);
    }

    // Bit-reversed, M/2 sits at position 1.
    re[half] = (float) a[2];
    im[half] = (float) -a[3];
    re[0] = (float) (a[0] + a[1]);
    im[0] = 0.0f;
    re[complexPoints] = (float) (a[0] - a[1]);
    im[complexPoints] = 0.0f;
}

/** The inverse of realForwardPost: rebuilds Z[k] = E[k] + i O[k] from the Hermitian spectrum,
    into bit-reversed positions for complexBackwardPass. M >= 2. */
template <typename V>
NIMBRAVOX_FFT_BODY void realBackwardPre (int complexPoints, int nc, const double* c, const int* reversal,
                                         const float* re, const float* im, double* a) noexcept
{
    constexpr int lanes = VectorOf<V>::size;
    constexpr std::size_t parts = 4 / lanes;
    const int half = complexPoints / 2;
    int k = 1;
    const V oneHalf = broadcast<V> (0.5);

    for (; k + 3 < half; k += 4)
    {
        const int m = complexPoints - k;
        V x4r[parts], x4i[parts], y4r[parts], y4i[parts];
        fromFloats (loadFloats (re + k), x4r);
        fromFloats (loadFloats (im + k), x4i);
        fromFloats (reversed (loadFloats (re + m - 3)), y4r);
        fromFloats (reversed (loadFloats (im + m - 3)), y4i);

        for (std::size_t j = 0; j < parts; ++j)
        {
            const int k0 = k + lanes * (int) j, m0 = m - lanes * (int) j;
            const V xr = x4r[j], xi = x4i[j], yr = y4r[j], yi = y4i[j];
            const V halfCos = load<V> (c + k0), halfSin = loadFalling<V> (c, nc - k0);

            const V er = oneHalf * (xr + yr), ei = oneHalf * (xi - yi);
            const V dr = xr - yr, di = xi + yi;
            const V ur = halfCos * dr - halfSin * di;
            const V ui = halfCos * di + halfSin * dr;

            scatterPoints<1> (a, reversal, k0, er - ui, ei + ur);
            scatterPoints<-1> (a, reversal, m0, er + ui, ur - ei);
        }
    }

    for (; k < half; ++k)
    {
        const int m = complexPoints - k;
        const double halfCos = c[k], halfSin = c[nc - k];
        const double xr = re[k], xi = im[k], yr = re[m], yi = im[m];

        const double er = 0.5 * (xr + yr), ei = 0.5 * (xi - yi);
        const double dr = xr - yr, di = xi + yi; // X[k] - conj X[M-k]
        const double ur = halfCos * dr - halfSin * di; // conj W^k times that, halved: O[k]
        const double ui = halfCos * di + halfSin * dr;

        double* zk = a + 2 * reversal[k];
        double* zm = a + 2 * reversal[m];
        zk[0] = er - ui;
        zk[1] = ei + ur;
        zm[0] = er + ui;
        zm[1] = ur - ei;
    }

    a[2] = re[half];
    a[3] = -(double) im[half];
    a[0] = 0.5 * ((double) re[0] + re[complexPoints]);
    a[1] = 0.5 * ((double) re[0] - re[complexPoints]);
}

/** What one transform reads and writes of the object. */
struct Tables
{
    int complexPoints, nc;
    const double* cosines;
    const double* stages;
    const int* reversal;
    double* work;
};

template <int points>
NIMBRAVOX_FFT_BODY void forwardTransform (const Tables& t, const float* data, float* re, float* im) noexcept
{
    complexForwardPass<points> (t.complexPoints, t.stages, data, t.work);
    realForwardPost<PointsVector<points>> (t.complexPoints, t.nc, t.cosines, t.reversal, t.work, re, im);
}

template <int points>
NIMBRAVOX_FFT_BODY void inverseTransform (const Tables& t, float* data, const float* re, const float* im) noexcept
{
    realBackwardPre<PointsVector<points>> (t.complexPoints, t.nc, t.cosines, t.reversal, re, im, t.work);
    complexBackwardPass<points> (t.complexPoints, t.stages, t.work, data, 2.0 / (2 * t.complexPoints));
}

struct Passes
{
    void (*forward) (const Tables&, const float*, float*, float*) noexcept;
    void (*inverse) (const Tables&, float*, const float*, const float*) noexcept;
};

void forwardBaseline (const Tables& t, const float* data, float* re, float* im) noexcept
{
    forwardTransform<1> (t, data, re, im);
}

void inverseBaseline (const Tables& t, float* data, const float* re, const float* im) noexcept
{
    inverseTransform<1> (t, data, re, im);
}

__attribute__ ((target ("avx"))) void forwardWide (const Tables& t, const float* data, float* re, float* im) noexcept
{
    forwardTransform<2> (t, data, re, im);
}

__attribute__ ((target ("avx"))) void inverseWide (const Tables& t, float* data, const float* re, const float* im) noexcept
{
    inverseTransform<2> (t, data, re, im);
}

const Passes baselinePasses { forwardBaseline, inverseBaseline };
const Passes widePasses { forwardWide, inverseWide };

bool cpuRunsWidePasses() noexcept
{
    __builtin_cpu_init(); // may run before the constructors that would do it
    return __builtin_cpu_supports ("avx");
}

std::atomic<const Passes*> activePasses { cpuRunsWidePasses() ? &widePasses : &baselinePasses };

bool rangesOverlap (const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) noexcept
{
    const auto aStart = reinterpret_cast<std::uintptr_t> (a), bStart = reinterpret_cast<std::uintptr_t> (b);
    return aStart < bStart + bBytes && bStart < aStart + aBytes;
}
} // namespace

RealFft::RealFft() = default;
RealFft::~RealFft() = default;

void RealFft::prepare (unsigned N)
{
    if (N == size)
        return;

    ip.assign (2 + (std::size_t) std::sqrt ((double) N), 0);
    w.assign (N / 2, 0.0);
    buffer.assign (N == 0 ? 0 : N + alignmentPadding, 0.0);
    stageTable.clear();
    reversedIndex.clear();
    size = N;

    if (N == 0)
    {
        w.shrink_to_fit();
        buffer.shrink_to_fit();
        stageTable.shrink_to_fit();
        reversedIndex.shrink_to_fit();
        return;
    }

    const int nw = (int) N / 4;
    makeTwiddleTable (nw, ip.data(), w.data());
    makeCosineTable (nw, ip.data(), w.data() + nw);

    const int complexPoints = (int) N / 2;
    makeStageTable (complexPoints, stageTable);
    const BitReversal reversal (complexPoints, ip.data() + 2);
    reversedIndex.resize ((std::size_t) complexPoints);

    for (int i = 0; i < complexPoints; ++i)
        reversedIndex[(std::size_t) i] = reversal (i);
}

void RealFft::forward (const float* data, float* re, float* im) noexcept
{
    if (size == 0)
        return;

    const int n = (int) size, complexPoints = n / 2;
    double* a = cacheAligned (buffer.data());

    if (complexPoints < 2)
    {
        convertToDouble (a, data, n);
        re[0] = (float) (a[0] + a[1]);
        re[1] = (float) (a[0] - a[1]);
        im[0] = im[1] = 0.0f;
        return;
    }

    const Tables tables { complexPoints, ip[1], w.data() + ip[0], cacheAligned (stageTable.data()), reversedIndex.data(), a };
    activePasses.load (std::memory_order_relaxed)->forward (tables, data, re, im);
}

void RealFft::inverse (float* data, const float* re, const float* im) noexcept
{
    if (size == 0)
        return;

    const int n = (int) size, complexPoints = n / 2;
    double* a = cacheAligned (buffer.data());

    if (complexPoints < 2)
    {
        a[0] = 0.5 * ((double) re[0] + re[1]);
        a[1] = 0.5 * ((double) re[0] - re[1]);
        convertToFloat (data, a, n, 2.0 / n);
        return;
    }

    const Tables tables { complexPoints, ip[1], w.data() + ip[0], cacheAligned (stageTable.data()), reversedIndex.data(), a };
    activePasses.load (std::memory_order_relaxed)->inverse (tables, data, re, im);
}

bool RealFft::hasWidePasses() noexcept
{
    return cpuRunsWidePasses();
}

void RealFft::useWidePasses (bool shouldUseWide) noexcept
{
    activePasses = shouldUseWide && cpuRunsWidePasses() ? &widePasses : &baselinePasses;
}

void RealFft::convertToDouble (double* dst, const float* src, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        dst[i] = src[i];
        dst[i + 1] = src[i + 1];
        dst[i + 2] = src[i + 2];
        dst[i + 3] = src[i + 3];
    }

    for (; i < numSamples; ++i)
        dst[i] = src[i];
}

void RealFft::convertToFloat (float* dst, const double* src, int numSamples, double factor) noexcept
{
    int i = 0;

    if (! rangesOverlap (dst, sizeof (float) * (std::size_t) std::max (numSamples, 0),
                         src, sizeof (double) * (std::size_t) std::max (numSamples, 0)))
    {
        const __m128d scale = _mm_set1_pd (factor);

        for (; i + 2 <= numSamples; i += 2)
            _mm_storel_pi (reinterpret_cast<__m64*> (dst + i), _mm_cvtpd_ps (_mm_mul_pd (_mm_loadu_pd (src + i), scale)));
    }

    for (; i < numSamples; ++i)
        dst[i] = (float) (src[i] * factor);
}

} // namespace BrovantineVornic
