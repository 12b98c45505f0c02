#pragma once

#include "dsp/RampedValue.h"

#include <atomic>
#include <cmath>

/** A RampedValue whose target any thread may set while the audio thread advances it.

    The ramp itself (current value, target, step, countdown) belongs to the audio thread alone.
    Other threads publish only the target they want; the audio thread picks it up in next() and
    starts the ramp there, so target, step and countdown always change together on one thread and
    nothing is ever seen half-written. An unchanged target leaves a running ramp alone, as
    RampedValue::setTarget does.

    - setTarget(), getTarget(): any thread, lock-free.
    - next(), getCurrent(): audio thread.
    - reset(): while no block is processed (preparation).
*/
class SharedRamp
{
public:
    SharedRamp() noexcept = default;

    /** [any thread] Asks for a ramp towards newTarget; the audio thread starts it at its next step. */
    void setTarget (float newTarget) noexcept { requestedTarget.store (newTarget, std::memory_order_relaxed); }

    /** [any thread] The target last asked for. */
    float getTarget() const noexcept { return requestedTarget.load (std::memory_order_relaxed); }

    /** [audio thread] Takes up the latest target, then advances one step and returns the new value.
        A target that is not finite is not taken up: the ramp goes on towards the one before. */
    float next() noexcept
    {
        takeUpLatestTarget();
        return ramp.next();
    }

    /** [audio thread] The next numValues values into values, as numValues calls of next() would
        give them while the target stays (the target is read once, for the whole run). */
    void next (float* values, int numValues) noexcept
    {
        takeUpLatestTarget();
        ramp.next (values, numValues);
    }

    /** [audio thread] next (values, numValues), except that a ramp that rests at its target after
        taking up the latest one writes nothing and returns true: every value is getCurrent() then. */
    bool nextUnlessResting (float* values, int numValues) noexcept
    {
        takeUpLatestTarget();
        return ramp.nextUnlessResting (values, numValues);
    }

    /** [audio thread] Ends the ramp at once, at the latest finite target (else at 0). */
    void jumpToTarget() noexcept
    {
        const float latest = getTarget();
        ramp.target = ramp.current = std::isfinite (latest) ? latest : (std::isfinite (ramp.target) ? ramp.target : 0.0f);
        ramp.step = 0.0f;
        ramp.countdown = 0;
    }

    /** [audio thread] The value left by the last next(). */
    float getCurrent() const noexcept { return ramp.current; }

    /** [no block running] Sets the ramp length to 10 ms at sampleRate and jumps to the latest target. */
    void reset (double sampleRate) noexcept
    {
        ramp.setTarget (getTarget());
        ramp.reset (sampleRate);
    }

    /** [audio thread, or tests] The ramp's own state. */
    const BrovantineVornic::RampedValue& getRamp() const noexcept { return ramp; }

private:
    /** A target that is not finite is not taken up: the ramp goes on towards the one before. */
    void takeUpLatestTarget() noexcept
    {
        const float latest = getTarget();

        if (std::isfinite (latest))
            ramp.setTarget (latest);
    }

    BrovantineVornic::RampedValue ramp;
    std::atomic<float> requestedTarget { ramp.target };

    static_assert (std::atomic<float>::is_always_lock_free, "targets are published without a lock");
};
