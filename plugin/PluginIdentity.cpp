#include "plugin/PluginIdentity.h"

// The build passes every NIMBRAVOX_* value below; a missing one is a build error, not a silent default.
namespace PluginIdentity
{
const char* const productName = NIMBRAVOX_PRODUCT_NAME;
const char* const makerName = NIMBRAVOX_MAKER_NAME;
const char* const pluginCode = NIMBRAVOX_PLUGIN_CODE;
const char* const makerCode = NIMBRAVOX_MAKER_CODE;
const char* const aaxIdentifier = NIMBRAVOX_AAX_IDENTIFIER;
const char* const versionString = NIMBRAVOX_VERSION_STRING;
const int versionCode = NIMBRAVOX_VERSION_CODE;
} // namespace PluginIdentity

const juce::String creditsText = juce::String ("\n- Credits -\n")
                                 + "Programming: " + NIMBRAVOX_CREDITS_PROGRAMMING + "\n"
                                 + "Design: " + NIMBRAVOX_CREDITS_DESIGN + " (" + NIMBRAVOX_CREDITS_STUDIO + ")"
                                 + "\n\n\n\n\n\n";

const juce::String manualUrl = NIMBRAVOX_MANUAL_URL;
