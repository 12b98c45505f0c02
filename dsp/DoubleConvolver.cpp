#include "dsp/DoubleConvolver.h"

#include <algorithm>
#include <cmath>

namespace BrovantineVornic
{

int DoubleConvolver::nextPowerOfTwo (int value) noexcept
{
    auto v = (unsigned) value - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return (int) (v + 1u);
}

bool DoubleConvolver::setup (int newHeadBlockSize, int newTailBlockSize, const float* impulse, int impulseLength)
{
    constexpr int largest = SingleConvolver::maxBlockSize;

    // A tail period must hold a whole number of head blocks, and both sizes must round up to a
    // power of two that the stages can take.
    if (irLength != 0 || newHeadBlockSize < 1 || newTailBlockSize < 1 || newHeadBlockSize > largest
        || newTailBlockSize > largest || nextPowerOfTwo (newHeadBlockSize) > nextPowerOfTwo (newTailBlockSize)
        || (impulse == nullptr && impulseLength > 0))
        return false;

    constexpr float trimThreshold = 1e-6f;
    int length = impulseLength;

    // A NaN compares false and so ends the trim, like any sample that is not below the threshold.
    while (length > 0 && std::abs (impulse[length - 1]) < trimThreshold)
        --length;

    if (length <= 0)
        return true;

    irLength = length;
    headBlockSize = nextPowerOfTwo (newHeadBlockSize);
    tailBlockSize = nextPowerOfTwo (newTailBlockSize);
    const int H = headBlockSize, T = tailBlockSize;

    // The first tail reads the head's spectra one period (T / H blocks) late, back to its oldest
    // partition's, and one block further for an overlap it skipped.
    head.setup (H, impulse, std::min (length, T), SingleConvolver::Input::own, length > T ? 2 * (T / H) + 1 : 0);

    if (length > T)
    {
        tail0.setup (H, impulse + T, std::min (length - T, T), SingleConvolver::Input::fromSource);
        tailBlock0.setSize (H);
        tailBlock0.enabled = true;
    }

    if (length > 2 * T)
    {
        tail.setup (T, impulse + 2 * T, length - 2 * T);
        tailOutput.setSize (T);
        tailPrecalculated.setSize (T);
        backgroundInput.setSize (T);
        tailPrecalculated.enabled = true;
    }

    if (tailBlock0.size > 0 || tailPrecalculated.size > 0)
    {
        tailInput.setSize (T);
        tailInput.enabled = true;
    }

    tailInputFill = 0;
    precalculatedPos = 0;
    tailBlock0Formed = false;
    ready = true;
    return true;
}

void DoubleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    processWith (nullptr, input, output, numSamples);
}

void DoubleConvolver::processSharingInput (const DoubleConvolver& twin, const float* input, float* output, int numSamples) noexcept
{
    processWith (&twin.head, input, output, numSamples);
}

void DoubleConvolver::processWith (const SingleConvolver* twinHead, const float* input, float* output, int numSamples) noexcept
{
    if (! ready)
        return;

    // Unheard (no output): every stage keeps its state going, but nothing is written or added.
    const bool heard = output != nullptr;

    // The usual tiny call stays inside the head block, so that it completes neither a block nor a
    // period: the head's direct sums and the tails' samples in one pass (the same additions in the
    // same order), or for an unheard call just the samples kept.
    if (staysWithinHeadBlock (numSamples))
    {
        if (! heard)
        {
            skipWithinHeadBlock (input, numSamples);
            return;
        }

        if (processWithinHeadBlock (input, output, numSamples))
            return;
    }

    const auto runHead = [this, twinHead] (const float* in, float* out, int n)
    {
        if (twinHead != nullptr)
            head.processSharingInput (*twinHead, in, out, n);
        else
            head.process (in, out, n);
    };

    if (! tailInput.enabled)
    {
        runHead (input, output, numSamples);
        return;
    }

    const int H = headBlockSize, T = tailBlockSize;
    const int headMask = H - 1; // H is a power of two: a mask instead of a division in every call

    for (int done = 0; done < numSamples;)
    {
        const int blockFill = tailInputFill & headMask;
        const int chunk = std::min (numSamples - done, H - blockFill);

        // The first tail's block is formed when it is played, before the head takes the block's
        // samples: from the head's spectra one period old, which the head keeps until then.
        if (heard && tailBlock0.enabled && ! tailBlock0Formed)
        {
            tail0.processDelayedBlockFrom (head, T / H, tailBlock0.data);
            tailBlock0Formed = true;
        }

        // The head runs chunk by chunk, in the chunks it would cut itself (its block fill equals
        // the period's fill modulo H), so that a block it completes is still its newest.
        float* const out = heard ? output + done : nullptr;
        runHead (input + done, out, chunk);

        if (heard && tailBlock0.size > 0)
            for (int j = 0; j < chunk; ++j)
                out[j] += tailBlock0.data[blockFill + j];

        if (heard && tailPrecalculated.size > 0)
            for (int j = 0; j < chunk; ++j)
                out[j] += tailPrecalculated.data[precalculatedPos + j];

        precalculatedPos += chunk;
        std::copy (input + done, input + done + chunk, tailInput.data + tailInputFill);
        tailInputFill += chunk;

        if (tailBlock0.enabled && (tailInputFill & headMask) == 0)
        {
            // A block that no heard chunk has played is skipped: the first tail's next formed
            // block forms its overlap.
            if (! tailBlock0Formed)
                tail0.processDelayedBlockFrom (head, T / H, nullptr);

            tailBlock0Formed = false;
        }

        if (tailPrecalculated.enabled && tailInputFill == T && backgroundInput.size == T && tailOutput.size == T)
        {
            waitTail();

            if (longTailStale)
                silenceStaleTail();

            tailPrecalculated.swap (tailOutput);
            backgroundInput.copyFrom (tailInput);
            startTail();
        }

        if (tailInputFill == T)
            tailInputFill = precalculatedPos = 0;

        done += chunk;
    }
}

void DoubleConvolver::computeTail() noexcept
{
    if (clearTailBeforeJob)
    {
        tail.clearHistory();
        clearTailBeforeJob = false;
    }

    tail.process (backgroundInput.data, tailOutput.data, tailBlockSize);
}

void DoubleConvolver::reset()
{
    waitTail();

    irLength = headBlockSize = tailBlockSize = tailInputFill = precalculatedPos = 0;
    head.reset();
    tail0.reset();
    tail.reset();

    for (auto* buffer : { &tailBlock0, &tailOutput, &tailPrecalculated, &tailInput, &backgroundInput })
        buffer->clear();

    tailBlock0.enabled = tailBlock0Formed = false;
    tailPrecalculated.enabled = false;
    tailInput.enabled = false;
    longTailStale = clearTailBeforeJob = false;
}

void DoubleConvolver::clearHistory() noexcept
{
    if (! ready)
        return;

    head.clearHistory();
    tail0.clearHistory();

    for (auto* buffer : { &tailBlock0, &tailPrecalculated, &tailInput })
        std::fill (buffer->data, buffer->data + buffer->size, 0.0f);

    // The long tail's ring and its job belong to the worker until the next hand-over.
    longTailStale = tailPrecalculated.enabled;
}

void DoubleConvolver::silenceStaleTail() noexcept
{
    std::fill (tailOutput.data, tailOutput.data + tailOutput.size, 0.0f);
    clearTailBeforeJob = true;
    longTailStale = false;
}

} // namespace BrovantineVornic
