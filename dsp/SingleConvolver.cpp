#include "dsp/SingleConvolver.h"

#include "dsp/NonFinite.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace BrovantineVornic
{
namespace
{
// The spectrum kernels work on eight bins at a time in the compiler's generic vectors. Each one is
// compiled twice from the same body: for the baseline (SSE, where eight bins are two 4-wide
// operations) and for CPUs with AVX and FMA (one 8-wide operation); the convolvers call the widest
// that the CPU can run, chosen once.
#define NIMBRAVOX_KERNEL_BODY inline __attribute__ ((always_inline))

// The vectors never cross a call (every helper is inlined), so the baseline's ABI note on passing
// them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Vector __attribute__ ((vector_size (32)));
constexpr int vectorWidth = 8;

// memcpy: the arrays are only 16-byte aligned, and the compiler turns these into unaligned loads.
inline __attribute__ ((always_inline)) Vector load (const float* p) noexcept
{
    Vector v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline __attribute__ ((always_inline)) void store (float* p, Vector v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

/** The one complex multiply-accumulate, for vectors and single bins alike: sum += a x b. */
template <typename T>
inline __attribute__ ((always_inline)) void accumulate (T& sumRe, T& sumIm, T ar, T ai, T br, T bi) noexcept
{
    sumRe += ar * br - ai * bi;
    sumIm += ar * bi + ai * br;
}

struct SpectrumProduct
{
    const float *aRe, *aIm, *bRe, *bIm;
};

constexpr int productsPerPass = 4;

// The short partitions of partition 0 (a power of two).
constexpr int shortPartitionShift = 5;
constexpr int shortPartition = 1 << shortPartitionShift;

// The direct-sum choice's costs, in direct-sum multiply-adds: a fixed cost per output (a sum's
// reduction and its last products wait for one another: measured, some 512 multiply-adds' worth),
// and forming one short block's older part (a forward and an inverse transform of 2 x shortPartition,
// costed as transformPairWork is).
constexpr long long directOutputWork = 512;
constexpr long long shortBlockWork = 16LL * 2 * shortPartition * (shortPartitionShift + 1);

/** sample plus addFirst's and addSecond's sample j where they are not null, in that order. */
inline __attribute__ ((always_inline)) float addTails (float sample, const float* addFirst, const float* addSecond, int j) noexcept
{
    if (addFirst != nullptr)
        sample += addFirst[j];

    if (addSecond != nullptr)
        sample += addSecond[j];

    return sample;
}

/** result = sum + the products, in one pass over the bins (result may be sum). Every bin goes
    through the same additions in the same order as one multiply-accumulate per product; the sum
    just stays in registers in between, which saves the result's loads and stores. (More products
    per pass run out of registers for the pointers.) */
NIMBRAVOX_KERNEL_BODY
void accumulateProducts (float* resultRe, float* resultIm, const float* sumRe, const float* sumIm,
                         const SpectrumProduct* products, int numProducts, int length) noexcept
{
    int i = 0;

    for (; i + vectorWidth <= length; i += vectorWidth)
    {
        Vector re = load (sumRe + i), im = load (sumIm + i);

        for (int p = 0; p < numProducts; ++p)
        {
            const auto& product = products[p];
            accumulate (re, im, load (product.aRe + i), load (product.aIm + i), load (product.bRe + i), load (product.bIm + i));
        }

        store (resultRe + i, re);
        store (resultIm + i, im);
    }

    for (; i < length; ++i)
    {
        float re = sumRe[i], im = sumIm[i];

        for (int p = 0; p < numProducts; ++p)
        {
            const auto& product = products[p];
            accumulate (re, im, product.aRe[i], product.aIm[i], product.bRe[i], product.bIm[i]);
        }

        resultRe[i] = re;
        resultIm[i] = im;
    }
}

/** sum over i < length of a[i] b[i], in running sums of independent vectors (one would wait for
    its own previous addition at every step). */
NIMBRAVOX_KERNEL_BODY
float dotProduct (const float* a, const float* b, int length) noexcept
{
    Vector sums {}, sums2 {}, sums3 {}, sums4 {};
    int i = 0;

    for (; i + 4 * vectorWidth <= length; i += 4 * vectorWidth)
    {
        sums += load (a + i) * load (b + i);
        sums2 += load (a + i + vectorWidth) * load (b + i + vectorWidth);
        sums3 += load (a + i + 2 * vectorWidth) * load (b + i + 2 * vectorWidth);
        sums4 += load (a + i + 3 * vectorWidth) * load (b + i + 3 * vectorWidth);
    }

    for (; i + vectorWidth <= length; i += vectorWidth)
        sums += load (a + i) * load (b + i);

    sums += sums2 + (sums3 + sums4);

    float sum = ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));

    for (; i < length; ++i)
        sum += a[i] * b[i];

    return sum;
}

/** The direct sums of `chunk` outputs from block position `fill` on: output t takes partition 0's
    samples 0 .. t against input t .. 0, one dot product of the block's start with the end of the
    reversed partition (reversedEnd points at its last sample), added to the older blocks' output
    there; then addFirst's and addSecond's samples where they are not null, in that order. */
NIMBRAVOX_KERNEL_BODY
void directSums (float* output, const float* olderOutput, const float* block, const float* reversedEnd, int fill,
                 int chunk, const float* addFirst, const float* addSecond) noexcept
{
    for (int j = 0; j < chunk; ++j)
    {
        const int t = fill + j;
        output[j] = addTails (olderOutput[t] + dotProduct (block, reversedEnd - t, t + 1), addFirst, addSecond, j);
    }
}

/** The outputs of `chunk` samples from short-block position `fill` on (fill + chunk <= shortPartition),
    block at the short block's start: partial holds the short block's outputs so far (its older part
    plus the samples before `fill`, each spread over the outputs from its own on), output t is
    partial's plus sample t's own product, and sample t is then spread on. head is partition 0 in
    order with a vector's worth of zeros before it, so that the spreading runs in whole vectors at
    fixed places (loads that meet the last call's stores where they lie). With output null, the
    samples are only spread; otherwise addFirst's and addSecond's samples are added where they are
    not null, in that order. */
NIMBRAVOX_KERNEL_BODY
void spreadSums (float* output, float* partial, const float* head, const float* block, int fill, int chunk,
                 const float* addFirst, const float* addSecond) noexcept
{
    for (int j = 0; j < chunk; ++j)
    {
        const int t = fill + j;
        const float x = block[t];

        if (output != nullptr)
            output[j] = addTails (partial[t] + x * head[0], addFirst, addSecond, j);

        const Vector spread = Vector {} + x;

        for (int i = t & ~(vectorWidth - 1); i < shortPartition; i += vectorWidth)
            store (partial + i, load (partial + i) + spread * load (head + i - t));
    }
}

/** One kernel body compiled for the baseline and for AVX with FMA. */
template <auto body>
struct Compiled
{
    template <typename... Args>
    static auto baseline (Args... args) noexcept
    {
        return body (args...);
    }

    template <typename... Args>
    __attribute__ ((target ("avx,fma"))) static auto wide (Args... args) noexcept
    {
        return body (args...);
    }
};

struct KernelTable
{
    void (*accumulateProducts) (float*, float*, const float*, const float*, const SpectrumProduct*, int, int) noexcept;
    void (*directSums) (float*, const float*, const float*, const float*, int, int, const float*, const float*) noexcept;
    void (*spreadSums) (float*, float*, const float*, const float*, int, int, const float*, const float*) noexcept;
};

const KernelTable baselineKernels { Compiled<accumulateProducts>::baseline, Compiled<directSums>::baseline,
                                    Compiled<spreadSums>::baseline };
const KernelTable wideKernels { Compiled<accumulateProducts>::wide, Compiled<directSums>::wide, Compiled<spreadSums>::wide };

bool cpuRunsWideKernels() noexcept
{
    __builtin_cpu_init(); // may run before the constructors that would do it
    return __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("fma");
}

std::atomic<const KernelTable*> activeKernels { cpuRunsWideKernels() ? &wideKernels : &baselineKernels };

const KernelTable& kernels() noexcept
{
    return *activeKernels.load (std::memory_order_relaxed);
}

/** result = the sum of productAt (j) for j in 0 .. count - 1 (called in rising j), added in rising j,
    productsPerPass products to a pass over the bins. */
template <typename ProductAt>
void sumInPasses (SplitComplexBuffer& result, int count, ProductAt&& productAt) noexcept
{
    std::fill (result.re.data, result.re.data + result.size, 0.0f);
    std::fill (result.im.data, result.im.data + result.size, 0.0f);

    SpectrumProduct products[productsPerPass];
    int numProducts = 0;

    for (int j = 0; j < count; ++j)
    {
        products[numProducts++] = productAt (j);

        if (numProducts == productsPerPass || j == count - 1)
        {
            kernels().accumulateProducts (result.re.data, result.im.data, result.re.data, result.im.data,
                                          products, numProducts, result.size);
            numProducts = 0;
        }
    }
}
} // namespace

bool hasWideSpectrumKernels() noexcept
{
    return cpuRunsWideKernels();
}

void useSpectrumKernels (SpectrumKernels choice) noexcept
{
    activeKernels = choice == SpectrumKernels::baseline || ! cpuRunsWideKernels() ? &baselineKernels : &wideKernels;
    RealFft::useWidePasses (choice == SpectrumKernels::widest);
}

void multiplyAccumulate (float* resultRe, float* resultIm,
                         const float* aRe, const float* aIm,
                         const float* bRe, const float* bIm, int length) noexcept
{
    const SpectrumProduct product { aRe, aIm, bRe, bIm };
    kernels().accumulateProducts (resultRe, resultIm, resultRe, resultIm, &product, 1, length);
}

void sumBuffers (float* result, const float* a, const float* b, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        result[i] = a[i] + b[i];
}

bool SingleConvolver::setup (int newBlockSize, const float* ir, int irLength, Input input, int minRingLength)
{
    const bool powerOfTwo = newBlockSize > 0 && (newBlockSize & (newBlockSize - 1)) == 0;

    if (ready || ! powerOfTwo || newBlockSize > maxBlockSize || (ir == nullptr && irLength > 0))
        return false;

    irLength = std::max (irLength, 0);

    ownsInput = input == Input::own;
    blockSize = newBlockSize;
    segSize = 2 * newBlockSize;
    segCount = irLength > 0 ? (int) (((long long) irLength + newBlockSize - 1) / newBlockSize) : 0;
    complexSize = newBlockSize + 1;

    fft.prepare ((unsigned) segSize);
    fftBuffer.setSize (segSize);

    ringLength = segCount > 0 ? std::max (segCount, minRingLength) : 0;

    if (ownsInput)
        for (int i = 0; i < ringLength; ++i)
            segments.add (new SplitComplexBuffer())->setSize (complexSize);

    for (int i = 0; i < segCount; ++i)
    {
        const int offset = i * blockSize;
        const int partLength = std::min (irLength - offset, blockSize);
        std::copy (ir + offset, ir + offset + partLength, fftBuffer.data);
        std::fill (fftBuffer.data + partLength, fftBuffer.data + segSize, 0.0f);

        auto* spectrum = segmentsIR.add (new SplitComplexBuffer());
        spectrum->setSize (complexSize);
        fft.forward (fftBuffer.data, spectrum->re.data, spectrum->im.data);
    }

    preMultiplied.setSize (complexSize);
    conv.setSize (complexSize);
    overlap.setSize (blockSize);

    // A forward and an inverse transform of 2B in direct-sum multiply-adds: their double-precision
    // butterflies cost some 16 of the sums' vector-wide multiply-adds per point and stage.
    int stages = 1;

    while ((1LL << stages) < segSize)
        ++stages;

    transformPairWork = 16LL * segSize * stages;

    if (ownsInput)
    {
        reversedHead.setSize (blockSize);

        for (int j = 0; j < std::min (irLength, blockSize); ++j)
            reversedHead.data[blockSize - 1 - j] = ir[j];

        olderOutput.setSize (blockSize);
        inputBuffer.setSize (segSize); // the block, then the transform's zero padding, never written
    }

    // Short partitions pay where the direct sums would otherwise reach back over a long block; very
    // long blocks (tails, which take whole blocks) would only hold many spectra for nothing.
    nearCount = 0;

    if (ownsInput && segCount > 0 && blockSize >= 16 * shortPartition && blockSize <= 128 * shortPartition)
    {
        nearCount = blockSize / shortPartition;
        nearFft.prepare ((unsigned) (2 * shortPartition));
        nearFftBuffer.setSize (2 * shortPartition);
        nearOutput.setSize (shortPartition);
        nearHead.setSize (vectorWidth + shortPartition);

        for (int i = 0; i < std::min (irLength, shortPartition); ++i)
            nearHead.data[vectorWidth + i] = ir[i];

        nearSum.setSize (shortPartition + 1);
        const int headLength = std::min (irLength, blockSize);

        for (int d = 1; d < nearCount; ++d)
        {
            for (int i = 0; i < 2 * shortPartition; ++i)
            {
                const int k = (d - 1) * shortPartition + i;
                nearFftBuffer.data[i] = k < headLength ? ir[k] : 0.0f;
            }

            auto* spectrum = nearIR.add (new SplitComplexBuffer());
            spectrum->setSize (shortPartition + 1);
            nearFft.forward (nearFftBuffer.data, spectrum->re.data, spectrum->im.data);
        }

        for (int j = 0; j + 1 < nearCount; ++j)
            nearSpectra.add (new SplitComplexBuffer())->setSize (shortPartition + 1);

        // prefersDirectSum() takes a chunk of at most a short block as direct sums without counting.
        jassert (transformPairWork / 2 + shortPartition * (directOutputWork + shortPartition) + 2 * (shortBlockWork + blockSize)
                 < transformPairWork);
    }

    forgetNearBlocks();

    current = 0;
    inputFill = 0;
    blockSumReady = false;
    overlapReady = true;
    unheardNonFinite = false;
    olderOutputValid = false;
    ready = true;
    return true;
}

bool SingleConvolver::prefersDirectSum (int chunk) const noexcept
{
    // The direct sums' multiply-adds for outputs inputFill .. inputFill + chunk - 1, plus a fixed
    // cost per output; a block's first chunk also forms the older blocks' output, one inverse
    // transform. The position and the chunk alone decide, so that twins choose alike.
    long long direct = chunk * directOutputWork + (inputFill == 0 ? transformPairWork / 2 : 0);

    if (nearCount == 0)
        return direct + (long long) chunk * (2 * inputFill + chunk + 1) / 2 <= transformPairWork;

    // No longer than a short block (the usual tiny call): the sum below stays well under a transform
    // pair for every block long enough for short partitions, whatever the position.
    if (chunk <= shortPartition)
        return true;

    // With short partitions each output sums from its short block's start, and a short block
    // (but the first) forms its earlier ones' part, counted where its first output is.
    for (int t = inputFill, end = inputFill + chunk; t < end;)
    {
        const int sub = t >> shortPartitionShift;
        const int base = sub << shortPartitionShift;
        const int from = t - base, to = std::min (end - base, shortPartition);
        direct += (long long) (to - from) * (from + to + 1) / 2;

        if (sub > 0 && from == 0)
            direct += shortBlockWork + (long long) sub * shortPartition;

        t = base + to;
    }

    return direct <= transformPairWork;
}

void SingleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (! ready || segCount == 0 || ! ownsInput)
        return;

    if (output == nullptr)
    {
        skipOutput (nullptr, input, numSamples);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        const int chunk = std::min (numSamples - done, blockSize - inputFill);
        prepareHeardChunk();

        const bool direct = inputFill + chunk < blockSize && prefersDirectSum (chunk);
        std::copy (input + done, input + done + chunk, inputBuffer.data + inputFill);

        if (direct)
        {
            convolveDirect (output + done, chunk);
        }
        else
        {
            auto& newest = *segments.getUnchecked (current);
            fft.forward (inputBuffer.data, newest.re.data, newest.im.data);
            convolveNewest (newest, output + done, chunk);
        }

        done += chunk;
    }
}

