#pragma once
// What an AAX host learns about the plug-in from its description, fixed when the plug-in is built.

#include "platform/aax/AaxTypes.h"

namespace AaxIdentity
{
    constexpr const char* effectId = "com.Brovantine.Nimbravox";
    constexpr const char* productName = "Nimbravox";
    constexpr const char* manufacturerName = "Brovantine";
    /** The package's description text; the framework's default is the product name. */
    constexpr const char* packageDescription = "Nimbravox";
    constexpr AAX_CTypeID manufacturerCode = fourCharCode ("QzMk");
    constexpr AAX_CTypeID productCode = fourCharCode ("Kx4n");
    constexpr AAX_EPlugInCategory category = AAX_EPlugInCategory::reverb;
    /** 1.0.0: major in the third byte, minor in the second, release in the lowest. */
    constexpr uint32_t packageVersion = 0x10000;
}
