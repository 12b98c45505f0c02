#pragma once

#include "dsp/Buffer.h"
#include "dsp/RealFft.h"

#include <juce_core/juce_core.h>

namespace BrovantineVornic
{

/** Complex multiply-accumulate per bin: result += a x b, eight bins at a time and the rest one by
    one; the arrays need only a float's alignment. */
void multiplyAccumulate (float* resultRe, float* resultIm,
                         const float* aRe, const float* aIm,
                         const float* bRe, const float* bIm, int length) noexcept;

/** result[i] = a[i] + b[i]. */
void sumBuffers (float* result, const float* a, const float* b, int length) noexcept;

/** destination[i] = source[i]: the usual tiny call's few samples without a library call. */
inline void copySamples (const float* source, float* destination, int numSamples) noexcept
{
    if (numSamples <= 4)
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = source[i];
    }
    else
    {
        std::copy (source, source + numSamples, destination);
    }
}

/** Which spectrum kernels the convolvers run: the widest the CPU can (AVX with FMA where it has
    them; the default) or the SSE baseline. For tests and benchmarks that compare the two; call it
    while no convolver processes. */
enum class SpectrumKernels
{
    widest,
    baseline
};
void useSpectrumKernels (SpectrumKernels choice) noexcept;

/** Whether this CPU runs the AVX kernels (the widest are then not the baseline). */
bool hasWideSpectrumKernels() noexcept;

/** Zero-latency uniformly partitioned convolution of one mono float stream (overlap-add with
    transforms of twice the partition size, so every product is a linear convolution).

    setup() and reset() allocate and free (not on the audio thread); process() never allocates.
    One thread at a time uses an object.
*/
class SingleConvolver
{
public:
    SingleConvolver() = default;
    virtual ~SingleConvolver() = default;

    SingleConvolver (const SingleConvolver&) = delete;
    SingleConvolver& operator= (const SingleConvolver&) = delete;

    /** Cuts ir into partitions of blockSize (a power of two, 1 .. maxBlockSize) and transforms them;
        ir is read only during the call. Needs a fresh or reset() object. Returns false, and leaves
        the object not set up, when blockSize is out of range, ir is null with samples to read, or
        the object is already set up (a length of 0 or less gives no partition).

        A stage set up with Input::fromSource only ever runs
        processDelayedBlockFrom(): it keeps no input ring or input block of its own, and process()
        leaves the output untouched. minRingLength keeps at least that many input spectra (never
        fewer than the partitions), for a stage that reads this one's older blocks. */
    enum class Input
    {
        own,
        fromSource
    };
    bool setup (int blockSize, const float* ir, int irLength, Input input = Input::own, int minRingLength = 0);

    /** The largest partition: its transform of 2 x maxBlockSize still counts in an int. */
    static constexpr int maxBlockSize = 1 << 29;

    /** Writes numSamples output samples for the next numSamples input samples. input and output
        may be the same array. Leaves the output untouched while not set up or with no partition.

        A call that ends inside a block and is short enough takes partition 0's part as a direct
        sum in time instead of a transform pair (the older blocks' part is one inverse transform
        per block), so tiny calls cost little whatever the partition size. In blocks of 512 to
        4096 the sums reach back only to the start of the output's short block of 32; the block's
        earlier short blocks come in by transforms of 64, once per short block.

        An output of nullptr makes the call unheard: the input block and the ring of input spectra
        go on as usual (one forward transform per completed block), but nothing is summed or
        transformed back. The first heard call after unheard ones forms what they skipped (the
        previous block's overlap and the current block's sum of older products, from the ring, the
        same products in the same order), so its output and every later one are exactly those of
        a convolver that was heard all along. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** The output of one whole block, for a convolver fed source's blocks `delay` blocks late
        (delay >= 1), formed from source's ring when that block is played: call it before source
        has taken any sample of its current block, with source's ring long enough to hold
        delay + getNumSegments() + 1 spectra. An output of nullptr skips the block; the next formed
        block then forms the skipped one's overlap first, with the same products in the same
        order, so its output is exactly that of a convolver that formed every block. */
    void processDelayedBlockFrom (const SingleConvolver& source, int delay, float* output) noexcept;

    /** process() of a call that stays within one block, for a convolver of the same block size
        whose `twin` has just processed the very same call, with its current block holding the
        same samples as this one's: the newest block's spectrum is taken from the twin instead of
        being transformed again (the same transform of the same samples, so the output is exactly
        process()'s). A chunk that process() would take as direct sums needs no spectrum, and
        takes nothing from the twin. An output of nullptr makes the call unheard, as in process();
        it then needs only the spectrum of a block that the call completes, which the twin has in
        its ring whether its own call was heard or not. A heard call needs a heard twin. */
    void processSharingInput (const SingleConvolver& twin, const float* input, float* output, int numSamples) noexcept;

    /** process() of a heard call that leaves the block unfinished, once the block's first heard
        chunk has formed the older blocks' output, and short enough to take as direct sums: each
        output sample is the convolver's, plus addFirst's sample, plus addSecond's (either may be
        null), added in that order. Returns false, doing nothing, for any other call. */
    bool processWithinBlock (const float* input, float* output, int numSamples, const float* addFirst,
                             const float* addSecond) noexcept;

    /** An unheard call that leaves the block unfinished (numSamples < getBlockSize() - getInputFill()):
        it only gathers the samples, as process() with no output does, twin or not. */
    void skipWithinBlock (const float* input, int numSamples) noexcept
    {
        copySamples (input, inputBuffer.data + inputFill, numSamples);
        inputFill += numSamples;
    }

    int getInputFill() const noexcept { return inputFill; }

