#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

namespace BrovantineVornic
{
namespace
{
// The real transform of N samples runs as a complex transform of M = N/2 points held interleaved
// (re, im) in one double array `a`. Twiddles come from a quarter-wave table: w[2t], w[2t + 1] =
// cos, sin of 2 pi t / M for t < M/4, which covers w^k of every radix-4 stage (k < L/4 gives
// t = k M / L < M/4); w^2k and w^3k are formed from it by complex multiplication.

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

/** x times the twiddle (wr, wi), with one complex number (re, im) per register. */
inline __m128d complexMultiply (__m128d x, double wr, double wi) noexcept
{
    const __m128d swapped = _mm_shuffle_pd (x, x, 1);
    return _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (wr)), _mm_mul_pd (swapped, _mm_set_pd (wi, -wi)));
}

/** One radix-4 butterfly with twiddles w1, w2, w3 (re, im pairs) on four points a quarter apart. */
template <bool isBackward>
inline void radix4Butterfly (double* p0, double* p1, double* p2, double* p3, const double* twiddles) noexcept
{
    const __m128d x0 = _mm_loadu_pd (p0);

    // Bit-reversed order: the sub-transforms at p1 and p2 are the residues 2 and 1.
    const __m128d a2 = complexMultiply (_mm_loadu_pd (p1), twiddles[2], twiddles[3]);
    const __m128d a1 = complexMultiply (_mm_loadu_pd (p2), twiddles[0], twiddles[1]);
    const __m128d a3 = complexMultiply (_mm_loadu_pd (p3), twiddles[4], twiddles[5]);

    const __m128d t0 = _mm_add_pd (x0, a2), t1 = _mm_sub_pd (x0, a2);
    const __m128d t2 = _mm_add_pd (a1, a3), t3 = _mm_sub_pd (a1, a3);
    const __m128d minusITimesT3 = _mm_xor_pd (_mm_shuffle_pd (t3, t3, 1), _mm_set_pd (-0.0, 0.0));

    _mm_storeu_pd (p0, _mm_add_pd (t0, t2));
    _mm_storeu_pd (p2, _mm_sub_pd (t0, t2));

    if constexpr (isBackward)
    {
        _mm_storeu_pd (p1, _mm_sub_pd (t1, minusITimesT3));
        _mm_storeu_pd (p3, _mm_add_pd (t1, minusITimesT3));
    }
    else
    {
        _mm_storeu_pd (p1, _mm_add_pd (t1, minusITimesT3));
        _mm_storeu_pd (p3, _mm_sub_pd (t1, minusITimesT3));
    }
}

/** w^k, w^2k, w^3k of a stage of length L (w = e^(-+ 2 pi i / L)) as three re, im pairs. */
template <bool isBackward>
inline void stageTwiddles (const double* w, int tableStride, int k, double* twiddles) noexcept
{
    const double c = w[2 * k * tableStride], s = w[2 * k * tableStride + 1];
    const double w1r = c, w1i = isBackward ? s : -s;
    const double w2r = w1r * w1r - w1i * w1i, w2i = 2.0 * w1r * w1i;
    twiddles[0] = w1r;
    twiddles[1] = w1i;
    twiddles[2] = w2r;
    twiddles[3] = w2i;
    twiddles[4] = w1r * w2r - w1i * w2i;
    twiddles[5] = w1r * w2i + w1i * w2r;
}

/** One radix-4 stage: combines four transforms of length L/4 into transforms of length L.
    Groups run one after the other: a butterfly's four streams stay few, where strides of a
    power of two between many streams would fight over the same cache sets. */
template <bool isBackward>
void complexMiddleStage (int complexPoints, int length, const double* w, double* a) noexcept
{
    const int quarter = length / 4;
    const int tableStride = complexPoints / length;
    constexpr int maxLocalQuarter = 64;

    if (quarter <= maxLocalQuarter)
    {
        double twiddles[6 * maxLocalQuarter];

        for (int k = 0; k < quarter; ++k)
            stageTwiddles<isBackward> (w, tableStride, k, twiddles + 6 * k);

        for (int base = 0; base < complexPoints; base += length)
        {
            double* p0 = a + 2 * base;

            for (int k = 0; k < quarter; ++k, p0 += 2)
                radix4Butterfly<isBackward> (p0, p0 + 2 * quarter, p0 + 4 * quarter, p0 + 6 * quarter, twiddles + 6 * k);
        }

        return;
    }

    for (int base = 0; base < complexPoints; base += length)
    {
        double* p0 = a + 2 * base;

        for (int k = 0; k < quarter; ++k, p0 += 2)
        {
            double twiddles[6];
            stageTwiddles<isBackward> (w, tableStride, k, twiddles);
            radix4Butterfly<isBackward> (p0, p0 + 2 * quarter, p0 + 4 * quarter, p0 + 6 * quarter, twiddles);
        }
    }
}

