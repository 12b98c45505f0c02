#pragma once
// One AAX plug-in instance over its own processor: what the framework's AAX adapter does for an instance.

#include "platform/aax/AaxEffectDescription.h"
#include "platform/aax/AaxInterfaces.h"
#include "platform/aax/AaxStemFormats.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** Drives a processor as an AAX host would see it.
    - Parameters: "Master Bypass" (owned here), then the processor's parameters in index order, each under
      its index as decimal text (or its own ID when it has one), published by Initialise.
    - Process: under the processor's callback lock; silence while the processor is suspended; a block longer
      than any before prepares the processor again from within the call; while the host's master bypass is on
      the processor's bypassed processing runs instead of its processBlock.
    - The chunk aaxStateChunkId is the processor's host state (getStateInformation / setStateInformation).
    The processor's own bypass parameter (getBypassParameter) is not looked at: this product has none. */
class AaxEffectInstance : public AAX_IEffectInstance
{
public:
    static constexpr const char* masterBypassId = "MasterBypass";
    /** The longest block prepared at initialisation when the host names no longer one. */
    static constexpr int32_t defaultMaxBlockSize = 1024;

    /** The processor comes from the factory, made after the framework's globals are up. */
    explicit AaxEffectInstance (AaxEffectDescription::ProcessorFactory processorFactory);
    ~AaxEffectInstance() override;

    AAX_Result Initialise (const AAX_InstanceSetup& setup) override;

    int32_t GetNumberOfParameters() const override;
    AAX_Result GetParameterInfo (int32_t index, AAX_ParameterInfo* info) const override;
    AAX_Result GetParameterValue (const char* parameterId, double* normalisedValue) const override;
    AAX_Result SetParameterValue (const char* parameterId, double normalisedValue) override;
    AAX_Result GetParameterText (const char* parameterId, double normalisedValue,
                                 char* text, int32_t capacity) const override;

    void Process (const float* const* inputs, float* const* outputs, int32_t numSamples) noexcept override;

    AAX_Result GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID chunkId, void* data, uint32_t capacity, uint32_t* size) const override;
    AAX_Result SetChunk (AAX_CTypeID chunkId, const void* data, uint32_t size) override;

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }

private:
    void publishParameters();
    void prepareProcessor (double newSampleRate, int blockSize);
    juce::AudioProcessorParameter* findParameter (const char* parameterId) const;

    // Keeps the framework's globals alive for as long as the processor may use them.
    const juce::ScopedJuceInitialiser_GUI juceGlobals;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioParameterBool masterBypass { juce::ParameterID { masterBypassId }, "Master Bypass", false };

    // Written by Initialise only; read by the host's parameter calls and by Process after that.
    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::StringArray parameterIds;
    std::atomic<bool> initialised { false };

    // Written by Initialise before processing starts, and by Process under the callback lock.
    double sampleRate = 44100.0;
    int numInputChannels = 0, numOutputChannels = 0;
    int lastBufferSize = defaultMaxBlockSize, maxBufferSize = defaultMaxBlockSize;
    juce::MidiBuffer midiBuffer;
};
