#include "plugin/NimbravoxAudioProcessor.h"

#include "dsp/Convolver.h"
#include "dsp/NonFinite.h"
#include "plugin/SignalChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void copyChannel (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& src)
{
    dest.copyFrom (0, 0, src, 0, 0, dest.getNumSamples());
}

namespace
{
/** Flush-to-zero and denormals-are-zero for its lifetime, with the host's control and status register
    exactly as it was on return. It writes the register only where it differs (the writes are slow),
    so a host that runs its audio thread in this mode already pays for the reads alone. */
class FlushDenormalsScope
{
public:
    FlushDenormalsScope() noexcept : hostState (_mm_getcsr())
    {
        if ((hostState & flushBits) != flushBits)
            _mm_setcsr (hostState | flushBits);
    }

    ~FlushDenormalsScope()
    {
        if (_mm_getcsr() != hostState)
            _mm_setcsr (hostState);
    }

    FlushDenormalsScope (const FlushDenormalsScope&) = delete;
    FlushDenormalsScope& operator= (const FlushDenormalsScope&) = delete;

private:
    static constexpr unsigned int flushBits = 0x8040; // FTZ, DAZ
    const unsigned int hostState;
};

/** A view of two channels of a buffer from startSample on, without copying (and without allocating:
    the buffer keeps its two channel pointers in its own storage). */
juce::AudioBuffer<float> stereoView (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    float* channels[2] = { buffer.getWritePointer (0, startSample), buffer.getWritePointer (1, startSample) };
    return { channels, 2, numSamples };
}

// The stages form their ramps' values on the stack, for runs of at most this many samples.
constexpr int rampRun = 256;

/** A ramp's values for one run of samples, as formed on the stack. */
struct RampValues
{
    const float* values;

    float at (int i) const noexcept { return values[i]; }
    __m128 four (int i) const noexcept { return _mm_loadu_ps (values + i); }
};

/** A ramp at rest: the same value for every sample of the run. */
struct RestingValue
{
    float value;

    float at (int) const noexcept { return value; }
    __m128 four (int) const noexcept { return _mm_set1_ps (value); }
};

/** Whether a and b are one float to the bit (0 and -0 differ: a sum can tell them apart). */
inline bool sameBits (float a, float b) noexcept
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

/** Advances ramp by length steps and calls body (values) once, values.at (i) being the value of
    step i: a RestingValue where the ramp rests (most calls), so that no array is formed then. */
template <typename Body>
forcedinline void nextRun (SharedRamp& ramp, float* storage, int length, Body&& body) noexcept
{
    if (ramp.nextUnlessResting (storage, length))
        body (RestingValue { ramp.getCurrent() });
    else
        body (RampValues { storage });
}

forcedinline __m128d saturateScaled (__m128d x, __m128d pre, __m128d post) noexcept
{
    return _mm_mul_pd (post, saturate (_mm_mul_pd (pre, x)));
}

/** (float) (post * saturate (pre * x)) of the four floats of x, in double precision two at a time. */
forcedinline __m128 saturateFour (__m128 x, __m128d pre, __m128d post) noexcept
{
    const __m128d low = saturateScaled (_mm_cvtps_pd (x), pre, post);
    const __m128d high = saturateScaled (_mm_cvtps_pd (_mm_movehl_ps (x, x)), pre, post);
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
}

/** (float) (post * saturate (pre * x)) of both channels in place, after prepare (x, index of its
    first sample, x holds left and right side by side): four samples of each channel at a time,
    then the rest as left and right side by side in the two low lanes. */
template <typename Prepare>
forcedinline void saturateBoth (float* left, float* right, int n, __m128d pre, __m128d post, Prepare&& prepare) noexcept
{
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        _mm_storeu_ps (left + i, saturateFour (prepare (_mm_loadu_ps (left + i), i, false), pre, post));
        _mm_storeu_ps (right + i, saturateFour (prepare (_mm_loadu_ps (right + i), i, false), pre, post));
    }

    for (; i < n; ++i)
    {
        const __m128 x = prepare (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)), i, true);
        const __m128 y = _mm_cvtpd_ps (saturateScaled (_mm_cvtps_pd (x), pre, post));
        _mm_store_ss (left + i, y);
        _mm_store_ss (right + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }
}

