/*
 * Exports the C functions through which a host starts the library, reads its description, fetches
 * the instance factory and asks whether it can unload. The ones that run framework or description
 * code go through guarded, which turns exceptions into a result code. Start-up and shut-down share
 * one mutex-guarded count, while the count of live instances comes from AaxInstanceFactory.
 */
#include "platform/aax/AcfEntryPoints.h"

#include "platform/aax/AaxEffectDescription.h"
#include "platform/aax/AaxInstanceFactory.h"

#include <cstring>
#include <mutex>

// Visible from the plug-in library, whose own symbols are hidden; cmake/AaxEntryPoints.cmake makes
// the linker keep this file although nothing in the library calls it.
#define NIMBRAVOX_ACF_EXPORT __attribute__ ((visibility ("default")))

namespace
{
// Runs the call and returns its result, or AAX_ERROR_UNEXPECTED if it throws. Exceptions must not
// cross the C boundary into a host that may be built with another compiler or runtime.
template <typename Call>
AAX_Result guarded (Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return AAX_ERROR_UNEXPECTED;
    }
}

struct StartupState
{
    std::mutex mutex;
    int count = 0;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceGlobals;
};

StartupState& getStartupState()
{
    static StartupState state;
    return state;
}
}

extern "C"
{
    NIMBRAVOX_ACF_EXPORT AAX_Result ACFStartup()
    {
        return guarded ([]
                        {
            auto& state = getStartupState();
            const std::lock_guard<std::mutex> lock (state.mutex);

            // The globals are made before the count goes up: if making them throws, the count
            // stays 0 and the next start-up tries again.
            if (state.count == 0)
                state.juceGlobals = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

            ++state.count;
            return AAX_SUCCESS; });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFShutdown()
    {
        return guarded ([]
                        {
            auto& state = getStartupState();
            const std::lock_guard<std::mutex> lock (state.mutex);

            if (state.count == 0)
                return AAX_ERROR_NOT_STARTED;

            // Only the shut-down that matches the first start-up releases the globals; with a
            // count of 3, the first two merely count down.
            if (--state.count == 0)
                state.juceGlobals.reset();

            return AAX_SUCCESS; });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFRegisterPlugin (AAX_ICollection* collection)
    {
        return guarded ([collection]
                        { return GetEffectDescriptions (collection); });
    }

    // Needs no guard, as nothing in it can throw. The index is ignored because every one gets the
    // same answer.
    NIMBRAVOX_ACF_EXPORT AAX_Result ACFRegisterComponent (uint32_t, void** componentDefinition)
    {
        if (componentDefinition == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        *componentDefinition = nullptr;
        return AAX_ERROR_NO_SUCH_COMPONENT;
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFGetClassFactory (const char* effectId, AAX_IInstanceFactory** factory)
    {
        if (effectId == nullptr || factory == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        // An unknown identifier also nulls the caller's pointer, so a host that skips the result
        // finds no factory.
        if (std::strcmp (effectId, PluginIdentity::aaxIdentifier) != 0)
        {
            *factory = nullptr;
            return AAX_ERROR_UNKNOWN_EFFECT;
        }

        *factory = &AaxInstanceFactory::getInstance();
        return AAX_SUCCESS;
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFCanUnloadNow()
    {
        // Start-ups that are still open do not matter here, only instances not yet deleted.
        return AaxInstanceFactory::getInstance().getNumLiveInstances() == 0 ? AAX_SUCCESS : AAX_RESULT_BUSY;
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFGetSDKVersion (uint64_t* version)
    {
        if (version == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        *version = aaxLayerInterfaceVersion;
        return AAX_SUCCESS;
    }
}