void SingleConvolver::processSharingInput (const SingleConvolver& twin, const float* input, float* output, int numSamples) noexcept
{
    if (! ready || segCount == 0 || numSamples <= 0 || ! ownsInput || ! twin.ownsInput)
        return;

    jassert (twin.ready && twin.segCount > 0 && twin.blockSize == blockSize && numSamples <= blockSize - inputFill
             && (twin.inputFill == 0 ? blockSize : twin.inputFill) == inputFill + numSamples);

    if (output == nullptr)
    {
        skipOutput (&twin, input, numSamples);
        return;
    }

    prepareHeardChunk();
    std::copy (input, input + numSamples, inputBuffer.data + inputFill);

    // The twin made the same choice for the same chunk: a direct sum has no spectrum to share.
    if (inputFill + numSamples < blockSize && prefersDirectSum (numSamples))
    {
        convolveDirect (output, numSamples);
        return;
    }

    // A twin that has just completed its block has already stepped its ring past it.
    const int twinSlot = twin.inputFill == 0 ? (twin.current + 1 == twin.ringLength ? 0 : twin.current + 1) : twin.current;
    const auto& spectrum = *twin.segments.getUnchecked (twinSlot);
    auto& newest = *segments.getUnchecked (current);
    std::copy (spectrum.re.data, spectrum.re.data + complexSize, newest.re.data);
    std::copy (spectrum.im.data, spectrum.im.data + complexSize, newest.im.data);

    convolveNewest (newest, output, numSamples);
}

