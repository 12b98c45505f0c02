#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The soft-clip curve of the input stage (1.25 * saturate (0.8 * x)), the noise envelope and the
    limiter: odd, monotonic, |saturate (u)| < 1, slope 1 / 1.02718982441289 at 0. Evaluated in double
    precision in a fixed order so that every caller gets bit-identical results. */
double saturate (double u) noexcept;

/** Copies channel 0 of src into channel 0 of dest, for dest's length (src must be as long). */
void copyChannel (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& src);
