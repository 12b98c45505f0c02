/*
 * Plays the host for one effect instance: the constructor takes it from the factory, initialise()
 * sets its formats, and process() checks and sizes its channel arrays by the counts that
 * initialise() stored. Until an initialise() succeeds both counts are 0, so process() accepts only
 * an empty input. Setters hand back the plug-in's own result code, whereas the queries throw
 * std::runtime_error when the plug-in reports a failure.
 */
#include "support/AaxFakeInstanceHost.h"

#include <stdexcept>

int aaxChannelCount (AAX_EStemFormat format)
{
    switch (format)
    {
        case AAX_EStemFormat::none: return 0;
        case AAX_EStemFormat::mono: return 1;
        case AAX_EStemFormat::stereo: return 2;
        case AAX_EStemFormat::lcr: return 3;
        case AAX_EStemFormat::quad: return 4;
        case AAX_EStemFormat::surround50: return 5;
        case AAX_EStemFormat::surround51: return 6;
        case AAX_EStemFormat::surround70: return 7;
        case AAX_EStemFormat::surround71: return 8;
    }

    return 0;
}

AaxFakeInstanceHost::AaxFakeInstanceHost (AAX_IInstanceFactory& factory)
    : effect (factory.CreateInstance())
{
    if (effect == nullptr)
        throw std::runtime_error ("the factory made no instance");
}

AAX_Result AaxFakeInstanceHost::initialise (AAX_EStemFormat input, AAX_EStemFormat output,
                                            double sampleRate, int maxBlockSize)
{
    const auto result = effect->Initialise ({ input, output, sampleRate, maxBlockSize });

    // A refused set-up leaves the counts alone, so process() goes on checking against the last
    // accepted layout.
    if (result == AAX_SUCCESS)
    {
        numInputs = aaxChannelCount (input);
        numOutputs = aaxChannelCount (output);
    }

    return result;
}

std::vector<AAX_ParameterInfo> AaxFakeInstanceHost::parameters() const
{
    // The reported count sizes the list, and each index below it must yield its info: one failure
    // throws, so no partly filled list is returned.
    std::vector<AAX_ParameterInfo> result (size_t (effect->GetNumberOfParameters()));

    for (size_t i = 0; i < result.size(); ++i)
        if (effect->GetParameterInfo (int32_t (i), &result[i]) != AAX_SUCCESS)
            throw std::runtime_error ("no info for a listed parameter");

    return result;
}

AAX_Result AaxFakeInstanceHost::setParameter (const std::string& id, double normalisedValue)
{
    return effect->SetParameterValue (id.c_str(), normalisedValue);
}

double AaxFakeInstanceHost::parameter (const std::string& id) const
{
    double value = -1.0;
    if (effect->GetParameterValue (id.c_str(), &value) != AAX_SUCCESS)
        throw std::runtime_error ("unknown parameter " + id);
    return value;
}

AaxFakeInstanceHost::Channels AaxFakeInstanceHost::process (const Channels& inputs)
{
    if (int (inputs.size()) != numInputs)
        throw std::invalid_argument ("wrong number of input channels");

    // The first channel's length stands for the whole block. With no input channels the block has
    // 0 samples, and each output vector is empty.
    const auto numSamples = inputs.empty() ? size_t (0) : inputs[0].size();
    // Outputs start as garbage: the plug-in must write every sample of them.
    Channels outputs (size_t (numOutputs), std::vector<float> (numSamples, 12345.0f));

    // The pointers refer into the channel vectors, which must not be resized before Process() has
    // run.
    std::vector<const float*> inputPointers;
    for (const auto& channel : inputs)
        inputPointers.push_back (channel.data());

    std::vector<float*> outputPointers;
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());

    effect->Process (inputPointers.data(), outputPointers.data(), int32_t (numSamples));
    return outputs;
}

std::vector<char> AaxFakeInstanceHost::chunk() const
{
    uint32_t size = 0;
    if (effect->GetChunkSize (aaxStateChunkId, &size) != AAX_SUCCESS)
        throw std::runtime_error ("no chunk size");

    std::vector<char> data (size);
    uint32_t written = 0;
    // The count written must match the size announced: 100 bytes announced and 96 written throws.
    if (effect->GetChunk (aaxStateChunkId, data.data(), size, &written) != AAX_SUCCESS || written != size)
        throw std::runtime_error ("no chunk");

    return data;
}

AAX_Result AaxFakeInstanceHost::setChunk (const std::vector<char>& data)
{
    return effect->SetChunk (aaxStateChunkId, data.data(), uint32_t (data.size()));
}