void SingleConvolver::processDelayedBlockFrom (const SingleConvolver& source, int delay, float* output) noexcept
{
    if (! ready || segCount == 0 || ! source.ready || source.segCount == 0 || ! source.ownsInput)
        return;

    jassert (delay >= 1 && source.blockSize == blockSize && source.ringLength > delay + segCount);

    if (output == nullptr)
    {
        overlapReady = false;
        return;
    }

    // Partition m meets the block delay + m blocks older than source's current one (ring position
    // delay + m), the skipped previous block's one position further; both summed as
    // a heard block's own sums run, partition 0 last.
    if (! overlapReady)
        formOverlap (source, delay + 1);

    sumProducts (preMultiplied, source, delay + 1, 1, segCount - 1);
    convolveNewest (source.ringAt (delay), output, blockSize);
}

const SplitComplexBuffer& SingleConvolver::ringAt (int position) const noexcept
{
    const int slot = (current + position) % ringLength;
    return *segments.getUnchecked (slot);
}

void SingleConvolver::sumProducts (SplitComplexBuffer& result, const SingleConvolver& source, int firstPosition,
                                   int firstPart, int count) const noexcept
{
    const int ringSize = source.ringLength;
    int slot = (source.current + firstPosition) % ringSize;

    sumInPasses (result, count, [&] (int j)
                 {
                     const auto& older = *source.segments.getUnchecked (slot);
                     const auto& part = *segmentsIR.getUnchecked (firstPart + j);
                     slot = slot + 1 < ringSize ? slot + 1 : 0;
                     return SpectrumProduct { part.re.data, part.im.data, older.re.data, older.im.data }; });
}

