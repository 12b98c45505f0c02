#pragma once
// A host's side of an AAX description that records everything the plug-in tells it, in order.

#include "platform/aax/AaxInterfaces.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AaxRecordingCollection : public AAX_ICollection
{
public:
    struct Component
    {
        std::vector<std::pair<AAX_EProperty, int32_t>> properties;
        bool propertiesAttached = false;

        /** The value of the one entry for this property; empty when it is missing or given twice. */
        std::optional<int32_t> property (AAX_EProperty key) const;
    };

    struct Effect
    {
        std::vector<std::string> names;
        std::vector<uint32_t> categories;
        std::vector<Component> components;
        std::vector<AAX_IInstanceFactory*> instanceFactories;
    };

    /** False: NewDescriptor answers nullptr, as a host that cannot give one. */
    bool offersDescriptors = true;

    /** Every call the plug-in made, in order ("NewDescriptor", "AddName Nimbravox", ...); tests may add
        their own marks to see where something happened. */
    std::vector<std::string> events;
    /** Called with each event as it happens, when set. */
    std::function<void (const std::string&)> onEvent;

    std::vector<std::pair<std::string, const Effect*>> addedEffects;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    std::optional<uint32_t> packageVersion;

    AaxRecordingCollection();
    ~AaxRecordingCollection() override;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;
    AAX_Result SetPackageVersion (uint32_t version) override;

private:
    class Descriptor;
    class ComponentDescriptor;
    class PropertyMap;

    void note (const std::string& event);

    std::vector<std::unique_ptr<Descriptor>> descriptors;
};
