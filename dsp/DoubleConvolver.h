#pragma once

#include "dsp/Buffer.h"
#include "dsp/SingleConvolver.h"

namespace BrovantineVornic
{

/** Zero-latency convolution of one mono stream with a long impulse, in three stages:
    - head: impulse [0, T) at partition H, computed for the samples of each call;
    - first tail (tail0): impulse [T, 2T) at partition H, one head block at a time, played one
      tail period (T samples) later and formed then, from the head's ring;
    - long tail: impulse [2T, L) at partition T, one job per tail period, played two periods later.

    The long-tail job is reached only through startTail() / waitTail(); this class runs it at once
    on the calling thread, Convolver runs it on a worker thread.

    setup() and reset() allocate and free and must not overlap process(); process() never
    allocates and blocks only in waitTail(), at most once per tail period.
*/
class DoubleConvolver
{
public:
    DoubleConvolver() = default;
    virtual ~DoubleConvolver() = default;

    DoubleConvolver (const DoubleConvolver&) = delete;
    DoubleConvolver& operator= (const DoubleConvolver&) = delete;

    /** Trims the impulse's end below 1e-6, rounds both sizes up to powers of two and sets up the
        stages. The impulse is read only during the call. Returns false, setting nothing up, unless
        the convolver is fresh or reset(), both sizes lie in 1 .. SingleConvolver::maxBlockSize with
        headBlockSize <= tailBlockSize once rounded, and the impulse is readable; otherwise true
        (an impulse that is silent after trimming sets nothing up). */
    bool setup (int headBlockSize, int tailBlockSize, const float* impulse, int impulseLength);

    /** Writes numSamples output samples for the next numSamples input samples; input and output
        must not overlap. Does nothing while not set up.

        An output of nullptr makes the call unheard: the head's input block and ring, the long-tail
        jobs and their hand-over all go on, but the head and the first tail form no output and
        the long tail's is not added; the first heard call after it gives exactly the output
        of a convolver that was heard all along. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Whether processSharingInput (twin, ..., numSamples) may follow twin's processing of a call
        of numSamples: both set up with the same head block size, the call within one head block,
        and twin now where this one will be after it. That their head blocks held the same samples
        before the call is for the caller to know. */
    bool canShareInputWith (const DoubleConvolver& twin, int numSamples) const noexcept
    {
        return ready && twin.ready && head.isReady() && twin.head.isReady()
               && head.getNumSegments() > 0 && twin.head.getNumSegments() > 0
               && head.getBlockSize() == twin.head.getBlockSize()
               && numSamples > 0 && numSamples <= head.getBlockSize() - head.getInputFill()
               && ((head.getInputFill() + numSamples) & (head.getBlockSize() - 1)) == twin.head.getInputFill();
    }

    /** process(), for a convolver fed the same stream as `twin`, called right after twin has
        processed the same call (and canShareInputWith() is true): the head takes the twin's
        transform of the input block instead of computing it again. The output is exactly
        process()'s. An unheard call (output nullptr) may follow a heard or an unheard twin; a
        heard one needs a heard twin. */
    void processSharingInput (const DoubleConvolver& twin, const float* input, float* output, int numSamples) noexcept;

    /** Whether a call of numSamples stays inside the head's current block, completing neither a
        block nor a period: the usual tiny call. */
    bool staysWithinHeadBlock (int numSamples) const noexcept
    {
        return numSamples > 0 && head.getInputFill() + numSamples < headBlockSize;
    }

    /** process() of a heard call that stays within the head block, once the block's first heard
        chunk has formed what the block needs, and short enough for direct sums: the head's sums and
        both tails' samples in one pass. Returns false, doing nothing, for any other call. */
    bool processWithinHeadBlock (const float* input, float* output, int numSamples) noexcept
    {
        if (! (tailBlock0Formed || ! tailBlock0.enabled)
            || ! head.processWithinBlock (input, output, numSamples,
                                          tailBlock0.size > 0 ? tailBlock0.data + head.getInputFill() : nullptr,
                                          tailPrecalculated.size > 0 ? tailPrecalculated.data + precalculatedPos : nullptr))
            return false;

        keepTailInput (input, numSamples);
        return true;
    }

