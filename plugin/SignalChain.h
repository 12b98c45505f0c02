#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <emmintrin.h>

class NimbravoxAudioProcessor;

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

/** saturate() of both lanes at once: per lane the same double-precision steps, so the same bits. */
inline __m128d saturate (__m128d u) noexcept
{
    const __m128d signBit = _mm_set1_pd (-0.0), one = _mm_set1_pd (1.0);
    const __m128d a = _mm_andnot_pd (signBit, u);
    const __m128d q = _mm_mul_pd (u, u);
    __m128d p = _mm_mul_pd (_mm_mul_pd (q, _mm_set1_pd (0.215166815390934)), a);
    p = _mm_add_pd (_mm_mul_pd (_mm_add_pd (p, _mm_set1_pd (1.05622909486427)), q), _mm_add_pd (a, one));
    p = _mm_mul_pd (p, u);

    const __m128d magnitude = _mm_andnot_pd (signBit, p);
    const __m128d curve = _mm_div_pd (p, _mm_add_pd (magnitude, _mm_set1_pd (1.02718982441289)));
    const __m128d limit = _mm_or_pd (_mm_and_pd (p, signBit), one);
    const __m128d isInf = _mm_cmpeq_pd (magnitude, _mm_set1_pd (HUGE_VAL));
    return _mm_or_pd (_mm_and_pd (isInf, limit), _mm_andnot_pd (isInf, curve));
}

/** Copies channel 0 of src into channel 0 of dest, for dest's length (src must be as long). */
void copyChannel (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& src);

/** The stages of the processor's chain, in the order processChain runs them, each over the block's
    left and right channels (numSamples each, in place) and the processor's own state. The audio
    thread's (the start-up fade runs on the bypass path too). */
namespace SignalChain
{
/** Reads the HQ and Decay switches for the block; the wet stages that resume after the bypass
        (the pitch shifters also when HQ returns) start from silence. */
void beginBlock (NimbravoxAudioProcessor& p) noexcept;

/** Input gain, then the input soft clipper; inf and NaN samples enter as silence. */
void applyInputStage (NimbravoxAudioProcessor& p, float* left, float* right, int numSamples) noexcept;

/** A one-shot click sample added to both channels while it plays. */
void addClick (NimbravoxAudioProcessor& p, float* left, float* right, int numSamples) noexcept;

/** Convolves the block with the slots that run (the selected one, both in HQ mode) into
        p.wetBuffers; a slot that runs but is not ready leaves its wet buffer silent. Only the
        selected slot's is written: the other runs unheard. */
void convolve (NimbravoxAudioProcessor& p, const float* left, const float* right, int numSamples) noexcept;

/** The Bass and Treble shelves and, in HQ mode, the pitch drift, on the heard wet signal. */
void shapeWet (NimbravoxAudioProcessor& p, float* wetLeft, float* wetRight, int numSamples) noexcept;

/** The block, still the dry signal (no stage since the click has written it), becomes
        dry + (wet - dry) x mix. */
void mixDryAndWet (NimbravoxAudioProcessor& p, float* left, float* right,
                   const float* wetLeft, const float* wetRight, int numSamples) noexcept;

/** The looped noise bed, optionally following the envelope of the mixed signal. */
void addNoise (NimbravoxAudioProcessor& p, float* left, float* right, int numSamples) noexcept;

/** Output gain, then the optional mono sum and the optional soft limiter. */
void applyOutputStage (NimbravoxAudioProcessor& p, float* left, float* right, int numSamples) noexcept;

/** Clears the filters, followers and ramps whose state is not finite. */
void clearNonFiniteStates (NimbravoxAudioProcessor& p) noexcept;

/** clearNonFiniteStates() (the convolver slots see to their own at their next call); output
        samples that are not finite become 0, and the pitch shifters are cleared then. */
void recoverFromNonFiniteState (NimbravoxAudioProcessor& p, float* left, float* right, int numSamples) noexcept;

/** The first block after construction is silent, the second fades in linearly; of a block
        longer than 4096 samples only the first 4096 are silent (the fade-in then follows at once),
        and a fade-in is 4096 samples long at most. */
void applyStartUpFade (NimbravoxAudioProcessor& p, juce::AudioBuffer<float>& stereo) noexcept;
}
