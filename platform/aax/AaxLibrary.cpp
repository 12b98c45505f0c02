/*
 * Starts and stops the library, describes its effect, hands out the instance factory and answers
 * whether it can be unloaded. startup and shutdown share a mutex-guarded count that decides how
 * long JUCE's globals live. Instances keep a separate atomic count, raised and lowered by their
 * own constructor and destructor, and canUnloadNow looks only at that one.
 */
#include "platform/aax/AaxLibrary.h"

#include "platform/aax/AaxEffectDescription.h"
#include "platform/aax/AaxEffectInstance.h"

#include <cstring>
#include <mutex>

namespace AaxLibrary
{
namespace
{
    std::atomic<int> numLiveInstances { 0 };

    class CountedInstance final : public AaxEffectInstance
    {
    public:
        CountedInstance() : AaxEffectInstance (createPluginFilter) { ++numLiveInstances; }
        ~CountedInstance() override { --numLiveInstances; }
    };

    class InstanceFactory final : public AAX_IInstanceFactory
    {
    public:
        AAX_IEffectInstance* CreateInstance() override
        {
            try
            {
                return new CountedInstance();
            }
            catch (...)
            {
                return nullptr;   // an allocation failure: the host sees no instance
            }
        }
    };

    struct StartupState
    {
        std::mutex mutex;
        int count = 0;
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceGlobals;
    };

    // Built on first use, which C++ makes thread-safe, so the mutex exists before any caller locks
    // it.
    StartupState& getStartupState()
    {
        static StartupState state;
        return state;
    }
}

AAX_Result startup()
{
    auto& state = getStartupState();
    const std::lock_guard<std::mutex> lock (state.mutex);

    if (state.count++ == 0)
        state.juceGlobals = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

    return AAX_SUCCESS;
}

AAX_Result shutdown()
{
    auto& state = getStartupState();
    const std::lock_guard<std::mutex> lock (state.mutex);

    // Tested before counting down, so a surplus shut-down cannot make the count negative.
    if (state.count == 0)
        return AAX_ERROR_NOT_STARTED;

    // After two start-ups the first shut-down leaves the count at 1 and the globals in place; the
    // second releases them.
    if (--state.count == 0)
        state.juceGlobals.reset();

    return AAX_SUCCESS;
}

AAX_Result registerPlugin (AAX_ICollection* collection)
{
    return GetEffectDescriptions (collection);
}

// Clears the caller's pointer as well as failing, so no stale value is left to be used.
AAX_Result registerComponent (uint32_t, void** componentDefinition)
{
    if (componentDefinition == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    *componentDefinition = nullptr;
    return AAX_ERROR_NO_SUCH_COMPONENT;
}

AAX_Result getClassFactory (const char* effectId, AAX_IInstanceFactory** factory)
{
    if (effectId == nullptr || factory == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // Compares the text, since the host's string has its own address.
    if (std::strcmp (effectId, PluginIdentity::aaxIdentifier) != 0)
    {
        *factory = nullptr;
        return AAX_ERROR_UNKNOWN_EFFECT;
    }

    *factory = &getInstanceFactory();
    return AAX_SUCCESS;
}

AAX_Result canUnloadNow()
{
    return numLiveInstances == 0 ? AAX_SUCCESS : AAX_RESULT_BUSY;
}

AAX_Result getSdkVersion (uint64_t* version)
{
    if (version == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    *version = aaxLayerInterfaceVersion;
    return AAX_SUCCESS;
}

AAX_IInstanceFactory& getInstanceFactory()
{
    // A static object that the host borrows and must not delete.
    static InstanceFactory factory;
    return factory;
}

int getNumLiveInstances()
{
    return numLiveInstances;
}
}
