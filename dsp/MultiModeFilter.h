#pragma once

#include "dsp/RampedValue.h"

#include <emmintrin.h>

namespace BrovantineVornic
{

/** Two-channel trapezoidal state-variable filter in single precision, with eight output modes
    and a cutoff that glides through a RampedValue.

    Plain value type: no allocation, no locks, one thread at a time. The integrator states are
    cleared only by clearState(). Coefficients (one tan) are recomputed only while the cutoff moves,
    on setQ and on a change of sample rate; setGain only copies the shelf gain.
*/
class MultiModeFilter
{
public:
    enum class Type : int
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2,
        unitGainBandPass = 3,
        bandShelf = 4, // x + k * (2r * bp): gain 1 + k at the centre frequency
        notch = 5,
        allPass = 6,
        peak = 7
    };

    MultiModeFilter() noexcept = default;

    /** Any value outside 0..7 makes tick() output 0 (the states still run). */
    void setType (const int& newType) noexcept;
    void setType (Type newType) noexcept;

    /** Starts a glide of the cutoff towards hz; it moves one ramp step per tick. */
    void setCutoff (const float& hz) noexcept;

    /** Sets the quality factor and recomputes the coefficients at once. */
    void setQ (const float& newQ) noexcept;

    /** Sets the band-shelf gain k; cheap enough to call on every sample. */
    void setGain (const float& newGain) noexcept;

    /** A new rate ends any glide at its target and recomputes the coefficients; the current rate changes nothing. */
    void setSampleRate (const float& newSampleRate) noexcept;

    /** Silences both channels' integrator states; the settings stay. */
    void clearState() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }

    /** 0 while all four integrator states are finite, else a NaN (x * 0 is a NaN for an inf or a
        NaN, and a sum of zeros stays zero): owners add several such terms for one test. */
    float zeroWhileStatesFinite() const noexcept
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 sums = _mm_add_ps (_mm_mul_ps (loadPair (s1), zero), _mm_mul_ps (loadPair (s2), zero));
        return _mm_cvtss_f32 (_mm_add_ss (sums, _mm_shuffle_ps (sums, sums, _MM_SHUFFLE (1, 1, 1, 1))));
    }

    /** One sample of channel 0 or 1 (no other channel exists). */
    float tick (const float& input, const int& channel) noexcept;

    /** The band shelf on both channels at once, left in lane 0 and right in lane 1 of an SSE
        register, for runs of samples while the cutoff rests (no glide running): per lane the same
        single-precision steps as tick(), so the output and the states are tick()'s to the bit.
        Taken from a filter of type bandShelf, run, then stored back into it. */
    class StereoShelf
    {
    public:
        explicit StereoShelf (const MultiModeFilter& filter) noexcept;

        /** What setGain (gain), then tick (lane 0, 0) and tick (lane 1, 1) return, in lanes 0 and 1;
            lanes 2 and 3 carry states of their own that are never stored. */
        __m128 tick (__m128 x, float gain) noexcept;

        /** The integrator states back into filter (the gain is the caller's: setGain). */
        void storeStates (MultiModeFilter& filter) const noexcept;

    private:
        __m128 s1, s2, g, gPlusTwoR, denominator, twoR;
    };

    int type = 0;
    float cutoff = 1000.0f;
    float q = 1.0f;
    float gain = 0.0f;
    float sampleRate = 44100.0f;
    float g = 1.0f;
    float r = 1.0f;
    float k = 0.0f;
    float s1[2] = { 0.0f, 0.0f };
    float s2[2] = { 0.0f, 0.0f };
    RampedValue cutoffRamp;

private:
    void updateCoefficients() noexcept;

    // Each channel pair of states goes in and out as one 8-byte move: a short call's load then
    // matches the last call's store exactly, which the CPU hands over at once.
    static __m128 loadPair (const float* pair) noexcept
    {
        return _mm_loadl_pi (_mm_setzero_ps(), static_cast<const __m64*> (static_cast<const void*> (pair)));
    }

    static void storePair (float* pair, __m128 lanes) noexcept
    {
        _mm_storel_pi (static_cast<__m64*> (static_cast<void*> (pair)), lanes);
    }

    // Formed from g and r wherever those change, so that a tick does not repeat them.
    float twoR = 2.0f;
    float gPlusTwoR = 3.0f;
    float denominator = 4.0f; // (g * 2r + 1) + g * g
};

// Inline: the chain runs four ticks and two gain changes per sample.
inline void MultiModeFilter::setGain (const float& newGain) noexcept
{
    if (newGain != gain)
    {
        gain = newGain;
        k = newGain;
    }
}

inline float MultiModeFilter::tick (const float& input, const int& channel) noexcept
{
    if (cutoffRamp.countdown > 0)
    {
        cutoff = cutoffRamp.next();
        updateCoefficients();
    }

    const float x = input;
    const float state1 = s1[channel];
    const float state2 = s2[channel];

    const float hp = ((x - gPlusTwoR * state1) - state2) / denominator;
    const float bp = g * hp + state1;
    const float lp = g * bp + state2;

    s1[channel] = g * hp + bp;
    s2[channel] = g * bp + lp;

    switch (static_cast<Type> (type))
    {
        case Type::lowPass: return lp;
        case Type::bandPass: return bp;
        case Type::highPass: return hp;
        case Type::unitGainBandPass: return twoR * bp;
        case Type::bandShelf: return x + k * (twoR * bp);
        case Type::notch: return x - twoR * bp;
        case Type::allPass: return x - (r * 4.0f) * bp;
        case Type::peak: return lp - hp;
    }

    return 0.0f;
}

inline MultiModeFilter::StereoShelf::StereoShelf (const MultiModeFilter& filter) noexcept
    : s1 (loadPair (filter.s1)),
      s2 (loadPair (filter.s2)),
      g (_mm_set1_ps (filter.g)),
      gPlusTwoR (_mm_set1_ps (filter.gPlusTwoR)),
      denominator (_mm_set1_ps (filter.denominator)),
      twoR (_mm_set1_ps (filter.twoR))
{
}

inline __m128 MultiModeFilter::StereoShelf::tick (__m128 x, float gain) noexcept
{
    // tick()'s expressions, operation for operation.
    const __m128 hp = _mm_div_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (gPlusTwoR, s1)), s2), denominator);
    const __m128 gHp = _mm_mul_ps (g, hp);
    const __m128 bp = _mm_add_ps (gHp, s1);
    const __m128 gBp = _mm_mul_ps (g, bp);
    const __m128 lp = _mm_add_ps (gBp, s2);
    s1 = _mm_add_ps (gHp, bp);
    s2 = _mm_add_ps (gBp, lp);
    return _mm_add_ps (x, _mm_mul_ps (_mm_set1_ps (gain), _mm_mul_ps (twoR, bp)));
}

inline void MultiModeFilter::StereoShelf::storeStates (MultiModeFilter& filter) const noexcept
{
    storePair (filter.s1, s1);
    storePair (filter.s2, s2);
}

} // namespace BrovantineVornic
