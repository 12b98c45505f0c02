/*  The plug-in's VST2 entry points: JUCE's adapter creates the effect, and a thin guard goes around
    its process functions and its dispatcher before the host sees it.

    The guard keeps two host mistakes away from the adapter, which does not survive them:
    - processing while switched off (after effMainsChanged 0): the adapter's channel array is freed
      then; the guard outputs silence instead;
    - missing or shared channel pointers (a null output, one buffer for two outputs, an output that
      is another channel's input, a null input): the adapter would copy into a temporary buffer
      sized from the announced block, which a longer block overruns; the guard hands the adapter
      its own copies instead.
    Blocks longer than the announced size go to the adapter in pieces of that size. Every buffer is
    made in the dispatcher (effSetBlockSize, effMainsChanged 1) while processing is off: the process
    path allocates nothing and takes no lock.
*/
#include "platform/vst2/pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

extern "C" AEffect* nimbravoxUnguardedVstPluginMain (audioMasterCallback host);

namespace
{
// The ABI's numbers, written out: FST's names for some opcodes are placeholders.
constexpr int effCloseOpcode = 1;
constexpr int effSetBlockSizeOpcode = 11;
constexpr int effMainsChangedOpcode = 12;

// Pieces are at most this long whatever a host announces; without an announcement they are this long.
constexpr int largestPieceLength = 1 << 15;
constexpr int unannouncedPieceLength = 1024;

/** Per-channel copies for one sample type, and the pointer arrays handed to the adapter. */
template <typename Sample>
struct Scratch
{
    void allocate (int numChannels, int length)
    {
        inputs.assign ((size_t) (numChannels * length), Sample());
        outputs.assign ((size_t) (numChannels * length), Sample());
        inputPointers.assign ((size_t) numChannels, nullptr);
        outputPointers.assign ((size_t) numChannels, nullptr);
    }

    Sample* input (int channel, int length) { return inputs.data() + (size_t) channel * (size_t) length; }
    Sample* output (int channel, int length) { return outputs.data() + (size_t) channel * (size_t) length; }

    std::vector<Sample> inputs, outputs;
    std::vector<Sample*> inputPointers, outputPointers;
};

class Guard
{
public:
    explicit Guard (AEffect& effectToGuard)
        : effect (effectToGuard),
          dispatcher (effectToGuard.dispatcher),
          processReplacing (effectToGuard.processReplacing),
          processDoubleReplacing (effectToGuard.processDoubleReplacing)
    {
        allocate();
    }

    AEffect& effect;
    const AEffectDispatcherProc dispatcher;
    const AEffectProcessProc processReplacing;
    const AEffectProcessDoubleProc processDoubleReplacing;

    enum class Mains
    {
        neverSwitched,
        on,
        off
    };
    std::atomic<Mains> mains { Mains::neverSwitched };
    int announcedBlockSize = 0;

    // Made in the dispatcher only, never while the effect is switched on.
    int numChannels = 0, pieceLength = 0;
    Scratch<float> floats;
    Scratch<double> doubles;

    void allocate()
    {
        const int channels = std::max ({ 2, (int) effect.numInputs, (int) effect.numOutputs });
        const int length = announcedBlockSize > 0 ? std::min (announcedBlockSize, largestPieceLength) : unannouncedPieceLength;

        if (channels == numChannels && length == pieceLength)
            return;

        try
        {
            Scratch<float> newFloats;
            Scratch<double> newDoubles;
            newFloats.allocate (channels, length);

            if (processDoubleReplacing != nullptr)
                newDoubles.allocate (channels, length);

            floats = std::move (newFloats);
            doubles = std::move (newDoubles);
            numChannels = channels;
            pieceLength = length;
        }
        catch (const std::bad_alloc&)
        {
            // The old buffers, with their sizes, still serve: pieces are cut to fit them.
        }
    }

    template <typename Sample>
    Scratch<Sample>& scratch();

