/*
 * Stands in for the host while a plug-in describes itself, and keeps what it was told for later
 * inspection. NewDescriptor() hands out a descriptor, which hands out component descriptors, which
 * hand out property maps; each owner keeps its objects in a list and accepts back only pointers
 * found there. Calls on the collection and its descriptors go through note(), so one event list
 * shows their order across objects. Components are copied when they are added, but an added effect
 * is referred to by pointer.
 */
#include "support/AaxRecordingCollection.h"

#include <algorithm>

namespace
{
/** The object the recorder handed out behind a pointer the plug-in passes back; nullptr for any other. */
template <typename Owned, typename Interface>
Owned* findHandedOut (const std::vector<std::unique_ptr<Owned>>& handedOut, Interface* pointer)
{
    // Compares addresses without dereferencing the pointer, so a null or foreign one simply finds
    // no match.
    const auto found = std::find_if (handedOut.begin(), handedOut.end(),
                                     [pointer] (const auto& owned)
                                     { return owned.get() == pointer; });
    return found != handedOut.end() ? found->get() : nullptr;
}
}

std::optional<int32_t> AaxRecordingCollection::Component::property (AAX_EProperty key) const
{
    std::optional<int32_t> found;

    for (const auto& [entryKey, value] : properties)
    {
        if (entryKey != key)
            continue;
        // A second match makes the answer ambiguous: with entries (A, 1), (B, 2), (A, 3), B gives
        // 2 and A gives empty.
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
        // Appended even if the key is already there, which lets property() detect duplicates.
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
        // Each map is a separate heap object, so pointers handed out earlier stay valid when the
        // vector grows.
        maps.push_back (std::make_unique<PropertyMap>());
        return maps.back().get();
    }

    AAX_Result SetProperties (AAX_IPropertyMap* properties) override
    {
        const auto* map = findHandedOut (maps, properties);
        if (map == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        collection.note ("SetProperties");
        // A copy of the entries as they are now: properties added to the map later do not reach
        // the component, and another SetProperties() replaces them all.
        component.properties = map->entries;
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
        const auto* owned = findHandedOut (handedOut, component);
        if (owned == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        collection.note ("AddComponent");
        // Also a snapshot, so properties have to be set on the component before it is added.
        effect.components.push_back (owned->component);
        return AAX_SUCCESS;
    }

    AAX_Result AddInstanceFactory (AAX_IInstanceFactory* factory) override
    {
        collection.note ("AddInstanceFactory");
        // Kept as a plain pointer: the recorder does not own the factory and never deletes it.
        effect.instanceFactories.push_back (factory);
        return AAX_SUCCESS;
    }

private:
    AaxRecordingCollection& collection;
};

// Constructor and destructor are defined here because destroying the descriptor list needs the
// complete Descriptor type, which the header only declares.
AaxRecordingCollection::AaxRecordingCollection() = default;

void AaxRecordingCollection::note (const std::string& event)
{
    // Stored before the callback runs, so onEvent already finds the event at the end of the list.
    events.push_back (event);
    if (onEvent)
        onEvent (event);
}
AaxRecordingCollection::~AaxRecordingCollection() = default;

AAX_IEffectDescriptor* AaxRecordingCollection::NewDescriptor()
{
    // Noted before the refusal below, so a request answered with nullptr is recorded too.
    note ("NewDescriptor");

    if (! offersDescriptors)
        return nullptr;

    descriptors.push_back (std::make_unique<Descriptor> (*this));
    return descriptors.back().get();
}

AAX_Result AaxRecordingCollection::AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor)
{
    const auto* owned = findHandedOut (descriptors, descriptor);
    if (owned == nullptr || effectId == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    note (std::string ("AddEffect ") + effectId);
    // Points at the descriptor's own record, so later calls on that descriptor still show here.
    // The pointer is valid as long as this collection lives.
    addedEffects.emplace_back (effectId, &owned->effect);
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
    // An optional keeps a version of 0 apart from one that was never set.
    packageVersion = version;
    return AAX_SUCCESS;
}
