#pragma once
// The factory of the product's AAX instances, one for the whole library.

#include "platform/aax/AaxInterfaces.h"

#include <atomic>

/** Makes instances over a new processor from createPluginFilter each, and counts the live ones. */
class AaxInstanceFactory final : public AAX_IInstanceFactory
{
public:
    static AaxInstanceFactory& getInstance();

    /** nullptr when the instance cannot be made (an allocation failure): the host sees no instance. */
    AAX_IEffectInstance* CreateInstance() override;

    /** Instances made here and not yet deleted; any thread. */
    int getNumLiveInstances() const noexcept { return numLiveInstances; }

private:
    AaxInstanceFactory() = default;

    class CountedInstance;
    std::atomic<int> numLiveInstances { 0 };
};
