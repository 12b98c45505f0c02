#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The soft-clip curve of the input stage (1.25 * saturate (0.8 * x)), the noise envelope and the
    limiter: odd, monotonic, |saturate (u)| < 1, slope 1 / 1.02718982441289 at 0. Evaluated in double
    precision in a fixed order so that every caller gets bit-identical results. */
inline double saturate (double u) noexcept
{
    const double a = std::abs (u);
    const double q = u * u;
    double p = ((q * 0.215166815390934) * a + 1.05622909486427) * q + (a + 1.0);
    p = p * u;

    // The curve's limit: inf / inf would give NaN, and a NaN would ring on in the reverb's state.
    if (std::isinf (p))
        return p > 0.0 ? 1.0 : -1.0;

    return p / (std::abs (p) + 1.02718982441289);
}

/** Copies channel 0 of src into channel 0 of dest, for dest's length (src must be as long). */
void copyChannel (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& src);
