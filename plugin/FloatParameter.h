#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class NimbravoxAudioProcessor;

/** One of the plug-in's nine host parameters: a normalised value 0..1 whose type (0 to 8, the
    creation order and the host's parameter index) decides what a new value drives in the processor
    and how a value reads as text.

    setValue() runs on whatever thread the host or the editor uses; it stores the value and publishes
    the type's mapping through the processor's atomics and shared ramps, so it never takes a lock.
    getValue() may be called from any thread, the audio thread included.
*/
class FloatParameter : public juce::AudioProcessorParameter
{
public:
    enum Type : int
    {
        bass = 0,
        treble,
        reverbMix,
        decay,
        noise,
        noiseEnvelope,
        inputVolume,
        outputVolume,
        bypass
    };

    /** Value and default both take defaultValue, whose mapping then reaches owner at once. */
    FloatParameter (NimbravoxAudioProcessor& owner, int type, const juce::String& name, float defaultValue);

    float getValue() const override;

    /** A non-finite value is ignored; any other is clamped to 0..1 before it is stored and mapped. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    juce::String getText (float value, int maximumStringLength) const override;

    /** Reads this parameter's own display texts back ("+5.0", "50%", "-6.0dB", "-inf dB", "long", "on"...),
        clamped to 0..1; a text it cannot read gives the current value, so a typo changes nothing. */
    float getValueForText (const juce::String& text) const override;

    int getType() const noexcept { return type; }

    /** Gain of the input and output stages: x² with x = 2v up to v = 0.5 (unity), then 1 + 6 (v - 0.5). */
    static float volumeGain (float v) noexcept;

private:
    const float defaultValue;
    std::atomic<float> value;
    const int type;
    const juce::String name;
    NimbravoxAudioProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatParameter)
};
