#include "dsp/RealFft.h"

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

    // Reversal of the low ceil(m / 2) bits; the high half reuses it shifted (see bitReversePermute).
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

/** Puts the M complex points into bit-reversed order. */
void bitReversePermute (int complexPoints, const int* reversed, double* a) noexcept
{
    const int m = log2Of (complexPoints);
    const int lowBits = (m + 1) / 2;
    const int highBits = m - lowBits;
    const int lowCount = 1 << lowBits, highCount = 1 << highBits;
    const int highShift = lowBits - highBits;

    for (int high = 0; high < highCount; ++high)
    {
        const int reversedHigh = reversed[high] >> highShift;

        for (int low = 0; low < lowCount; ++low)
        {
            const int i = (high << lowBits) | low;
            const int j = (reversed[low] << highBits) | reversedHigh;

            if (i < j)
            {
                std::swap (a[2 * i], a[2 * j]);
                std::swap (a[2 * i + 1], a[2 * j + 1]);
            }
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
            const double x0r = a[p], x0i = a[p + 1], x1r = a[p + 2], x1i = a[p + 3];
            a[p] = x0r + x1r;
            a[p + 1] = x0i + x1i;
            a[p + 2] = x0r - x1r;
            a[p + 3] = x0i - x1i;
        }

        return 2;
    }

    for (int p = 0; p < 2 * complexPoints; p += 8)
    {
        // Bit-reversed order: positions 0, 1, 2, 3 hold the residues 0, 2, 1, 3.
        const double t0r = a[p] + a[p + 2], t0i = a[p + 1] + a[p + 3];
        const double t1r = a[p] - a[p + 2], t1i = a[p + 1] - a[p + 3];
        const double t2r = a[p + 4] + a[p + 6], t2i = a[p + 5] + a[p + 7];
        const double t3r = a[p + 4] - a[p + 6], t3i = a[p + 5] - a[p + 7];

        a[p] = t0r + t2r;
        a[p + 1] = t0i + t2i;
        a[p + 4] = t0r - t2r;
        a[p + 5] = t0i - t2i;

        if constexpr (isBackward)
        {
            a[p + 2] = t1r - t3i;  a[p + 3] = t1i + t3r;   // t1 + i t3
            a[p + 6] = t1r + t3i;  a[p + 7] = t1i - t3r;   // t1 - i t3
        }
        else
        {
            a[p + 2] = t1r + t3i;  a[p + 3] = t1i - t3r;   // t1 - i t3
            a[p + 6] = t1r - t3i;  a[p + 7] = t1i + t3r;   // t1 + i t3
        }
    }

    return 4;
}

/** One radix-4 stage: combines four transforms of length L/4 into transforms of length L. */
template <bool isBackward>
void complexMiddleStage (int complexPoints, int length, const double* w, double* a) noexcept
{
    const int quarter = length / 4;
    const int tableStride = complexPoints / length;

    for (int k = 0; k < quarter; ++k)
    {
        // w1 = e^(-+ 2 pi i k / L)
        const double c = w[2 * k * tableStride], s = w[2 * k * tableStride + 1];
        const double w1r = c, w1i = isBackward ? s : -s;
        const double w2r = w1r * w1r - w1i * w1i, w2i = 2.0 * w1r * w1i;
        const double w3r = w1r * w2r - w1i * w2i, w3i = w1r * w2i + w1i * w2r;

        for (int base = 0; base < complexPoints; base += length)
        {
            double* p0 = a + 2 * (base + k);
            double* p1 = p0 + 2 * quarter;
            double* p2 = p1 + 2 * quarter;
            double* p3 = p2 + 2 * quarter;

            // Bit-reversed order: the sub-transforms at p1 and p2 are the residues 2 and 1.
            const double a2r = w2r * p1[0] - w2i * p1[1], a2i = w2r * p1[1] + w2i * p1[0];
            const double a1r = w1r * p2[0] - w1i * p2[1], a1i = w1r * p2[1] + w1i * p2[0];
            const double a3r = w3r * p3[0] - w3i * p3[1], a3i = w3r * p3[1] + w3i * p3[0];

            const double t0r = p0[0] + a2r, t0i = p0[1] + a2i;
            const double t1r = p0[0] - a2r, t1i = p0[1] - a2i;
            const double t2r = a1r + a3r, t2i = a1i + a3i;
            const double t3r = a1r - a3r, t3i = a1i - a3i;

            p0[0] = t0r + t2r;
            p0[1] = t0i + t2i;
            p2[0] = t0r - t2r;
            p2[1] = t0i - t2i;

            if constexpr (isBackward)
            {
                p1[0] = t1r - t3i;  p1[1] = t1i + t3r;
                p3[0] = t1r + t3i;  p3[1] = t1i - t3r;
            }
            else
            {
                p1[0] = t1r + t3i;  p1[1] = t1i - t3r;
                p3[0] = t1r - t3i;  p3[1] = t1i + t3r;
            }
        }
    }
}

