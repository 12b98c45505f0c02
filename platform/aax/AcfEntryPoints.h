#pragma once
// The library's ACF entry points, exported with C linkage beside the VST2 ones. Each catches every
// exception and answers AAX_ERROR_UNEXPECTED then.

#include "platform/aax/AaxInterfaces.h"

extern "C"
{
    /** Counted: the framework's globals live from the first start-up to the matching last shut-down. */
    AAX_Result ACFStartup();
    /** AAX_ERROR_NOT_STARTED when there was no start-up to end. */
    AAX_Result ACFShutdown();
    /** Describes the effect into the host's collection (GetEffectDescriptions). */
    AAX_Result ACFRegisterPlugin (AAX_ICollection* collection);
    /** The library registers no components of its own beside the plug-in: every index is unknown. */
    AAX_Result ACFRegisterComponent (uint32_t index, void** componentDefinition);
    /** The factory of the effect's instances; effectId is "com.Brovantine.Nimbravox". */
    AAX_Result ACFGetClassFactory (const char* effectId, AAX_IInstanceFactory** factory);
    /** AAX_SUCCESS when no instance is alive, AAX_RESULT_BUSY otherwise. */
    AAX_Result ACFCanUnloadNow();
    /** The revision of this layer's interfaces, aaxLayerInterfaceVersion. */
    AAX_Result ACFGetSDKVersion (uint64_t* version);
}

// Pointer types a host resolves the entry points to.
using ACFStartupProc = AAX_Result (*)();
using ACFShutdownProc = AAX_Result (*)();
using ACFRegisterPluginProc = AAX_Result (*) (AAX_ICollection*);
using ACFRegisterComponentProc = AAX_Result (*) (uint32_t, void**);
using ACFGetClassFactoryProc = AAX_Result (*) (const char*, AAX_IInstanceFactory**);
using ACFCanUnloadNowProc = AAX_Result (*)();
using ACFGetSDKVersionProc = AAX_Result (*) (uint64_t*);
