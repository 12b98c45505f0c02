/*
 * Runs one JUCE processor for an AAX host: it settles the channel layout, publishes parameters
 * under text identifiers, passes audio blocks through and saves or restores the state. Initialise
 * has to succeed first; until then parameter look-ups find nothing and Process returns without
 * touching the buffers. Initialise fills two parallel lists, parameters and identifiers, and every
 * later look-up relies on both having the same order. Initialise and Process share the channel
 * counts and block sizes, and both hold the processor's callback lock while they change them.
 */
#include "platform/aax/AaxEffectInstance.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The capacity is deduced from the array itself, so a caller cannot pass a wrong size. Text that
// is too long is cut so that the terminating null still fits.
template <size_t capacity>
void copyText (char (&destination)[capacity], const juce::String& text)
{
    text.copyToUTF8 (destination, capacity);
}

// The steps some hosts' control surfaces can cope with.
constexpr int maxPublishedSteps = 2048;
// Up to this many steps a parameter is published as discrete (the framework's long-standing rule).
constexpr int maxDiscreteSteps = 1000;
}

// The order of the members matters: juceGlobals is declared before processor, so JUCE is up before
// the factory runs and goes down only after the processor is deleted.
AaxEffectInstance::AaxEffectInstance (AaxEffectDescription::ProcessorFactory processorFactory)
    : processor (AaxEffectDescription::createProcessor (processorFactory))
{
    jassert (processor != nullptr);
}

AaxEffectInstance::~AaxEffectInstance() = default;

// May be called again to change the layout, rate or block size; the parameter list stays as first
// published.
AAX_Result AaxEffectInstance::Initialise (const AAX_InstanceSetup& setup)
{
    const auto inputSet = AaxStemFormats::toChannelSet (setup.inputStemFormat);
    const auto outputSet = AaxStemFormats::toChannelSet (setup.outputStemFormat);

    // toChannelSet answers disabled for none and for unknown values, so those are refused before
    // the processor is asked. The question does not change the processor, so a refusal here leaves
    // its current layout in place.
    if (inputSet.isDisabled() || outputSet.isDisabled()
        || ! AaxEffectDescription::acceptsLayout (*processor, setup.inputStemFormat, setup.outputStemFormat))
        return AAX_ERROR_UNSUPPORTED_LAYOUT;

    // Keeps Process out while the layout, the channel counts and the processor's own buffers
    // change together.
    const juce::ScopedLock callbackLock (processor->getCallbackLock());

    // Starts from the current layout because setBusesLayout needs the same number of buses. All
    // are switched off, then the first input and output get the host's formats: a processor with a
    // main and a side-chain input ends up with stereo and disabled, for example.
    auto layout = processor->getBusesLayout();
    for (auto& set : layout.inputBuses)
        set = juce::AudioChannelSet::disabled();
    for (auto& set : layout.outputBuses)
        set = juce::AudioChannelSet::disabled();
    layout.inputBuses.getReference (0) = inputSet;
    layout.outputBuses.getReference (0) = outputSet;

    if (! processor->setBusesLayout (layout))
        return AAX_ERROR_UNSUPPORTED_LAYOUT;

    numInputChannels = processor->getTotalNumInputChannels();
    numOutputChannels = processor->getTotalNumOutputChannels();

    // Process lends the processor at most this many channel pointers.
    if (juce::jmax (numInputChannels, numOutputChannels) > AaxStemFormats::maxChannels)
    {
        numInputChannels = numOutputChannels = 0;
        return AAX_ERROR_UNSUPPORTED_LAYOUT;
    }

    // Publishing twice would append every parameter a second time.
    if (! initialised)
        publishParameters();

    // A missing or negative size becomes 1024. maxBufferSize is overwritten before preparing
    // because prepareProcessor keeps the larger value: going from 4096 to 512 would otherwise
    // prepare for 4096 again.
    const auto blockSize = setup.maxBlockSize > 0 ? int (setup.maxBlockSize) : int (defaultMaxBlockSize);
    lastBufferSize = maxBufferSize = blockSize;
    prepareProcessor (setup.sampleRate, blockSize);

    // Set last, so that a thread that reads true also sees the finished lists and channel counts.
    initialised = true;
    return AAX_SUCCESS;
}

// Fills both lists in step. The pointers are borrowed: the bypass belongs to this object, the rest
// to the processor. As the bypass takes position 0, the processor's first parameter sits at
// position 1, yet without an ID of its own it is identified as "0".
void AaxEffectInstance::publishParameters()
{
    parameters.push_back (&masterBypass);
    parameterIds.add (masterBypassId);

    const auto& processorParameters = processor->getParameters();

    for (int index = 0; index < processorParameters.size(); ++index)
    {
        auto* parameter = processorParameters[index];
        parameters.push_back (parameter);

        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            parameterIds.add (withId->getParameterID());
        else
            parameterIds.add (juce::String (index));
    }
}

