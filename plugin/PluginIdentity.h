#pragma once

#include <juce_core/juce_core.h>

/** Who the plug-in is, as both host adapters present it, and the constant texts of its windows.

    The values are build settings (cmake/PluginIdentity.cmake), so the VST2 adapter, the AAX
    description and the product's own code all read one definition.
*/
namespace PluginIdentity
{
extern const char* const productName; // "Nimbravox"
extern const char* const makerName; // "Brovantine"
extern const char* const pluginCode; // four characters: VST2 unique ID, AAX product ID
extern const char* const makerCode; // four characters: AAX manufacturer ID
extern const char* const aaxIdentifier;
extern const char* const versionString; // "1.0.0"
extern const int versionCode; // 0x10000: major in the third byte, minor, release

/** A four-character code as the 32-bit number hosts see ('Kx4n' = 0x4b78346e). */
constexpr int fourCharCode (const char* code) noexcept
{
    return (int) (((unsigned) (unsigned char) code[0] << 24) | ((unsigned) (unsigned char) code[1] << 16)
                  | ((unsigned) (unsigned char) code[2] << 8) | (unsigned) (unsigned char) code[3]);
}
} // namespace PluginIdentity

/** The About window's credits: a line break, "- Credits -", the programming and design lines, six line breaks. */
extern const juce::String creditsText;

/** The address of the online manual (a PDF on the maker's site), opened from the options menu. */
extern const juce::String manualUrl;
