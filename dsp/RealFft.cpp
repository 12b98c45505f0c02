#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace BrovantineVornic
{
namespace
{
// The real transform of N samples runs as a complex transform of M = N/2 points held interleaved
// (re, im) in one double array `a`. The passes read their twiddles from a per-stage table that
// prepare() builds (w^k, w^2k, w^3k for each radix-4 stage, laid out for the multiply), so a
// transform computes none; the quarter-wave table in w stays as the reference the stages follow.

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

/** x times the twiddle stored as { wr, wr, -wi, wi } (one complex number (re, im) per register);
    the conjugate twiddle when isConjugate. */
template <bool isConjugate>
inline __m128d complexMultiply (__m128d x, const double* twiddle) noexcept
{
    const __m128d swapped = _mm_mul_pd (_mm_shuffle_pd (x, x, 1), _mm_loadu_pd (twiddle + 2));
    const __m128d scaled = _mm_mul_pd (x, _mm_loadu_pd (twiddle));
    return isConjugate ? _mm_sub_pd (scaled, swapped) : _mm_add_pd (scaled, swapped);
}

inline __m128d minusITimes (__m128d x) noexcept
{
    return _mm_xor_pd (_mm_shuffle_pd (x, x, 1), _mm_set_pd (-0.0, 0.0));
}

constexpr int doublesPerTwiddle = 4;
constexpr int doublesPerButterfly = 3 * doublesPerTwiddle;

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

/** w^k, w^2k, w^3k, w = e^(-2 pi i / L), for every stage L that uses twiddles and k < L/4. */
void makeStageTable (int complexPoints, std::vector<double>& table)
{
    const int smallest = smallestTabledStage (complexPoints);
    table.assign ((std::size_t) std::max (0, 4 * complexPoints - smallest), 0.0);

    for (int length = smallest; length <= complexPoints; length *= 4)
    {
        double* stage = table.data() + stageOffset (complexPoints, length);

        for (int k = 0; k < length / 4; ++k)
        {
            for (int j = 1; j <= 3; ++j)
            {
                const double angle = 2.0 * M_PI * (double) (j * k) / (double) length;
                const double wr = std::cos (angle), wi = -std::sin (angle);
                double* twiddle = stage + doublesPerButterfly * k + doublesPerTwiddle * (j - 1);
                twiddle[0] = wr;
                twiddle[1] = wr;
                twiddle[2] = -wi;
                twiddle[3] = wi;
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
        {
            values[4 * j] = values[4 * j + 1] = w[j][0];
            values[4 * j + 2] = -w[j][1];
            values[4 * j + 3] = w[j][1];
        }
    }

    double values[doublesPerButterfly];
};

inline __m128d loadPoint (const double* p) noexcept { return _mm_loadu_pd (p); }

/** A packed point straight from the float samples: the first stage converts as it reads. The
    samples need only a float's alignment: the two are copied as 8 bytes (one unaligned load). */
inline __m128d loadPoint (const float* p) noexcept
{
    double pair;
    std::memcpy (&pair, p, sizeof (pair));
    return _mm_cvtps_pd (_mm_castpd_ps (_mm_set_sd (pair)));
}

inline void storePoint (double* p, __m128d x, __m128d) noexcept { _mm_storeu_pd (p, x); }

/** A point straight into the float samples, scaled: the last stage converts as it writes. */
inline void storePoint (float* p, __m128d x, __m128d scale) noexcept
{
    _mm_storel_pi (reinterpret_cast<__m64*> (p), _mm_cvtpd_ps (_mm_mul_pd (x, scale)));
}

/** One decimation-in-time radix-4 butterfly of the backward pass (conjugate twiddles): the four
    inputs hold the residues 0, 2, 1, 3; the outputs come in natural order, at out0 .. out3 (times
    scale when they are floats). */
template <bool hasTwiddles, typename Output>
inline void radix4ButterflyDit (const double* p0, const double* p1, const double* p2, const double* p3, const double* twiddles,
                                Output* out0, Output* out1, Output* out2, Output* out3, __m128d scale) noexcept
{
    const __m128d x0 = _mm_loadu_pd (p0);
    __m128d a2 = _mm_loadu_pd (p1), a1 = _mm_loadu_pd (p2), a3 = _mm_loadu_pd (p3);

    if constexpr (hasTwiddles)
    {
        a1 = complexMultiply<true> (a1, twiddles);
        a2 = complexMultiply<true> (a2, twiddles + doublesPerTwiddle);
        a3 = complexMultiply<true> (a3, twiddles + 2 * doublesPerTwiddle);
    }

    const __m128d t0 = _mm_add_pd (x0, a2), t1 = _mm_sub_pd (x0, a2);
    const __m128d t2 = _mm_add_pd (a1, a3), t3 = minusITimes (_mm_sub_pd (a1, a3));

    storePoint (out0, _mm_add_pd (t0, t2), scale);
    storePoint (out2, _mm_sub_pd (t0, t2), scale);
    storePoint (out1, _mm_sub_pd (t1, t3), scale);
    storePoint (out3, _mm_add_pd (t1, t3), scale);
}

template <bool hasTwiddles>
inline void radix4ButterflyDit (double* p0, double* p1, double* p2, double* p3, const double* twiddles) noexcept
{
    radix4ButterflyDit<hasTwiddles> (p0, p1, p2, p3, twiddles, p0, p1, p2, p3, _mm_setzero_pd());
}

/** One decimation-in-frequency radix-4 butterfly of the forward pass: natural order in (from
    doubles, or from the float samples), the residues 0, 2, 1, 3 out at p0 .. p3. */
template <bool hasTwiddles, typename Input>
inline void radix4ButterflyDif (const Input* in0, const Input* in1, const Input* in2, const Input* in3, const double* twiddles,
                                double* p0, double* p1, double* p2, double* p3) noexcept
{
    const __m128d x0 = loadPoint (in0), x1 = loadPoint (in1), x2 = loadPoint (in2), x3 = loadPoint (in3);
    const __m128d s02 = _mm_add_pd (x0, x2), d02 = _mm_sub_pd (x0, x2);
    const __m128d s13 = _mm_add_pd (x1, x3), d13 = minusITimes (_mm_sub_pd (x1, x3));

    __m128d y1 = _mm_sub_pd (s02, s13), y2 = _mm_add_pd (d02, d13), y3 = _mm_sub_pd (d02, d13);

    if constexpr (hasTwiddles)
    {
        y2 = complexMultiply<false> (y2, twiddles);
        y1 = complexMultiply<false> (y1, twiddles + doublesPerTwiddle);
        y3 = complexMultiply<false> (y3, twiddles + 2 * doublesPerTwiddle);
    }

    _mm_storeu_pd (p0, _mm_add_pd (s02, s13));
    _mm_storeu_pd (p1, y1);
    _mm_storeu_pd (p2, y2);
    _mm_storeu_pd (p3, y3);
}

template <bool hasTwiddles>
inline void radix4ButterflyDif (double* p0, double* p1, double* p2, double* p3, const double* twiddles) noexcept
{
    radix4ButterflyDif<hasTwiddles, double> (p0, p1, p2, p3, twiddles, p0, p1, p2, p3);
}

inline void radix2Butterfly (double* p) noexcept
{
    const __m128d x0 = _mm_loadu_pd (p), x1 = _mm_loadu_pd (p + 2);
    _mm_storeu_pd (p, _mm_add_pd (x0, x1));
    _mm_storeu_pd (p + 2, _mm_sub_pd (x0, x1));
}

/** One radix-4 stage of length L in place: the forward pass's decimation in frequency or the
    backward pass's decimation in time. Groups run one after the other: a butterfly's four streams
    stay few, where strides of a power of two between many streams would fight over the same cache
    sets. The butterfly at k = 0 has no twiddles. */
template <bool isForward>
void radix4Stage (int complexPoints, int length, const double* table, double* a) noexcept
{
    const int quarter = length / 4;
    const double* stage = table + stageOffset (complexPoints, length);

    for (int base = 0; base < complexPoints; base += length)
    {
        double* p0 = a + 2 * base;

        if constexpr (isForward)
            radix4ButterflyDif<false> (p0, p0 + 2 * quarter, p0 + 4 * quarter, p0 + 6 * quarter, nullptr);
        else
            radix4ButterflyDit<false> (p0, p0 + 2 * quarter, p0 + 4 * quarter, p0 + 6 * quarter, nullptr);

        for (int k = 1; k < quarter; ++k)
        {
            double* p = p0 + 2 * k;
            const double* twiddles = stage + doublesPerButterfly * k;

            if constexpr (isForward)
                radix4ButterflyDif<true> (p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, twiddles);
            else
                radix4ButterflyDit<true> (p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, twiddles);
        }
    }
}

/** Unscaled complex DFT, e^(-i...), of the M points in natural order; leaves them bit-reversed.
    Radix-4 stages from the full length down; with an odd log2 M the last two (lengths 8 and 2)
    run fused, one group of 8 points at a time. The points come from the 2 M float samples; the
    first radix-4 stage converts them as it reads them (for short lengths, a conversion pass). */
void complexForwardPass (int complexPoints, const double* table, const float* samples, double* a) noexcept
{
    const bool odd = log2Of (complexPoints) % 2 != 0;
    const int last = odd ? 8 : 4;
    int length = complexPoints;

    if (length > last)
    {
        const int quarter = length / 4;
        const double* stage = table + stageOffset (complexPoints, length);
        radix4ButterflyDif<false> (samples, samples + 2 * quarter, samples + 4 * quarter, samples + 6 * quarter, nullptr,
                                   a, a + 2 * quarter, a + 4 * quarter, a + 6 * quarter);

        for (int k = 1; k < quarter; ++k)
        {
            const float* x = samples + 2 * k;
            double* p = a + 2 * k;
            radix4ButterflyDif<true> (x, x + 2 * quarter, x + 4 * quarter, x + 6 * quarter, stage + doublesPerButterfly * k,
                                      p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter);
        }

        length /= 4;
    }
    else
    {
        RealFft::convertToDouble (a, samples, 2 * complexPoints);
    }

    for (; length > last; length /= 4)
        radix4Stage<true> (complexPoints, length, table, a);

    if (complexPoints == 2)
    {
        radix2Butterfly (a);
    }
    else if (odd)
    {
        const EighthTwiddles eighth;

        for (double* p = a; p < a + 2 * complexPoints; p += 16)
        {
            radix4ButterflyDif<false> (p, p + 4, p + 8, p + 12, nullptr);
            radix4ButterflyDif<true> (p + 2, p + 6, p + 10, p + 14, eighth.values);

            for (int pair = 0; pair < 16; pair += 4)
                radix2Butterfly (p + pair);
        }
    }
    else
    {
        for (double* p = a; p < a + 2 * complexPoints; p += 8)
            radix4ButterflyDif<false> (p, p + 2, p + 4, p + 6, nullptr);
    }
}

/** Unscaled complex DFT, e^(+i...), of the bit-reversed points; leaves them in natural order.
    The mirror of complexForwardPass, from the shortest stage up; the results, times factor, go
    to the 2 M float samples, written by the last radix-4 stage as it computes them (for short
    lengths, by a conversion pass). */
void complexBackwardPass (int complexPoints, const double* table, double* a, float* samples, double factor) noexcept
{
    const bool odd = log2Of (complexPoints) % 2 != 0;
    const int first = odd ? 32 : 16;

    if (complexPoints == 2)
    {
        radix2Butterfly (a);
        RealFft::convertToFloat (samples, a, 2 * complexPoints, factor);
        return;
    }

    if (odd)
    {
        const EighthTwiddles eighth;

        for (double* p = a; p < a + 2 * complexPoints; p += 16)
        {
            for (int pair = 0; pair < 16; pair += 4)
                radix2Butterfly (p + pair);

            radix4ButterflyDit<false> (p, p + 4, p + 8, p + 12, nullptr);
            radix4ButterflyDit<true> (p + 2, p + 6, p + 10, p + 14, eighth.values);
        }
    }
    else
    {
        for (double* p = a; p < a + 2 * complexPoints; p += 8)
            radix4ButterflyDit<false> (p, p + 2, p + 4, p + 6, nullptr);
    }

    int length = first;

    for (; length < complexPoints; length *= 4)
        radix4Stage<false> (complexPoints, length, table, a);

    if (length != complexPoints)
    {
        RealFft::convertToFloat (samples, a, 2 * complexPoints, factor);
        return;
    }

    const int quarter = length / 4;
    const double* stage = table + stageOffset (complexPoints, length);
    const __m128d scale = _mm_set1_pd (factor);
    radix4ButterflyDit<false> (a, a + 2 * quarter, a + 4 * quarter, a + 6 * quarter, nullptr,
                               samples, samples + 2 * quarter, samples + 4 * quarter, samples + 6 * quarter, scale);

    for (int k = 1; k < quarter; ++k)
    {
        const double* p = a + 2 * k;
        float* x = samples + 2 * k;
        radix4ButterflyDit<true> (p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, stage + doublesPerButterfly * k,
                                  x, x + 2 * quarter, x + 4 * quarter, x + 6 * quarter, scale);
    }
}

/** Stores the two low floats of lo and hi as four consecutive floats, or in reverse order. */
inline __m128 joinFloats (__m128d lo, __m128d hi) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi));
}

inline __m128 reversed (__m128 x) noexcept
{
    return _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 1, 2, 3));
}

