#include "plugin/NimbravoxAudioProcessor.h"

#include "dsp/Convolver.h"
#include "plugin/SignalChain.h"

#include <cmath>

void copyChannel (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& src)
{
    dest.copyFrom (0, 0, src, 0, 0, dest.getNumSamples());
}

namespace
{
/** A view of two channels of a buffer from startSample on, without copying (and without allocating:
    the buffer keeps its two channel pointers in its own storage). */
juce::AudioBuffer<float> stereoView (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    float* channels[2] = { buffer.getWritePointer (0, startSample), buffer.getWritePointer (1, startSample) };
    return { channels, 2, numSamples };
}

/** The click stage: a one-shot sample added to both channels while it plays. */
void addClick (NimbravoxAudioProcessor& p, float* left, float* right, int n)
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

/** The noise stage: the looped noise bed, optionally following the envelope of the mixed signal. */
void addNoise (NimbravoxAudioProcessor& p, float* left, float* right, int n)
{
    const float level = p.noiseLevel.next();
    const int length = p.noiseBed.getNumSamples();

    if (level <= 0.0f || length < 2)
        return;

    // A position can only leave [-1, length) if the noise bed changed under it: start it over.
    if (! (p.noisePosition > -1.0 && p.noisePosition < length))
        p.noisePosition = 0.0;

    const float* const samples = p.noiseBed.getReadPointer (0);

    for (int i = 0; i < n; ++i)
    {
        double position = p.noisePosition;
        auto k = (int) position;

        if (k + 1 >= length)
        {
            position -= length;
            p.noisePosition = position;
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

        // Read on every sample: the switch takes effect exactly where the host sets it.
        if (p.noiseEnvelopeParam->getValue() > 0.5f)
        {
            const float u = std::abs (left[i] + right[i]);
            double e = p.noiseFollower.getEnvelope (0);
            e = (e - u) * (u > e ? p.noiseFollower.attack : p.noiseFollower.release) + u;
            p.noiseFollower.setEnvelope (0, e);
            shape = saturate ((float) e * 4.0f);
        }

        const float y = (float) (p.noiseLevel.getCurrent() * shape) * x;
        left[i] += y;
        right[i] += y;

        p.noisePosition = p.sampleIncrement + p.noisePosition;

        if (p.noisePosition >= length)
            p.noisePosition -= length;

        p.noiseLevel.next();
    }
}
} // namespace

void NimbravoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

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
        dryBuffer.clear();
        meterFollower.process (n, dryBuffer.getArrayOfReadPointers());
    }
    else
    {
        const juce::ScopedLock chainLock (processLock);

        for (int i = 0; i < n; ++i)
        {
            const float g = inputGain.next();
            left[i] *= g;
            right[i] *= g;
            left[i] = (float) (1.25 * saturate (0.8 * left[i]));
            right[i] = (float) (1.25 * saturate (0.8 * right[i]));
        }

        addClick (*this, left, right, n);

        for (int c = 0; c < 2; ++c)
            dryBuffer.copyFrom (c, 0, stereo, c, 0, n);

        const bool hq = hqEnabled.load (std::memory_order_relaxed) != 0.0;
        const int selected = juce::jlimit (0, numImpulseSlots - 1, selectedImpulse.load (std::memory_order_relaxed));

        const auto slotReady = [this] (int slot) { return convolversLeft[slot]->ready && convolversRight[slot]->ready; };
        const auto headsAtBlockStart = [this]
        {
            for (auto* convolvers : { convolversLeft, convolversRight })
                if (convolvers[0]->getHeadInputFill() != 0 || convolvers[1]->getHeadInputFill() != 0)
                    return false;
            return true;
        };

        // Both slots' heads cut the same input into the same blocks while they run together: the
        // second then takes the first one's transform of each block instead of repeating it.
        const bool bothSlotsRun = hq && slotReady (0) && slotReady (1);
        const bool slotsInStep = bothSlotsRun && (convolverSlotsInStep || headsAtBlockStart());

        for (int slot = 0; slot < numImpulseSlots; ++slot)
        {
            if (! hq && slot != selected)
                continue;

            auto& wet = wetBuffers[slot];
            wet.clear (0, n);   // only the block: the buffer holds the prepared length, often far longer

            if (! slotReady (slot))
                continue;

            const float* const inputs[2] = { left, right };

            for (int channel = 0; channel < 2; ++channel)
            {
                auto* convolvers = channel == 0 ? convolversLeft : convolversRight;
                auto& convolver = *convolvers[slot];
                float* const output = wet.getWritePointer (channel);

                if (slot == 1 && slotsInStep && convolver.canShareInputWith (*convolvers[0], n))
                    convolver.processSharingInput (*convolvers[0], inputs[channel], output, n);
                else
                    convolver.process (inputs[channel], output, n);
            }
        }

        convolverSlotsInStep = bothSlotsRun && (slotsInStep || headsAtBlockStart());

        float* const wetLeft = wetBuffers[selected].getWritePointer (0);
        float* const wetRight = wetBuffers[selected].getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            bassFilter.setGain (3.0f * bassLevel.next() - 1.0f);
            trebleFilter.setGain (3.0f * trebleLevel.next() - 1.0f);

            wetLeft[i] = bassFilter.tick (wetLeft[i], 0);
            wetRight[i] = bassFilter.tick (wetRight[i], 1);
            wetLeft[i] = trebleFilter.tick (wetLeft[i], 0);
            wetRight[i] = trebleFilter.tick (wetRight[i], 1);

            if (hq)
            {
                const float drift = driftLfo.tick();
                const auto shift = (float) ((double) drift + 1.00026);
                pitchShifters[0].setShift (shift);
                pitchShifters[1].setShift (shift);
                wetLeft[i] = (float) pitchShifters[0].tick (wetLeft[i]);
                wetRight[i] = (float) pitchShifters[1].tick (wetRight[i]);
            }
        }

        const float* const dryLeft = dryBuffer.getReadPointer (0);
        const float* const dryRight = dryBuffer.getReadPointer (1);

        for (int i = 0; i < n; ++i)
        {
            const float m = mixLevel.next();
            left[i] = (wetLeft[i] - dryLeft[i]) * m + dryLeft[i];
            right[i] = (wetRight[i] - dryRight[i]) * m + dryRight[i];
        }

        addNoise (*this, left, right, n);

        for (int i = 0; i < n; ++i)
        {
            const float g = outputGain.next();
            left[i] *= g;
            right[i] *= g;
        }

        if (monoEnabled.load (std::memory_order_relaxed))
            for (int i = 0; i < n; ++i)
                left[i] = right[i] = (float) (((double) left[i] + (double) right[i]) * 0.5);

        if (limiterEnabled.load (std::memory_order_relaxed))
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = (float) saturate (left[i]);
                right[i] = (float) saturate (right[i]);
            }
        }

        meterFollower.process (n, stereo.getArrayOfReadPointers());
    }

    if (startupStage == 0)
    {
        stereo.applyGain (0, n, 0.0f);
        startupStage = 1;
    }
    else if (startupStage == 1)
    {
        stereo.applyGainRamp (0, n, 0.0f, 1.0f);
        startupStage = 2;
    }
}
