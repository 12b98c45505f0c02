#pragma once

#include "dsp/RampedValue.h"

namespace BrovantineVornic
{

/** Sine LFO read from a 256-point table with linear interpolation, scaled by a ramped depth.

    Single precision throughout. No allocation, no locks, one thread at a time. The phase is
    never reset; preparation only changes the rate, the sample rate and the depth ramp's length.
    Owners set the depth with depth.setTarget().
*/
class Lfo
{
public:
    static constexpr int tableSize = 256;

    /** Builds the table; the depth then ramps from 0.01 to 1 over the first 441 ticks. */
    Lfo() noexcept;
    virtual ~Lfo() = default;

    /** Sets the rate in Hz against the current sample rate (44100 until setSampleRate). */
    void setFrequency (float hz) noexcept;

    /** Rescales the increment for the rate last given to setFrequency and resets the depth ramp's length. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Returns the table value at the phase before this tick's advance, times the next depth step.
        Meant for rates between 0 and the sample rate. */
    float tick() noexcept;

    float phase = 0.0f;
    float value = 0.0f;
    float rate = 1.0f;
    float sampleRate = 44100.0f;
    float increment = incrementFor (1.0f, 44100.0f);
    RampedValue depth;
    float sineTable[tableSize + 1]; // the last entry closes the period, so interpolation never wraps
    float requestedRate = 1.0f;

private:
    static float incrementFor (float hz, float rateHz) noexcept
    {
        return (float) ((double) (hz / rateHz) * (double) tableSize);
    }

    void wrapOutOfRangePhase() noexcept;
};

// Inline: the chain ticks it on every sample in HQ mode.
inline float Lfo::tick() noexcept
{
    if (phase >= (float) tableSize)
        phase -= (float) tableSize;

    // Only a rate outside 0..sampleRate (or a NaN) gets here; it must not index outside the table.
    if (! (phase >= 0.0f && phase < (float) tableSize))
        wrapOutOfRangePhase();

    // The phase is now in [0, 256): truncation is the floor, without a libm call.
    const int index = (int) phase;
    const float frac = phase - (float) index;
    phase = increment + phase;
    value = (1.0f - frac) * sineTable[index] + sineTable[index + 1] * frac;

    const float d = depth.next();
    return value * d;
}

} // namespace BrovantineVornic