template <bool isBackward>
void complexPass (int complexPoints, const double* w, double* a) noexcept
{
    if (complexPoints < 2)
        return;

    for (int length = 4 * complexFirstStage<isBackward> (complexPoints, a); length <= complexPoints; length *= 4)
        complexMiddleStage<isBackward> (complexPoints, length, w, a);
}

/** Unscaled complex DFT, e^(-i...), of the bit-reversed points. */
void complexForwardPass (int complexPoints, const double* w, double* a) noexcept
{
    complexPass<false> (complexPoints, w, a);
}

/** Unscaled complex DFT, e^(+i...), of the bit-reversed points. */
void complexBackwardPass (int complexPoints, const double* w, double* a) noexcept
{
    complexPass<true> (complexPoints, w, a);
}

/** Turns the transform Z of the packed points z[j] = x[2j] + i x[2j + 1] into the real spectrum
    X[k] = E[k] + W^k O[k] (E, O: spectra of the even and odd samples), for 0 < k < M/2 together
    with M - k; the self-paired k = M/2 is conj Z[M/2]. */
void realForwardPost (int complexPoints, int nc, const double* c, double* a) noexcept
{
    for (int k = 1, m = complexPoints - 1; k < m; ++k, --m)
    {
        const double halfCos = c[k], halfSin = c[nc - k];
        const double zr = a[2 * k], zi = a[2 * k + 1], mr = a[2 * m], mi = a[2 * m + 1];

        const double er = 0.5 * (zr + mr), ei = 0.5 * (zi - mi);
        const double dr = zi + mi, di = mr - zr;           // -i (Z[k] - conj Z[M-k])
        const double tr = halfCos * dr + halfSin * di;     // W^k times that, halved
        const double ti = halfCos * di - halfSin * dr;

        a[2 * k] = er + tr;
        a[2 * k + 1] = ei + ti;
        a[2 * m] = er - tr;
        a[2 * m + 1] = ti - ei;
    }

    if (complexPoints >= 2)
        a[complexPoints + 1] = -a[complexPoints + 1];
}

/** The inverse of realForwardPost: rebuilds Z[k] = E[k] + i O[k] from the Hermitian spectrum. */
void realBackwardPre (int complexPoints, int nc, const double* c, double* a) noexcept
{
    for (int k = 1, m = complexPoints - 1; k < m; ++k, --m)
    {
        const double halfCos = c[k], halfSin = c[nc - k];
        const double xr = a[2 * k], xi = a[2 * k + 1], yr = a[2 * m], yi = a[2 * m + 1];

        const double er = 0.5 * (xr + yr), ei = 0.5 * (xi - yi);
        const double dr = xr - yr, di = xi + yi;           // X[k] - conj X[M-k]
        const double ur = halfCos * dr - halfSin * di;     // conj W^k times that, halved: O[k]
        const double ui = halfCos * di + halfSin * dr;

        a[2 * k] = er - ui;
        a[2 * k + 1] = ei + ur;
        a[2 * m] = er + ui;
        a[2 * m + 1] = ur - ei;
    }

    if (complexPoints >= 2)
        a[complexPoints + 1] = -a[complexPoints + 1];
}

/** Real DFT of n samples in place. Forward (isgn >= 0) leaves a[0] = X[0], a[1] = X[n/2] and
    a[2k], a[2k + 1] = re, im of X[k]; backward (isgn < 0) takes that layout and returns n/2
    times the samples. The tables must have been built for exactly n. */
void realTransform (int n, int isgn, double* a, const int* ip, const double* w) noexcept
{
    const int complexPoints = n / 2;
    const int nw = ip[0], nc = ip[1];

    if (isgn >= 0)
    {
        if (complexPoints >= 2)
        {
            bitReversePermute (complexPoints, ip + 2, a);
            complexForwardPass (complexPoints, w, a);
            realForwardPost (complexPoints, nc, w + nw, a);
        }

        const double sum = a[0] + a[1];
        a[1] = a[0] - a[1];
        a[0] = sum;
    }
    else
    {
        const double even = 0.5 * (a[0] + a[1]);
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] = even;

        if (complexPoints >= 2)
        {
            realBackwardPre (complexPoints, nc, w + nw, a);
            bitReversePermute (complexPoints, ip + 2, a);
            complexBackwardPass (complexPoints, w, a);
        }
    }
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

    const int n = (int) size, half = n / 2;
    double* a = buffer.data();
    convertToDouble (a, data, n);
    realTransform (n, 1, a, ip.data(), w.data());

    for (int k = 1; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) a[2 * k + 1];
    }

    re[0] = (float) a[0];
    re[half] = (float) a[1];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void RealFft::inverse (float* data, const float* re, const float* im) noexcept
{
    if (size == 0)
        return;

    const int n = (int) size, half = n / 2;
    double* a = buffer.data();

    for (int k = 1; k < half; ++k)
    {
        a[2 * k] = re[k];
        a[2 * k + 1] = im[k];
    }

    a[0] = re[0];
    a[1] = re[half];
    realTransform (n, -1, a, ip.data(), w.data());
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