void SingleConvolver::formOverlap (const SingleConvolver& source, int position) noexcept
{
    sumProducts (conv, source, position + 1, 1, segCount - 1);
    const auto& first = *segmentsIR.getUnchecked (0);
    const auto& previous = source.ringAt (position);
    const SpectrumProduct product { first.re.data, first.im.data, previous.re.data, previous.im.data };
    kernels().accumulateProducts (conv.re.data, conv.im.data, conv.re.data, conv.im.data, &product, 1, complexSize);
    fft.inverse (fftBuffer.data, conv.re.data, conv.im.data);
    std::copy (fftBuffer.data + blockSize, fftBuffer.data + segSize, overlap.data);
    overlapReady = true;
}

void SingleConvolver::prepareHeardChunk() noexcept
{
    if (! overlapReady)
    {
        // The previous block's last chunk, as a heard call would have run it: its older products,
        // then partition 0's, transformed back. The ring still holds every block it needs: the
        // oldest (position segCount, the current block's slot) is overwritten only by this block's
        // transforms, none of which has run yet.
        formOverlap (*this, 1);
        olderOutputValid = false;
    }

    // The older blocks' products cannot change within a block: summed once, at its first heard chunk.
    if (! blockSumReady)
    {
        sumProducts (preMultiplied, *this, 1, 1, segCount - 1);
        blockSumReady = true;
        olderOutputValid = false;
    }
}

