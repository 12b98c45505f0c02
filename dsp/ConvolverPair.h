#pragma once

#include "dsp/DoubleConvolver.h"

namespace BrovantineVornic
{

/** The two impulse slots of one channel: two convolvers fed the same stream, either or both of
    which run in a call.

    While both run, their heads cut the stream into the same blocks, and the slot that runs second
    takes the first one's transform of each block instead of computing it again (the output is the
    same to the bit). The pair keeps track of whether the two heads are in step, which only it can
    tell. A slot may run unheard: it keeps its state going without forming output, so that from
    its first heard call on its output is exactly that of a slot that was heard all along.

    Audio thread only. The convolvers stay owned by the caller; their setup() and reset() must not
    overlap process(), as for any DoubleConvolver.
*/
class ConvolverPair
{
public:
    static constexpr int numSlots = 2;

    ConvolverPair() noexcept = default;
    ConvolverPair (DoubleConvolver& slot0, DoubleConvolver& slot1) noexcept;

    /** Whether the slot's convolver is set up (so that process() gives it output): ready, and not
        reset since. */
    bool isReady (int slot) const noexcept
    {
        return slots[slot] != nullptr && slots[slot]->ready && slots[slot]->getIrLength() > 0;
    }

    /** Convolves numSamples of input with each slot s for which runs[s] is true, writing
        outputs[s] (overwritten, as DoubleConvolver::process does); a slot that does not run is
        not called. A slot that runs after a call in which it did not (or after startFromSilence(),
        or after a call in which its output was not finite) starts from silence: what it heard
        before is forgotten, never played late. */
    void process (const float* input, float* const outputs[numSlots], const bool runs[numSlots], int numSamples) noexcept;

    /** process(), with the slots s that run but for which heard[s] is false running unheard: their
        outputs[s] is left untouched (it may be null). A heard slot runs first. */
    void process (const float* input, float* const outputs[numSlots], const bool runs[numSlots],
                  const bool heard[numSlots], int numSamples) noexcept;

    /** Both slots start from silence at their next call (as after a gap in the stream). */
    void startFromSilence() noexcept;

private:
    bool headsAtBlockStart() const noexcept;

    DoubleConvolver* slots[numSlots] = { nullptr, nullptr };
    bool inStep = false; // both heads' current blocks hold the same samples
    bool startsFromSilence[numSlots] = { true, true };
};

} // namespace BrovantineVornic
