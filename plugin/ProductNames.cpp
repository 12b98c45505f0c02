/*
 * Strips the spaces from the product and maker names, then walks down from Documents to the preset
 * folder, resolving each parent level before the next name is appended to it.
 */
#include "plugin/ProductNames.h"

#include "plugin/PluginIdentity.h"

namespace
{
juce::File followLink (const juce::File& file)
{
    return file.isSymbolicLink() ? file.getLinkedTarget() : file;
}

// An empty name gives the folder itself, since juce::File drops a trailing slash: with an empty
// maker, Presets lies directly in Documents.
juce::File child (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}
} // namespace

ProductNames::ProductNames()
    : product (juce::String (PluginIdentity::productName).removeCharacters (" ")),
      maker (juce::String (PluginIdentity::makerName).removeCharacters (" "))
{
}

juce::File ProductNames::getPresetFolder() const
{
    // Without a product name the path would end at the shared Presets folder, so the home folder
    // is returned and nothing is created.
    if (product.isEmpty())
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The results of createDirectory are not looked at: only the final test decides.
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (! documents.isDirectory())
        documents.createDirectory();

    documents = followLink (documents);

    const auto makerFolder = followLink (child (documents, maker));

    if (! makerFolder.isDirectory())
        makerFolder.createDirectory();

    const auto presetsFolder = followLink (child (makerFolder, "Presets"));

    if (! presetsFolder.isDirectory())
        presetsFolder.createDirectory();

    // Not resolved, unlike its parents: a link here is returned under its own path.
    const auto productFolder = child (presetsFolder, product);

    if (! productFolder.isDirectory())
        productFolder.createDirectory();

    return productFolder.isDirectory() ? productFolder : juce::File();
}

juce::String getPresetExtension()
{
    return ".qzv";
}
