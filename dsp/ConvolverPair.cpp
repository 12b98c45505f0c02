#include "dsp/ConvolverPair.h"

#include "dsp/DoubleConvolver.h"
#include "dsp/NonFinite.h"

namespace BrovantineVornic
{

ConvolverPair::ConvolverPair (DoubleConvolver& slot0, DoubleConvolver& slot1) noexcept
    : slots { &slot0, &slot1 }
{
}

bool ConvolverPair::isReady (int slot) const noexcept
{
    return slots[slot] != nullptr && slots[slot]->ready;
}

bool ConvolverPair::headsAtBlockStart() const noexcept
{
    return slots[0]->getHeadInputFill() == 0 && slots[1]->getHeadInputFill() == 0;
}

void ConvolverPair::process (const float* input, float* const outputs[numSlots], const bool runs[numSlots], int numSamples) noexcept
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (runs[slot] && startsFromSilence[slot] && slots[slot] != nullptr)
            slots[slot]->clearHistory();

        startsFromSilence[slot] = ! runs[slot];
    }

    const bool bothRun = runs[0] && runs[1] && isReady (0) && isReady (1);

    // Two heads that start a block together go on holding the same samples for as long as both run.
    const bool sharing = bothRun && (inStep || headsAtBlockStart());

    if (runs[0] && slots[0] != nullptr)
        slots[0]->process (input, outputs[0], numSamples);

    if (runs[1] && slots[1] != nullptr)
    {
        if (sharing && slots[1]->canShareInputWith (*slots[0], numSamples))
            slots[1]->processSharingInput (*slots[0], input, outputs[1], numSamples);
        else
            slots[1]->process (input, outputs[1], numSamples);
    }

    inStep = bothRun && (sharing || headsAtBlockStart());

    // A state that has turned non-finite would ring on for good: that slot starts over.
    for (int slot = 0; slot < numSlots; ++slot)
        if (runs[slot] && ! allFinite (outputs[slot], numSamples))
            startsFromSilence[slot] = true;
}

void ConvolverPair::startFromSilence() noexcept
{
    startsFromSilence[0] = startsFromSilence[1] = true;
}

} // namespace BrovantineVornic
