#pragma once

#include <vector>

namespace BrovantineVornic
{

/** Real FFT of a power-of-two length N, computed in double precision behind a float interface.

    The N real samples are packed as N/2 complex points, transformed by a radix-4 complex FFT and
    split into the N/2 + 1 bins of the real spectrum. The forward pass decimates in frequency and
    the backward pass in time, so the bit-reversed order between them is only ever read through an
    index table: neither direction permutes the data.

    Spectrum layout: re[k] + i im[k] = sum over j of data[j] e^(-2 pi i j k / N) for k = 0 .. N/2
    (unscaled); re[N/2] is the Nyquist bin; im[0] and im[N/2] are exactly 0. inverse() applies the
    1/N of the inverse DFT (as a factor 2/N on its half-size transform), so forward() followed by
    inverse() returns the input up to rounding.

    prepare() allocates and builds the tables (message thread); forward() and inverse() never
    allocate and may run on the audio thread. One object is used by one thread at a time.
*/
class RealFft
{
public:
    RealFft();
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Makes the object ready for length N: 0 releases everything, otherwise a power of two >= 2.
        Nothing is rebuilt when N is the current length. */
    void prepare (unsigned N);

    unsigned getSize() const noexcept { return size; }

    /** data: N samples in; re, im: N/2 + 1 bins out. */
    void forward (const float* data, float* re, float* im) noexcept;

    /** re, im: N/2 + 1 bins in (im[0] and im[N/2] are not read); data: N samples out. */
    void inverse (float* data, const float* re, const float* im) noexcept;

    /** Whether the transforms run the AVX passes where the CPU has them (true, the default) or the
        SSE baseline; both give the same bits. For tests and benchmarks that compare the two; call
        it while no transform runs. */
    static void useWidePasses (bool shouldUseWide) noexcept;

    /** Whether this CPU runs the AVX passes (the widest are then not the baseline). */
    static bool hasWidePasses() noexcept;

    /** dst[i] = src[i]. */
    static void convertToDouble (double* dst, const float* src, int numSamples) noexcept;

    /** dst[i] = float (src[i] * factor), the product formed in double precision. */
    static void convertToFloat (float* dst, const double* src, int numSamples, double factor) noexcept;

private:
    unsigned size = 0;
    std::vector<int> ip; // ip[0] = N/4 (twiddle length), ip[1] = N/4 (cosine length), ip + 2: bit-reversal table
    std::vector<double> w; // [0, N/4): quarter-wave twiddles; [N/4, N/2): half-cosine table of the real split
    std::vector<double> buffer; // N doubles from its first cache line on: the working array
    std::vector<double> stageTable; // w^k, w^2k, w^3k of every radix-4 stage, ready to multiply by (from a cache line on)
    std::vector<int> reversedIndex; // M = N/2 entries: where the packed point k sits after the forward pass
};

} // namespace BrovantineVornic
