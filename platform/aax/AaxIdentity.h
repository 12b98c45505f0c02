#pragma once
// What an AAX host learns about the plug-in from its description beyond the shared identity
// (plugin/PluginIdentity.h): the category, and the codes as the numbers the description carries.

#include "platform/aax/AaxTypes.h"

namespace AaxIdentity
{
constexpr AAX_EPlugInCategory category = AAX_EPlugInCategory::reverb;

inline int32_t manufacturerId() { return PluginIdentity::fourCharCode (PluginIdentity::makerCode); }
inline int32_t productId() { return PluginIdentity::fourCharCode (PluginIdentity::pluginCode); }
}
