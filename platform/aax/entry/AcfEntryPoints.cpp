// Compiled into the plug-in library itself (not into the static core), so that the linker keeps these
// exports although nothing in the library calls them; the plug-in hides every other symbol.

#include "platform/aax/AcfEntryPoints.h"

#include "platform/aax/AaxLibrary.h"

// Hands each C call from the host to its AaxLibrary counterpart with the arguments unchanged,
// through one shared exception barrier, and keeps no state of its own.
#define NIMBRAVOX_ACF_EXPORT __attribute__ ((visibility ("default")))

namespace
{
    // An exception that got past the catch would end the host's process, because of noexcept.
    template <typename Call>
    AAX_Result guarded (Call&& call) noexcept
    {
        try
        {
            return call();
        }
        catch (...)
        {
            // Output arguments are not reset here: after a throw they hold whatever the call had
            // left in them.
            return AAX_ERROR_UNEXPECTED;
        }
    }
}

// These symbol names carry no parameter types, so a changed signature must also go into the
// header's Proc types; a stale one still resolves.
extern "C"
{
    NIMBRAVOX_ACF_EXPORT AAX_Result ACFStartup()
    {
        return guarded ([] { return AaxLibrary::startup(); });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFShutdown()
    {
        return guarded ([] { return AaxLibrary::shutdown(); });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFRegisterPlugin (AAX_ICollection* collection)
    {
        return guarded ([collection] { return AaxLibrary::registerPlugin (collection); });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFRegisterComponent (uint32_t index, void** componentDefinition)
    {
        return guarded ([=] { return AaxLibrary::registerComponent (index, componentDefinition); });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFGetClassFactory (const char* effectId, AAX_IInstanceFactory** factory)
    {
        // The pointers are captured by value, yet a write through factory still reaches the host's
        // variable.
        return guarded ([=] { return AaxLibrary::getClassFactory (effectId, factory); });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFCanUnloadNow()
    {
        return guarded ([] { return AaxLibrary::canUnloadNow(); });
    }

    NIMBRAVOX_ACF_EXPORT AAX_Result ACFGetSDKVersion (uint64_t* version)
    {
        return guarded ([version] { return AaxLibrary::getSdkVersion (version); });
    }
}