/** The twiddle-free first stage: radix-2 pairs when log2 M is odd, else radix-4 groups of four.
    Returns the length of the transforms it leaves. */
template <bool isBackward>
int complexFirstStage (int complexPoints, double* a) noexcept
{
    if (log2Of (complexPoints) % 2 != 0)
    {
        for (int p = 0; p < 2 * complexPoints; p += 4)
        {
            const __m128d x0 = _mm_loadu_pd (a + p), x1 = _mm_loadu_pd (a + p + 2);
            _mm_storeu_pd (a + p, _mm_add_pd (x0, x1));
            _mm_storeu_pd (a + p + 2, _mm_sub_pd (x0, x1));
        }

        return 2;
    }

    for (int p = 0; p < 2 * complexPoints; p += 8)
    {
        // Bit-reversed order: positions 0, 1, 2, 3 hold the residues 0, 2, 1, 3.
        const __m128d x0 = _mm_loadu_pd (a + p), x2 = _mm_loadu_pd (a + p + 2);
        const __m128d x1 = _mm_loadu_pd (a + p + 4), x3 = _mm_loadu_pd (a + p + 6);
        const __m128d t0 = _mm_add_pd (x0, x2), t1 = _mm_sub_pd (x0, x2);
        const __m128d t2 = _mm_add_pd (x1, x3), t3 = _mm_sub_pd (x1, x3);
        const __m128d minusITimesT3 = _mm_xor_pd (_mm_shuffle_pd (t3, t3, 1), _mm_set_pd (-0.0, 0.0));

        _mm_storeu_pd (a + p, _mm_add_pd (t0, t2));
        _mm_storeu_pd (a + p + 4, _mm_sub_pd (t0, t2));
        _mm_storeu_pd (a + p + 2, isBackward ? _mm_sub_pd (t1, minusITimesT3) : _mm_add_pd (t1, minusITimesT3));
        _mm_storeu_pd (a + p + 6, isBackward ? _mm_add_pd (t1, minusITimesT3) : _mm_sub_pd (t1, minusITimesT3));
    }

    return 4;
}

template <bool isBackward>
void complexPass (int complexPoints, const double* w, double* a) noexcept
{
    if (complexPoints < 2)
        return;

    for (int length = 4 * complexFirstStage<isBackward> (complexPoints, a); length <= complexPoints; length *= 4)
        complexMiddleStage<isBackward> (complexPoints, length, w, a);
}

/** One decimation-in-frequency radix-4 butterfly: the forward twin of radix4Butterfly, taking
    natural order and leaving the residues 0, 2, 1, 3 at p0 .. p3. */
inline void radix4ButterflyDif (double* p0, double* p1, double* p2, double* p3, const double* twiddles) noexcept
{
    const __m128d x0 = _mm_loadu_pd (p0), x1 = _mm_loadu_pd (p1), x2 = _mm_loadu_pd (p2), x3 = _mm_loadu_pd (p3);
    const __m128d s02 = _mm_add_pd (x0, x2), d02 = _mm_sub_pd (x0, x2);
    const __m128d s13 = _mm_add_pd (x1, x3), d13 = _mm_sub_pd (x1, x3);
    const __m128d minusITimesD13 = _mm_xor_pd (_mm_shuffle_pd (d13, d13, 1), _mm_set_pd (-0.0, 0.0));

    _mm_storeu_pd (p0, _mm_add_pd (s02, s13));
    _mm_storeu_pd (p1, complexMultiply (_mm_sub_pd (s02, s13), twiddles[2], twiddles[3]));
    _mm_storeu_pd (p2, complexMultiply (_mm_add_pd (d02, minusITimesD13), twiddles[0], twiddles[1]));
    _mm_storeu_pd (p3, complexMultiply (_mm_sub_pd (d02, minusITimesD13), twiddles[4], twiddles[5]));
}

/** Unscaled complex DFT, e^(-i...), of the M points in natural order; leaves them bit-reversed.
    Radix-4 stages from the full length down, then a radix-2 stage when log2 M is odd. */
void complexForwardPass (int complexPoints, const double* w, double* a) noexcept
{
    int length = complexPoints;

    for (; length >= 4; length /= 4)
    {
        const int quarter = length / 4, tableStride = complexPoints / length;
        constexpr int maxLocalQuarter = 64;
        double local[6 * maxLocalQuarter];
        const bool useLocal = quarter <= maxLocalQuarter;

        if (useLocal)
            for (int k = 0; k < quarter; ++k)
                stageTwiddles<false> (w, tableStride, k, local + 6 * k);

        for (int base = 0; base < complexPoints; base += length)
        {
            double* p0 = a + 2 * base;

            for (int k = 0; k < quarter; ++k, p0 += 2)
            {
                double twiddles[6];
                const double* stage = local + 6 * k;

                if (! useLocal)
                {
                    stageTwiddles<false> (w, tableStride, k, twiddles);
                    stage = twiddles;
                }

                radix4ButterflyDif (p0, p0 + 2 * quarter, p0 + 4 * quarter, p0 + 6 * quarter, stage);
            }
        }
    }

    if (length == 2)
    {
        for (int p = 0; p < 2 * complexPoints; p += 4)
        {
            const __m128d x0 = _mm_loadu_pd (a + p), x1 = _mm_loadu_pd (a + p + 2);
            _mm_storeu_pd (a + p, _mm_add_pd (x0, x1));
            _mm_storeu_pd (a + p + 2, _mm_sub_pd (x0, x1));
        }
    }
}