/** The HQ mode's pitch shift for each of the next n samples (n <= rampRun), from the drift LFO. */
void nextShifts (NimbravoxAudioProcessor& p, float* shifts, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        shifts[i] = (float) ((double) p.driftLfo.tick() + 1.00026);
}

/** Both pitch shifters' next sample, shifted by shift. */
forcedinline void driftSample (NimbravoxAudioProcessor& p, float& appliedShift, float shift, float& left, float& right) noexcept
{
    // The drift is so slow that the shift stays the same for many samples, and setting an
    // unchanged shift changes nothing, but for a shift of exactly 1, which re-centres the delay.
    if (shift != appliedShift || shift == 1.0f)
    {
        p.pitchShifters[0].setShift (shift);
        p.pitchShifters[1].setShift (shift);
        appliedShift = shift;
    }

    left = (float) p.pitchShifters[0].tick (left);
    right = (float) p.pitchShifters[1].tick (right);
}

/** A level of the Bass or Treble control as the shelf's gain, 3 x level - 1. */
forcedinline RestingValue shelfGains (RestingValue level, float*, int) noexcept
{
    return { 3.0f * level.value - 1.0f };
}

forcedinline RampValues shelfGains (RampValues, float* levels, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        levels[i] = 3.0f * levels[i] - 1.0f;

    return { levels };
}

/** The shelves and, in HQ mode, the shifters on one run of the wet signal, in place. */
template <typename BassGain, typename TrebleGain>
forcedinline void shapeRun (NimbravoxAudioProcessor& p, float& appliedShift, float* left, float* right, int length,
                            BassGain bassGain, TrebleGain trebleGain, const float* shifts) noexcept
{
    using BrovantineVornic::MultiModeFilter;
    auto& bass = p.bassFilter;
    auto& treble = p.trebleFilter;
    const bool hq = p.hqBlock;
    const auto rests = [] (const MultiModeFilter& filter)
    { return filter.cutoffRamp.countdown <= 0 && filter.type == (int) MultiModeFilter::Type::bandShelf; };

    // Both channels in one register while the cutoffs rest. A gliding cutoff steps on every
    // tick, so that the right channel sees the next cutoff after the left: those samples go
    // through the filters' own ticks, in the order left, right.
    if (rests (bass) && rests (treble))
    {
        MultiModeFilter::StereoShelf bassShelf (bass), trebleShelf (treble);

        for (int i = 0; i < length; ++i)
        {
            __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
            x = trebleShelf.tick (bassShelf.tick (x, bassGain.at (i)), trebleGain.at (i));
            float l = _mm_cvtss_f32 (x), r = _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));

            // In the same loop, so that the shifters' work overlaps the shelves' chains of steps.
            if (hq)
                driftSample (p, appliedShift, shifts[i], l, r);

            left[i] = l;
            right[i] = r;
        }

        bassShelf.storeStates (bass);
        trebleShelf.storeStates (treble);
    }
    else
    {
        for (int i = 0; i < length; ++i)
        {
            bass.setGain (bassGain.at (i));
            treble.setGain (trebleGain.at (i));
            left[i] = bass.tick (left[i], 0);
            right[i] = bass.tick (right[i], 1);
            left[i] = treble.tick (left[i], 0);
            right[i] = treble.tick (right[i], 1);

            if (hq)
                driftSample (p, appliedShift, shifts[i], left[i], right[i]);
        }
    }

    bass.setGain (bassGain.at (length - 1));
    treble.setGain (trebleGain.at (length - 1));
}
} // namespace

void SignalChain::beginBlock (NimbravoxAudioProcessor& p) noexcept
{
    // The editor may switch these at any time: the whole block works with one reading.
    const bool wasHq = p.hqBlock;
    p.hqBlock = p.hqEnabled.load (std::memory_order_relaxed) != 0.0;
    p.selectedSlot = juce::jlimit (0, NimbravoxAudioProcessor::numImpulseSlots - 1,
                                   p.selectedImpulse.load (std::memory_order_relaxed));

    // A wet stage that has not run for a while starts from silence rather than play what it held
    // then (the convolver slots see to that themselves, whenever one of them rests).
    if (p.wetPathResumes || (p.hqBlock && ! wasHq))
        for (auto& shifter : p.pitchShifters)
            shifter.clear();

    if (p.wetPathResumes)
    {
        for (auto& pair : p.channelConvolvers)
            pair.startFromSilence();

        p.bassFilter.clearState();
        p.trebleFilter.clearState();
        p.wetPathResumes = false;
    }
}

