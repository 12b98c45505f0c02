#pragma once
// A host's side of one AAX instance: made through the plug-in's factory, set up, fed blocks as separate
// input and output channel arrays, asked for parameters and the state chunk.

#include "platform/aax/AaxInterfaces.h"

#include <memory>
#include <string>
#include <vector>

class AaxFakeInstanceHost
{
public:
    using Channels = std::vector<std::vector<float>>;

    /** Creates the instance; it is deleted with the host. */
    explicit AaxFakeInstanceHost (AAX_IInstanceFactory& factory);

    AAX_IEffectInstance& instance() { return *effect; }

    AAX_Result initialise (AAX_EStemFormat input, AAX_EStemFormat output, double sampleRate, int maxBlockSize);
    int numInputChannels() const { return numInputs; }
    int numOutputChannels() const { return numOutputs; }

    std::vector<AAX_ParameterInfo> parameters() const;
    AAX_Result setParameter (const std::string& id, double normalisedValue);
    double parameter (const std::string& id) const;

    /** One block from separate input and output buffers; each input channel has the block's length. */
    Channels process (const Channels& inputs);

    std::vector<char> chunk() const;
    AAX_Result setChunk (const std::vector<char>& data);

private:
    std::unique_ptr<AAX_IEffectInstance> effect;
    int numInputs = 0, numOutputs = 0;
};

/** Channels of a stem format as the host counts them (mono 1, stereo 2, ...). */
int aaxChannelCount (AAX_EStemFormat format);
