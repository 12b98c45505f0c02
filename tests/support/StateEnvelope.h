#pragma once

#include <juce_core/juce_core.h>

/** A host state block as the plug-in writes one: the framework's magic, the text's length, the text
    and a zero byte. */
inline juce::MemoryBlock envelopeAround (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}