void SignalChain::applyInputStage (NimbravoxAudioProcessor& p, float* left, float* right, int n) noexcept
{
    const __m128i exponentBits = _mm_set1_epi32 (0x7f800000);
    float gains[rampRun];

    for (int start = 0; start < n; start += rampRun)
    {
        const int length = juce::jmin (rampRun, n - start);

        // A NaN or an inf from the host (all exponent bits set) would stay in the reverb's state for
        // good: it enters as silence. Then the gain, then the soft clipper.
        nextRun (p.inputGain, gains, length, [&] (auto gain)
                 { saturateBoth (left + start, right + start, length, _mm_set1_pd (0.8), _mm_set1_pd (1.25),
                                 [&] (__m128 x, int i, bool sideBySide)
                                 {
                                     const __m128i nonFinite = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (x), exponentBits), exponentBits);
                                     const __m128 g = sideBySide ? _mm_set1_ps (gain.at (i)) : gain.four (i);
                                     return _mm_mul_ps (_mm_andnot_ps (_mm_castsi128_ps (nonFinite), x), g);
                                 }); });
    }
}

void SignalChain::addClick (NimbravoxAudioProcessor& p, float* left, float* right, int n) noexcept
{
    // The editor stores index, position and offset before clickActive (release): once it reads
    // true here, the other three are those of the click it started.
    if (! p.clickActive.load (std::memory_order_acquire))
        return;

    const int index = p.clickIndex.load (std::memory_order_relaxed);
    double position = p.clickPosition.load (std::memory_order_relaxed);
    const double offset = p.clickSpeedOffset.load (std::memory_order_relaxed);

    // An index or a position that no click can have ends the click rather than read outside it.
    if (! juce::isPositiveAndBelow (index, NimbravoxAudioProcessor::numClickSamples) || ! (position >= 0.0))
    {
        p.clickActive.store (false, std::memory_order_relaxed);
        return;
    }

    const auto& click = p.clickSamples[index];
    const int length = click.getNumChannels() > 0 ? click.getNumSamples() : 0;
    const float* const samples = length > 0 ? click.getReadPointer (0) : nullptr;
    const double gain = 0.49 - 0.5 * offset;
    bool active = true;

    for (int i = 0; i < n && active; ++i)
    {
        // Positions at or past the end stop the click before truncation could overflow an int.
        const auto k = position < (double) length ? (int) position : length;

        if (k + 1 < length)
        {
            const auto f = (float) (position - k);
            const auto x = (float) ((double) samples[k] * (1.0 - f) + (double) samples[k + 1] * f);
            const auto y = (float) (x * gain);
            left[i] += y;
            right[i] += y;
            position = (p.sampleIncrement + offset) + position;

            if (position >= length)
                active = false;
        }
        else
        {
            active = false;

            if (k < length)
            {
                left[i] += samples[k];
                right[i] += samples[k];
            }
        }
    }

    p.clickPosition.store (position, std::memory_order_relaxed);

    if (! active)
        p.clickActive.store (false, std::memory_order_relaxed);
}

void SignalChain::convolve (NimbravoxAudioProcessor& p, const float* left, const float* right, int n) noexcept
{
    const bool hq = p.hqBlock;
    const int selected = p.selectedSlot;
    bool runs[NimbravoxAudioProcessor::numImpulseSlots] {}, heard[NimbravoxAudioProcessor::numImpulseSlots] {};

    // Only the selected slot is heard; with HQ on the other runs unheard, keeping its state going
    // (without forming output) so that a Decay switch to it is seamless. Nothing reads its wet buffer.
    for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
    {
        if (! hq && slot != selected)
            continue;

        heard[slot] = slot == selected;
        runs[slot] = p.channelConvolvers[0].isReady (slot) && p.channelConvolvers[1].isReady (slot);

        // Convolvers that run overwrite the block; only the block: the buffer holds the prepared
        // length, often far longer.
        if (heard[slot] && ! runs[slot])
            p.wetBuffers[slot].clear (0, n);
    }

    const float* const inputs[2] = { left, right };

    for (int channel = 0; channel < 2; ++channel)
    {
        float* const outputs[] = { p.wetBuffers[0].getWritePointer (channel), p.wetBuffers[1].getWritePointer (channel) };
        p.channelConvolvers[channel].process (inputs[channel], outputs, runs, heard, n);
    }
}

