// Drives a NimbravoxAudioProcessor offline, as a host would: settings first, then preparation, then
// blocks. Settings given before prepareToPlay are in place from the first sample (preparation
// jumps every ramp to its target).
#pragma once

#include "plugin/NimbravoxAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ProcessorHarness
{
struct Settings
{
    float bass = 0.5f, treble = 0.5f, mix = 0.5f, decay = 1.0f, noise = 0.0f, noiseEnvelope = 0.0f;
    float inputVolume = 0.5f, outputVolume = 0.5f, bypass = 0.0f;
    bool hq = false, limiter = false, mono = false;
};

/** The shelves' gain is 3 v^2 - 1: flat at v = 1 / sqrt (3). */
inline const float flatTone = (float) (1.0 / std::sqrt (3.0));

inline void apply (NimbravoxAudioProcessor& p, const Settings& s)
{
    p.bassParam->setValue (s.bass);
    p.trebleParam->setValue (s.treble);
    p.reverbMixParam->setValue (s.mix);
    p.decayParam->setValue (s.decay);
    p.noiseParam->setValue (s.noise);
    p.noiseEnvelopeParam->setValue (s.noiseEnvelope);
    p.inputVolumeParam->setValue (s.inputVolume);
    p.outputVolumeParam->setValue (s.outputVolume);
    p.bypassParam->setValue (s.bypass);
    p.hqEnabled = s.hq ? 1.0 : 0.0;
    p.limiterEnabled = s.limiter;
    p.monoEnabled = s.mono;
}

/** inputs/outputs: the bus layout, 1 or 2 each. */
inline std::unique_ptr<NimbravoxAudioProcessor> makeProcessor (const Settings& s, double sampleRate, int blockSize,
                                                               int inputs = 2, int outputs = 2)
{
    auto p = std::make_unique<NimbravoxAudioProcessor>();
    const auto set = [] (int n)
    { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    p->setBusesLayout ({ { set (inputs) }, { set (outputs) } });
    apply (*p, s);
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

/** Runs the whole signal through the processor in blocks of blockSize, in place. */
inline void processInBlocks (juce::AudioProcessor& p, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, signal.getNumSamples() - start);
        std::vector<float*> channels;
        for (int c = 0; c < signal.getNumChannels(); ++c)
            channels.push_back (signal.getWritePointer (c, start));
        juce::AudioBuffer<float> block (channels.data(), (int) channels.size(), n);
        p.processBlock (block, midi);
    }
}

/** Uniform noise in [-amplitude, amplitude], the same for a seed. */
inline juce::AudioBuffer<float> seededNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}
} // namespace ProcessorHarness