void SingleConvolver::skipOutput (const SingleConvolver* twin, const float* input, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int chunk = std::min (numSamples - done, blockSize - inputFill);
        std::copy (input + done, input + done + chunk, inputBuffer.data + inputFill);
        inputFill += chunk;
        done += chunk;

        if (inputFill < blockSize)
            break;

        auto& newest = *segments.getUnchecked (current);

        if (twin != nullptr)
        {
            // The twin has completed the same block just now and stepped its ring past it.
            const auto& spectrum = twin->ringAt (1);
            std::copy (spectrum.re.data, spectrum.re.data + complexSize, newest.re.data);
            std::copy (spectrum.im.data, spectrum.im.data + complexSize, newest.im.data);
        }
        else
        {
            fft.forward (inputBuffer.data, newest.re.data, newest.im.data);
        }

        // Every bin sums every sample: an inf or a NaN in the block shows in its spectrum.
        if (! (allFinite (newest.re.data, complexSize) && allFinite (newest.im.data, complexSize)))
            unheardNonFinite = true;

        std::fill (inputBuffer.data, inputBuffer.data + blockSize, 0.0f);
        inputFill = 0;
        current = (current == 0 ? ringLength : current) - 1;
        overlapReady = blockSumReady = olderOutputValid = false;
        forgetNearBlocks();
    }
}