void SignalChain::shapeWet (NimbravoxAudioProcessor& p, float* wetLeft, float* wetRight, int n) noexcept
{
    const bool hq = p.hqBlock;
    float bassGains[rampRun], trebleGains[rampRun], shifts[rampRun];
    float appliedShift = p.appliedShift;

    for (int start = 0; start < n; start += rampRun)
    {
        const int length = juce::jmin (rampRun, n - start);
        float* const left = wetLeft + start;
        float* const right = wetRight + start;

        nextRun (p.bassLevel, bassGains, length, [&] (auto bassLevel)
                 { nextRun (p.trebleLevel, trebleGains, length, [&] (auto trebleLevel)
                            {
                                  const auto bassGain = shelfGains (bassLevel, bassGains, length);
                                  const auto trebleGain = shelfGains (trebleLevel, trebleGains, length);

                                  if (hq)
                                      nextShifts (p, shifts, length);

                                  shapeRun (p, appliedShift, left, right, length, bassGain, trebleGain, shifts); }); });
    }

    p.appliedShift = appliedShift;
}

void SignalChain::mixDryAndWet (NimbravoxAudioProcessor& p, float* left, float* right,
                                const float* wetLeft, const float* wetRight, int n) noexcept
{
    float mix[rampRun];

    for (int start = 0; start < n; start += rampRun)
    {
        const int length = juce::jmin (rampRun, n - start);

        nextRun (p.mixLevel, mix, length, [&] (auto level)
                 {
                     for (int i = 0; i < length; ++i)
                     {
                         const int j = start + i;
                         left[j] = (wetLeft[j] - left[j]) * level.at (i) + left[j];
                         right[j] = (wetRight[j] - right[j]) * level.at (i) + right[j];
                     } });
    }
}

void SignalChain::addNoise (NimbravoxAudioProcessor& p, float* left, float* right, int n) noexcept
{
    const float level = p.noiseLevel.next();
    const int length = p.noiseBed.getNumSamples();

    if (level <= 0.0f || length < 2)
        return;

    // A position can only leave [-1, length) if the noise bed changed under it: start it over.
    if (! (p.noisePosition > -1.0 && p.noisePosition < length))
        p.noisePosition = 0.0;

    const float* const samples = p.noiseBed.getReadPointer (0);
    const double increment = p.sampleIncrement;
    const double attack = p.noiseFollower.attack, release = p.noiseFollower.release;
    double position = p.noisePosition;
    double envelope = p.noiseFollower.getEnvelope (0);

    // Sample i takes the level after its own step, and the level takes one more step after the last
    // sample: levels[0] is the current one, then the run's steps.
    float levels[rampRun + 1];

    for (int start = 0; start < n; start += rampRun)
    {
        const int runLength = juce::jmin (rampRun, n - start);
        const auto addRun = [&] (auto runLevels)
        {
            for (int j = 0; j < runLength; ++j)
            {
                const int i = start + j;
                auto k = (int) position;

                if (k + 1 >= length)
                {
                    position -= length;
                    k = (int) position;
                }

                float x;

                if (k < 0)
                {
                    // position is exactly -1 here: the loop's last sample, which the wrap has just stepped over.
                    x = samples[length - 1];
                }
                else
                {
                    const auto f = (float) (position - k);
                    x = (float) ((double) samples[k + 1] * f + (double) samples[k] * (1.0 - f));
                }

                double shape = 1.0;

                // Read on every sample: the switch takes effect exactly where it is set.
                if (p.noiseEnvelopeParam->getValue() > 0.5f)
                {
                    const float u = std::abs (left[i] + right[i]);
                    envelope = (envelope - u) * (u > envelope ? attack : release) + u;
                    shape = saturate ((float) envelope * 4.0f);
                }

                const float y = (float) (runLevels.at (j) * shape) * x;
                left[i] += y;
                right[i] += y;

                position = increment + position;

                if (position >= length)
                    position -= length;
            }
        };

        const float first = p.noiseLevel.getCurrent();

        if (p.noiseLevel.nextUnlessResting (levels + 1, runLength))
        {
            const float value = p.noiseLevel.getCurrent();

            // At rest since before the run (usually): one level for all of it. A ramp whose last
            // step came just before the run gives its first sample that step's value, not the target.
            if (sameBits (first, value))
            {
                addRun (RestingValue { value });
                continue;
            }

            std::fill (levels + 1, levels + 1 + runLength, value);
        }

        levels[0] = first;
        addRun (RampValues { levels });
    }

    p.noisePosition = position;
    p.noiseFollower.setEnvelope (0, envelope); // unchanged where the switch stayed off
}

