#pragma once

#include <atomic>
#include <cmath>

namespace BrovantineVornic
{

/** Two-channel peak envelope follower in double precision, with attack and release coefficients.

    No allocation, no locks. process() runs on the audio thread; the envelopes are atomics so that
    another thread (the editor's meter) can read them without tearing. Relaxed order is enough:
    each envelope is a single value nothing else is published with.
*/
class LevelFollower
{
public:
    LevelFollower() noexcept = default;

    /** The per-update coefficient that closes 99 % of the gap to a constant input after
        (sampleRate truncated to an integer) * timeMs / 1000 updates. */
    static double coefficientFor (double timeMs, double sampleRate) noexcept;

    /** Updates both envelopes from channels[0] and channels[1], numSamples each. Only every second
        sample counts: positions numSamples - 2, numSamples - 4, ... down to 0 or 1. */
    void process (int numSamples, const float* const* channels) noexcept;

    /** One update of state e from sample s; also used by owners that follow a signal sample by sample. */
    double update (double e, float s) const noexcept
    {
        const double x = (double) std::abs (s);
        return (e - x) * (x > e ? attack : release) + x;
    }

    double getEnvelope (int channel) const noexcept { return envelope[channel].load (std::memory_order_relaxed); }
    void setEnvelope (int channel, double newValue) noexcept { envelope[channel].store (newValue, std::memory_order_relaxed); }

    std::atomic<double> envelope[2] { { 0.0 }, { 0.0 } };
    double attack = 0.0;
    double release = 0.0;

    static_assert (std::atomic<double>::is_always_lock_free, "the meter reads the envelopes from another thread");
};

} // namespace BrovantineVornic
