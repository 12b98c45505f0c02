#pragma once

#include <juce_core/juce_core.h>

/** The product and maker names in the form used for folder names, and the preset folder built from them.

    Both names are fixed at construction. getPresetFolder() touches the file system (it creates
    missing folders), so it belongs on the message thread or in the processor's constructor, never
    on the audio thread.
*/
class ProductNames
{
public:
    ProductNames();

    juce::String getProduct() const { return product; }
    juce::String getMaker() const { return maker; }

    /** Documents/<maker>/Presets/<product>, each level created when missing.

        Symbolic links at the Documents, maker and Presets levels are followed. Returns an empty
        juce::File when the folder cannot be provided (no rights, a plain file in the way). Every
        call walks the whole chain again, so a folder the user deleted is made anew.
    */
    juce::File getPresetFolder() const;

private:
    juce::String product;
    juce::String maker;
};

/** The extension of preset files, with its leading point: ".qzv". */
juce::String getPresetExtension();