void SignalChain::applyOutputStage (NimbravoxAudioProcessor& p, float* left, float* right, int n) noexcept
{
    float gains[rampRun];

    for (int start = 0; start < n; start += rampRun)
    {
        const int length = juce::jmin (rampRun, n - start);

        nextRun (p.outputGain, gains, length, [&] (auto gain)
                 {
                     for (int i = 0; i < length; ++i)
                     {
                         left[start + i] *= gain.at (i);
                         right[start + i] *= gain.at (i);
                     } });
    }

    if (p.monoEnabled.load (std::memory_order_relaxed))
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = (float) (((double) left[i] + (double) right[i]) * 0.5);

    if (p.limiterEnabled.load (std::memory_order_relaxed))
        saturateBoth (left, right, n, _mm_set1_pd (1.0), _mm_set1_pd (1.0), [] (__m128 x, int, bool)
                      { return x; });
}

namespace
{
/** Whether the filters, followers and ramps that clearNonFiniteStates() sees to are all finite. */
forcedinline bool statesAreFinite (const NimbravoxAudioProcessor& p) noexcept
{
    // One test for the usual case: x * 0 is a NaN for an inf or a NaN and a zero otherwise, and a sum
    // of zeros stays zero.
    const float filters = p.bassFilter.zeroWhileStatesFinite() + p.trebleFilter.zeroWhileStatesFinite();
    const double followers = (p.noiseFollower.getEnvelope (0) * 0.0 + p.noiseFollower.getEnvelope (1) * 0.0)
                             + (p.meterFollower.getEnvelope (0) * 0.0 + p.meterFollower.getEnvelope (1) * 0.0);
    const float ramps = ((p.noiseLevel.getCurrent() * 0.0f + p.inputGain.getCurrent() * 0.0f) + (p.outputGain.getCurrent() * 0.0f + p.bassLevel.getCurrent() * 0.0f))
                        + (p.trebleLevel.getCurrent() * 0.0f + p.mixLevel.getCurrent() * 0.0f);

    return filters == 0.0f && followers == 0.0 && ramps == 0.0f;
}
} // namespace

void SignalChain::clearNonFiniteStates (NimbravoxAudioProcessor& p) noexcept
{
    using BrovantineVornic::allFinite;

    if (statesAreFinite (p))
        return;

    for (auto* filter : { &p.bassFilter, &p.trebleFilter })
        if (! (allFinite (filter->s1, 2) && allFinite (filter->s2, 2)))
            filter->clearState();

    for (auto* follower : { &p.noiseFollower, &p.meterFollower })
        for (int channel = 0; channel < 2; ++channel)
            if (! std::isfinite (follower->getEnvelope (channel)))
                follower->setEnvelope (channel, 0.0);

    for (auto* ramp : { &p.noiseLevel, &p.inputGain, &p.outputGain, &p.bassLevel, &p.trebleLevel, &p.mixLevel })
        if (! std::isfinite (ramp->getCurrent()))
            ramp->jumpToTarget();
}

void SignalChain::recoverFromNonFiniteState (NimbravoxAudioProcessor& p, float* left, float* right, int n) noexcept
{
    using BrovantineVornic::allFinite;

    const bool samplesFinite = allFinite (left, n) && allFinite (right, n);

    // The usual block: nothing to clear, nothing to replace.
    if (samplesFinite && statesAreFinite (p))
        return;

    clearNonFiniteStates (p);

    if (samplesFinite)
        return;

    for (auto* channel : { left, right })
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (channel[i]))
                channel[i] = 0.0f;

    // Their delay lines cannot be read from outside; they hold a tenth of a second of the wet signal.
    for (auto& shifter : p.pitchShifters)
        shifter.clear();
}