/** c[i], c[i - 1]: the half-sines of two neighbouring k, which the table holds in falling order. */
inline __m128d loadFalling (const double* c, int i) noexcept
{
    const __m128d pair = _mm_loadu_pd (c + i - 1);
    return _mm_shuffle_pd (pair, pair, 1);
}

/** Turns the transform Z (bit-reversed) of the packed points z[j] = x[2j] + i x[2j + 1] into the
    real spectrum X[k] = E[k] + W^k O[k] (E, O: spectra of the even and odd samples), for
    0 < k < M/2 together with M - k, written in natural order; the self-paired k = M/2 is
    conj Z[M/2]. Four k at a time, two per register, each with the scalar loop's operations.
    M >= 2. */
void realForwardPost (int complexPoints, int nc, const double* c, const int* reversal,
                      const double* a, float* re, float* im) noexcept
{
    const int half = complexPoints / 2;
    int k = 1;
    const __m128d oneHalf = _mm_set1_pd (0.5);

    for (; k + 3 < half; k += 4)
    {
        const int m = complexPoints - k;
        __m128d outRe[2], outIm[2], outMirrorRe[2], outMirrorIm[2];

        for (int j = 0; j < 2; ++j)
        {
            const int k0 = k + 2 * j, m0 = m - 2 * j;
            const __m128d z0 = _mm_loadu_pd (a + 2 * reversal[k0]), z1 = _mm_loadu_pd (a + 2 * reversal[k0 + 1]);
            const __m128d w0 = _mm_loadu_pd (a + 2 * reversal[m0]), w1 = _mm_loadu_pd (a + 2 * reversal[m0 - 1]);
            const __m128d zr = _mm_unpacklo_pd (z0, z1), zi = _mm_unpackhi_pd (z0, z1);
            const __m128d mr = _mm_unpacklo_pd (w0, w1), mi = _mm_unpackhi_pd (w0, w1);
            const __m128d halfCos = _mm_loadu_pd (c + k0), halfSin = loadFalling (c, nc - k0);

            const __m128d er = _mm_mul_pd (oneHalf, _mm_add_pd (zr, mr)), ei = _mm_mul_pd (oneHalf, _mm_sub_pd (zi, mi));
            const __m128d dr = _mm_add_pd (zi, mi), di = _mm_sub_pd (mr, zr);
            const __m128d tr = _mm_add_pd (_mm_mul_pd (halfCos, dr), _mm_mul_pd (halfSin, di));
            const __m128d ti = _mm_sub_pd (_mm_mul_pd (halfCos, di), _mm_mul_pd (halfSin, dr));

            outRe[j] = _mm_add_pd (er, tr);
            outIm[j] = _mm_add_pd (ei, ti);
            outMirrorRe[j] = _mm_sub_pd (er, tr);
            outMirrorIm[j] = _mm_sub_pd (ti, ei);
        }

        _mm_storeu_ps (re + k, joinFloats (outRe[0], outRe[1]));
        _mm_storeu_ps (im + k, joinFloats (outIm[0], outIm[1]));
        _mm_storeu_ps (re + m - 3, reversed (joinFloats (outMirrorRe[0], outMirrorRe[1])));
        _mm_storeu_ps (im + m - 3, reversed (joinFloats (outMirrorIm[0], outMirrorIm[1])));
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
void realBackwardPre (int complexPoints, int nc, const double* c, const int* reversal,
                      const float* re, const float* im, double* a) noexcept
{
    const int half = complexPoints / 2;
    int k = 1;
    const __m128d oneHalf = _mm_set1_pd (0.5);

    for (; k + 3 < half; k += 4)
    {
        const int m = complexPoints - k;
        const __m128 x4r = _mm_loadu_ps (re + k), x4i = _mm_loadu_ps (im + k);
        const __m128 y4r = reversed (_mm_loadu_ps (re + m - 3)), y4i = reversed (_mm_loadu_ps (im + m - 3));

        for (int j = 0; j < 2; ++j)
        {
            const int k0 = k + 2 * j, m0 = m - 2 * j;
            const auto lanes = [j] (__m128 x)
            { return _mm_cvtps_pd (j == 0 ? x : _mm_movehl_ps (x, x)); };
            const __m128d xr = lanes (x4r), xi = lanes (x4i), yr = lanes (y4r), yi = lanes (y4i);
            const __m128d halfCos = _mm_loadu_pd (c + k0), halfSin = loadFalling (c, nc - k0);

            const __m128d er = _mm_mul_pd (oneHalf, _mm_add_pd (xr, yr)), ei = _mm_mul_pd (oneHalf, _mm_sub_pd (xi, yi));
            const __m128d dr = _mm_sub_pd (xr, yr), di = _mm_add_pd (xi, yi);
            const __m128d ur = _mm_sub_pd (_mm_mul_pd (halfCos, dr), _mm_mul_pd (halfSin, di));
            const __m128d ui = _mm_add_pd (_mm_mul_pd (halfCos, di), _mm_mul_pd (halfSin, dr));

            const __m128d zr = _mm_sub_pd (er, ui), zi = _mm_add_pd (ei, ur);
            const __m128d wr = _mm_add_pd (er, ui), wi = _mm_sub_pd (ur, ei);
            _mm_storeu_pd (a + 2 * reversal[k0], _mm_unpacklo_pd (zr, zi));
            _mm_storeu_pd (a + 2 * reversal[k0 + 1], _mm_unpackhi_pd (zr, zi));
            _mm_storeu_pd (a + 2 * reversal[m0], _mm_unpacklo_pd (wr, wi));
            _mm_storeu_pd (a + 2 * reversal[m0 - 1], _mm_unpackhi_pd (wr, wi));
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
    buffer.assign (N, 0.0);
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

    const int n = (int) size, complexPoints = n / 2, nw = ip[0], nc = ip[1];
    double* a = buffer.data();

    if (complexPoints < 2)
    {
        convertToDouble (a, data, n);
        re[0] = (float) (a[0] + a[1]);
        re[1] = (float) (a[0] - a[1]);
        im[0] = im[1] = 0.0f;
        return;
    }

    complexForwardPass (complexPoints, stageTable.data(), data, a);
    realForwardPost (complexPoints, nc, w.data() + nw, reversedIndex.data(), a, re, im);
}

void RealFft::inverse (float* data, const float* re, const float* im) noexcept
{
    if (size == 0)
        return;

    const int n = (int) size, complexPoints = n / 2, nw = ip[0], nc = ip[1];
    double* a = buffer.data();

    if (complexPoints < 2)
    {
        a[0] = 0.5 * ((double) re[0] + re[1]);
        a[1] = 0.5 * ((double) re[0] - re[1]);
        convertToFloat (data, a, n, 2.0 / n);
        return;
    }

    realBackwardPre (complexPoints, nc, w.data() + nw, reversedIndex.data(), re, im, a);
    complexBackwardPass (complexPoints, stageTable.data(), a, data, 2.0 / n);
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