void AaxEffectInstance::prepareProcessor (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // Only ever grows here: 1024 stays for a block of 512 and becomes 2048 for one of 2048. The
    // details are set before prepareToPlay so that the processor can already read the new rate and
    // size inside it.
    maxBufferSize = juce::jmax (maxBufferSize, blockSize);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBufferSize);
    processor->prepareToPlay (sampleRate, maxBufferSize);
}

int32_t AaxEffectInstance::GetNumberOfParameters() const
{
    // Zero until the lists are complete, which also makes GetParameterInfo refuse every index
    // before then.
    return initialised ? int32_t (parameters.size()) : 0;
}

AAX_Result AaxEffectInstance::GetParameterInfo (int32_t index, AAX_ParameterInfo* info) const
{
    if (info == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    if (index < 0 || index >= GetNumberOfParameters())
        return AAX_ERROR_UNKNOWN_PARAMETER;

    const auto& parameter = *parameters[size_t (index)];
    // JUCE reports a huge step count for a continuous parameter. It is cut to 2048, still above
    // 1000, so it is published as continuous; a switch with 2 steps is discrete.
    const auto numSteps = juce::jmin (parameter.getNumSteps(), maxPublishedSteps);

    *info = {};
    copyText (info->identifier, parameterIds[index]);
    // The limits 31 and 4 count characters while the arrays count bytes, so copyText still makes
    // the final cut for multi-byte text.
    copyText (info->longName, parameter.getName (31));
    copyText (info->shortName, parameter.getName (4));
    info->defaultValue = parameter.getDefaultValue();
    info->minimumValue = 0.0;
    info->maximumValue = 1.0;
    info->numSteps = numSteps;
    info->type = numSteps > maxDiscreteSteps ? AAX_EParameterType::continuous : AAX_EParameterType::discrete;
    info->taper = AAX_ETaper::linear;
    info->automatable = parameter.isAutomatable();
    return AAX_SUCCESS;
}

juce::AudioProcessorParameter* AaxEffectInstance::findParameter (const char* parameterId) const
{
    if (parameterId == nullptr || ! initialised)
        return nullptr;

    // Exact, case-sensitive match; if two parameters share an identifier, the first one is found.
    const auto index = parameterIds.indexOf (juce::String::fromUTF8 (parameterId));
    return index >= 0 ? parameters[size_t (index)] : nullptr;
}

AAX_Result AaxEffectInstance::GetParameterValue (const char* parameterId, double* normalisedValue) const
{
    if (normalisedValue == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    const auto* parameter = findParameter (parameterId);
    if (parameter == nullptr)
        return AAX_ERROR_UNKNOWN_PARAMETER;

    *normalisedValue = parameter->getValue();
    return AAX_SUCCESS;
}

AAX_Result AaxEffectInstance::SetParameterValue (const char* parameterId, double normalisedValue)
{
    auto* parameter = findParameter (parameterId);
    if (parameter == nullptr)
        return AAX_ERROR_UNKNOWN_PARAMETER;

    // A value that is no number says nothing about where the host wants the control: it is ignored,
    // so that neither the parameter nor its listeners (the editor's knobs) ever see it.
    if (! std::isfinite (normalisedValue))
        return AAX_SUCCESS;

    // The host's linear taper keeps its values inside the published 0..1 range.
    const auto newValue = juce::jlimit (0.0f, 1.0f, float (normalisedValue));

    // A host repeating the same value stops here and does not wake the listeners. setValue by
    // itself does not notify them, hence the second call. A value of 1.2 has become 1.0 by now, so
    // it counts as unchanged when the parameter is already at its maximum.
    if (newValue != parameter->getValue())
    {
        parameter->setValue (newValue);
        parameter->sendValueChangedMessageToListeners (newValue);
    }

    return AAX_SUCCESS;
}

AAX_Result AaxEffectInstance::GetParameterText (const char* parameterId, double normalisedValue,
                                                char* text, int32_t capacity) const
{
    if (text == nullptr || capacity <= 0)
        return AAX_ERROR_NULL_OBJECT;

    const auto* parameter = findParameter (parameterId);
    if (parameter == nullptr)
        return AAX_ERROR_UNKNOWN_PARAMETER;

    // One place is kept for the null. getText counts characters and copyToUTF8 counts bytes, so
    // the second limit is the one that protects the buffer.
    parameter->getText (float (normalisedValue), int (capacity - 1)).copyToUTF8 (text, size_t (capacity));
    return AAX_SUCCESS;
}

void AaxEffectInstance::Process (const float* const* inputs, float* const* outputs, int32_t numSamples) noexcept
{
    if (! initialised || numSamples <= 0)
        return;

    // Held for the whole block, so that Initialise cannot change the layout or channel counts
    // halfway through.
    const juce::ScopedLock callbackLock (processor->getCallbackLock());
    const auto bufferSize = int (numSamples);
    const auto numBytes = size_t (bufferSize) * sizeof (float);

    if (processor->isSuspended())
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], bufferSize);
        return;
    }

    // The processor works in place on max (inputs, outputs) channels: the outputs hold a copy of the
    // inputs, outputs without an input start silent, inputs without an output are lent as they are.
    float* channels[AaxStemFormats::maxChannels] = {};
    const auto numChannels = juce::jmax (numInputChannels, numOutputChannels);

    // With mono in and stereo out, channel 0 gets the input and channel 1 is cleared. The pointers
    // are compared first because memcpy must not be given the same buffer as source and
    // destination.
    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        channels[channel] = outputs[channel];

        if (channel >= numInputChannels)
            juce::FloatVectorOperations::clear (channels[channel], bufferSize);
        else if (inputs[channel] != outputs[channel])
            std::memcpy (channels[channel], inputs[channel], numBytes);
    }

    for (int channel = numOutputChannels; channel < numInputChannels; ++channel)
        channels[channel] = const_cast<float*> (inputs[channel]);

    // Wraps the pointers without copying, so what the processor writes lands directly in the
    // host's outputs. The MIDI buffer is a member that is reused, so events left from the previous
    // block have to go.
    juce::AudioBuffer<float> buffer (channels, numChannels, bufferSize);
    midiBuffer.clear();

    // This method is noexcept: an exception that left it would terminate the host.
    try
    {
        // After preparing for 1024, a block of 512 only updates the size the processor reports; a
        // later block of 2048 prepares it again.
        if (bufferSize != lastBufferSize)
        {
            lastBufferSize = bufferSize;
            processor->setRateAndBufferSizeDetails (sampleRate, bufferSize);

            // Allocates, on the audio thread: only ever for a block longer than any before.
            if (bufferSize > maxBufferSize)
                prepareProcessor (sampleRate, bufferSize);
        }

        // Either way the buffer already holds the inputs, so the bypassed processing can pass them
        // on.
        if (masterBypass.get())
            processor->processBlockBypassed (buffer, midiBuffer);
        else
            processor->processBlock (buffer, midiBuffer);
    }
    catch (...)
    {
        // Only an allocation failure can get here; the host's audio thread must not see it.
    }
}