/** Unscaled complex DFT, e^(+i...), of the bit-reversed points; leaves them in natural order. */
void complexBackwardPass (int complexPoints, const double* w, double* a) noexcept
{
    complexPass<true> (complexPoints, w, a);
}

/** Turns the transform Z (bit-reversed) of the packed points z[j] = x[2j] + i x[2j + 1] into the
    real spectrum X[k] = E[k] + W^k O[k] (E, O: spectra of the even and odd samples), for
    0 < k < M/2 together with M - k, written in natural order; the self-paired k = M/2 is
    conj Z[M/2]. M >= 2. */
void realForwardPost (int complexPoints, int nc, const double* c, const BitReversal& reversal,
                      const double* a, float* re, float* im) noexcept
{
    for (int k = 1, m = complexPoints - 1; k < m; ++k, --m)
    {
        const double halfCos = c[k], halfSin = c[nc - k];
        const double* zk = a + 2 * reversal (k);
        const double* zm = a + 2 * reversal (m);
        const double zr = zk[0], zi = zk[1], mr = zm[0], mi = zm[1];

        const double er = 0.5 * (zr + mr), ei = 0.5 * (zi - mi);
        const double dr = zi + mi, di = mr - zr;           // -i (Z[k] - conj Z[M-k])
        const double tr = halfCos * dr + halfSin * di;     // W^k times that, halved
        const double ti = halfCos * di - halfSin * dr;

        re[k] = (float) (er + tr);
        im[k] = (float) (ei + ti);
        re[m] = (float) (er - tr);
        im[m] = (float) (ti - ei);
    }

    const int half = complexPoints / 2;   // bit-reversed, it sits at position 1
    re[half] = (float) a[2];
    im[half] = (float) -a[3];
    re[0] = (float) (a[0] + a[1]);
    im[0] = 0.0f;
    re[complexPoints] = (float) (a[0] - a[1]);
    im[complexPoints] = 0.0f;
}

/** The inverse of realForwardPost: rebuilds Z[k] = E[k] + i O[k] from the Hermitian spectrum,
    into bit-reversed positions for complexBackwardPass. M >= 2. */
void realBackwardPre (int complexPoints, int nc, const double* c, const BitReversal& reversal,
                      const float* re, const float* im, double* a) noexcept
{
    for (int k = 1, m = complexPoints - 1; k < m; ++k, --m)
    {
        const double halfCos = c[k], halfSin = c[nc - k];
        const double xr = re[k], xi = im[k], yr = re[m], yi = im[m];

        const double er = 0.5 * (xr + yr), ei = 0.5 * (xi - yi);
        const double dr = xr - yr, di = xi + yi;           // X[k] - conj X[M-k]
        const double ur = halfCos * dr - halfSin * di;     // conj W^k times that, halved: O[k]
        const double ui = halfCos * di + halfSin * dr;

        double* zk = a + 2 * reversal (k);
        double* zm = a + 2 * reversal (m);
        zk[0] = er - ui;
        zk[1] = ei + ur;
        zm[0] = er + ui;
        zm[1] = ur - ei;
    }

    const int half = complexPoints / 2;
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
    size = N;

    if (N == 0)
    {
        w.shrink_to_fit();
        buffer.shrink_to_fit();
        return;
    }

    const int nw = (int) N / 4;
    makeTwiddleTable (nw, ip.data(), w.data());
    makeCosineTable (nw, ip.data(), w.data() + nw);
}

void RealFft::forward (const float* data, float* re, float* im) noexcept
{
    if (size == 0)
        return;

    const int n = (int) size, complexPoints = n / 2, nw = ip[0], nc = ip[1];
    double* a = buffer.data();
    convertToDouble (a, data, n);

    if (complexPoints < 2)
    {
        re[0] = (float) (a[0] + a[1]);
        re[1] = (float) (a[0] - a[1]);
        im[0] = im[1] = 0.0f;
        return;
    }

    complexForwardPass (complexPoints, w.data(), a);
    realForwardPost (complexPoints, nc, w.data() + nw, BitReversal (complexPoints, ip.data() + 2), a, re, im);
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
    }
    else
    {
        realBackwardPre (complexPoints, nc, w.data() + nw, BitReversal (complexPoints, ip.data() + 2), re, im, a);
        complexBackwardPass (complexPoints, w.data(), a);
    }

    convertToFloat (data, a, n, 2.0 / n);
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
