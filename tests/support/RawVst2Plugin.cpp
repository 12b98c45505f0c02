/*
 * Talks to a VST2 plug-in directly through its AEffect, with no hosting library between. The
 * constructor calls the library's entry point, and open() must succeed before process() is used,
 * since it stores the output count by which results are trimmed. open() and restart() set rate and
 * block size while processing is off and then switch it on; the destructor switches it off again
 * before closing. Apart from open() and the destructor, the methods use the effect without a null
 * check.
 */
#include "support/RawVst2Plugin.h"

#include "platform/vst2/pluginterfaces/vst2.x/aeffectx.h"

#include <dlfcn.h>

#include <cstring>

namespace
{
// The VST2 ABI's numbers, written out on purpose.
constexpr int effOpenOpcode = 0;
constexpr int effCloseOpcode = 1;
constexpr int effSetSampleRateOpcode = 10;
constexpr int effSetBlockSizeOpcode = 11;
constexpr int effMainsChangedOpcode = 12;
constexpr int effGetChunkOpcode = 23;
constexpr int effSetChunkOpcode = 24;
constexpr int effSetSpeakerArrangementOpcode = 42;
constexpr int audioMasterVersionOpcode = 1;
constexpr int speakerArrangementMono = 0;
constexpr int speakerArrangementStereo = 1;

// Answers the version question only; every other request from the plug-in gets 0.
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void* const, float)
{
    return opcode == audioMasterVersionOpcode ? 2400 : 0;
}

VstSpeakerArrangement arrangementOf (int numChannels)
{
    // Value-initialised, so the fields not set below are zero and not stack garbage.
    VstSpeakerArrangement arrangement {};
    arrangement.type = numChannels == 1 ? speakerArrangementMono : speakerArrangementStereo;
    arrangement.numChannels = numChannels;
    return arrangement;
}
}

RawVst2Plugin::RawVst2Plugin (void* library)
{
    using EntryPoint = AEffect* (*) (audioMasterCallback);

    // The entry point may itself return null, which open() reports as false and the destructor
    // skips.
    if (auto* entry = reinterpret_cast<EntryPoint> (::dlsym (library, "VSTPluginMain")))
        effect = entry (hostCallback);
}

RawVst2Plugin::~RawVst2Plugin()
{
    if (effect == nullptr)
        return;

    // switchedOn is set once open() or restart() has turned processing on, so an effect whose
    // arrangement was refused is closed without being switched off.
    if (switchedOn)
        effect->dispatcher (effect, effMainsChangedOpcode, 0, 0, nullptr, 0.0f);

    effect->dispatcher (effect, effCloseOpcode, 0, 0, nullptr, 0.0f);
}

bool RawVst2Plugin::open (int numInputs, int numOutputs, double sampleRate, int blockSize)
{
    if (effect == nullptr)
        return false;

    effect->dispatcher (effect, effOpenOpcode, 0, 0, nullptr, 0.0f);

    auto input = arrangementOf (numInputs), output = arrangementOf (numOutputs);
    // The input arrangement travels as an integer in the value argument, the output one in the
    // pointer argument. Any answer but 1 is a refusal, and the stored channel counts then stay as
    // they were.
    if (effect->dispatcher (effect, effSetSpeakerArrangementOpcode, 0, reinterpret_cast<VstIntPtr> (&input),
                            &output, 0.0f)
        != 1)
        return false;

    numInputChannels = numInputs;
    numOutputChannels = numOutputs;
    effect->dispatcher (effect, effSetSampleRateOpcode, 0, 0, nullptr, float (sampleRate));
    effect->dispatcher (effect, effSetBlockSizeOpcode, 0, blockSize, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChangedOpcode, 0, 1, nullptr, 0.0f);
    switchedOn = true;
    return true;
}

void RawVst2Plugin::restart (double sampleRate, int blockSize)
{
    // Processing goes off first so that the new rate and block size arrive while the effect is
    // stopped. The arrangement from open() is kept.
    effect->dispatcher (effect, effMainsChangedOpcode, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effSetSampleRateOpcode, 0, 0, nullptr, float (sampleRate));
    effect->dispatcher (effect, effSetBlockSizeOpcode, 0, blockSize, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChangedOpcode, 0, 1, nullptr, 0.0f);
    switchedOn = true;
}

void RawVst2Plugin::setParameter (int index, float value)
{
    effect->setParameter (effect, index, value);
}

float RawVst2Plugin::getParameter (int index)
{
    return effect->getParameter (effect, index);
}

int RawVst2Plugin::numParameters() const
{
    return effect->numParams;
}

std::intptr_t RawVst2Plugin::dispatch (int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

RawVst2Plugin::Channels RawVst2Plugin::process (const Channels& inputs)
{
    const auto numSamples = inputs.empty() ? size_t (0) : inputs[0].size();

    // The effect announces its widest configuration; channels beyond the arrangement stay silent.
    Channels inputBuffers (size_t (effect->numInputs), std::vector<float> (numSamples, 0.0f));
    // Bounded by both sides: a mono block for an effect with 2 inputs fills the first buffer, and
    // input channels beyond the effect's own are dropped.
    for (size_t channel = 0; channel < inputs.size() && channel < inputBuffers.size(); ++channel)
        inputBuffers[channel] = inputs[channel];

    // As many buffers as the effect announces, because it may write to all of them. The odd fill
    // value makes samples it left unwritten stand out.
    Channels outputBuffers (size_t (effect->numOutputs), std::vector<float> (numSamples, 12345.0f));

    std::vector<float*> inputPointers, outputPointers;
    for (auto& channel : inputBuffers)
        inputPointers.push_back (channel.data());
    for (auto& channel : outputBuffers)
        outputPointers.push_back (channel.data());

    effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), int (numSamples));

    // Cuts the result to the opened layout: an effect with 2 outputs opened as mono returns one
    // channel.
    outputBuffers.resize (size_t (numOutputChannels));
    return outputBuffers;
}

// Passes the caller's arrays straight on, so they need as many channel pointers as
// numEffectInputs() and numEffectOutputs() report.
void RawVst2Plugin::processReplacing (float** inputs, float** outputs, int numSamples)
{
    effect->processReplacing (effect, inputs, outputs, numSamples);
}

int RawVst2Plugin::numEffectInputs() const
{
    return effect->numInputs;
}

int RawVst2Plugin::numEffectOutputs() const
{
    return effect->numOutputs;
}

std::vector<char> RawVst2Plugin::chunk()
{
    void* data = nullptr;
    // Index 1 asks for the current program and not the whole bank; setChunk() uses the same index,
    // so its data must be of that kind. The effect stores the address of its own memory in data
    // and returns the byte count.
    const auto size = effect->dispatcher (effect, effGetChunkOpcode, 1, 0, &data, 0.0f);

    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // Copied at once, as the memory belongs to the effect and the caller gets bytes of its own.
    return std::vector<char> (bytes, bytes + size);
}

void RawVst2Plugin::setChunk (const std::vector<char>& data)
{
    effect->dispatcher (effect, effSetChunkOpcode, 1, VstIntPtr (data.size()), const_cast<char*> (data.data()),
                        0.0f);
}
