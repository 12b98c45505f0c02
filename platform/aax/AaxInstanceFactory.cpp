/*
 * Creates effect instances on the heap for the host and keeps an atomic count of those still
 * alive.
 */
#include "platform/aax/AaxInstanceFactory.h"

#include "platform/aax/AaxEffectInstance.h"

class AaxInstanceFactory::CountedInstance final : public AaxEffectInstance
{
public:
    explicit CountedInstance (std::atomic<int>& liveCount)
        : AaxEffectInstance (createPluginFilter), count (liveCount)
    {
        // Reached only once the base class is built, so an instance whose construction throws is
        // never counted.
        ++count;
    }

    ~CountedInstance() override { --count; }

private:
    std::atomic<int>& count;
};

AaxInstanceFactory& AaxInstanceFactory::getInstance()
{
    static AaxInstanceFactory factory;
    return factory;
}

AAX_IEffectInstance* AaxInstanceFactory::CreateInstance()
{
    try
    {
        return new CountedInstance (numLiveInstances);
    }
    catch (...)
    {
        return nullptr;
    }
}