    /** Whether a block that unheard calls completed since the last clearHistory() (or setup())
        held an inf or a NaN: nothing heard has shown it yet. */
    bool hasUnheardNonFiniteInput() const noexcept { return unheardNonFinite; }

    /** Back to the empty state; frees everything. */
    void reset();

    /** Forgets the input so far, as if it had all been silence; the position within the current
        block is kept. Allocates nothing. */
    void clearHistory() noexcept;

    bool isReady() const noexcept { return ready; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumSegments() const noexcept { return segCount; }

private:
    /** For a chunk whose input spectrum is `newest`: adds partition 0's product to the older
        blocks' sum, transforms back, writes the chunk's output (plus the previous block's
        overlap), and at the end of a block keeps the new overlap and steps the ring. */
    void convolveNewest (const SplitComplexBuffer& newest, float* output, int chunk) noexcept;

    /** Before a heard chunk: forms what unheard calls have skipped (the previous block's overlap,
        the current block's preMultiplied = the older blocks' products with partitions 1 and up),
        unless it is there already. */
    void prepareHeardChunk() noexcept;

    /** The overlap of a block that was not formed: its products with source's ring from `position`
        (partition 0's) on, in the order convolveNewest() adds them, transformed back. */
    void formOverlap (const SingleConvolver& source, int position) noexcept;

    /** An unheard call: the samples into the input block and, for each block that completes, its
        spectrum into the ring (twin's, when not null, instead of a transform of its own). */
    void skipOutput (const SingleConvolver* twin, const float* input, int numSamples) noexcept;

    /** The spectrum `position` blocks older than the current block: 1 is the newest complete one. */
    const SplitComplexBuffer& ringAt (int position) const noexcept;

    /** result = the sum of partition firstPart + j times source's ring at firstPosition + j for j
        in 0 .. count - 1, added in rising j. */
    void sumProducts (SplitComplexBuffer& result, const SingleConvolver& source, int firstPosition, int firstPart,
                      int count) const noexcept;

    /** Whether a chunk of `chunk` samples that leaves the block unfinished costs less as direct
        sums than as a transform pair. */
    bool prefersDirectSum (int chunk) const noexcept;

    /** A chunk that leaves the block unfinished, its samples already in inputBuffer: output =
        the older blocks' part of the block (olderOutput) + partition 0 applied as a direct sum,
        then addFirst's and addSecond's samples where they are not null, in that order. With short
        partitions, the direct sum runs only from the start of the output's short block, the
        earlier short blocks' part coming from nearOutput, into which each sample is spread. */
    void convolveDirect (float* output, int chunk, const float* addFirst = nullptr, const float* addSecond = nullptr) noexcept;

    /** Unless it holds short block `sub` of the current block already, starts nearOutput for it:
        olderOutput there plus the block's earlier short blocks against partition 0, by transforms
        of two short partitions (each short block's spectrum formed once per block, when first needed),
        with none of the short block's own samples spread yet. */
    void formNearOutput (int sub) noexcept;

    /** Forgets the short blocks' spectra and nearOutput (a new block, or its samples changed). */
    void forgetNearBlocks() noexcept
    {
        nearSpectraFormed = 0;
        nearOutputFor = -1;
    }

    bool ready = false;
    bool ownsInput = true;
    int blockSize = 0;
    int segSize = 0;
    int segCount = 0;
    int ringLength = 0; // input spectra kept: segCount, or more for a stage that reads them late
    int complexSize = 0;
    int current = 0; // ring slot of the newest input block's spectrum
    int inputFill = 0; // samples of the current block gathered so far

    juce::OwnedArray<SplitComplexBuffer> segments; // input spectra, newest at `current`, older ones after it
    juce::OwnedArray<SplitComplexBuffer> segmentsIR; // impulse partition spectra
    SplitComplexBuffer preMultiplied; // the older blocks' products, valid for the rest of the block
    bool blockSumReady = false; // preMultiplied holds the current block's sum (formed ahead, or by a heard chunk)
    bool overlapReady = true; // overlap holds the previous block's (an unheard block leaves it stale)
    bool unheardNonFinite = false;
    SplitComplexBuffer conv;
    Buffer<float> fftBuffer;
    Buffer<float> overlap;
    Buffer<float> inputBuffer; // 2B: the current block, zeros after inputFill and in the second half
    Buffer<float> reversedHead; // partition 0 in reverse order, for the direct sums
    Buffer<float> olderOutput; // B: the older blocks' output in the current block (with the overlap)
    bool olderOutputValid = false;
    long long transformPairWork = 0; // what a transform pair costs, in direct-sum multiply-adds

    // Partition 0 again in short partitions (32 samples), so that a direct sum need not reach back
    // to the block's start.
    int nearCount = 0; // short blocks per block; 0 when blocks are too short or too long for that to pay
    juce::OwnedArray<SplitComplexBuffer> nearSpectra; // the current block's short blocks 0 .. nearCount - 2
    juce::OwnedArray<SplitComplexBuffer> nearIR; // [d - 1]: partition 0's samples (d - 1) .. (d + 1) x 32
    SplitComplexBuffer nearSum;
    Buffer<float> nearFftBuffer; // two short partitions
    Buffer<float> nearOutput; // short block nearOutputFor's outputs so far, its samples up to nearFill spread in
    Buffer<float> nearHead; // a vector's worth of zeros, then partition 0's first short partition
    int nearSpectraFormed = 0; // short blocks of the current block with their spectrum in nearSpectra
    int nearOutputFor = -1;
    int nearFill = 0;
    RealFft nearFft;

    RealFft fft;
};

} // namespace BrovantineVornic
