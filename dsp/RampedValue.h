#pragma once

namespace BrovantineVornic
{

/** A float that moves linearly to a new target in a fixed number of equal steps.

    Plain value type: no allocation, no locks. All calls must come from one thread at a time;
    an owner that receives targets from other threads hands them over itself.

    While a ramp runs the value is clamped at 0 from below, and the call after the last step
    snaps it exactly onto the target (the summed steps may miss it by rounding).
*/
class RampedValue
{
public:
    RampedValue() noexcept = default;

    /** Starts a ramp of stepsToTarget steps from the current value to newTarget.
        An unchanged target leaves a running ramp alone; a ramp length of 0 jumps at once. */
    void setTarget (float newTarget) noexcept;

    /** Advances one step and returns the new value. */
    float next() noexcept;

    /** Advances numValues steps, writing each new value into values: what numValues calls of
        next() return, to the bit. */
    void next (float* values, int numValues) noexcept;

    /** next (values, numValues), except that a ramp at rest writes nothing and returns true: each
        of the numValues steps is then target, as current is after the call. For callers that
        use one value for a whole run where they can. */
    bool nextUnlessResting (float* values, int numValues) noexcept;

    /** Sets the ramp length to 10 ms at sampleRate (rounded down) and jumps to the target. */
    void reset (double sampleRate) noexcept;

    float current = 0.01f;
    float target = 0.01f;
    float step = 0.0f;
    int countdown = 0;
    int stepsToTarget = 441;
};

// Inline: the chain calls both on every sample for every ramp.
inline void RampedValue::setTarget (float newTarget) noexcept
{
    if (newTarget == target)
        return;

    target = newTarget;
    countdown = stepsToTarget;

    if (countdown > 0)
        step = (newTarget - current) / (float) countdown;
    else
        current = newTarget;
}

inline float RampedValue::next() noexcept
{
    if (countdown > 0)
    {
        --countdown;
        current = step + current;

        if (current < 0.0f)
            current = 0.0f;

        return current;
    }

    current = target;
    return target;
}

inline void RampedValue::next (float* values, int numValues) noexcept
{
    int i = 0;

    // The same steps as next(): one rounding per step, in order.
    for (; i < numValues && countdown > 0; ++i)
    {
        --countdown;
        current = step + current;

        if (current < 0.0f)
            current = 0.0f;

        values[i] = current;
    }

    if (i < numValues)
    {
        current = target;

        for (; i < numValues; ++i)
            values[i] = target;
    }
}

inline bool RampedValue::nextUnlessResting (float* values, int numValues) noexcept
{
    if (countdown > 0)
    {
        next (values, numValues);
        return false;
    }

    if (numValues > 0)
        current = target;

    return true;
}

} // namespace BrovantineVornic