void SingleConvolver::convolveDirect (float* output, int chunk, const float* addFirst, const float* addSecond) noexcept
{
    if (! olderOutputValid)
    {
        fft.inverse (fftBuffer.data, preMultiplied.re.data, preMultiplied.im.data);
        sumBuffers (olderOutput.data, fftBuffer.data, overlap.data, blockSize);
        olderOutputValid = true;
        nearOutputFor = -1; // it holds the older output too
    }

    if (nearCount == 0)
    {
        kernels().directSums (output, olderOutput.data, inputBuffer.data, reversedHead.data + blockSize - 1, inputFill,
                              chunk, addFirst, addSecond);
        inputFill += chunk;
        return;
    }

    // Short block by short block; samples that went by without direct sums (unheard, or in a
    // transform chunk) are spread first.
    for (int done = 0; done < chunk;)
    {
        const int sub = inputFill >> shortPartitionShift;
        const int base = sub << shortPartitionShift;
        const int piece = std::min (chunk - done, base + shortPartition - inputFill);
        const float* const head = nearHead.data + vectorWidth;
        formNearOutput (sub);

        if (nearFill < inputFill)
            kernels().spreadSums (nullptr, nearOutput.data, head, inputBuffer.data + base, nearFill - base,
                                  inputFill - nearFill, nullptr, nullptr);

        kernels().spreadSums (output + done, nearOutput.data, head, inputBuffer.data + base, inputFill - base, piece,
                              addFirst != nullptr ? addFirst + done : nullptr,
                              addSecond != nullptr ? addSecond + done : nullptr);
        inputFill += piece;
        nearFill = inputFill;
        done += piece;
    }
}

void SingleConvolver::formNearOutput (int sub) noexcept
{
    if (nearOutputFor == sub)
        return;

    const int base = sub << shortPartitionShift;
    nearOutputFor = sub;
    nearFill = base;

    if (sub == 0)
    {
        std::copy (olderOutput.data, olderOutput.data + shortPartition, nearOutput.data);
        return;
    }

    for (; nearSpectraFormed < sub; ++nearSpectraFormed)
    {
        const float* const samples = inputBuffer.data + (nearSpectraFormed << shortPartitionShift);
        std::copy (samples, samples + shortPartition, nearFftBuffer.data);
        std::fill (nearFftBuffer.data + shortPartition, nearFftBuffer.data + 2 * shortPartition, 0.0f);
        auto& spectrum = *nearSpectra.getUnchecked (nearSpectraFormed);
        nearFft.forward (nearFftBuffer.data, spectrum.re.data, spectrum.im.data);
    }

    // Short block j meets partition 0's samples (sub - j - 1) .. (sub - j + 1) x shortPartition; the
    // second half of the transform back is short block sub's part.
    sumInPasses (nearSum, sub, [this, sub] (int j)
                 {
                     const auto& part = *nearIR.getUnchecked (sub - j - 1);
                     const auto& spectrum = *nearSpectra.getUnchecked (j);
                     return SpectrumProduct { part.re.data, part.im.data, spectrum.re.data, spectrum.im.data }; });

    nearFft.inverse (nearFftBuffer.data, nearSum.re.data, nearSum.im.data);
    sumBuffers (nearOutput.data, olderOutput.data + base, nearFftBuffer.data + shortPartition, shortPartition);
}

