#include "support/AaxRecordingCollection.h"

#include <algorithm>

std::optional<int32_t> AaxRecordingCollection::Component::property (AAX_EProperty key) const
{
    std::optional<int32_t> found;

    for (const auto& [entryKey, value] : properties)
    {
        if (entryKey != key)
            continue;
        if (found.has_value())
            return std::nullopt;
        found = value;
    }

    return found;
}

class AaxRecordingCollection::PropertyMap : public AAX_IPropertyMap
{
public:
    std::vector<std::pair<AAX_EProperty, int32_t>> entries;

    AAX_Result AddProperty (AAX_EProperty property, int32_t value) override
    {
        entries.emplace_back (property, value);
        return AAX_SUCCESS;
    }
};

class AaxRecordingCollection::ComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    explicit ComponentDescriptor (AaxRecordingCollection& owner) : collection (owner) {}

    std::vector<std::unique_ptr<PropertyMap>> maps;
    Component component;

    AAX_IPropertyMap* NewPropertyMap() override
    {
        maps.push_back (std::make_unique<PropertyMap>());
        return maps.back().get();
    }

    AAX_Result SetProperties (AAX_IPropertyMap* properties) override
    {
        const auto owned = std::find_if (maps.begin(), maps.end(),
                                         [properties] (const auto& map) { return map.get() == properties; });
        if (owned == maps.end())
            return AAX_ERROR_NULL_OBJECT;

        collection.note ("SetProperties");
        component.properties = (*owned)->entries;
        component.propertiesAttached = true;
        return AAX_SUCCESS;
    }

private:
    AaxRecordingCollection& collection;
};

class AaxRecordingCollection::Descriptor : public AAX_IEffectDescriptor
{
public:
    explicit Descriptor (AaxRecordingCollection& owner) : collection (owner) {}

    Effect effect;
    std::vector<std::unique_ptr<ComponentDescriptor>> handedOut;

    AAX_Result AddName (const char* name) override
    {
        collection.note (std::string ("AddName ") + name);
        effect.names.emplace_back (name);
        return AAX_SUCCESS;
    }

    AAX_Result AddCategory (uint32_t categories) override
    {
        collection.note ("AddCategory");
        effect.categories.push_back (categories);
        return AAX_SUCCESS;
    }

    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        handedOut.push_back (std::make_unique<ComponentDescriptor> (collection));
        return handedOut.back().get();
    }

    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override
    {
        const auto owned = std::find_if (handedOut.begin(), handedOut.end(),
                                         [component] (const auto& c) { return c.get() == component; });
        if (owned == handedOut.end())
            return AAX_ERROR_NULL_OBJECT;

        collection.note ("AddComponent");
        effect.components.push_back ((*owned)->component);
        return AAX_SUCCESS;
    }

    AAX_Result AddInstanceFactory (AAX_IInstanceFactory* factory) override
    {
        collection.note ("AddInstanceFactory");
        effect.instanceFactories.push_back (factory);
        return AAX_SUCCESS;
    }

private:
    AaxRecordingCollection& collection;
};

AaxRecordingCollection::AaxRecordingCollection() = default;

void AaxRecordingCollection::note (const std::string& event)
{
    events.push_back (event);
    if (onEvent)
        onEvent (event);
}
AaxRecordingCollection::~AaxRecordingCollection() = default;

AAX_IEffectDescriptor* AaxRecordingCollection::NewDescriptor()
{
    note ("NewDescriptor");

    if (! offersDescriptors)
        return nullptr;

    descriptors.push_back (std::make_unique<Descriptor> (*this));
    return descriptors.back().get();
}

AAX_Result AaxRecordingCollection::AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor)
{
    const auto owned = std::find_if (descriptors.begin(), descriptors.end(),
                                     [descriptor] (const auto& d) { return d.get() == descriptor; });
    if (owned == descriptors.end() || effectId == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    note (std::string ("AddEffect ") + effectId);
    addedEffects.emplace_back (effectId, &(*owned)->effect);
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::SetManufacturerName (const char* name)
{
    note ("SetManufacturerName");
    manufacturerName = name;
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::AddPackageName (const char* name)
{
    note ("AddPackageName");
    packageNames.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::SetPackageVersion (uint32_t version)
{
    note ("SetPackageVersion");
    packageVersion = version;
    return AAX_SUCCESS;
}
