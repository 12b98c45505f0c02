#pragma once
// A VST2 plug-in driven through its raw entry point, the way a host does, with literal opcode numbers
// (a wrong number in a shared header would hide itself otherwise). The library stays the caller's.

#include <cstdint>
#include <string>
#include <vector>

struct AEffect;

class RawVst2Plugin
{
public:
    using Channels = std::vector<std::vector<float>>;

    /** Resolves VSTPluginMain in an already loaded library and creates the effect. */
    explicit RawVst2Plugin (void* library);
    ~RawVst2Plugin();

    bool isValid() const { return effect != nullptr; }

    /** Opens the effect, sets the speaker arrangement (1 or 2 channels each way), rate and block size,
        and switches it on. False when the effect refuses the arrangement. */
    bool open (int numInputs, int numOutputs, double sampleRate, int blockSize);

    /** Switches the effect off, announces a new rate and block size and switches it on again, as a
        host does when its audio settings change. */
    void restart (double sampleRate, int blockSize);

    void setParameter (int index, float value);
    float getParameter (int index);
    int numParameters() const;

    /** Any other opcode, by its number. */
    std::intptr_t dispatch (int opcode, int index = 0, std::intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    /** One processReplacing call; returns the numOutputs channels of the arrangement. */
    Channels process (const Channels& inputs);

    /** One processReplacing call on the caller's own channel pointers, which may be null or shared,
        as some hosts pass them. */
    void processReplacing (float** inputs, float** outputs, int numSamples);

    /** The channel counts the effect announces: the lengths of the pointer arrays a host passes. */
    int numEffectInputs() const;
    int numEffectOutputs() const;

    /** The program chunk (effGetChunk with index 1: one program, as a host stores it). */
    std::vector<char> chunk();
    void setChunk (const std::vector<char>& data);

private:
    AEffect* effect = nullptr;
    int numInputChannels = 0, numOutputChannels = 0;
    bool switchedOn = false;
};