    template <typename Sample>
    void forward (Sample** inputs, Sample** outputs, int numSamples);
};

template <>
Scratch<float>& Guard::scratch<float>()
{
    return floats;
}
template <>
Scratch<double>& Guard::scratch<double>()
{
    return doubles;
}

template <>
void Guard::forward<float> (float** inputs, float** outputs, int numSamples)
{
    processReplacing (&effect, inputs, outputs, numSamples);
}

template <>
void Guard::forward<double> (double** inputs, double** outputs, int numSamples)
{
    processDoubleReplacing (&effect, inputs, outputs, numSamples);
}

//==============================================================================
/** Which guard belongs to which effect. Lookups (audio thread) read without a lock; guards are
    added and removed under the mutex, on the threads that create and close effects. */
class Registry
{
public:
    bool add (AEffect* effect, Guard* guard)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        for (int probe = 0; probe < capacity; ++probe)
        {
            auto& slot = slots[(start (effect) + probe) % capacity];

            if (slot.effect.load (std::memory_order_relaxed) == nullptr)
            {
                slot.guard = guard;
                slot.effect.store (effect, std::memory_order_release);
                return true;
            }
        }

        return false;
    }

    Guard* find (AEffect* effect) const noexcept
    {
        for (int probe = 0; probe < capacity; ++probe)
        {
            const auto& slot = slots[(start (effect) + probe) % capacity];

            if (slot.effect.load (std::memory_order_acquire) == effect)
                return slot.guard;
        }

        return nullptr;
    }

    void remove (AEffect* effect)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        for (auto& slot : slots)
            if (slot.effect.load (std::memory_order_relaxed) == effect)
                slot.effect.store (nullptr, std::memory_order_release);
    }

private:
    static constexpr int capacity = 1024; // instances of this plug-in in one process, far above any session

    static int start (AEffect* effect) noexcept
    {
        return (int) ((reinterpret_cast<std::uintptr_t> (effect) >> 4) % (std::uintptr_t) capacity);
    }

    struct Slot
    {
        std::atomic<AEffect*> effect { nullptr };
        Guard* guard = nullptr;
    };

    Slot slots[capacity];
    std::mutex mutex;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

//==============================================================================
template <typename Sample>
void clearOutputs (Sample** outputs, int numOutputs, int numSamples)
{
    if (outputs == nullptr)
        return;

    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::fill (outputs[c], outputs[c] + numSamples, Sample());
}

/** True when the adapter can take the host's pointers as they are: none missing, no output shared
    with another output or with another channel's input. (An output that is its own channel's input
    is fine: the adapter then processes in place.) */
template <typename Sample>
bool pointersAreDistinct (Sample** inputs, Sample** outputs, int numInputs, int numOutputs)
{
    if ((numInputs > 0 && inputs == nullptr) || (numOutputs > 0 && outputs == nullptr))
        return false;

    for (int c = 0; c < numInputs; ++c)
        if (inputs[c] == nullptr)
            return false;

    for (int c = 0; c < numOutputs; ++c)
    {
        if (outputs[c] == nullptr)
            return false;

        for (int other = 0; other < c; ++other)
            if (outputs[other] == outputs[c])
                return false;

        for (int k = 0; k < numInputs; ++k)
            if (k != c && inputs[k] == outputs[c])
                return false;
    }

    return true;
}