void SignalChain::applyStartUpFade (NimbravoxAudioProcessor& p, juce::AudioBuffer<float>& stereo) noexcept
{
    // Counted in blocks up to 4096 samples, in samples beyond: a long offline block would lose
    // seconds of the user's audio otherwise.
    constexpr int longestPart = 4096;
    const int n = stereo.getNumSamples();
    int start = 0;

    if (p.startupStage == 0)
    {
        start = juce::jmin (n, longestPart);
        stereo.applyGain (0, start, 0.0f);
        p.startupStage = 1;
        p.startupRampLength = start < n ? longestPart : 0; // a ramp that starts within a block has its full length
        p.startupRampDone = 0;
    }

    if (p.startupStage != 1 || start == n)
        return;

    if (p.startupRampLength == 0)
        p.startupRampLength = juce::jmin (n, longestPart);

    const int length = juce::jmin (n - start, p.startupRampLength - p.startupRampDone);

    if (length == p.startupRampLength)
    {
        stereo.applyGainRamp (start, length, 0.0f, 1.0f);
    }
    else
    {
        const auto gainAt = [&p] (int done)
        { return (float) done / (float) p.startupRampLength; };
        stereo.applyGainRamp (start, length, gainAt (p.startupRampDone), gainAt (p.startupRampDone + length));
    }

    p.startupRampDone += length;

    if (p.startupRampDone == p.startupRampLength)
        p.startupStage = 2;
}

void NimbravoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const FlushDenormalsScope noDenormals;

    // Not prepared for a sane rate: the block stays as it came.
    if (! preparedForRate.load (std::memory_order_relaxed))
        return;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    // The work buffers hold the prepared length; a longer block goes through in pieces of that length,
    // exactly as if the host had sent those pieces.
    const int pieceLength = juce::jmin (dryBuffer.getNumSamples(), wetBuffers[0].getNumSamples(),
                                        wetBuffers[1].getNumSamples(), stereoWorkBuffer.getNumSamples());

    if (pieceLength <= 0 || numSamples <= 0)
        return;

    if (numInputs == 2 && numOutputs == 2 && buffer.getNumChannels() >= 2)
    {
        // The usual call: the host's own buffer, as a view of it would be. (A buffer flagged as
        // cleared goes through a view, which leaves the flag as the host set it.)
        if (numSamples <= pieceLength && buffer.getNumChannels() == 2 && ! buffer.hasBeenCleared())
        {
            processChain (buffer);
            return;
        }

        for (int start = 0; start < numSamples; start += pieceLength)
        {
            auto piece = stereoView (buffer, start, juce::jmin (pieceLength, numSamples - start));
            processChain (piece);
        }
    }
    else if (numInputs == 1 && (numOutputs == 1 || numOutputs == 2) && buffer.getNumChannels() >= numOutputs)
    {
        // The work buffer keeps its prepared size: each piece uses the front of it.
        for (int start = 0; start < numSamples; start += pieceLength)
        {
            const int n = juce::jmin (pieceLength, numSamples - start);
            auto work = stereoView (stereoWorkBuffer, 0, n);
            work.copyFrom (0, 0, buffer, 0, start, n);
            work.copyFrom (1, 0, buffer, 0, start, n);

            processChain (work);

            if (numOutputs == 1)
            {
                float* outputChannel[1] = { buffer.getWritePointer (0, start) };
                juce::AudioBuffer<float> output (outputChannel, 1, n);
                copyChannel (output, work);
            }
            else
            {
                buffer.copyFrom (0, start, work, 0, 0, n);
                buffer.copyFrom (1, start, work, 1, 0, n);
            }
        }
    }
}

void NimbravoxAudioProcessor::processChain (juce::AudioBuffer<float>& stereo)
{
    const int n = stereo.getNumSamples();
    float* const left = stereo.getWritePointer (0);
    float* const right = stereo.getWritePointer (1);

    if (bypassed.load (std::memory_order_relaxed))
    {
        dryBuffer.clear (0, n);
        meterFollower.process (n, dryBuffer.getArrayOfReadPointers());
        wetPathResumes = true;
    }
    else
    {
        using namespace SignalChain;

        beginBlock (*this);
        applyInputStage (*this, left, right, n);
        addClick (*this, left, right, n);
        convolve (*this, left, right, n);

        float* const wetLeft = wetBuffers[selectedSlot].getWritePointer (0);
        float* const wetRight = wetBuffers[selectedSlot].getWritePointer (1);
        shapeWet (*this, wetLeft, wetRight, n);
        mixDryAndWet (*this, left, right, wetLeft, wetRight, n);

        addNoise (*this, left, right, n);
        applyOutputStage (*this, left, right, n);
        recoverFromNonFiniteState (*this, left, right, n);
        meterFollower.process (n, stereo.getArrayOfReadPointers());
    }

    SignalChain::applyStartUpFade (*this, stereo);
}