AAX_Result AaxEffectInstance::GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    if (chunkId != aaxStateChunkId)
        return AAX_ERROR_UNKNOWN_CHUNK;

    // The size is not known in advance: the whole state is built just to be measured.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    *size = uint32_t (state.getSize());
    return AAX_SUCCESS;
}

AAX_Result AaxEffectInstance::GetChunk (AAX_CTypeID chunkId, void* data, uint32_t capacity, uint32_t* size) const
{
    if ((data == nullptr && capacity > 0) || size == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    if (chunkId != aaxStateChunkId)
        return AAX_ERROR_UNKNOWN_CHUNK;

    // Gathered afresh: the state may have changed since the host asked for the size.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    *size = uint32_t (state.getSize());

    // The size is stored before this test so that the host can retry: a state of 300 bytes with a
    // capacity of 256 reports 300 and copies nothing. Null data comes with capacity 0, so only an
    // empty state gets past here with it.
    if (state.getSize() > capacity)
        return AAX_ERROR_BUFFER_TOO_SMALL;

    state.copyTo (data, 0, state.getSize());
    return AAX_SUCCESS;
}

AAX_Result AaxEffectInstance::SetChunk (AAX_CTypeID chunkId, const void* data, uint32_t size)
{
    if (data == nullptr && size > 0)
        return AAX_ERROR_NULL_OBJECT;

    if (chunkId != aaxStateChunkId)
        return AAX_ERROR_UNKNOWN_CHUNK;

    // setStateInformation takes an int, in which a larger size would turn negative.
    if (size > uint32_t (std::numeric_limits<int>::max()))
        return AAX_ERROR_CHUNK_TOO_LARGE;

    processor->setStateInformation (data, int (size));
    return AAX_SUCCESS;
}