bool SingleConvolver::processWithinBlock (const float* input, float* output, int numSamples, const float* addFirst,
                                          const float* addSecond) noexcept
{
    // Whatever the block's first heard chunk forms is there already; the chunk leaves the block unfinished.
    if (! (olderOutputValid && blockSumReady && overlapReady) || numSamples <= 0 || inputFill + numSamples >= blockSize
        || ! prefersDirectSum (numSamples))
        return false;

    copySamples (input, inputBuffer.data + inputFill, numSamples);
    convolveDirect (output, numSamples, addFirst, addSecond);
    return true;
}

void SingleConvolver::convolveNewest (const SplitComplexBuffer& newest, float* output, int chunk) noexcept
{
    const auto& first = *segmentsIR.getUnchecked (0);
    const SpectrumProduct product { first.re.data, first.im.data, newest.re.data, newest.im.data };
    kernels().accumulateProducts (conv.re.data, conv.im.data, preMultiplied.re.data, preMultiplied.im.data, &product, 1, complexSize);

    fft.inverse (fftBuffer.data, conv.re.data, conv.im.data);
    sumBuffers (output, fftBuffer.data + inputFill, overlap.data + inputFill, chunk);

    inputFill += chunk;

    if (inputFill == blockSize)
    {
        std::fill (inputBuffer.data, inputBuffer.data + inputBuffer.size / 2, 0.0f);
        inputFill = 0;
        std::copy (fftBuffer.data + blockSize, fftBuffer.data + segSize, overlap.data);
        current = (current == 0 ? ringLength : current) - 1;
        blockSumReady = olderOutputValid = false;
        forgetNearBlocks();
    }
}

void SingleConvolver::reset()
{
    ready = false;
    ownsInput = true;
    blockSize = segSize = segCount = ringLength = complexSize = current = inputFill = 0;
    segments.clear();
    segmentsIR.clear();
    fft.prepare (0);
    fftBuffer.clear();
    preMultiplied.clear();
    blockSumReady = false;
    overlapReady = true;
    unheardNonFinite = false;
    conv.clear();
    overlap.clear();
    inputBuffer.clear();
    reversedHead.clear();
    olderOutput.clear();
    olderOutputValid = false;
    nearCount = 0;
    nearSpectra.clear();
    nearIR.clear();
    nearSum.clear();
    nearFftBuffer.clear();
    nearOutput.clear();
    nearHead.clear();
    nearFft.prepare (0);
    forgetNearBlocks();
}

void SingleConvolver::clearHistory() noexcept
{
    const auto zero = [] (Buffer<float>& buffer)
    { std::fill (buffer.data, buffer.data + buffer.size, 0.0f); };

    for (auto* spectrum : segments)
    {
        zero (spectrum->re);
        zero (spectrum->im);
    }

    // With every older spectrum silent, the block's sum (or one formed ahead for the next block)
    // is zero, and so is the previous block's overlap, whatever unheard calls skipped.
    zero (preMultiplied.re);
    zero (preMultiplied.im);
    zero (overlap);
    zero (inputBuffer);
    blockSumReady = overlapReady = true;
    unheardNonFinite = false;

    // The direct path's sum of the older blocks for the current block is of the forgotten input too.
    zero (olderOutput);
    olderOutputValid = false;
    forgetNearBlocks();
}

} // namespace BrovantineVornic