template <typename Sample>
void process (AEffect* effect, Sample** inputs, Sample** outputs, int numSamples)
{
    auto* guard = registry().find (effect);

    if (guard == nullptr || numSamples <= 0)
        return;

    const int numInputs = effect->numInputs, numOutputs = effect->numOutputs;

    if (guard->mains.load (std::memory_order_acquire) == Guard::Mains::off)
    {
        clearOutputs (outputs, numOutputs, numSamples);
        return;
    }

    auto& scratch = guard->scratch<Sample>();
    const int pieceLength = guard->pieceLength;

    if (numInputs > guard->numChannels || numOutputs > guard->numChannels || scratch.inputPointers.empty())
    {
        // More channels than the guard was made for: nothing it could copy into.
        clearOutputs (outputs, numOutputs, numSamples);
        return;
    }

    const bool distinct = pointersAreDistinct (inputs, outputs, numInputs, numOutputs);

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int n = std::min (pieceLength, numSamples - start);

        if (distinct)
        {
            for (int c = 0; c < numInputs; ++c)
                scratch.inputPointers[(size_t) c] = inputs[c] + start;

            for (int c = 0; c < numOutputs; ++c)
                scratch.outputPointers[(size_t) c] = outputs[c] + start;

            guard->forward (scratch.inputPointers.data(), scratch.outputPointers.data(), n);
            continue;
        }

        for (int c = 0; c < numInputs; ++c)
        {
            auto* copy = scratch.input (c, pieceLength);
            const Sample* source = inputs != nullptr ? inputs[c] : nullptr;

            if (source != nullptr)
                std::copy (source + start, source + start + n, copy);
            else
                std::fill (copy, copy + n, Sample());

            scratch.inputPointers[(size_t) c] = copy;
        }

        for (int c = 0; c < numOutputs; ++c)
            scratch.outputPointers[(size_t) c] = scratch.output (c, pieceLength);

        guard->forward (scratch.inputPointers.data(), scratch.outputPointers.data(), n);

        if (outputs != nullptr)
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    std::copy (scratch.outputPointers[(size_t) c], scratch.outputPointers[(size_t) c] + n, outputs[c] + start);
    }
}

void processFloats (AEffect* effect, float** inputs, float** outputs, int numSamples)
{
    process (effect, inputs, outputs, numSamples);
}

void processDoubles (AEffect* effect, double** inputs, double** outputs, int numSamples)
{
    process (effect, inputs, outputs, numSamples);
}

VstIntPtr dispatch (AEffect* effect, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    auto* guard = registry().find (effect);

    if (guard == nullptr)
        return 0;

    const auto forward = [&]
    { return guard->dispatcher (effect, opcode, index, value, ptr, opt); };

    switch (opcode)
    {
        case effSetBlockSizeOpcode:
        {
            const auto result = forward();
            guard->announcedBlockSize = (int) std::clamp<VstIntPtr> (value, 0, largestPieceLength);

            if (guard->mains.load() != Guard::Mains::on)
                guard->allocate();

            return result;
        }

        case effMainsChangedOpcode:
        {
            if (value == 0)
            {
                // Off before the adapter frees anything: a block that comes now is silence.
                guard->mains.store (Guard::Mains::off, std::memory_order_release);
                return forward();
            }

            if (guard->mains.load() != Guard::Mains::on)
                guard->allocate();

            const auto result = forward();
            guard->mains.store (Guard::Mains::on, std::memory_order_release);
            return result;
        }

        case effCloseOpcode:
        {
            // The adapter deletes the effect here.
            const auto result = forward();
            registry().remove (effect);
            delete guard;
            return result;
        }

        default:
            return forward();
    }
}

AEffect* guarded (AEffect* effect)
{
    if (effect == nullptr)
        return nullptr;

    try
    {
        auto* guard = new Guard (*effect);

        if (! registry().add (effect, guard))
        {
            delete guard;
            return effect; // as the adapter made it
        }

        effect->dispatcher = dispatch;
        effect->processReplacing = processFloats;

        if (effect->processDoubleReplacing != nullptr)
            effect->processDoubleReplacing = processDoubles;
    }
    catch (const std::bad_alloc&)
    {
    }

    return effect;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback host);
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback host)
{
    return guarded (nimbravoxUnguardedVstPluginMain (host));
}

// The entry name of older hosts.
extern "C" __attribute__ ((visibility ("default"))) AEffect* nimbravoxOldEntryPoint (audioMasterCallback host) asm("main");
extern "C" __attribute__ ((visibility ("default"))) AEffect* nimbravoxOldEntryPoint (audioMasterCallback host)
{
    return VSTPluginMain (host);
}
