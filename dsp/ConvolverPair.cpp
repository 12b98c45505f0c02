#include "dsp/ConvolverPair.h"

#include "dsp/NonFinite.h"

namespace BrovantineVornic
{

ConvolverPair::ConvolverPair (DoubleConvolver& slot0, DoubleConvolver& slot1) noexcept
    : slots { &slot0, &slot1 }
{
}

bool ConvolverPair::headsAtBlockStart() const noexcept
{
    return slots[0]->getHeadInputFill() == 0 && slots[1]->getHeadInputFill() == 0;
}

void ConvolverPair::process (const float* input, float* const outputs[numSlots], const bool runs[numSlots], int numSamples) noexcept
{
    process (input, outputs, runs, runs, numSamples);
}

void ConvolverPair::process (const float* input, float* const outputs[numSlots], const bool runs[numSlots],
                             const bool heard[numSlots], int numSamples) noexcept
{
    // The usual tiny call: the heard slot's call inside its head block, the other slot resting or
    // running unheard inside its own. It leaves the rest as the full path would: an unheard slot's
    // inf or NaN shows only when a block completes (and one that showed it starts over before it
    // runs again), and heads that start a block together stay in step.
    const int heardSlot = runs[0] && heard[0] ? 0 : 1, other = 1 - heardSlot;
    const bool otherRests = ! runs[other];

    if (runs[heardSlot] && heard[heardSlot] && ! startsFromSilence[heardSlot] && isReady (heardSlot)
        && (otherRests
            || (! heard[other] && ! startsFromSilence[other] && isReady (other) && slots[other]->staysWithinHeadBlock (numSamples))))
    {
        const bool startTogether = ! otherRests && headsAtBlockStart();

        if (slots[heardSlot]->processWithinHeadBlock (input, outputs[heardSlot], numSamples))
        {
            if (otherRests)
                startsFromSilence[other] = true;
            else
                slots[other]->skipWithinHeadBlock (input, numSamples);

            inStep = ! otherRests && (inStep || startTogether);

            if (! allFinite (outputs[heardSlot], numSamples))
                startsFromSilence[heardSlot] = true;

            return;
        }
    }

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (runs[slot] && startsFromSilence[slot] && slots[slot] != nullptr)
            slots[slot]->clearHistory();

        startsFromSilence[slot] = ! runs[slot];
    }

    const bool bothRun = runs[0] && runs[1] && isReady (0) && isReady (1);

    // Two heads that start a block together go on holding the same samples for as long as both run.
    const bool sharing = bothRun && (inStep || headsAtBlockStart());

    // The heard slot transforms every chunk it takes through the transforms, an unheard one only
    // the blocks it completes: the second takes what it needs from the first only in this order.
    const int first = runs[1] && heard[1] && ! (runs[0] && heard[0]) ? 1 : 0;
    const int second = 1 - first;
    const auto outputOf = [&] (int slot)
    { return heard[slot] ? outputs[slot] : nullptr; };

    if (runs[first] && slots[first] != nullptr)
        slots[first]->process (input, outputOf (first), numSamples);

    if (runs[second] && slots[second] != nullptr)
    {
        if (sharing && slots[second]->canShareInputWith (*slots[first], numSamples))
            slots[second]->processSharingInput (*slots[first], input, outputOf (second), numSamples);
        else
            slots[second]->process (input, outputOf (second), numSamples);
    }

    inStep = bothRun && (sharing || headsAtBlockStart());

    // A state that has turned non-finite would ring on for good: that slot starts over.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const bool nonFinite = heard[slot] ? ! allFinite (outputs[slot], numSamples)
                                           : slots[slot] != nullptr && slots[slot]->hasUnheardNonFiniteInput();

        if (runs[slot] && nonFinite)
            startsFromSilence[slot] = true;
    }
}

void ConvolverPair::startFromSilence() noexcept
{
    startsFromSilence[0] = startsFromSilence[1] = true;
}

} // namespace BrovantineVornic
