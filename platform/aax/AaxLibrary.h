#pragma once
// What the library's ACF entry points do: its start-up and shut-down, the effect's description, the factory
// of its instances and whether it may be unloaded. The exported C functions only call these.

#include "platform/aax/AaxInterfaces.h"

namespace AaxLibrary
{
    /** Counted: the framework's globals live from the first start-up to the matching last shut-down. */
    AAX_Result startup();
    /** AAX_ERROR_NOT_STARTED when there was no start-up to end. */
    AAX_Result shutdown();

    /** Describes the effect into the host's collection (GetEffectDescriptions). */
    AAX_Result registerPlugin (AAX_ICollection* collection);
    /** The library registers no components of its own beside the plug-in: every index is unknown. */
    AAX_Result registerComponent (uint32_t index, void** componentDefinition);
    /** The instance factory of the effect registered under effectId. */
    AAX_Result getClassFactory (const char* effectId, AAX_IInstanceFactory** factory);
    /** AAX_SUCCESS when no instance is alive, AAX_RESULT_BUSY otherwise. */
    AAX_Result canUnloadNow();
    AAX_Result getSdkVersion (uint64_t* version);

    /** Makes instances over a new processor from createPluginFilter each, and counts the live ones. */
    AAX_IInstanceFactory& getInstanceFactory();
    int getNumLiveInstances();
}