    /** process() of an unheard call that staysWithinHeadBlock(): the samples kept, twin or not. */
    void skipWithinHeadBlock (const float* input, int numSamples) noexcept
    {
        head.skipWithinBlock (input, numSamples);
        keepTailInput (input, numSamples);
    }

    /** Waits for a pending long-tail job, then frees every stage and buffer so that setup() may
        be called again. `ready` is left as it is. */
    void reset();

    /** Forgets the input so far, as if the stream had been silent until now; the position in the
        head block and the tail period is kept. Audio thread, between process() calls; allocates
        nothing and never waits. It clears only the audio thread's own state: the long tail's
        history is cleared by its next job, before the job uses it, and a job in flight is not heard. */
    void clearHistory() noexcept;

    int getIrLength() const noexcept { return irLength; }
    int getHeadBlockSize() const noexcept { return headBlockSize; }
    int getTailBlockSize() const noexcept { return tailBlockSize; }
    /** Samples gathered in the head's current block. */
    int getHeadInputFill() const noexcept { return head.getInputFill(); }

    /** Whether unheard calls since the last clearHistory() have taken in an inf or a NaN (found
        once the head block holding it is complete). */
    bool hasUnheardNonFiniteInput() const noexcept { return head.hasUnheardNonFiniteInput(); }

    /** The smallest power of two >= value (value >= 1). */
    static int nextPowerOfTwo (int value) noexcept;

    /** Set by a setup() that finds a non-silent impulse; read-only for callers. */
    bool ready = false;

protected:
    /** Starts the long-tail job for the period just handed over (audio thread). */
    virtual void startTail() { computeTail(); }
    /** Stops whatever runs the job; nothing to stop here. */
    virtual void stopTail() {}
    /** Returns once no long-tail job is pending (audio thread, and reset()). */
    virtual void waitTail() {}

    /** The long-tail job: one partition step of `tail` over the whole period in backgroundInput. */
    void computeTail() noexcept;

private:
    /** A call's samples into the current period, for the tails. */
    void keepTailInput (const float* input, int numSamples) noexcept
    {
        if (tailInput.enabled)
        {
            copySamples (input, tailInput.data + tailInputFill, numSamples);
            tailInputFill += numSamples;
            precalculatedPos += numSamples;
        }
    }

    /** At the hand-over after clearHistory(): the finished job's output is of the forgotten input. */
    void silenceStaleTail() noexcept;

    /** process(), the head taking its input spectra from twinHead's when it is not null. */
    void processWith (const SingleConvolver* twinHead, const float* input, float* output, int numSamples) noexcept;

    int irLength = 0;
    int headBlockSize = 0;
    int tailBlockSize = 0;
    int tailInputFill = 0;
    int precalculatedPos = 0;

    SingleConvolver head;
    SingleConvolver tail0;
    SingleConvolver tail; // touched only by computeTail()

    // The audio thread's own buffers; `enabled` marks which stages exist.
    Buffer<float> tailBlock0; // tail0's output for the current head block, being played now
    bool tailBlock0Formed = false; // tailBlock0 holds it (formed at the block's first heard chunk)
    // Shared with the job: the audio thread swaps tailOutput and writes backgroundInput only between
    // waitTail() and startTail(), when no job is pending; the job touches them only while pending.
    Buffer<float> tailOutput;
    Buffer<float> tailPrecalculated; // the finished job's output, being played now
    Buffer<float> tailInput; // input of the current period
    Buffer<float> backgroundInput; // the previous period's input, read by the job

    // clearHistory() on the long tail: the audio thread's flag until the next hand-over, which
    // silences the job in flight's output and asks the next job to clear the tail's history first
    // (written before startTail(), read by the job).
    bool longTailStale = false;
    bool clearTailBeforeJob = false;
};

} // namespace BrovantineVornic
